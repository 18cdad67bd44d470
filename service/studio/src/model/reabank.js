// REAPER's bank files (.reabank): a "Bank MSB LSB name" line opens each
// bank, then one "program name" line per tone, programs counted 0-127;
// lines starting with // are comments. A host selecting a program of a bank
// sends both halves of the bank select.
import { cutName, inMidiRange } from "./tones.js";

// tones: the list's tones -> {text (null when no tone fits the format),
// written, halfBank (tones whose bank select has only an MSB or only an LSB,
// written with 0 for the other half), noBank and shared (the names of tones
// left out: no bank select at all, a bank and program an earlier tone has)}.
export function write(tones, listName) {
  const banks = new Map();
  const noBank = [];
  const shared = [];
  let halfBank = 0;
  let written = 0;
  for (const tone of tones) {
    if (tone.msb < 0 && tone.lsb < 0) {
      noBank.push(tone.name);
      continue;
    }
    const key = Math.max(0, tone.msb) + " " + Math.max(0, tone.lsb);
    if (!banks.has(key))
      banks.set(key, { families: new Set(), programs: new Map() });
    const bank = banks.get(key);
    if (bank.programs.has(tone.pc)) {
      shared.push(tone.name);
      continue;
    }
    bank.families.add(tone.family);
    bank.programs.set(tone.pc, tone.name);
    ++written;
    if (tone.msb < 0 || tone.lsb < 0)
      ++halfBank;
  }
  const lines = ["// " + oneLine(listName) + ", written by the Brelvon studio", ""];
  for (const [key, bank] of banks) {
    const families = [...bank.families].filter(Boolean);
    lines.push("Bank " + key + " " + oneLine(families.length === 1 ? families[0] : listName + " " + key.replace(" ", "/")));
    for (const [pc, name] of [...bank.programs].sort((a, b) => a[0] - b[0]))
      lines.push(pc + " " + oneLine(name));
    lines.push("");
  }
  return { text: written ? lines.join("\n") : null, written, halfBank, noBank, shared };
}

function oneLine(text) {
  return String(text).replace(/[\r\n]+/g, " ");
}

function cut(name, counts) {
  const kept = cutName(name);
  counts.cut += kept === name ? 0 : 1;
  return kept;
}

// -> {tones: [[name, msb, lsb, pc, bank name, 0]], repeats, cut, skipped:
// [{where, why}]}
export function read(text) {
  const tones = [];
  const skipped = [];
  const seen = new Set();
  const counts = { cut: 0 };
  let repeats = 0;
  let bank = null;
  String(text).split(/\r\n|\n|\r/).forEach((raw, index) => {
    const line = raw.trim();
    if (!line || line.startsWith("//"))
      return;
    const where = "line " + (index + 1);
    const opening = /^Bank\s+(\S+)\s+(\S+)\s*(.*)$/i.exec(line);
    if (opening) {
      const [msb, lsb] = [opening[1], opening[2]].map((n) => (/^\d+$/.test(n) ? Number(n) : NaN));
      if (inMidiRange(msb) && inMidiRange(lsb)) {
        bank = { msb, lsb, name: cut(opening[3].trim(), counts) || "Bank " + msb + "/" + lsb };
      } else {
        const why = "its bank \u201c" + opening[1] + " " + opening[2] + "\u201d is not two numbers 0\u2013127";
        bank = { bad: { where, why }, why, programs: 0 };
        skipped.push(bank.bad);
      }
      return;
    }
    const program = /^(\d+)(?:\s+(.*))?$/.exec(line);
    if (!program) {
      skipped.push({ where, why: "it is neither a Bank line nor a program line" });
      return;
    }
    if (!bank) {
      skipped.push({ where, why: "it comes before any Bank line" });
      return;
    }
    if (bank.bad) {
      ++bank.programs;
      bank.bad.why = bank.why + ", so its " + (bank.programs === 1 ? "program is" : bank.programs + " programs are") + " left out";
      return;
    }
    const pc = Number(program[1]);
    const name = cut((program[2] || "").trim(), counts);
    if (!inMidiRange(pc)) {
      skipped.push({ where, why: "its program \u201c" + program[1] + "\u201d is not 0\u2013127" });
      return;
    }
    if (!name) {
      skipped.push({ where, why: "it has no name" });
      return;
    }
    const row = [name, bank.msb, bank.lsb, pc, bank.name, 0];
    const key = row.join("\u0000");
    if (seen.has(key)) {
      ++repeats;
      return;
    }
    seen.add(key);
    tones.push(row);
  });
  return { tones, repeats, cut: counts.cut, skipped };
}
