// The studio: its saved settings, what is live right now (the open port, the
// echo flag, the transport, the tone sent last), the five panels and the
// status line. It reaches the plug-in only through the link connect.js hands
// to start: {selectTone, midiOutputs, setDirectOutput, setEcho, sendMidi,
// playGroove, stopGroove, save}.
import { destination, kind as routeKind, summary as routeSummary } from "../model/route.js";
import { defaults as defaultSettings, restore as restoreSettings } from "../model/settings.js";
import { catalogue, listTones, shown, toSend } from "../model/tones.js";
import { groovesPanel } from "./grooves.js";
import { monitorPanel } from "./monitor.js";
import { portPanel } from "./port.js";
import { setupsPanel } from "./setups.js";
import { tabs } from "./tabs.js";
import { tonesPanel } from "./tones.js";

export function startStudio(link) {
  const listeners = {};
  let saveTimer = 0;
  let tonesCache = null;

  const studio = {
    link,
    settings: defaultSettings(),
    live: { port: "", echo: false, format: "", transport: { bpm: 120, playing: false }, tone: null },
    on(name, fn) { (listeners[name] = listeners[name] || []).push(fn); },
    emit(name, ...args) { (listeners[name] || []).forEach((fn) => fn(...args)); },
    save() {
      clearTimeout(saveTimer);
      saveTimer = setTimeout(() => link.save(JSON.stringify(studio.settings)), 150);
    },
    // Every tone the studio offers: the catalogue, then each list's.
    allTones() {
      if (!tonesCache)
        tonesCache = catalogue().concat(...studio.settings.lists.map(listTones));
      return tonesCache;
    },
    listsChanged() {
      tonesCache = null;
      studio.emit("lists");
    },
    // The tone a stored tone object stands for: by identifier, else by its
    // numbers (a tone stored by an older page or another studio).
    matchTone(stored) {
      if (!stored || typeof stored !== "object")
        return null;
      const all = studio.allTones();
      return all.find((t) => t.id === stored.id)
        || all.find((t) => t.msb === stored.msb && t.lsb === stored.lsb && t.pc === stored.pc) || null;
    },
    number(n) { return shown(n, studio.settings.numbering); },
    // Sends a tone and says where it went.
    sendTone(tone, channel) {
      const sent = toSend(tone, channel);
      link.selectTone(sent);
      studio.live.tone = { sent, tone };
      studio.emit("sent", [sent.msb >= 0 ? [0xb0 | (sent.ch - 1), 0, sent.msb] : null,
                           sent.lsb >= 0 ? [0xb0 | (sent.ch - 1), 32, sent.lsb] : null,
                           [0xc0 | (sent.ch - 1), sent.pc]].filter(Boolean), tone.name);
      studio.emit("tone");
      return { text: tone.name + " sent to " + destination(studio.live) + " on channel " + sent.ch + ".",
               kind: routeKind(studio.live) };
    },
    // The tone sent last, sent again on another channel (unless it keeps
    // a channel of its own, as drum kits do). Null when there is none.
    resendCurrent(channel) {
      const current = studio.live.tone;
      if (!current || current.tone.ch)
        return null;
      const n = (v) => (Number.isInteger(v) ? v : -1);
      const s = current.sent;
      return studio.sendTone({ name: String(s.name || current.tone.name), id: s.id, msb: n(s.msb), lsb: n(s.lsb), pc: n(s.pc), ch: 0 }, channel);
    },
    setRoute(changes) {
      Object.assign(studio.live, changes);
      studio.emit("route");
    }
  };

  const statusNode = document.getElementById("bv-status");
  function renderStatus() {
    const summary = routeSummary(studio.live);
    statusNode.hidden = false;
    statusNode.textContent = summary.text;
    statusNode.className = "status " + summary.kind;
  }
  studio.on("route", renderStatus);

  const tabList = tabs(document.getElementById("bv-tiles"), document.getElementById("bv-main"), (name) => {
    if (studio.settings.panel !== name) {
      studio.settings.panel = name;
      studio.save();
    }
    studio.emit("panel", name);
  });
  const panels = {
    tones: tonesPanel(studio, tabList.add("tones", "Tones")),
    port: portPanel(studio, tabList.add("port", "Port")),
    monitor: monitorPanel(studio, tabList.add("monitor", "Monitor")),
    grooves: groovesPanel(studio, tabList.add("grooves", "Grooves")),
    setups: setupsPanel(studio, tabList.add("setups", "Setups"))
  };
  studio.panels = panels;

  function restore(stored) {
    stored = stored || {};
    studio.settings = restoreSettings(stored.ui);
    tonesCache = null;
    const tone = studio.matchTone(stored.tone);
    if (stored.tone && typeof stored.tone === "object")
      studio.live.tone = { sent: stored.tone, tone: tone || { name: String(stored.tone.name || "Tone"), id: stored.tone.id, ch: 0 } };
    Object.values(panels).forEach((p) => p.restore());
    tabList.show(studio.settings.panel, false);
    renderStatus();
  }

  return {
    restore,
    note: (e) => panels.monitor.note(e),
    port: (e) => panels.port.changed(e),
    midi: (e) => panels.monitor.midi(e),
    transport(t) {
      studio.live.transport = { bpm: Number(t.bpm) || 0, playing: !!t.playing };
      studio.emit("transport");
    },
    info(info) {
      studio.setRoute({ format: String(info.format || "") });
      if (typeof info.bpm === "number")
        this.transport({ bpm: info.bpm, playing: info.playing });
    }
  };
}
