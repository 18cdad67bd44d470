// Playing notes from the page: the computer keyboard's letter rows as the
// keys of an octave and a half, in the usual layout (A S D F G H J K L ; '
// white from C, W E T Y U O P black), and the messages a key sends.
const letterNotes = { KeyA: 0, KeyW: 1, KeyS: 2, KeyE: 3, KeyD: 4, KeyF: 5, KeyT: 6, KeyG: 7, KeyY: 8, KeyH: 9, KeyU: 10, KeyJ: 11,
                      KeyK: 12, KeyO: 13, KeyL: 14, KeyP: 15, Semicolon: 16, Quote: 17 };
// Z and X shift the octave down and up.
export const octaveKeys = { KeyZ: -12, KeyX: 12 };
export const lowestBase = 0;
export const highestBase = 108;

// The note a key of the computer keyboard plays from the lowest C shown, or
// null for a key that plays none.
export function letterNote(code, base) {
  const offset = letterNotes[code];
  return offset === undefined || base + offset > 127 ? null : base + offset;
}

export function shiftedBase(base, by) {
  return Math.max(lowestBase, Math.min(highestBase, base + by));
}

export function noteMessage(on, channel, note, velocity) {
  return on ? [0x90 | (channel - 1), note, Math.max(1, Math.min(127, velocity))] : [0x80 | (channel - 1), note, 0];
}
