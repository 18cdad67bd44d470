// The tones used last, newest first, at most twelve: each as the tone
// object sent ({id, name, msb, lsb, pc, ch: its own channel or 0}), so it can
// be found again by its identifier or its numbers.
import { inMidiRange, isChannel } from "./tones.js";

const recentLimit = 12;

function entry(tone) {
  return { id: String(tone.id || ""), name: String(tone.name), msb: tone.msb, lsb: tone.lsb, pc: tone.pc, ch: tone.ch || 0 };
}

function same(a, b) {
  return a.id ? a.id === b.id : a.msb === b.msb && a.lsb === b.lsb && a.pc === b.pc && a.ch === b.ch;
}

// -> the list with this tone first, and no other entry for it.
export function used(recent, tone) {
  const e = entry(tone);
  return [e].concat(recent.filter((r) => !same(r, e))).slice(0, recentLimit);
}

// The list read back from saved state.
export function clean(raw) {
  if (!Array.isArray(raw))
    return [];
  return raw.filter((t) => t && typeof t === "object" && typeof t.name === "string" && inMidiRange(t.pc)
                           && [t.msb, t.lsb].every((n) => n === -1 || inMidiRange(n)) && (t.ch === 0 || isChannel(t.ch)))
    .map(entry).slice(0, recentLimit);
}
