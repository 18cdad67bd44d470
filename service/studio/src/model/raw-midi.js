// Raw MIDI messages the musician types in hex.
import { hexByte } from "../kit/notes.js";

// "B0 07 64", "0xC0,5": one to three bytes, a status byte first.
export function parseHexMidi(text) {
  const parts = text.trim().split(/[\s,]+/).filter(Boolean);
  if (!parts.length)
    return { error: "type one to three bytes in hex, for example B0 07 64." };
  if (parts.length > 3)
    return { error: "a message has at most three bytes; this has " + parts.length + "." };
  const bytes = [];
  for (const part of parts) {
    const digits = part.replace(/^0x/i, "");
    if (!/^[0-9a-f]{1,2}$/i.test(digits))
      return { error: "\u201c" + part + "\u201d is not a hex byte (00 to FF)." };
    bytes.push(parseInt(digits, 16));
  }
  if (bytes[0] < 0x80)
    return { error: "the first byte must be a status byte (80 to FF)." };
  for (const b of bytes.slice(1))
    if (b > 0x7f)
      return { error: "data bytes go from 00 to 7F; " + hexByte(b) + " is too big." };
  return { bytes };
}
