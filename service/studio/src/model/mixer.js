// The mixer of the keyboard's part: volume, expression, pan, reverb and
// chorus, each 0-127, or -1 while the studio leaves it to the keyboard (the
// tone is then sent without it). The tone carries the values that are set
// to the plug-in, which sends their controllers after the tone's program
// change.
import { inMidiRange } from "./tones.js";

// [key, controller, label, where the keyboard usually has it]
export const controls = [["volume", 7, "Volume", 100], ["expression", 11, "Expression", 127], ["pan", 10, "Pan", 64],
                         ["reverb", 91, "Reverb", 40], ["chorus", 93, "Chorus", 0]];

export function unset() {
  return Object.fromEntries(controls.map(([key]) => [key, -1]));
}

export function clean(raw) {
  const mixer = unset();
  if (raw && typeof raw === "object")
    for (const [key] of controls)
      if (inMidiRange(raw[key]))
        mixer[key] = raw[key];
  return mixer;
}

// What a tone carries: the values set, or null when none is.
export function forTone(mixer) {
  const set = controls.filter(([key]) => inMidiRange(mixer[key])).map(([key]) => [key, mixer[key]]);
  return set.length ? Object.fromEntries(set) : null;
}

// The controller messages of the values set, in the order the plug-in sends them.
export function messages(mixer, channel) {
  return controls.filter(([key]) => inMidiRange(mixer[key])).map(([key, cc]) => [0xb0 | (channel - 1), cc, mixer[key]]);
}

export function controllerOf(key) {
  return controls.find(([k]) => k === key)[1];
}

// "100", pan as "L 20", "C" or "R 20"; "keyboard's" while unset.
export function valueText(key, value) {
  if (!inMidiRange(value))
    return "keyboard's";
  if (key !== "pan")
    return String(value);
  return value === 64 ? "C" : value < 64 ? "L " + (64 - value) : "R " + (value - 64);
}
