// The monitor: the keyboard's 88 keys lit as they are held (and as the
// sustain pedal holds them), and a log of what the keyboard sends: notes with
// their name, octave and velocity, controllers by name, program changes with
// the tone's name where the studio knows it. This module keeps what is held
// and renders again; monitor-view.js draws it.
import { append, clear } from "../kit/dom.js";
import { handleEvents } from "../kit/events.js";
import { controllerParts, heldText, logEntry, monitorLayout, noteParts, programParts } from "./monitor-view.js";

const logLimit = 80;

export function monitorPanel(studio, panel) {
  // held: "ch:note" -> note; sustained: keys released under the pedal;
  // pedal: the channels whose pedal is down; banks: the bank selected per channel.
  const m = { studio, parts: monitorLayout(), held: new Map(), sustained: new Set(), pedal: new Set(), banks: {} };
  append(panel, m.parts.columns);
  handleEvents(panel, {
    filter: (button) => {
      const key = button.dataset.kind;
      studio.settings.monitor[key] = !studio.settings.monitor[key];
      studio.save();
      renderFilters(m);
    },
    clearLog: () => clear(m.parts.log)
  });
  studio.on("route", () => renderKeys(m));
  return {
    restore() { renderKeys(m); renderFilters(m); },
    note: (e) => note(m, e),
    midi(e) {
      if (e.kind === "cc")
        controller(m, e);
      else if (e.kind === "pc")
        log(m, "pc", programParts(e, studio.number(e.d1), toneName(m, e.ch, e.d1)), e.via === "program");
    }
  };
}

function renderKeys(m) {
  const lit = new Set(m.held.values());
  const ringing = new Set([...m.sustained].map((k) => Number(k.split(":")[1])));
  for (const [n, key] of Object.entries(m.parts.keyOf)) {
    key.classList.toggle("lit", lit.has(Number(n)));
    key.classList.toggle("ringing", !lit.has(Number(n)) && ringing.has(Number(n)));
  }
  m.parts.held.textContent = heldText(lit, ringing, m.studio.live.input);
  const down = m.pedal.size > 0;
  m.parts.sustain.textContent = down ? "Sustain on" : "Sustain off";
  m.parts.sustain.classList.toggle("amber", down);
}

function renderFilters(m) {
  const shown = m.studio.settings.monitor;
  for (const button of m.parts.filters)
    button.setAttribute("aria-pressed", String(shown[button.dataset.kind]));
  for (const entry of m.parts.log.children)
    entry.hidden = !shown[entry.dataset.kind];
}

function log(m, kind, parts, host) {
  const node = m.parts.log;
  node.insertBefore(logEntry(kind, parts, m.studio.settings.monitor[kind], host), node.firstChild);
  while (node.children.length > logLimit)
    node.removeChild(node.lastChild);
}

function note(m, e) {
  const key = e.ch + ":" + e.note;
  if (e.on) {
    m.held.set(key, e.note);
    m.sustained.delete(key);
    log(m, "note", noteParts(e));
  } else {
    m.held.delete(key);
    if (m.pedal.has(e.ch))
      m.sustained.add(key);
  }
  renderKeys(m);
}

function controller(m, e) {
  if (e.d1 === 0) (m.banks[e.ch] = m.banks[e.ch] || {}).msb = e.d2;
  if (e.d1 === 32) (m.banks[e.ch] = m.banks[e.ch] || {}).lsb = e.d2;
  if (e.d1 === 64) {
    if (e.d2 >= 64) {
      m.pedal.add(e.ch);
    } else {
      m.pedal.delete(e.ch);
      for (const k of [...m.sustained])
        if (k.startsWith(e.ch + ":")) m.sustained.delete(k);
    }
    renderKeys(m);
  }
  log(m, "cc", controllerParts(e));
}

function toneName(m, ch, pc) {
  const bank = m.banks[ch] || {};
  const tones = m.studio.allTones();
  const fits = (t) => t.pc === pc && (bank.msb === undefined || t.msb === bank.msb) && (bank.lsb === undefined || t.lsb === bank.lsb)
    && (!t.ch || t.ch === ch);
  // Without a bank select seen, the keyboard's basic General MIDI tone.
  const found = bank.msb === undefined && bank.lsb === undefined ? tones.find((t) => t.list === "gm2" && t.msb === 121 && t.lsb === 0 && t.pc === pc)
                                                                  : tones.find(fits);
  return found ? found.name : "";
}
