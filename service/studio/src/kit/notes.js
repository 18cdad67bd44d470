// Note names: middle C (60) is C4, sharps written with the sharp sign.
const noteNames = ["C", "C\u266f", "D", "D\u266f", "E", "F", "F\u266f", "G", "G\u266f", "A", "A\u266f", "B"];

export function noteName(note) {
  return noteNames[note % 12] + (Math.floor(note / 12) - 1);
}

function isBlackKey(note) {
  return [1, 3, 6, 8, 10].includes(note % 12);
}

// The keys from lowest to highest, placed in percent of the keyboard's width:
// white keys side by side, each black key over the gap before the next white
// one and blackWidth of a white key wide. [{note, black, left, width}].
export function keyLayout(lowest, highest, blackWidth) {
  let whites = 0;
  for (let n = lowest; n <= highest; ++n)
    if (!isBlackKey(n)) ++whites;
  const width = 100 / whites;
  const keys = [];
  let white = 0;
  for (let n = lowest; n <= highest; ++n) {
    const black = isBlackKey(n);
    keys.push({ note: n, black, left: black ? white * width - width * (blackWidth / 2) : white * width, width: black ? width * blackWidth : width });
    if (!black)
      ++white;
  }
  return keys;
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
