// The grooves panel drawn from its state: its frame, the buttons of the
// grooves and what the panel says about the one playing. Handlers are named
// by data-click, data-input and data-change (kit/events.js);
// panels/grooves.js holds them.
import { icon } from "../icons/icons.js";
import { h } from "../kit/dom.js";
import { messageLine } from "../kit/messages.js";
import { fastestTempo, slowestTempo } from "../model/clock.js";
import { barBeats, meterName, mostSwing, straight, swings } from "../model/patterns.js";

// The panel's frame; -> its parts by name.
export function groovesLayout() {
  const parts = {
    list: h("div.grooves", { id: "groove-list", role: "group", "aria-label": "Grooves" }),
    tempoNote: h("span.small", { id: "groove-tempo" }),
    fill: h("button.btn", { type: "button", id: "groove-fill", "data-click": "fill", title: "Its fill, once, from the next bar" }, icon("fill"), "Fill"),
    countIn: h("input", { type: "checkbox", id: "count-in", role: "switch", "data-change": "countIn" }),
    freeRunSwitch: h("label.switch", { id: "free-run-switch" }),
    freeRun: h("input", { type: "checkbox", id: "free-run", role: "switch", "data-change": "freeRun" }),
    freeTempo: h("input.field.narrow", { type: "number", id: "free-tempo", min: String(slowestTempo), max: String(fastestTempo), step: "0.1",
                                         placeholder: "host", "aria-label": "Tempo in BPM", "data-change": "freeTempo" }),
    tempoLabel: h("label.small", { for: "free-tempo", text: "at" }),
    swing: h("input", { type: "range", id: "swing", min: String(straight), max: String(mostSwing), step: "1", "data-input": "swing",
                        "data-change": "swingDone" }),
    swingValue: h("span.mix-value", { id: "swing-value" }),
    switchAt: h("select.field", { id: "switch-at", "data-change": "switchAt" },
                h("option", { value: "bar", text: "on the next bar" }), h("option", { value: "now", text: "at once" })),
    message: messageLine("groove-message"),
    side: h("div.col.side")
  };
  parts.freeRunSwitch.append(parts.freeRun, "Free-run");
  parts.main = h("div.col.main", null,
    h("div.card", null,
      h("div.row", null, h("h2.grow", { text: "Grooves" }), parts.tempoNote),
      parts.list,
      h("div.row", null,
        h("button.btn.primary", { type: "button", id: "groove-play", "data-click": "play" }, icon("play"), "Play"),
        h("button.btn", { type: "button", id: "groove-stop", "data-click": "stop" }, icon("stop"), "Stop"),
        parts.fill,
        h("button.btn", { type: "button", id: "pattern-new", "data-click": "newPattern" }, icon("plus"), "New pattern")),
      h("div.row", null, h("label.switch", null, parts.countIn, "Count in one bar")),
      h("div.row", null,
        parts.freeRunSwitch,
        parts.tempoLabel, parts.freeTempo, h("span.small", { text: "BPM" }),
        h("button.btn.small", { type: "button", id: "tap-tempo", "data-click": "tap", title: "Tap four times in time to set the tempo" },
          icon("tap"), "Tap")),
      h("div.row", null, h("label.small", { for: "swing", text: "Swing" }), parts.swing, parts.swingValue),
      h("div.row", null, h("label.small", { for: "switch-at", text: "Switch grooves while playing" }), parts.switchAt),
      parts.message));
  return parts;
}

// view: {current, playing, pending}: the ids of the groove in the editor,
// the one playing and the one waiting for the next bar.
export function grooveButtons(grooves, view) {
  return grooves.map((g) => {
    const isCurrent = view.current === g.id;
    const kinds = g.lanes.every((l) => l.kind === "drum") ? "drums" : g.lanes.some((l) => l.kind === "drum") ? "drums and notes" : "notes";
    const bars = g.steps / g.stepsPerBeat / barBeats(g);
    const length = Number.isInteger(bars) ? bars + (bars === 1 ? " bar" : " bars") : g.steps / g.stepsPerBeat + " beats";
    const state = view.playing === g.id ? icon("play", true) : view.pending === g.id ? icon("play") : null;
    return h("button.groove" + (isCurrent ? ".current" : "") + (view.playing === g.id ? ".playing" : ""),
      { type: "button", "data-groove": g.id, "data-focus": "groove:" + g.id, "aria-pressed": String(isCurrent), "data-click": "select" },
      h("b", null, state, h("span", { text: g.name })),
      h("span", { text: (g.preset ? "Preset" : "Mine") + " \u00b7 " + meterName(g) + " \u00b7 " + length + " \u00b7 " + kinds }),
      view.playing === g.id ? h("span.hint", { text: ", playing" }) : view.pending === g.id ? h("span.hint", { text: ", next" }) : null);
  });
}

// What the swing control says for the groove in the editor.
export function swingText(swing, groove) {
  if (!swings(groove))
    return groove.stepsPerBeat % 2 ? "on a triplet grid" : "in " + meterName(groove) + " already";
  return swing === straight ? "straight" : swing + " %";
}

// What the panel says: play: {name (of the groove playing, "" for none),
// ownClock (the player's own clock, where no host plays), hostPlays,
// freeRun, tempoSet (a tempo of its own), bpm (the host's), tempo (the
// groove's), where, kind (the route's colour)} -> {text, kind}.
export function playingText(play) {
  if (!play.name)
    return { text: "Stopped.", kind: "" };
  if (play.ownClock)
    return { text: play.name + " plays at " + play.tempo.toFixed(1) + " BPM, to " + play.where + ".", kind: play.kind };
  if (play.hostPlays)
    return { text: play.name + " plays in time with the host at " + play.bpm.toFixed(1) + " BPM, to " + play.where + ".", kind: play.kind };
  if (play.freeRun)
    return { text: play.name + " runs free at " + play.tempo.toFixed(1) + " BPM" + (play.tempoSet ? "" : " (the host's last tempo)") + ", to " + play.where + ".",
             kind: play.kind };
  return { text: play.name + " waits for the host to play (switch on Free-run to play now).", kind: "" };
}
