// The card to play and mix the tone: keys played with the mouse, by touch
// (pointer events, a finger sliding over the keys plays each it reaches) or
// with the computer keyboard's letter rows anywhere but where the musician
// types or moves through a list; every note goes through the page's MIDI on
// the keyboard channel, and keys held on the real keyboard light up too. The
// mixer's controllers are sent as a slider moves (at most one message per
// controller every 40 ms, and always the last value), kept in the page's
// state and carried with the tone to the plug-in, which sends them with it
// again after a reconnect or a project load. This module changes the state
// and renders again; play-view.js draws it.
import { append, clear } from "../kit/dom.js";
import { handleEvents } from "../kit/events.js";
import { controllerOf, unset as unsetMixer } from "../model/mixer.js";
import { letterNote, noteMessage, octaveKeys, shiftedBase } from "../model/playing.js";
import { hintText, keyNodes, paintKeys, paintMixer, playLayout, rangeText } from "./play-view.js";

const sendEvery = 40;

export function playCard(studio, container) {
  // held: note -> {ch, sources}: the pointers and letter keys holding it;
  // letters: key code -> note; pointers: pointer id -> note; lit: "ch:note"
  // of the real keyboard's held keys.
  const p = { studio, parts: playLayout(), held: new Map(), letters: new Map(), pointers: new Map(), lit: new Map(), sendTimers: {}, sentAt: {} };
  container.appendChild(p.parts.card);
  handleEvents(p.parts.card, {
    octave: (button) => shift(p, Number(button.dataset.by)),
    velocity: (input) => { studio.settings.velocity = Number(input.value); studio.save(); p.parts.velocityValue.textContent = input.value; },
    mix: (input) => moved(p, input.dataset.key, Number(input.value)),
    mixDone: (input) => settled(p, input.dataset.key),
    mixReset: () => leaveToKeyboard(p)
  });
  listenToPointers(p);
  listenToLetters(p);
  p.parts.card.addEventListener("toggle", () => {
    if (p.parts.card.open !== studio.settings.playOpen) {
      studio.settings.playOpen = p.parts.card.open;
      studio.save();
    }
  });
  studio.on("note", (e) => lightKey(p, e));
  studio.on("channel", () => { releaseAll(p); renderHint(p); });
  studio.on("panic", () => releaseAll(p));
  studio.on("mixer", () => paintMixer(p.parts, studio.settings.mixer));
  return {
    // Open as the musician left it, else where there is room beside the list.
    restore() {
      const open = studio.settings.playOpen;
      p.parts.card.open = open === null ? document.body.classList.contains("wide") : open;
      renderKeys(p);
      renderHint(p);
      p.parts.velocity.value = String(studio.settings.velocity);
      p.parts.velocityValue.textContent = String(studio.settings.velocity);
      paintMixer(p.parts, studio.settings.mixer);
    }
  };
}

function renderKeys(p) {
  const base = p.studio.settings.keysBase;
  append(clear(p.parts.keys), keyNodes(base));
  p.parts.range.textContent = rangeText(base);
  paint(p);
}

function renderHint(p) {
  p.parts.hint.textContent = hintText(p.studio.settings.channel);
  p.parts.summary.textContent = "Keys and mixer on channel " + p.studio.settings.channel;
}

function paint(p) {
  paintKeys(p.parts.keys, new Set(p.held.keys()), new Set(p.lit.values()));
}

function press(p, note, source) {
  let held = p.held.get(note);
  if (!held) {
    held = { ch: p.studio.settings.channel, sources: new Set() };
    p.held.set(note, held);
    p.studio.link.sendMidi(noteMessage(true, held.ch, note, p.studio.settings.velocity));
  }
  held.sources.add(source);
  paint(p);
}

function release(p, note, source) {
  const held = p.held.get(note);
  if (!held || !held.sources.delete(source) || held.sources.size)
    return;
  p.held.delete(note);
  p.studio.link.sendMidi(noteMessage(false, held.ch, note, 0));
  paint(p);
}

// Every note the page holds ends, on the channel it began on.
function releaseAll(p) {
  for (const [note, held] of p.held)
    p.studio.link.sendMidi(noteMessage(false, held.ch, note, 0));
  p.held.clear();
  p.letters.clear();
  p.pointers.clear();
  paint(p);
}

function shift(p, by) {
  const base = shiftedBase(p.studio.settings.keysBase, by);
  if (base === p.studio.settings.keysBase)
    return;
  releaseAll(p);
  p.studio.settings.keysBase = base;
  p.studio.save();
  renderKeys(p);
}

