// The monitor drawn from its state: its frame with the keyboard's keys, what
// the held keys say, and an entry of the log. Handlers are named by
// data-click (kit/events.js); panels/monitor.js holds them.
import { icon } from "../icons/icons.js";
import { h } from "../kit/dom.js";
import { keyLayout, noteName } from "../kit/notes.js";

const lowest = 21, highest = 108;
const controllerNames = {
  0: "Bank MSB", 1: "Modulation", 7: "Volume", 10: "Pan", 11: "Expression", 32: "Bank LSB",
  64: "Sustain", 66: "Sostenuto", 67: "Soft", 71: "Resonance", 74: "Brightness", 91: "Reverb", 93: "Chorus"
};
const filterNames = [["note", "Notes"], ["cc", "Controllers"], ["pc", "Programs"]];

// The panel's frame; -> its parts by name (keys by note number).
export function monitorLayout() {
  const parts = {
    keys: h("div.keys", { id: "keys", "aria-hidden": "true" }),
    labels: h("div.key-labels", { "aria-hidden": "true" }),
    held: h("p.held", { id: "held", "aria-live": "polite" }),
    sustain: h("span.badge.sustain", { id: "sustain", text: "Sustain off" }),
    log: h("ol.log.scroll", { id: "midi-log", "aria-label": "What the keyboard sent" }),
    filters: filterNames.map(([key, label]) => h("button.btn.small.toggle", { type: "button", "data-kind": key, "aria-pressed": "true",
                                                                              "data-click": "filter" }, label)),
    keyOf: {}
  };
  keyboard(parts);
  parts.columns = [
    h("div.col.main", null,
      h("div.card", null,
        h("div.row", null, h("h2.grow", { text: "Your keyboard" }), parts.sustain),
        parts.keys, parts.labels, parts.held)),
    h("div.col.side", null,
      h("div.card.fill", null,
        h("div.row", null, h("h2.grow", { text: "What you play" }),
          h("button.btn.small", { type: "button", id: "log-clear", "data-click": "clearLog" }, icon("clear"), "Clear")),
        h("div.row.filters", { role: "group", "aria-label": "Show in the log" }, parts.filters),
        parts.log))
  ];
  return parts;
}

// White keys side by side; black keys over the gaps; a label under every C.
function keyboard(parts) {
  for (const { note, black, left, width } of keyLayout(lowest, highest, 0.6)) {
    const key = h("div.key." + (black ? "black" : "white"), { "data-note": note, style: "left:" + left + "%;width:" + width + "%" });
    parts.keyOf[note] = key;
    parts.keys.appendChild(key);
    if (note % 12 === 0)
      parts.labels.appendChild(h("span", { text: noteName(note), style: "left:" + (left + width / 2) + "%" }));
  }
}

// lit, ringing: the notes held and those the pedal holds; input: the
// studio's live input {available, open}: the standalone program hears the
// keyboard only through an input it listens to.
export function heldText(lit, ringing, input) {
  const names = [...lit].sort((a, b) => a - b).map(noteName);
  const ring = [...ringing].filter((n) => !lit.has(n)).sort((a, b) => a - b).map(noteName);
  if (!names.length && !ring.length)
    return input.available && !input.open ? "Brelvon listens to no MIDI input yet: choose your keyboard's port or input on the Port panel, then play."
      : "Play your keyboard: held keys light up here.";
  return (names.length ? "Holding " + names.join(" ") : "") + (ring.length ? (names.length ? " \u00b7 " : "") + "sustained " + ring.join(" ") : "");
}

// An entry of the log: kind "note", "cc" or "pc"; shown: whether the filter
// shows that kind; host: a program change the host sent.
export function logEntry(kind, parts, shown, host) {
  return h("li" + (host ? ".host" : ""), { "data-kind": kind, hidden: !shown }, ...parts);
}

export function noteParts(e) {
  return [h("span.what", { text: noteName(e.note) }), h("span.grow", { text: "velocity " + e.vel }), h("span.small", { text: "ch " + e.ch })];
}

export function controllerParts(e) {
  const name = controllerNames[e.d1];
  const value = e.d1 === 64 ? (e.d2 >= 64 ? "down" : "up") + " (" + e.d2 + ")" : String(e.d2);
  return [h("span.what", { text: "CC " + e.d1 }), h("span.grow", { text: (name ? name + " " : "") + "= " + value }), h("span.small", { text: "ch " + e.ch })];
}

// program: the number as shown; tone: the tone's name where it is known.
export function programParts(e, program, tone) {
  return [h("span.what", { text: "Program " + program }), h("span.grow", { text: tone }),
          h("span.small", { text: "ch " + e.ch }), e.via === "program" ? h("span.badge.amber", { text: "host program" }) : null];
}
