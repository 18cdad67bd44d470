// The tones the studio offers. The catalogue (data/catalogue.json) holds the
// keyboard's General MIDI 2 sets: melodic tones as [program, bank LSB, name]
// with bank MSB 121 and their family from the program (8 programs a family),
// drum kits as [program, name] with bank MSB 120 on the drum channel. The
// user's own lists keep their tones as [name, msb, lsb, pc, family, ch] rows.
//
// A tone: {id, name, msb, lsb, pc, family, ch, list}; msb or lsb -1 sends no
// bank select, ch is a fixed channel (10 for drum kits) or 0 for the
// keyboard channel, list is the list's id ("gm2" for the catalogue).
import data from "../data/catalogue.json" with { type: "json" };

const melodicMsb = 121;
const drumMsb = 120;
export const drumChannel = 10;
let catalogueTones = null;

function toneId(set, msb, lsb, pc) {
  return set + ":" + msb + ":" + lsb + ":" + pc;
}

function readCatalogue() {
  const tones = data.melodic.map(([pc, lsb, name]) => ({
    id: toneId("gm2", melodicMsb, lsb, pc), name, msb: melodicMsb, lsb, pc,
    family: data.families[Math.floor(pc / 8)], ch: 0, list: "gm2"
  }));
  for (const [pc, name] of data.drums)
    tones.push({ id: toneId("gm2", drumMsb, 0, pc), name, msb: drumMsb, lsb: 0, pc, family: "Drum Kits", ch: drumChannel, list: "gm2" });
  return tones;
}

// Tones of a user's list, with identifiers that stay the same when the
// list is imported again (favourites and setups refer to them).
export function listTones(list) {
  const seen = {};
  return list.tones.map(([name, msb, lsb, pc, family, ch]) => {
    let id = toneId(list.id, msb, lsb, pc) + (ch ? "@" + ch : "");
    seen[id] = (seen[id] || 0) + 1;
    if (seen[id] > 1)
      id += "#" + seen[id];
    return { id, name, msb, lsb, pc, family: family || list.name, ch: ch || 0, list: list.id };
  });
}

// A program number as the musician reads it: counted from 1 (as most
// keyboard manuals list programs) or from 0 (as sent in MIDI). Bank numbers
// are never shifted: the manuals count them from 0, as sent.
export function shown(n, numbering) {
  return n < 0 ? "\u2013" : String(n + (numbering === 0 ? 0 : 1));
}

function bankNumber(n) {
  return n < 0 ? "\u2013" : String(n);
}

// "Bank MSB 121 \u00b7 LSB 1 \u00b7 Program 15", or short: "Bank 121/1 \u00b7 Prog 15".
export function describe(tone, numbering, short) {
  const bank = tone.msb < 0 && tone.lsb < 0 ? "" : short ? "Bank " + bankNumber(tone.msb) + "/" + bankNumber(tone.lsb)
    : [tone.msb >= 0 ? "Bank MSB " + tone.msb : "", tone.lsb >= 0 ? "LSB " + tone.lsb : ""].filter(Boolean).join(" \u00b7 ");
  const program = (short ? "Prog " : "Program ") + shown(tone.pc, numbering);
  return bank ? bank + " \u00b7 " + program : program;
}

// No keyboard shows a tone name longer than this: a longer one read from a
// file is cut to it, and the import says how many were.
export const maxName = 200;

export function cutName(name) {
  return name.length <= maxName ? name : name.slice(0, maxName).trim();
}

export function inMidiRange(n) {
  return Number.isInteger(n) && n >= 0 && n <= 127;
}

export function isChannel(n) {
  return Number.isInteger(n) && n >= 1 && n <= 16;
}

export function catalogue() {
  return catalogueTones || (catalogueTones = readCatalogue());
}

// The object the plug-in stores and sends: its four numbers, name and id,
// on its own channel or else the keyboard channel.
export function toSend(tone, keyboardChannel) {
  return { name: tone.name, id: tone.id, msb: tone.msb, lsb: tone.lsb, pc: tone.pc, ch: tone.ch || keyboardChannel };
}