function keyAt(x, y) {
  const node = document.elementFromPoint(x, y);
  const key = node && node.closest(".pkey");
  return key ? Number(key.dataset.note) : null;
}

function listenToPointers(p) {
  const keys = p.parts.keys;
  keys.addEventListener("pointerdown", (e) => {
    const key = e.target.closest(".pkey");
    if (!key || e.button > 0)
      return;
    e.preventDefault();
    keys.setPointerCapture(e.pointerId);
    const note = Number(key.dataset.note);
    p.pointers.set(e.pointerId, note);
    press(p, note, "pointer" + e.pointerId);
  });
  keys.addEventListener("pointermove", (e) => {
    if (!p.pointers.has(e.pointerId))
      return;
    const note = keyAt(e.clientX, e.clientY);
    const was = p.pointers.get(e.pointerId);
    if (note === null || note === was)
      return;
    release(p, was, "pointer" + e.pointerId);
    p.pointers.set(e.pointerId, note);
    press(p, note, "pointer" + e.pointerId);
  });
  const up = (e) => {
    if (!p.pointers.has(e.pointerId))
      return;
    release(p, p.pointers.get(e.pointerId), "pointer" + e.pointerId);
    p.pointers.delete(e.pointerId);
  };
  for (const kind of ["pointerup", "pointercancel", "lostpointercapture"])
    keys.addEventListener(kind, up);
}

// Where letters are text or a list's keys, they stay so.
function takesLetters(target) {
  if (!target || !target.closest)
    return false;
  if (target.closest("textarea, select, [contenteditable], [role=grid], [role=listbox]"))
    return true;
  return target.tagName === "INPUT" && !["range", "checkbox", "radio", "button"].includes(target.type);
}

function listenToLetters(p) {
  document.addEventListener("keydown", (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey || takesLetters(e.target))
      return;
    if (octaveKeys[e.code] !== undefined) {
      e.preventDefault();
      if (!e.repeat)
        shift(p, octaveKeys[e.code]);
      return;
    }
    const note = letterNote(e.code, p.studio.settings.keysBase);
    if (note === null)
      return;
    e.preventDefault();
    if (e.repeat || p.letters.has(e.code))
      return;
    p.letters.set(e.code, note);
    press(p, note, "letter" + e.code);
  });
  document.addEventListener("keyup", (e) => {
    if (!p.letters.has(e.code))
      return;
    release(p, p.letters.get(e.code), "letter" + e.code);
    p.letters.delete(e.code);
  });
  // A key let go in another window never says so here.
  window.addEventListener("blur", () => releaseAll(p));
}

function lightKey(p, e) {
  const key = e.ch + ":" + e.note;
  if (e.on)
    p.lit.set(key, e.note);
  else
    p.lit.delete(key);
  paint(p);
}

function sendController(p, key) {
  const value = p.studio.settings.mixer[key];
  if (value < 0)
    return;
  p.sentAt[key] = performance.now();
  p.studio.link.sendMidi([0xb0 | (p.studio.settings.channel - 1), controllerOf(key), value]);
}

// A slider moved: its controller goes out at once, or, within 40 ms of the
// last one, when they are up, with the value it has then.
function moved(p, key, value) {
  p.studio.settings.mixer[key] = value;
  paintMixer(p.parts, p.studio.settings.mixer);
  if (p.sendTimers[key])
    return;
  const wait = (p.sentAt[key] || -Infinity) + sendEvery - performance.now();
  if (wait <= 0) {
    sendController(p, key);
    return;
  }
  p.sendTimers[key] = setTimeout(() => { p.sendTimers[key] = 0; sendController(p, key); }, wait);
}

// The slider was let go: its last value has gone or goes now, and the tone
// keeps the mixer.
function settled(p, key) {
  if (p.sendTimers[key]) {
    clearTimeout(p.sendTimers[key]);
    p.sendTimers[key] = 0;
    sendController(p, key);
  }
  const ch = p.studio.settings.channel;
  const label = p.parts.sliders[key].title.replace(/ \(.*/, "");
  p.studio.emit("sent", [[0xb0 | (ch - 1), controllerOf(key), p.studio.settings.mixer[key]]], label + " " + p.parts.values[key].textContent);
  p.studio.mixerChanged();
}

function leaveToKeyboard(p) {
  p.studio.settings.mixer = unsetMixer();
  paintMixer(p.parts, p.studio.settings.mixer);
  p.studio.mixerChanged();
}
