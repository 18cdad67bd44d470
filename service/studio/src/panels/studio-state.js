// What the panels share: the saved settings, what is live right now (the
// open port, the echo flag, the transport, the tone sent last), the tones the
// studio offers, sending a tone, and events between the panels ("tone",
// "sent", "route", "lists", "channel", "transport", "panel"). It reaches the
// plug-in only through the link connect.js hands to the studio:
// {selectTone, midiOutputs, setDirectOutput, setEcho, sendMidi, playGroove,
// stopGroove, save}.
import { defaults as defaultSettings, restore as restoreSettings } from "../model/settings.js";
import { destination, kind as routeKind } from "../model/route.js";
import { catalogue, listTones, shown, toSend } from "../model/tones.js";

export class StudioState {
  constructor(link) {
    this.link = link;
    this.settings = defaultSettings();
    this.live = { port: "", echo: false, format: "", transport: { bpm: 120, playing: false }, tone: null };
    this.panels = {};
    this.listeners = {};
    this.saveTimer = 0;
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

  // Sends a tone and says where it went.
  sendTone(tone, channel) {
    const sent = toSend(tone, channel);
    this.link.selectTone(sent);
    this.live.tone = { sent, tone };
    this.emit("sent", [sent.msb >= 0 ? [0xb0 | (sent.ch - 1), 0, sent.msb] : null,
                       sent.lsb >= 0 ? [0xb0 | (sent.ch - 1), 32, sent.lsb] : null,
                       [0xc0 | (sent.ch - 1), sent.pc]].filter(Boolean), tone.name);
    this.emit("tone");
    return { text: tone.name + " sent to " + destination(this.live) + " on channel " + sent.ch + ".", kind: routeKind(this.live) };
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
}
