// The grooves panel: the presets and the user's own patterns, playing in
// time with the host or running free at a tempo of their own, switching on
// the next bar or at once, with a playhead on the step grid of the pattern
// editor (pattern-editor.js). This module changes the state and renders
// again; grooves-view.js draws it.
import groovePresets from "../data/groove-presets.json" with { type: "json" };
import { append, clear } from "../kit/dom.js";
import { handleEvents } from "../kit/events.js";
import { keepFocus } from "../kit/focus.js";
import { say } from "../kit/messages.js";
import { BeatClock } from "../model/clock.js";
import { copyOf, toGroove } from "../model/patterns.js";
import { destination, kind as routeKind } from "../model/route.js";
import { patternEditor } from "./pattern-editor.js";
import { grooveButtons, groovesLayout, playingText } from "./grooves-view.js";

const barBeats = 4;

export function groovesPanel(studio, panel) {
  const g = { studio, parts: groovesLayout(), clock: new BeatClock(), playing: null, switchTimer: 0, frame: 0, shown: false, hostWasPlaying: false,
              presets: groovePresets.map((p) => Object.assign(copyOf(p, p.id, p.name), { preset: true })) };
  append(panel, [g.parts.main, g.parts.side]);
  g.editor = patternEditor(studio, g.parts.side, editorLink(g));
  handleEvents(panel, {
    play: () => play(g, studio.settings.groove),
    stop: () => stop(g),
    newPattern: () => g.editor.newPattern(),
    select: (button) => select(g, button.dataset.groove),
    freeRun: (input) => setFreeRun(g, input.checked),
    freeTempo: (input) => {
      const value = Number(input.value);
      setTempo(g, input.value === "" || !(value >= 20 && value <= 300) ? 0 : Math.round(value * 10) / 10);
    },
    switchAt: (select) => { studio.settings.switchAt = select.value; studio.save(); }
  });
  studio.on("transport", () => transport(g));
  studio.on("route", () => renderStatus(g));
  studio.on("panel", (name) => { g.shown = name === "grooves"; tick(g); });
  return {
    restore: () => restore(g),
    grooveById: (id) => grooveById(g, id),
    isPlaying: () => !!g.playing,
    setFreeRun(on, bpm) {
      studio.settings.freeRun = on;
      g.parts.freeRun.checked = on;
      setTempo(g, bpm || 0);
    },
    select: (id) => select(g, id)
  };
}

// What the pattern editor asks of the panel (pattern-editor.js).
function editorLink(g) {
  return {
    current: () => current(g),
    grooveById: (id) => grooveById(g, id),
    names: () => grooves(g).map((groove) => groove.name),
    changed(p, cellOnly) {
      g.studio.save();
      if (!cellOnly) {
        g.editor.render();
        renderGrooves(g);
        tick(g);
      }
      if (g.playing === p.id)
        send(g, p.id);
    },
    listed: () => renderGrooves(g),
    removed(p) {
      if (g.playing === p.id)
        stop(g);
      if (!grooveById(g, g.studio.settings.groove))
        g.studio.settings.groove = g.presets[0].id;
      renderGrooves(g);
      const focus = g.parts.list.querySelector(".groove.current");
      if (focus)
        focus.focus();
    },
    tempo: () => tempo(g),
    setTempo: (bpm) => setTempo(g, bpm)
  };
}

function restore(g) {
  const settings = g.studio.settings;
  g.parts.freeRun.checked = settings.freeRun;
  g.parts.freeTempo.value = settings.tempo ? String(settings.tempo) : "";
  g.parts.switchAt.value = settings.switchAt;
  if (!grooveById(g, settings.groove))
    settings.groove = g.presets[0].id;
  renderGrooves(g);
  g.editor.render();
  renderStatus(g);
}

function grooves(g) {
  return g.presets.concat(g.studio.settings.patterns);
}

function grooveById(g, id) {
  return grooves(g).find((groove) => groove.id === id) || null;
}

function current(g) {
  return grooveById(g, g.studio.settings.groove) || g.presets[0];
}

function hostPlays(g) {
  return g.studio.live.transport.playing;
}

// Running free at a tempo of its own while the host does not play.
function ownTempo(g) {
  return !hostPlays(g) && g.studio.settings.freeRun && g.studio.settings.tempo;
}

// The tempo the groove plays at, and how much its beats are stretched so
// the player, running free at the host's last tempo, plays it at that tempo.
function tempo(g) {
  return ownTempo(g) ? g.studio.settings.tempo : g.studio.live.transport.bpm;
}

function stretch(g) {
  const hostBpm = g.studio.live.transport.bpm;
  return ownTempo(g) && hostBpm > 0 ? hostBpm / g.studio.settings.tempo : 1;
}

