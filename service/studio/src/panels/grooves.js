// The grooves panel: the presets and the user's own patterns, playing in
// time with the host or running free at a tempo of their own (in the
// standalone program always on the player's own clock, where no host plays),
// switching on the next bar or at once, with swing, a fill on request, a bar
// of count-in and tap tempo, and a playhead on the step grid of the pattern
// editor (pattern-editor.js). This module changes the state and renders
// again; grooves-view.js draws it.
import groovePresets from "../data/groove-presets.json" with { type: "json" };
import { append, clear } from "../kit/dom.js";
import { handleEvents } from "../kit/events.js";
import { keepFocus } from "../kit/focus.js";
import { say } from "../kit/messages.js";
import { BeatClock, fastestTempo, slowestTempo } from "../model/clock.js";
import { barBeats, copyOf, swingOf, swings, toGroove } from "../model/patterns.js";
import { destination, kind as routeKind } from "../model/route.js";
import { addTap, tappedTempo } from "../model/tap-tempo.js";
import { patternEditor } from "./pattern-editor.js";
import { grooveButtons, groovesLayout, playingText, swingText } from "./grooves-view.js";

export function groovesPanel(studio, panel) {
  const g = { studio, parts: groovesLayout(), clock: new BeatClock(), playing: null, switchTimer: 0, fillTimer: 0, frame: 0, shown: false,
              hostWasPlaying: false, taps: [], said: null,
              presets: groovePresets.map((p) => Object.assign(copyOf(p, p.id, p.name), { preset: true })) };
  append(panel, [g.parts.main, g.parts.side]);
  g.editor = patternEditor(studio, g.parts.side, editorLink(g));
  handleEvents(panel, {
    play: () => play(g, studio.settings.groove),
    stop: () => stop(g),
    fill: () => fill(g),
    newPattern: () => g.editor.newPattern(),
    select: (button) => select(g, button.dataset.groove),
    countIn: (input) => { studio.settings.countIn = input.checked; studio.save(); },
    freeRun: (input) => setFreeRun(g, input.checked),
    freeTempo: (input) => {
      const value = Number(input.value);
      setTempo(g, input.value === "" || !(value >= slowestTempo && value <= fastestTempo) ? 0 : Math.round(value * 10) / 10);
    },
    tap: () => tap(g),
    swing: (input) => { setSwing(g, Number(input.value)); renderSwing(g); },
    swingDone: () => { g.studio.save(); resend(g); },
    switchAt: (select) => { studio.settings.switchAt = select.value; studio.save(); }
  });
  studio.on("transport", () => transport(g));
  studio.on("route", () => { renderClock(g); renderStatus(g); });
  studio.on("panel", (name) => { g.shown = name === "grooves"; tick(g); });
  return {
    restore: () => restore(g),
    grooveById: (id) => grooveById(g, id),
    isPlaying: () => !!g.playing,
    // -> the name of the groove that stopped.
    stop() {
      const name = g.playing ? (grooveById(g, g.playing) || g.presets[0]).name : "";
      stop(g);
      return name;
    },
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
        renderSwing(g);
        tick(g);
      }
      if (g.playing === p.id)
        send(g, p.id);
    },
    listed: () => { renderGrooves(g); renderSwing(g); },
    removed(p) {
      if (g.playing === p.id)
        stop(g);
      if (!grooveById(g, g.studio.settings.groove))
        g.studio.settings.groove = g.presets[0].id;
      renderGrooves(g);
      renderSwing(g);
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
  g.parts.countIn.checked = settings.countIn;
  g.parts.freeTempo.value = settings.tempo ? String(settings.tempo) : "";
  g.parts.switchAt.value = settings.switchAt;
  if (!grooveById(g, settings.groove))
    settings.groove = g.presets[0].id;
  renderGrooves(g);
  renderSwing(g);
  renderClock(g);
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

function playingGroove(g) {
  return g.playing ? grooveById(g, g.playing) || g.presets[0] : null;
}

function hostPlays(g) {
  return !g.studio.ownClock() && g.studio.live.transport.playing;
}

// Whether a groove plays on the player's clock rather than the host's: in
// the standalone program always, in a plug-in when it runs free while the
// host is stopped.
function onPlayersClock(g) {
  return g.studio.ownClock() || (g.studio.settings.freeRun && !hostPlays(g));
}

// Running on the player's clock at a tempo of its own.
function ownTempo(g) {
  return onPlayersClock(g) && g.studio.settings.tempo;
}

// The tempo the groove plays at, and how much its beats are stretched so
// the player, whose clock runs at the host's last tempo (120 BPM in the
// standalone program), plays it at that tempo.
function tempo(g) {
  return ownTempo(g) ? g.studio.settings.tempo : g.studio.live.transport.bpm;
}

function stretch(g) {
  const clockBpm = g.studio.live.transport.bpm;
  return ownTempo(g) && clockBpm > 0 ? clockBpm / g.studio.settings.tempo : 1;
}

// The swing a groove plays with: a preset's as the musician set it, else its own.
function swingFor(g, groove) {
  const chosen = groove.preset ? g.studio.settings.presetSwing[groove.id] : undefined;
  return chosen === undefined ? swingOf(groove) : chosen;
}

function setSwing(g, value) {
  const groove = current(g);
  if (groove.preset)
    g.studio.settings.presetSwing[groove.id] = value;
  else
    groove.swing = value;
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

function tap(g) {
  g.taps = addTap(g.taps, performance.now());
  const bpm = tappedTempo(g.taps);
  if (!bpm) {
    say(g.parts.message, "Tap again in time: the tempo comes from the time between your taps.", "");
    return;
  }
  setTempo(g, bpm);
  say(g.parts.message, "Tapped " + bpm.toFixed(1) + " BPM from " + g.taps.length + " taps"
    + (onPlayersClock(g) ? "." : "; it is the tempo of Free-run, while the host is stopped."), "");
}

function sounding(g) {
  return !!g.playing && (hostPlays(g) || onPlayersClock(g));
}

// The page's beat count follows the host while it plays; otherwise it
// starts when a groove starts on the player's clock, as the player's clock
// does (a bar earlier with a count-in, which takes the bar before beat 0).
function syncClock(g, wasSounding, countIn) {
  if (hostPlays(g))
    g.clock.setTempo(tempo(g));
  else if (!sounding(g))
    g.clock.stop();
  else if (!wasSounding)
    g.clock.start(tempo(g), countIn ? -barBeats(playingGroove(g)) : 0);
  else
    g.clock.setTempo(tempo(g));
}

// play: {fill, countIn} for the player, which plays them once.
function send(g, id, play = {}) {
  const groove = grooveById(g, id) || g.presets[0];
  const wasSounding = sounding(g);
  g.playing = groove.id;
  g.studio.link.playGroove(toGroove(groove, g.studio.settings.channel, g.studio.settings.freeRun, stretch(g),
                                    { swing: swingFor(g, groove), fill: play.fill, countIn: play.countIn }));
  syncClock(g, wasSounding, play.countIn);
  renderGrooves(g);
  renderStatus(g);
  tick(g);
}

function resend(g) {
  if (g.playing)
    send(g, g.playing);
}

// Another groove while one sounds waits for the next bar (as the page
// counts bars), unless the musician chose "at once". A groove started with
// the count-in on begins with a bar of it.
function play(g, id) {
  clearTimeout(g.switchTimer);
  g.switchTimer = 0;
  const next = grooveById(g, id) || g.presets[0];
  if (g.playing && g.playing !== id && sounding(g) && g.studio.settings.switchAt === "bar" && g.clock.running) {
    g.switchTimer = setTimeout(() => { g.switchTimer = 0; send(g, id); }, g.clock.untilNext(barBeats(playingGroove(g))));
    say(g.parts.message, "Switching to " + next.name + " on the next bar\u2026", "");
    renderGrooves(g, id);
    return;
  }
  const countIn = !g.playing && g.studio.settings.countIn;
  send(g, id, { countIn });
  if (countIn && sounding(g))
    announce(g, { text: "Counting in one bar, then " + next.name + "\u2026", kind: "" }, g.clock.untilNext(barBeats(next)));
}

// The playing groove's fill, once, from its next bar line.
function fill(g) {
  const groove = playingGroove(g);
  if (!groove) {
    say(g.parts.message, "Play a groove first: its fill comes on the next bar.", "");
    return;
  }
  if (!groove.fill || !groove.fill.lanes.some((l) => /[ans]/.test(l.cells))) {
    say(g.parts.message, groove.name + " has no fill: copy it to your patterns and paint one in its Fill.", "");
    return;
  }
  send(g, groove.id, { fill: true });
  if (g.clock.running)
    announce(g, { text: "Fill on the next bar\u2026", kind: "" }, g.clock.untilNext(barBeats(groove)) + barBeats(groove) / tempo(g) * 60000);
  else
    say(g.parts.message, "The fill plays on the first bar the groove plays.", "");
}

// A message about what the next bar brings, until it has gone by (ms).
function announce(g, said, ms) {
  clearTimeout(g.fillTimer);
  g.said = said;
  renderStatus(g);
  g.fillTimer = setTimeout(() => { g.said = null; renderStatus(g); }, ms);
}

function stop(g) {
  clearTimeout(g.switchTimer);
  clearTimeout(g.fillTimer);
  g.switchTimer = 0;
  g.said = null;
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
  renderSwing(g);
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

function renderSwing(g) {
  const groove = current(g);
  const swing = swingFor(g, groove);
  g.parts.swing.value = String(swing);
  g.parts.swing.disabled = !swings(groove);
  g.parts.swingValue.textContent = swingText(swing, groove);
}

// In the standalone program there is no host to wait for: no Free-run
// switch, and a tempo box whose empty value is the player's own 120 BPM.
function renderClock(g) {
  const own = g.studio.ownClock();
  g.parts.freeRunSwitch.hidden = own;
  g.parts.tempoLabel.textContent = own ? "Tempo" : "at";
  g.parts.freeTempo.placeholder = own ? String(Math.round(g.studio.live.transport.bpm)) : "host";
}

function renderStatus(g) {
  const live = g.studio.live;
  const bpm = live.transport.bpm;
  g.parts.tempoNote.textContent = g.studio.ownClock() ? tempo(g).toFixed(1) + " BPM" : "Host " + bpm.toFixed(1) + " BPM \u00b7 " + (hostPlays(g) ? "playing" : "stopped");
  const groove = playingGroove(g);
  const said = g.said || playingText({ name: groove ? groove.name : "", ownClock: g.studio.ownClock(), hostPlays: hostPlays(g),
                                       freeRun: g.studio.settings.freeRun, tempoSet: !!g.studio.settings.tempo, bpm, tempo: tempo(g),
                                       where: destination(live), kind: routeKind(live) });
  say(g.parts.message, said.text, said.kind);
}

// The playhead, on the frames the page draws while the groove in the
// editor sounds and the panel is shown (none during a count-in).
function tick(g) {
  cancelAnimationFrame(g.frame);
  const p = current(g);
  if (!g.shown || !sounding(g) || g.playing !== p.id || !g.clock.running) {
    g.editor.setPlayhead(-1);
    return;
  }
  const at = g.clock.beats();
  const beats = at < 0 ? -1 : at % (p.steps / p.stepsPerBeat);
  g.editor.setPlayhead(beats < 0 ? -1 : Math.floor(beats * p.stepsPerBeat + 1e-6) % p.steps);
  g.frame = requestAnimationFrame(() => tick(g));
}

function transport(g) {
  if (g.studio.ownClock()) {
    renderStatus(g);
    return;
  }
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
