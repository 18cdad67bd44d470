// What the panels share: the saved settings, what is live right now (the
// open port, the echo flag, the transport, the tone sent last, the keyboard
// input and where grooves take their clock from), the tones the studio
// offers, sending a tone with the keyboard part's mixer, and events between
// the panels ("tone", "sent", "route", "lists", "channel", "transport",
// "panel", "note", "panic", "mixer"). It reaches the plug-in only through the link
// connect.js hands to the studio: {selectTone, rememberTone, midiOutputs,
// setDirectOutput, setEcho, sendMidi, playGroove, stopGroove, midiInputs,
// setMidiInput, keyboardModels, readKeyboardModel, save}.
import { forTone as mixerForTone, messages as mixerMessages } from "../model/mixer.js";
import { used as usedRecently } from "../model/recent.js";
import { defaults as defaultSettings, restore as restoreSettings } from "../model/settings.js";
import { destination, kind as routeKind } from "../model/route.js";
import { catalogue, listTones, shown, toSend } from "../model/tones.js";

export class StudioState {
  constructor(link) {
    this.link = link;
    this.settings = defaultSettings();
    // input: the keyboard's MIDI input {available, open} (available in the
    // standalone program only); clock: "own" where grooves run on the
    // player's own clock, "host" where they follow the host.
    this.live = { port: "", echo: false, format: "", transport: { bpm: 120, playing: false }, tone: null,
                  input: { available: false, open: "" }, clock: "host" };
    this.panels = {};
    this.listeners = {};
    this.saveTimer = 0;
    this.announceTimer = 0;
    this.tonesCache = null;
  }

  on(name, fn) {
    (this.listeners[name] = this.listeners[name] || []).push(fn);
  }

  emit(name, ...args) {
    (this.listeners[name] || []).forEach((fn) => fn(...args));
  }

  save() {
    clearTimeout(this.saveTimer);
    this.saveTimer = setTimeout(() => this.link.save(JSON.stringify(this.settings)), 150);
  }

  // Every tone the studio offers: the catalogue, then each list's.
  allTones() {
    if (!this.tonesCache)
      this.tonesCache = catalogue().concat(...this.settings.lists.map(listTones));
    return this.tonesCache;
  }

  listsChanged() {
    this.tonesCache = null;
    this.emit("lists");
  }

  // The tone a stored tone object stands for: by identifier, else by its
  // numbers (a tone stored by an older page or another studio).
  matchTone(stored) {
    if (!stored || typeof stored !== "object")
      return null;
    const all = this.allTones();
    return all.find((t) => t.id === stored.id)
      || all.find((t) => t.msb === stored.msb && t.lsb === stored.lsb && t.pc === stored.pc) || null;
  }

  number(n) {
    return shown(n, this.settings.numbering);
  }

  // The tone as the plug-in keeps it: on the keyboard channel it carries
  // the keyboard part's mixer, which the plug-in sends after it.
  withMixer(sent, tone) {
    const mixer = tone.ch ? null : mixerForTone(this.settings.mixer);
    if (mixer)
      sent.mixer = mixer;
    else
      delete sent.mixer;
    return sent;
  }

  // Sends a tone and says where it went.
  sendTone(tone, channel) {
    const sent = this.withMixer(toSend(tone, channel), tone);
    this.link.selectTone(sent);
    this.live.tone = { sent, tone };
    this.settings.recent = usedRecently(this.settings.recent, tone);
    this.save();
    this.emit("sent", [sent.msb >= 0 ? [0xb0 | (sent.ch - 1), 0, sent.msb] : null,
                       sent.lsb >= 0 ? [0xb0 | (sent.ch - 1), 32, sent.lsb] : null,
                       [0xc0 | (sent.ch - 1), sent.pc]].filter(Boolean).concat(sent.mixer ? mixerMessages(this.settings.mixer, sent.ch) : []),
              tone.name);
    this.emit("tone");
    return { text: tone.name + " sent to " + destination(this.live) + " on channel " + sent.ch + ".", kind: routeKind(this.live) };
  }

  // The mixer changed: the tone sent last, on the keyboard channel, is kept
  // with it, so the plug-in sends the new values with the tone from now on.
  mixerChanged() {
    this.save();
    const current = this.live.tone;
    if (current && !current.tone.ch) {
      this.withMixer(current.sent, current.tone);
      this.link.rememberTone(current.sent);
    }
  }

  // The tone sent last, sent again on another channel (unless it keeps a
  // channel of its own, as drum kits do). Null when there is none.
  resendCurrent(channel) {
    const current = this.live.tone;
    if (!current || current.tone.ch)
      return null;
    const n = (v) => (Number.isInteger(v) ? v : -1);
    const s = current.sent;
    return this.sendTone({ name: String(s.name || current.tone.name), id: s.id, msb: n(s.msb), lsb: n(s.lsb), pc: n(s.pc), ch: 0 }, channel);
  }

  setRoute(changes) {
    Object.assign(this.live, changes);
    this.emit("route");
  }

  // The saved state read back: the settings and the tone sent last.
  restore(stored) {
    stored = stored || {};
    this.settings = restoreSettings(stored.ui);
    this.tonesCache = null;
    const tone = this.matchTone(stored.tone);
    if (stored.tone && typeof stored.tone === "object")
      this.live.tone = { sent: stored.tone, tone: tone || { name: String(stored.tone.name || "Tone"), id: stored.tone.id, ch: 0 } };
  }

  // Where grooves take their clock from, as the plug-in tells in bvInfo.
  ownClock() {
    return this.live.clock === "own";
  }
}
