// The card to play and mix the tone, drawn from its state: two octaves of
// keys for the pointer (the letter rows play them too), the octave and
// velocity, and the mixer of the keyboard's part. Handlers are named by
// data-click, data-input and data-change (kit/events.js); panels/play.js
// holds them and the keys' pointer and the letter rows.
import { icon } from "../icons/icons.js";
import { h } from "../kit/dom.js";
import { keyLayout, noteName } from "../kit/notes.js";
import { controls, valueText } from "../model/mixer.js";

const octavesShown = 2;

// The card's frame; -> its parts by name.
export function playLayout() {
  const parts = {
    summary: h("span.small", { id: "play-summary" }),
    keys: h("div.play-keys", { id: "play-keys", "aria-hidden": "true" }),
    range: h("span.keys-range", { id: "keys-range" }),
    velocity: h("input", { type: "range", id: "keys-velocity", min: "1", max: "127", "data-input": "velocity" }),
    velocityValue: h("span.mix-value", { id: "keys-velocity-value" }),
    hint: h("p.small", { id: "keys-hint" }),
    sliders: {},
    values: {}
  };
  const mixer = h("div.mixer", { id: "mixer", role: "group", "aria-label": "Mixer of the keyboard part" },
    controls.map(([key, cc, label]) => {
      parts.sliders[key] = h("input", { type: "range", id: "mix-" + key, min: "0", max: "127", "data-key": key, "data-input": "mix",
                                        "data-change": "mixDone", title: label + " (controller " + cc + ")" });
      parts.values[key] = h("span.mix-value", { id: "mix-" + key + "-value" });
      return h("div.mix", null, h("label", { for: "mix-" + key, text: label }), parts.values[key], parts.sliders[key]);
    }));
  parts.card = h("details.card.play-card", { id: "play-card" },
    h("summary", null, h("h2", { text: "Play and mix" }), parts.summary),
    parts.keys,
    h("div.row.keys-row", null,
      h("button.btn.small.icon-only", { type: "button", id: "keys-down", "aria-label": "An octave lower", title: "An octave lower (Z)",
                                        "data-click": "octave", "data-by": "-12" }, icon("minus")),
      parts.range,
      h("button.btn.small.icon-only", { type: "button", id: "keys-up", "aria-label": "An octave higher", title: "An octave higher (X)",
                                        "data-click": "octave", "data-by": "12" }, icon("plus")),
      h("label.small", { for: "keys-velocity", text: "Velocity" }), parts.velocity, parts.velocityValue),
    parts.hint,
    mixer,
    h("div.row", null,
      h("button.btn.small", { type: "button", id: "mix-reset", "data-click": "mixReset",
                              title: "Send the tone without these controllers, as the keyboard has them" }, "Leave the mixer to the keyboard")));
  return parts;
}

// The keys from the C at base up the octaves shown and one C more: white
// keys side by side, black keys over the gaps, each C named.
export function keyNodes(base) {
  return keyLayout(base, Math.min(127, base + 12 * octavesShown), 0.64).map(({ note, black, left, width }) =>
    h("div.pkey." + (black ? "black" : "white"), { "data-note": note, style: "left:" + left + "%;width:" + width + "%" },
      note % 12 === 0 ? h("span", { text: noteName(note) }) : null));
}

export function rangeText(base) {
  return noteName(base) + "\u2013" + noteName(Math.min(127, base + 12 * octavesShown));
}

export function hintText(channel) {
  return "Click or touch the keys, or play the letter rows (A S D F\u2026 white, W E T\u2026 black; Z and X shift the octave), on channel "
    + channel + ".";
}

// The mixer as set: a control left to the keyboard stands where keyboards
// usually have it, marked as the keyboard's.
export function paintMixer(parts, mixer) {
  for (const [key, , , usual] of controls) {
    const value = mixer[key];
    const slider = parts.sliders[key];
    slider.value = String(value >= 0 ? value : usual);
    slider.classList.toggle("unset", value < 0);
    slider.setAttribute("aria-valuetext", valueText(key, value));
    parts.values[key].textContent = valueText(key, value);
  }
}

// Keys held by the page (down) and on the keyboard (lit).
export function paintKeys(keys, down, lit) {
  for (const key of keys.children) {
    const note = Number(key.dataset.note);
    key.classList.toggle("down", down.has(note));
    key.classList.toggle("lit", lit.has(note));
  }
}
