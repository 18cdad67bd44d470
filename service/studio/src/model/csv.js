// A user's tone list as CSV (comma or semicolon separated, names may be
// quoted). A first line naming the columns decides their meaning:
// name, msb, lsb (0-127, as sent) and either "program" (counted 1-128, as
// manuals list them) or "pc" (0-127, as sent), and optionally "family" (or
// "group"). A program column that states its range, "program (0-127)" or
// "program (1-128)", is counted as it says. Without such a line the columns
// are name, msb, lsb, pc. An empty msb or lsb sends no bank select.
import { inMidiRange } from "./tones.js";

function splitLine(line) {
  const cells = [];
  let cell = "";
  let quoted = false;
  for (let i = 0; i < line.length; ++i) {
    const c = line[i];
    if (quoted && c === "\"" && line[i + 1] === "\"") { cell += "\""; ++i; }
    else if (c === "\"") quoted = !quoted;
    else if ((c === "," || c === ";") && !quoted) { cells.push(cell); cell = ""; }
    else cell += c;
  }
  cells.push(cell);
  return cells.map((c) => c.trim());
}

const columnNames = {
  name: "name", tone: "name", msb: "msb", "bank msb": "msb", lsb: "lsb", "bank lsb": "lsb",
  program: "program", prog: "program", pc: "pc", "program change": "pc", family: "family", group: "family", category: "family"
};

const fromZero = /\(\s*0\s*[-\u2013]\s*127\s*\)$/;
const fromOne = /\(\s*1\s*[-\u2013]\s*128\s*\)$/;

function readHeader(cells) {
  const columns = {};
  cells.forEach((cell, i) => {
    let key = columnNames[cell.toLowerCase().replace(/\s*\(.*\)$/, "")];
    if (key === "program" || key === "pc")
      key = fromZero.test(cell) ? "pc" : fromOne.test(cell) ? "program" : key;
    if (key && columns[key] === undefined)
      columns[key] = i;
  });
  const complete = columns.name !== undefined && columns.msb !== undefined && columns.lsb !== undefined
    && (columns.program !== undefined || columns.pc !== undefined);
  return complete ? columns : null;
}

function number(cell, emptyMeans) {
  if (cell === "" && emptyMeans !== undefined)
    return emptyMeans;
  return /^-?\d+$/.test(cell) ? Number(cell) : NaN;
}

// -> {tones: [[name, msb, lsb, pc, family, 0]], skipped: [{where, why}]}
export function parse(text) {
  const tones = [];
  const skipped = [];
  let columns = { name: 0, msb: 1, lsb: 2, pc: 3 };
  let first = true;
  String(text).split(/\r\n|\n|\r/).forEach((line, index) => {
    if (!line.trim() || line.trim().startsWith("#"))
      return;
    const cells = splitLine(line);
    if (first) {
      first = false;
      const header = readHeader(cells);
      if (header) { columns = header; return; }
      if (cells.length > 1 && cells.slice(1).every((c) => c && isNaN(Number(c)))) {
        skipped.push({ where: "line " + (index + 1), why: "it looks like column names the studio does not know (use name, msb, lsb, program)" });
        return;
      }
    }
    const where = "line " + (index + 1);
    const name = cells[columns.name] || "";
    const msb = number(cells[columns.msb] || "", -1);
    const lsb = number(cells[columns.lsb] || "", -1);
    const oneBased = columns.program !== undefined;
    const program = number(cells[oneBased ? columns.program : columns.pc] || "");
    const pc = oneBased ? program - 1 : program;
    const family = columns.family !== undefined ? cells[columns.family] || "" : "";
    let why = null;
    if (!name)
      why = "it has no name";
    else if (!(msb === -1 || inMidiRange(msb)))
      why = "its bank MSB \u201c" + cells[columns.msb] + "\u201d is not 0\u2013127";
    else if (!(lsb === -1 || inMidiRange(lsb)))
      why = "its bank LSB \u201c" + cells[columns.lsb] + "\u201d is not 0\u2013127";
    else if (!inMidiRange(pc))
      why = oneBased ? "its program \u201c" + (cells[columns.program] || "") + "\u201d is not 1\u2013128"
                     : "its program change \u201c" + (cells[columns.pc] || "") + "\u201d is not 0\u2013127";
    if (why)
      skipped.push({ where, why });
    else
      tones.push([name, msb, lsb, pc, family, 0]);
  });
  return { tones, skipped };
}

// The first line of the template and of a written list: banks count from 0
// and programs as the musician has chosen to read them, and it says so.
function header(numbering) {
  return "name,msb (0-127),lsb (0-127),program (" + (numbering === 0 ? "0-127" : "1-128") + "),family";
}

function counted(pc, numbering) {
  return pc + (numbering === 0 ? 0 : 1);
}

// A template to fill in, numbered as the musician has chosen to read programs.
export function template(numbering) {
  return [header(numbering),
          "Stage Piano,0,68," + counted(0, numbering) + ",Pianos",
          "Jazz Organ,0,70," + counted(17, numbering) + ",Organs",
          "\"Strings, slow\",0,71," + counted(49, numbering) + ",Strings",
          ""].join("\r\n");
}

function escape(cell) {
  return /[",;\r\n]/.test(cell) ? "\"" + cell.replace(/"/g, "\"\"") + "\"" : cell;
}

// The list written back in the template's form.
export function write(tones, numbering) {
  const lines = [header(numbering)];
  for (const t of tones)
    lines.push([escape(t.name), t.msb < 0 ? "" : t.msb, t.lsb < 0 ? "" : t.lsb, counted(t.pc, numbering), escape(t.family || "")].join(","));
  return lines.join("\r\n") + "\r\n";
}
