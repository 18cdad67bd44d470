// The grooves panel: the presets and the user's own patterns, playing in
// time with the host or running free at a tempo of their own, switching on
// the next bar or at once, with a playhead on the step grid of the pattern
// editor (pattern-editor.js).
import groovePresets from "../data/groove-presets.json" with { type: "json" };
import { icon } from "../icons/icons.js";
import { append, clear, h } from "../kit/dom.js";
import { keepFocus } from "../kit/focus.js";
import { messageLine, say } from "../kit/messages.js";
import { BeatClock } from "../model/clock.js";
import { copyOf, toGroove } from "../model/patterns.js";
import { destination, kind as routeKind } from "../model/route.js";
import { patternEditor } from "./pattern-editor.js";

const barBeats = 4;

export function groovesPanel(studio, panel) {
  const settings = () => studio.settings;
  const presets = groovePresets.map((p) => Object.assign(copyOf(p, p.id, p.name), { preset: true }));
  const clock = new BeatClock();
  let playing = null;
  let switchTimer = 0;
  let frame = 0;
  let shown = false;
  let hostWasPlaying = false;

  const grooveList = h("div.grooves", { id: "groove-list", role: "group", "aria-label": "Grooves" });
  const tempoNote = h("span.small", { id: "groove-tempo" });
  const freeRun = h("input", { type: "checkbox", id: "free-run", role: "switch", onchange: () => {
    const wasSounding = sounding();
    settings().freeRun = freeRun.checked;
    studio.save();
    syncClock(wasSounding);
    resend();
    renderStatus();
  } });
  const freeTempo = h("input.field.narrow", { type: "number", id: "free-tempo", min: "20", max: "300", step: "0.1", placeholder: "host",
    onchange: () => {
      const value = Number(freeTempo.value);
      setTempo(freeTempo.value === "" || !(value >= 20 && value <= 300) ? 0 : Math.round(value * 10) / 10);
    } });
  const switchAt = h("select.field", { id: "switch-at", onchange: () => { settings().switchAt = switchAt.value; studio.save(); } },
    h("option", { value: "bar", text: "on the next bar" }), h("option", { value: "now", text: "at once" }));
  const message = messageLine("groove-message");

  const main = h("div.col.main", null,
    h("div.card", null,
      h("div.row", null, h("h2.grow", { text: "Grooves" }), tempoNote),
      grooveList,
      h("div.row", null,
        h("button.btn.primary", { type: "button", id: "groove-play", onclick: () => play(settings().groove) }, icon("play"), "Play"),
        h("button.btn", { type: "button", id: "groove-stop", onclick: stop }, icon("stop"), "Stop"),
        h("button.btn", { type: "button", id: "pattern-new", onclick: () => editor.newPattern() }, icon("plus"), "New pattern")),
      h("div.row", null,
        h("label.switch", null, freeRun, "Free-run"),
        h("label.small", { for: "free-tempo", text: "at" }), freeTempo, h("span.small", { text: "BPM" })),
      h("div.row", null, h("label.small", { for: "switch-at", text: "Switch grooves while playing" }), switchAt),
      message));
  const side = h("div.col.side");
  append(panel, [main, side]);

  const editor = patternEditor(studio, side, {
    current,
    grooveById,
    names: () => grooves().map((g) => g.name),
    changed(p, cellOnly) {
      studio.save();
      if (!cellOnly) {
        editor.render();
        renderGrooves();
        tick();
      }
      if (playing === p.id)
        send(p.id);
    },
    listed: renderGrooves,
    removed(p) {
      if (playing === p.id)
        stop();
      if (!grooveById(settings().groove))
        settings().groove = presets[0].id;
      renderGrooves();
      const focus = grooveList.querySelector(".groove.current");
      if (focus)
        focus.focus();
    },
    tempo,
    setTempo
  });

  function grooves() {
    return presets.concat(settings().patterns);
  }

  function grooveById(id) {
    return grooves().find((g) => g.id === id) || null;
  }

  function current() {
    return grooveById(settings().groove) || presets[0];
  }

  function hostPlays() {
    return studio.live.transport.playing;
  }

  // The tempo the groove plays at, and how much its beats are stretched so
  // the player, running free at the host's last tempo, plays it at that tempo.
  function tempo() {
    return !hostPlays() && settings().freeRun && settings().tempo ? settings().tempo : studio.live.transport.bpm;
  }

  function stretch() {
    const hostBpm = studio.live.transport.bpm;
    return !hostPlays() && settings().freeRun && settings().tempo && hostBpm > 0 ? hostBpm / settings().tempo : 1;
  }

  function setTempo(bpm) {
    settings().tempo = bpm;
    freeTempo.value = bpm ? String(bpm) : "";
    studio.save();
    syncClock(true);
    resend();
    renderStatus();
  }

  function sounding() {
    return !!playing && (hostPlays() || settings().freeRun);
  }

  // The page's beat count follows the host while it plays; otherwise it
  // starts when a groove starts running free, as the player's clock does.
  function syncClock(wasSounding) {
    if (hostPlays())
      clock.setTempo(tempo());
    else if (!sounding())
      clock.stop();
    else if (!wasSounding)
      clock.start(tempo());
    else
      clock.setTempo(tempo());
  }

  function send(id) {
    const g = grooveById(id) || presets[0];
    const wasSounding = sounding();
    playing = g.id;
    studio.link.playGroove(toGroove(g, settings().channel, settings().freeRun, stretch()));
    syncClock(wasSounding);
    renderGrooves();
    renderStatus();
    tick();
  }

  function resend() {
    if (playing)
      send(playing);
  }

  // Another groove while one sounds waits for the next bar (as the page
  // counts bars), unless the musician chose "at once".
  function play(id) {
    clearTimeout(switchTimer);
    switchTimer = 0;
    if (playing && playing !== id && sounding() && settings().switchAt === "bar" && clock.running) {
      switchTimer = setTimeout(() => { switchTimer = 0; send(id); }, clock.untilNext(barBeats));
      say(message, "Switching to " + (grooveById(id) || presets[0]).name + " on the next bar\u2026", "");
      renderGrooves(id);
      return;
    }
    send(id);
  }

  function stop() {
    clearTimeout(switchTimer);
    switchTimer = 0;
    playing = null;
    studio.link.stopGroove();
    syncClock(false);
    renderGrooves();
    renderStatus();
    tick();
  }

  function select(id) {
    settings().groove = id;
    studio.save();
    editor.render();
    if (playing)
      play(id);
    else
      renderGrooves();
    tick();
  }

  function renderGrooves(pending) {
    keepFocus(grooveList, () => {
      clear(grooveList);
      for (const g of grooves()) {
        const isCurrent = settings().groove === g.id;
        const kinds = g.lanes.every((l) => l.kind === "drum") ? "drums, ch 10" : g.lanes.some((l) => l.kind === "drum") ? "drums and notes" : "keyboard channel";
        grooveList.appendChild(h("button.groove" + (isCurrent ? ".current" : "") + (playing === g.id ? ".playing" : ""),
          { type: "button", "data-groove": g.id, "data-focus": "groove:" + g.id, "aria-pressed": String(isCurrent), onclick: () => select(g.id) },
          h("b", { text: (playing === g.id ? "\u25b6 " : pending === g.id ? "\u23f5 " : "") + g.name }),
          h("span", { text: (g.preset ? "Preset" : "Mine") + " \u00b7 " + g.steps / g.stepsPerBeat + " beats \u00b7 " + kinds })));
      }
    }, () => grooveList.querySelector(".groove.current"));
  }

  function renderStatus() {
    const name = playing ? (grooveById(playing) || presets[0]).name : "";
    const where = destination(studio.live);
    const bpm = studio.live.transport.bpm.toFixed(1);
    tempoNote.textContent = "Host " + bpm + " BPM \u00b7 " + (hostPlays() ? "playing" : "stopped");
    if (!playing)
      say(message, "Stopped.", "");
    else if (hostPlays())
      say(message, name + " plays in time with the host at " + bpm + " BPM, to " + where + ".", routeKind(studio.live));
    else if (settings().freeRun)
      say(message, name + " runs free at " + tempo().toFixed(1) + " BPM" + (settings().tempo ? "" : " (the host's last tempo)") + ", to " + where + ".",
             routeKind(studio.live));
    else
      say(message, name + " waits for the host to play (switch on Free-run to play now).", "");
  }

  // The playhead, on the frames the page draws while the groove in the
  // editor sounds and the panel is shown.
  function tick() {
    cancelAnimationFrame(frame);
    const p = current();
    if (!shown || !sounding() || playing !== p.id || !clock.running) {
      editor.setPlayhead(-1);
      return;
    }
    const beats = clock.beats() % (p.steps / p.stepsPerBeat);
    editor.setPlayhead(Math.floor(beats * p.stepsPerBeat + 1e-6) % p.steps);
    frame = requestAnimationFrame(tick);
  }

  studio.on("transport", () => {
    const t = studio.live.transport;
    const started = t.playing && !hostWasPlaying;
    const stopped = !t.playing && hostWasPlaying;
    hostWasPlaying = t.playing;
    if (started)
      clock.start(t.bpm);
    else if (stopped)
      syncClock(false);
    else
      clock.setTempo(tempo());
    // A groove running free at its own tempo is stretched by the host's
    // tempo; while the host plays it is not stretched at all.
    if (playing && settings().freeRun && settings().tempo && (started || stopped || !t.playing))
      send(playing);
    renderStatus();
    tick();
  });
  studio.on("route", renderStatus);
  studio.on("panel", (name) => { shown = name === "grooves"; tick(); });

  return {
    restore() {
      freeRun.checked = settings().freeRun;
      freeTempo.value = settings().tempo ? String(settings().tempo) : "";
      switchAt.value = settings().switchAt;
      if (!grooveById(settings().groove))
        settings().groove = presets[0].id;
      renderGrooves();
      editor.render();
      renderStatus();
    },
    grooveById,
    isPlaying: () => !!playing,
    setFreeRun(on, bpm) {
      settings().freeRun = on;
      freeRun.checked = on;
      setTempo(bpm || 0);
    },
    select
  };
}
