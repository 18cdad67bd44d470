// Note names: middle C (60) is C4, sharps written with the sharp sign.
const noteNames = ["C", "C\u266f", "D", "D\u266f", "E", "F", "F\u266f", "G", "G\u266f", "A", "A\u266f", "B"];

export function noteName(note) {
  return noteNames[note % 12] + (Math.floor(note / 12) - 1);
}

export function isBlackKey(note) {
  return [1, 3, 6, 8, 10].includes(note % 12);
}

// "C4", "c#4", "Db3", "F\u266f2" back to a note number; null when it is none.
export function parseNoteName(text) {
  const match = /^\s*([a-g])\s*(#|\u266f|b|\u266d)?\s*(-?\d+)\s*$/i.exec(text || "");
  if (!match)
    return null;
  const base = { c: 0, d: 2, e: 4, f: 5, g: 7, a: 9, b: 11 }[match[1].toLowerCase()];
  const shift = !match[2] ? 0 : (match[2] === "#" || match[2] === "\u266f" ? 1 : -1);
  const note = (Number(match[3]) + 1) * 12 + base + shift;
  return note >= 0 && note <= 127 ? note : null;
}

export function hexByte(b) {
  return b.toString(16).toUpperCase().padStart(2, "0");
}
