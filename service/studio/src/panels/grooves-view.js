// The grooves panel drawn from its state: its frame, the buttons of the
// grooves and what the panel says about the one playing. Handlers are named
// by data-click and data-change (kit/events.js); panels/grooves.js holds them.
import { icon } from "../icons/icons.js";
import { h } from "../kit/dom.js";
import { messageLine } from "../kit/messages.js";

// The panel's frame; -> its parts by name.
export function groovesLayout() {
  const parts = {
    list: h("div.grooves", { id: "groove-list", role: "group", "aria-label": "Grooves" }),
    tempoNote: h("span.small", { id: "groove-tempo" }),
    freeRun: h("input", { type: "checkbox", id: "free-run", role: "switch", "data-change": "freeRun" }),
    freeTempo: h("input.field.narrow", { type: "number", id: "free-tempo", min: "20", max: "300", step: "0.1", placeholder: "host",
                                         "data-change": "freeTempo" }),
    switchAt: h("select.field", { id: "switch-at", "data-change": "switchAt" },
                h("option", { value: "bar", text: "on the next bar" }), h("option", { value: "now", text: "at once" })),
    message: messageLine("groove-message"),
    side: h("div.col.side")
  };
  parts.main = h("div.col.main", null,
    h("div.card", null,
      h("div.row", null, h("h2.grow", { text: "Grooves" }), parts.tempoNote),
      parts.list,
      h("div.row", null,
        h("button.btn.primary", { type: "button", id: "groove-play", "data-click": "play" }, icon("play"), "Play"),
        h("button.btn", { type: "button", id: "groove-stop", "data-click": "stop" }, icon("stop"), "Stop"),
        h("button.btn", { type: "button", id: "pattern-new", "data-click": "newPattern" }, icon("plus"), "New pattern")),
      h("div.row", null,
        h("label.switch", null, parts.freeRun, "Free-run"),
        h("label.small", { for: "free-tempo", text: "at" }), parts.freeTempo, h("span.small", { text: "BPM" })),
      h("div.row", null, h("label.small", { for: "switch-at", text: "Switch grooves while playing" }), parts.switchAt),
      parts.message));
  return parts;
}

// view: {current, playing, pending}: the ids of the groove in the editor,
// the one playing and the one waiting for the next bar.
export function grooveButtons(grooves, view) {
  return grooves.map((g) => {
    const isCurrent = view.current === g.id;
    const kinds = g.lanes.every((l) => l.kind === "drum") ? "drums, ch 10" : g.lanes.some((l) => l.kind === "drum") ? "drums and notes" : "keyboard channel";
    return h("button.groove" + (isCurrent ? ".current" : "") + (view.playing === g.id ? ".playing" : ""),
      { type: "button", "data-groove": g.id, "data-focus": "groove:" + g.id, "aria-pressed": String(isCurrent), "data-click": "select" },
      h("b", { text: (view.playing === g.id ? "\u25b6 " : view.pending === g.id ? "\u23f5 " : "") + g.name }),
      h("span", { text: (g.preset ? "Preset" : "Mine") + " \u00b7 " + g.steps / g.stepsPerBeat + " beats \u00b7 " + kinds }));
  });
}

// What the panel says: play: {name (of the groove playing, "" for none),
// hostPlays, freeRun, tempoSet (a tempo of its own), bpm (the host's), tempo (the groove's),
// where, kind (the route's colour)} -> {text, kind}.
export function playingText(play) {
  if (!play.name)
    return { text: "Stopped.", kind: "" };
  if (play.hostPlays)
    return { text: play.name + " plays in time with the host at " + play.bpm.toFixed(1) + " BPM, to " + play.where + ".", kind: play.kind };
  if (play.freeRun)
    return { text: play.name + " runs free at " + play.tempo.toFixed(1) + " BPM" + (play.tempoSet ? "" : " (the host's last tempo)") + ", to " + play.where + ".",
             kind: play.kind };
  return { text: play.name + " waits for the host to play (switch on Free-run to play now).", kind: "" };
}
