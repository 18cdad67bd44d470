// The monitor: the keyboard's 88 keys lit as they are held (and as the
// sustain pedal holds them), and a log of what the keyboard sends: notes with
// their name, octave and velocity, controllers by name, program changes with
// the tone's name where the studio knows it.
import { icon } from "../icons/icons.js";
import { append, clear, h } from "../kit/dom.js";
import { isBlackKey, noteName } from "../kit/notes.js";

const logLimit = 80;
const lowest = 21, highest = 108;
const controllerNames = {
  0: "Bank MSB", 1: "Modulation", 7: "Volume", 10: "Pan", 11: "Expression", 32: "Bank LSB",
  64: "Sustain", 66: "Sostenuto", 67: "Soft", 71: "Resonance", 74: "Brightness", 91: "Reverb", 93: "Chorus"
}

export function monitorPanel(studio, panel) {
  const held = new Map();
  const sustained = new Set();
  const pedal = new Set();
  const banks = {};
  const keys = {};

  const keysNode = h("div.keys", { id: "keys", "aria-hidden": "true" });
  const labelsNode = h("div.key-labels", { "aria-hidden": "true" });
  const heldNode = h("p.held", { id: "held", "aria-live": "polite" });
  const sustainNode = h("span.badge.sustain", { id: "sustain", text: "Sustain off" });
  const logNode = h("ol.log.scroll", { id: "midi-log", "aria-label": "What the keyboard sent" });
  const filters = {};
  const filterRow = h("div.row.filters", { role: "group", "aria-label": "Show in the log" });
  for (const [key, label] of [["note", "Notes"], ["cc", "Controllers"], ["pc", "Programs"]]) {
    filters[key] = h("button.btn.small.toggle", { type: "button", "data-kind": key, "aria-pressed": "true", onclick: () => {
      studio.settings.monitor[key] = !studio.settings.monitor[key];
      studio.save();
      renderFilters();
    } }, label);
    filterRow.appendChild(filters[key]);
  }

  append(panel, [
    h("div.col.main", null,
      h("div.card", null,
        h("div.row", null, h("h2.grow", { text: "Your keyboard" }), sustainNode),
        keysNode, labelsNode, heldNode)),
    h("div.col.side", null,
      h("div.card.fill", null,
        h("div.row", null, h("h2.grow", { text: "What you play" }),
          h("button.btn.small", { type: "button", id: "log-clear", onclick: () => { clear(logNode); } }, icon("clear"), "Clear")),
        filterRow,
        logNode))
  ]);

  // White keys side by side; black keys over the gaps; a label under every C.
  const whites = [];
  for (let n = lowest; n <= highest; ++n)
    if (!isBlackKey(n)) whites.push(n);
  const width = 100 / whites.length;
  let white = 0;
  for (let n = lowest; n <= highest; ++n) {
    const black = isBlackKey(n);
    const left = black ? white * width - width * 0.3 : white * width;
    const key = h("div.key." + (black ? "black" : "white"), { "data-note": n, style: "left:" + left + "%;width:" + (black ? width * 0.6 : width) + "%" });
    keys[n] = key;
    keysNode.appendChild(key);
    if (!black) {
      if (n % 12 === 0)
        labelsNode.appendChild(h("span", { text: noteName(n), style: "left:" + (left + width / 2) + "%" }));
      ++white;
    }
  }

  function renderKeys() {
    const lit = new Set(held.values());
    const ringing = new Set([...sustained].map((k) => Number(k.split(":")[1])));
    for (const [n, key] of Object.entries(keys)) {
      key.classList.toggle("lit", lit.has(Number(n)));
      key.classList.toggle("ringing", !lit.has(Number(n)) && ringing.has(Number(n)));
    }
    const names = [...lit].sort((a, b) => a - b).map(noteName);
    const ring = [...ringing].filter((n) => !lit.has(n)).sort((a, b) => a - b).map(noteName);
    heldNode.textContent = names.length || ring.length
      ? (names.length ? "Holding " + names.join(" ") : "") + (ring.length ? (names.length ? " \u00b7 " : "") + "sustained " + ring.join(" ") : "")
      : "Play your keyboard: held keys light up here.";
    const down = pedal.size > 0;
    sustainNode.textContent = down ? "Sustain on" : "Sustain off";
    sustainNode.classList.toggle("amber", down);
  }

  function renderFilters() {
    for (const [key, button] of Object.entries(filters)) {
      const on = studio.settings.monitor[key];
      button.setAttribute("aria-pressed", String(on));
    }
    for (const entry of logNode.children)
      entry.hidden = !studio.settings.monitor[entry.dataset.kind];
  }

  function log(kind, parts, host) {
    const entry = h("li" + (host ? ".host" : ""), { "data-kind": kind, hidden: !studio.settings.monitor[kind] }, ...parts);
    logNode.insertBefore(entry, logNode.firstChild);
    while (logNode.children.length > logLimit)
      logNode.removeChild(logNode.lastChild);
  }

  function toneName(ch, pc) {
    const bank = banks[ch] || {};
    const tones = studio.allTones();
    const fits = (t) => t.pc === pc && (bank.msb === undefined || t.msb === bank.msb) && (bank.lsb === undefined || t.lsb === bank.lsb)
      && (!t.ch || t.ch === ch);
    // Without a bank select seen, the keyboard's basic General MIDI tone.
    const found = bank.msb === undefined && bank.lsb === undefined ? tones.find((t) => t.list === "gm2" && t.msb === 121 && t.lsb === 0 && t.pc === pc)
                                                                    : tones.find(fits);
    return found ? found.name : "";
  }

  return {
    restore() { renderKeys(); renderFilters(); },
    note(e) {
      const key = e.ch + ":" + e.note;
      if (e.on) {
        held.set(key, e.note);
        sustained.delete(key);
        log("note", [h("span.what", { text: noteName(e.note) }), h("span.grow", { text: "velocity " + e.vel }), h("span.small", { text: "ch " + e.ch })]);
      } else {
        held.delete(key);
        if (pedal.has(e.ch))
          sustained.add(key);
      }
      renderKeys();
    },
    midi(e) {
      if (e.kind === "cc") {
        const name = controllerNames[e.d1];
        if (e.d1 === 0) (banks[e.ch] = banks[e.ch] || {}).msb = e.d2;
        if (e.d1 === 32) (banks[e.ch] = banks[e.ch] || {}).lsb = e.d2;
        if (e.d1 === 64) {
          if (e.d2 >= 64) pedal.add(e.ch);
          else {
            pedal.delete(e.ch);
            for (const k of [...sustained]) if (k.startsWith(e.ch + ":")) sustained.delete(k);
          }
          renderKeys();
        }
        const value = e.d1 === 64 ? (e.d2 >= 64 ? "down" : "up") + " (" + e.d2 + ")" : String(e.d2);
        log("cc", [h("span.what", { text: "CC " + e.d1 }), h("span.grow", { text: (name ? name + " " : "") + "= " + value }), h("span.small", { text: "ch " + e.ch })]);
      } else if (e.kind === "pc") {
        const name = toneName(e.ch, e.d1);
        log("pc", [h("span.what", { text: "Program " + studio.number(e.d1) }), h("span.grow", { text: name }),
                   h("span.small", { text: "ch " + e.ch }), e.via === "program" ? h("span.badge.amber", { text: "host program" }) : null], e.via === "program");
      }
    }
  };
}