function setFreeRun(g, on) {
  const wasSounding = sounding(g);
  g.studio.settings.freeRun = on;
  g.studio.save();
  syncClock(g, wasSounding);
  resend(g);
  renderStatus(g);
}

function setTempo(g, bpm) {
  g.studio.settings.tempo = bpm;
  g.parts.freeTempo.value = bpm ? String(bpm) : "";
  g.studio.save();
  syncClock(g, true);
  resend(g);
  renderStatus(g);
}

function sounding(g) {
  return !!g.playing && (hostPlays(g) || g.studio.settings.freeRun);
}

// The page's beat count follows the host while it plays; otherwise it
// starts when a groove starts running free, as the player's clock does.
function syncClock(g, wasSounding) {
  if (hostPlays(g))
    g.clock.setTempo(tempo(g));
  else if (!sounding(g))
    g.clock.stop();
  else if (!wasSounding)
    g.clock.start(tempo(g));
  else
    g.clock.setTempo(tempo(g));
}

function send(g, id) {
  const groove = grooveById(g, id) || g.presets[0];
  const wasSounding = sounding(g);
  g.playing = groove.id;
  g.studio.link.playGroove(toGroove(groove, g.studio.settings.channel, g.studio.settings.freeRun, stretch(g)));
  syncClock(g, wasSounding);
  renderGrooves(g);
  renderStatus(g);
  tick(g);
}

function resend(g) {
  if (g.playing)
    send(g, g.playing);
}

// Another groove while one sounds waits for the next bar (as the page
// counts bars), unless the musician chose "at once".
function play(g, id) {
  clearTimeout(g.switchTimer);
  g.switchTimer = 0;
  if (g.playing && g.playing !== id && sounding(g) && g.studio.settings.switchAt === "bar" && g.clock.running) {
    g.switchTimer = setTimeout(() => { g.switchTimer = 0; send(g, id); }, g.clock.untilNext(barBeats));
    say(g.parts.message, "Switching to " + (grooveById(g, id) || g.presets[0]).name + " on the next bar\u2026", "");
    renderGrooves(g, id);
    return;
  }
  send(g, id);
}

function stop(g) {
  clearTimeout(g.switchTimer);
  g.switchTimer = 0;
  g.playing = null;
  g.studio.link.stopGroove();
  syncClock(g, false);
  renderGrooves(g);
  renderStatus(g);
  tick(g);
}

function select(g, id) {
  g.studio.settings.groove = id;
  g.studio.save();
  g.editor.render();
  if (g.playing)
    play(g, id);
  else
    renderGrooves(g);
  tick(g);
}

function renderGrooves(g, pending) {
  const list = g.parts.list;
  const view = { current: g.studio.settings.groove, playing: g.playing, pending };
  keepFocus(list, () => append(clear(list), grooveButtons(grooves(g), view)), () => list.querySelector(".groove.current"));
}

function renderStatus(g) {
  const live = g.studio.live;
  const bpm = live.transport.bpm;
  g.parts.tempoNote.textContent = "Host " + bpm.toFixed(1) + " BPM \u00b7 " + (hostPlays(g) ? "playing" : "stopped");
  const said = playingText({ name: g.playing ? (grooveById(g, g.playing) || g.presets[0]).name : "", hostPlays: hostPlays(g),
                             freeRun: g.studio.settings.freeRun, tempoSet: !!g.studio.settings.tempo, bpm, tempo: tempo(g),
                             where: destination(live), kind: routeKind(live) });
  say(g.parts.message, said.text, said.kind);
}

// The playhead, on the frames the page draws while the groove in the
// editor sounds and the panel is shown.
function tick(g) {
  cancelAnimationFrame(g.frame);
  const p = current(g);
  if (!g.shown || !sounding(g) || g.playing !== p.id || !g.clock.running) {
    g.editor.setPlayhead(-1);
    return;
  }
  const beats = g.clock.beats() % (p.steps / p.stepsPerBeat);
  g.editor.setPlayhead(Math.floor(beats * p.stepsPerBeat + 1e-6) % p.steps);
  g.frame = requestAnimationFrame(() => tick(g));
}

function transport(g) {
  const t = g.studio.live.transport;
  const started = t.playing && !g.hostWasPlaying;
  const stopped = !t.playing && g.hostWasPlaying;
  g.hostWasPlaying = t.playing;
  if (started)
    g.clock.start(t.bpm);
  else if (stopped)
    syncClock(g, false);
  else
    g.clock.setTempo(tempo(g));
  // A groove running free at its own tempo is stretched by the host's
  // tempo; while the host plays it is not stretched at all.
  if (g.playing && g.studio.settings.freeRun && g.studio.settings.tempo && (started || stopped || !t.playing))
    send(g, g.playing);
  renderStatus(g);
  tick(g);
}
