// The studio's file formats against readers that are not the studio's:
// MIDNAM files checked by xmllint against the format's document type and
// read by Python's XML parser (and Ardour's loader where it is installed),
// Standard MIDI Files read by midicsv, .reabank files checked by the rules
// of the format. Each case reads back identically or with the change the
// studio states. The table goes to ARTEFACT_DIR/format-cases.txt.
//
// Environment: MIDNAM_DTD_DIR, the document type and its catalog
// (setup/tools/midnam-dtd.sh); ARTEFACT_DIR (optional).
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { parseXml as parseForTests } from "../models/xml.mjs";
import { refusedXml } from "../../../service/studio/src/kit/xml.js";
import { read as readMidnam } from "../../../service/studio/src/model/midnam-read.js";
import { write as writeMidnam } from "../../../service/studio/src/model/midnam-write.js";
import * as reabank from "../../../service/studio/src/model/reabank.js";
import { read as readSmf, toPattern } from "../../../service/studio/src/model/smf-read.js";
import { write as writeSmf } from "../../../service/studio/src/model/smf-write.js";
import { catalogue, maxName } from "../../../service/studio/src/model/tones.js";

const require = createRequire(import.meta.url);
const smf = require("../smf-files.js");
const { loadInArdour } = require("../midnam-files.js");

const here = path.dirname(new URL(import.meta.url).pathname);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "brelvon-formats-"));
const dtdDir = process.env.MIDNAM_DTD_DIR || "";
const rows = [];
const count = (n, one) => n + " " + one + (n === 1 ? "" : "s");
after(() => {
  const width = Math.max(...rows.map((r) => r[0].length));
  const table = ["Format cases against readers that are not the studio's", ""]
    .concat(rows.map(([name, reader, result]) => name.padEnd(width) + "  " + reader.padEnd(22) + "  " + result)).join("\n") + "\n";
  console.log(table);
  if (process.env.ARTEFACT_DIR) {
    fs.mkdirSync(process.env.ARTEFACT_DIR, { recursive: true });
    fs.writeFileSync(path.join(process.env.ARTEFACT_DIR, "format-cases.txt"), table);
  }
  fs.rmSync(work, { recursive: true, force: true });
});

function saved(name, content) {
  const file = path.join(work, name);
  fs.writeFileSync(file, content);
  return file;
}

const toneOf = ([name, msb, lsb, pc, family, ch]) => ({ name, msb, lsb, pc, family, ch });

// xmllint against the MIDNAM document type, through its catalog.
function validate(file) {
  assert.ok(fs.existsSync(path.join(dtdDir, "catalog.xml")), "the MIDNAM document type is in MIDNAM_DTD_DIR (setup/tools/midnam-dtd.sh): " + dtdDir);
  const run = spawnSync("xmllint", ["--nonet", "--noout", "--valid", file], {
    encoding: "utf8", env: Object.assign({}, process.env, { XML_CATALOG_FILES: path.join(dtdDir, "catalog.xml") }) });
  return { ok: run.status === 0, output: run.stderr };
}

function pythonRead(files) {
  return JSON.parse(execFileSync("python3", [path.join(here, "midnam_patches.py"), ...files], { encoding: "utf8" }));
}

test("ExportedMidnamFilesAreValidAndReadBackByAnotherParser", () => {
  const gm2 = catalogue().map((t) => [t.name, t.msb, t.lsb, t.pc, t.family, t.ch]);
  const cases = [
    { name: "a tab in a name", tones: [["Pad\tWarm", 0, 1, 2, "Pads", 0]] },
    { name: "newline and CR in a name", tones: [["Two\nlines\r\nhere", 0, 1, 2, "Keys", 0]] },
    { name: "control characters", tones: [["Bell\u0001 Tree\u000b", 0, 1, 2, "Keys", 0], ["Plain", 0, 1, 3, "Keys", 0]],
      back: [["Bell Tree", 0, 1, 2, "Keys", 0], ["Plain", 0, 1, 3, "Keys", 0]], changed: ["Bell Tree"] },
    { name: "markup characters", tones: [["<Grand> & \"Bright\" 'x'", 0, 68, 0, "A&B", 0]] },
    { name: "names beyond ASCII", tones: [["Cr\u00e8me \u201cwarm\u201d \ud83c\udfb9", 0, 68, 1, "Pianos", 0]] },
    { name: "drums only, channel 10", tones: [["Power Kit", 120, 0, 16, "Kits", 10], ["Jazz Kit", 120, 0, 32, "Kits", 10]] },
    { name: "drums without a bank select", tones: [["Kick", -1, -1, 0, "Kits", 10]] },
    { name: "keyboard, bass on 2, drums on 10", tones: [["Piano", 0, 0, 0, "Keys", 0], ["Bass", 0, 0, 33, "Bass", 2], ["Kit", 120, 0, 0, "Kits", 10]] },
    { name: "only an MSB or an LSB", tones: [["Half", 5, -1, 1, "A", 0], ["Other half", -1, 9, 1, "B", 0], ["None", -1, -1, 7, "C", 0]] },
    { name: "the General MIDI 2 catalogue", tones: gm2 }
  ];
  const files = cases.map((c, i) => {
    const written = writeMidnam(c.tones.map(toneOf), { manufacturer: "Brelvon", model: "Case " + (i + 1) }, 1);
    assert.deepEqual(written.changed, c.changed || [], c.name + ": the names the export says it changed");
    return saved("Case_" + (i + 1) + ".midnam", written.text);
  });
  const read = pythonRead(files);
  cases.forEach((c, i) => {
    const lint = validate(files[i]);
    assert.ok(lint.ok, c.name + ": " + lint.output);
    const { sets, assigned, patches } = read[i];
    assert.deepEqual(assigned.filter((n) => !sets.includes(n)), [], c.name + ": the device mode names only sets of the file");
    // A set of its own per fixed channel; the commands of its banks name it.
    const asRead = patches.map(([name, msb, lsb, pc, ch]) => [name, msb, lsb, pc, ch]);
    const expected = (c.back || c.tones).map(([name, msb, lsb, pc, , ch]) => [name, msb, lsb, pc, ch]);
    const sorted = (list) => list.map((r) => JSON.stringify(r)).sort();
    assert.deepEqual(sorted(asRead), sorted(expected), c.name);
    assert.deepEqual(readMidnam(parseForTests(fs.readFileSync(files[i], "utf8"))).tones, c.back || c.tones, c.name + ": the studio reads it back");
    rows.push(["MIDNAM out: " + c.name, "xmllint DTD, expat", c.back ? "valid; as stated: " + c.changed.length + " name changed, named in the message"
                                                                      : "valid; identical (" + count(c.tones.length, "tone") + ")"]);
  });
  const ardour = loadInArdour(files.map((f) => ({ name: path.basename(f), text: fs.readFileSync(f, "utf8") })));
  if (ardour) {
    const reports = ardour.output.split("\n").filter((l) => /\[(ERROR|WARNING)\]|parser error/.test(l) && !/Reasonable Synth|Broken_Control/.test(l)
                                                          && !/^\s*(\^|<)/.test(l));
    assert.ok(ardour.output.includes("Broken_Control"), "Ardour's loader read the folder: " + ardour.output);
    assert.deepEqual(reports, [], "Ardour's loader reports nothing about the exported files");
    rows.push(["MIDNAM out: all of the above", "Ardour 7's loader", "loaded, nothing reported"]);
  }
});

test("MidnamFilesAreReadAsAnotherParserReadsThemOrWithTheStatedChange", () => {
  const laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE MIDINameDocument [\n <!ENTITY a \"ha\">\n"
    + Array.from({ length: 9 }, (_, i) => " <!ENTITY " + "bcdefghij"[i] + " \"" + ("&" + "abcdefghi"[i] + ";").repeat(10) + "\">\n").join("")
    + "]>\n<MIDINameDocument><Author>x</Author><MasterDeviceNames><Manufacturer>&j;</Manufacturer><Model>M</Model>"
    + "<CustomDeviceMode Name=\"D\"><ChannelNameSetAssignments><ChannelNameSetAssign Channel=\"1\" NameSet=\"N\"/></ChannelNameSetAssignments>"
    + "</CustomDeviceMode></MasterDeviceNames></MIDINameDocument>\n";
  const started = performance.now();
  const why = refusedXml(laughs);
  const ms = performance.now() - started;
  assert.match(why, /declares XML entities/);
  assert.ok(ms < 1000, ms + " ms");
  const lint = spawnSync("xmllint", ["--noout", "--noent", saved("laughs.midnam", laughs)], { encoding: "utf8" });
  rows.push(["MIDNAM in: " + laughs.length + " bytes of nested entities", "xmllint", (lint.status ? "refused by xmllint too" : "expanded by xmllint")
    + "; the studio refuses it unparsed in " + ms.toFixed(1) + " ms"]);

  const long = "L".repeat(maxName + 100);
  const programBank = "<PatchBank Name=\"ROM-0\"><MIDICommands><ProgramChange Number=\"126\"/></MIDICommands><PatchNameList>"
    + "<Patch Number=\"1\" Name=\"Synth\" ProgramChange=\"0\"/></PatchNameList></PatchBank>";
  const fixture = fs.readFileSync(path.join(here, "../fixtures/stage-88.midnam"), "utf8");
  const cases = [
    { name: "the device file fixture", text: fixture, left: 3 },
    { name: "a name of " + long.length + " characters", text: fixture.replace("Ballad Grand", long), cut: 1, left: 3 },
    { name: "a bank selected by a program change", text: fixture.replace("<PatchBank Name=\"Cards\">", programBank + "<PatchBank Name=\"Cards\">"),
      left: 4, program: 1 }
  ];
  for (const c of cases) {
    const file = saved("in.midnam", c.text);
    assert.ok(validate(file).ok || c.program, c.name + " is a valid MIDNAM file");
    const theirs = pythonRead([file])[0].patches.filter(([name, , , pc]) => name && pc !== null && pc <= 127 && !/Synth/.test(name))
      .map(([name, msb, lsb, pc]) => [name.length > maxName ? name.slice(0, maxName) : name, msb, lsb, pc]);
    const ours = readMidnam(parseForTests(c.text));
    assert.deepEqual(ours.tones.map((t) => t.slice(0, 4)), theirs, c.name);
    assert.deepEqual([ours.cut, ours.skipped.length], [c.cut || 0, c.left], c.name);
    if (c.program)
      assert.ok(ours.skipped.some((s) => s.why === "it is selected by a program change, which the studio does not send"), c.name);
    rows.push(["MIDNAM in: " + c.name, "expat", "identical" + (c.cut ? " but the long name cut to " + maxName + ", with a note"
      : c.program ? " but the program-change bank skipped, named" : "") + " (" + count(ours.tones.length, "tone") + ", " + c.left + " skipped with reasons)"]);
  }
});

// midicsv's view of a file: header, tempo, time signature, title bytes,
// notes [tick, ch, note, vel, dur] paired on and off first in first out as
// the studio pairs them, and where the track ends.
function midicsv(bytes) {
  const run = spawnSync("midicsv", [saved("case.mid", bytes)], { encoding: "latin1", maxBuffer: 256 * 1024 * 1024 });
  assert.equal(run.status, 0, "midicsv: " + run.stderr);
  const found = { notes: [], tempo: null, timeSignature: null, title: null, end: 0, division: 0 };
  const open = new Map();
  const unquote = (text) => Buffer.from(text.slice(1, -1).replace(/""/g, "\"").replace(/\\([0-7]{3}|\\)/g,
    (w, c) => (c === "\\" ? "\\" : String.fromCharCode(parseInt(c, 8)))), "latin1");
  for (const line of run.stdout.split("\n")) {
    const m = /^(\d+), (\d+), (\w+)(?:, (.*))?$/.exec(line.trim());
    if (!m)
      continue;
    const [, track, tickText, kind, rest] = m;
    const tick = Number(tickText);
    const values = rest ? rest.split(", ").map(Number) : [];
    if (kind === "Header") found.division = values[2];
    else if (kind === "Tempo" && found.tempo === null) found.tempo = values[0];
    else if (kind === "Time_signature" && !found.timeSignature) found.timeSignature = values[0] + "/" + 2 ** values[1];
    else if (kind === "Title_t" && found.title === null) found.title = unquote(rest);
    else if (kind === "End_track") {
      // Notes still sounding last until the track ends.
      found.end = Math.max(found.end, tick);
      for (const [key, queue] of open)
        if (key.startsWith(track + ":"))
          queue.splice(0).forEach((n) => { n[4] = Math.max(1, tick - n[0]); });
    }
    else if (kind === "Note_on_c" && values[2] > 0) {
      const n = [tick, values[0] + 1, values[1], values[2], 0];
      found.notes.push(n);
      const key = track + ":" + values[0] + ":" + values[1];
      open.set(key, (open.get(key) || []).concat([n]));
    } else if (kind === "Note_off_c" || kind === "Note_on_c") {
      const queue = open.get(track + ":" + values[0] + ":" + values[1]);
      if (queue && queue.length) {
        const n = queue.shift();
        n[4] = Math.max(1, tick - n[0]);
      }
    }
  }
  found.notes.sort((a, b) => a[0] - b[0] || a[2] - b[2]);
  return found;
}

const oursOf = (song) => song.notes.map((n) => [n.tick, n.ch, n.note, n.vel, n.dur]);

test("ExportedMidiFilesReadByMidicsvHoldTheLoopAsItIs", () => {
  const lanes = (cells) => cells.map((c, i) => ({ kind: i ? "note" : "drum", note: 36 + i * 12, cells: c }));
  const own = (stepsPerBeat, cells, extra) => Object.assign({ id: "p", name: "Groove", stepsPerBeat, steps: cells[0].length, lanes: lanes(cells) }, extra);
  const cases = [
    { name: "one step", pattern: own(4, ["n"]), signature: "1/16" },
    { name: "a 5-beat loop", pattern: own(4, ["n...".repeat(5), "..a-".repeat(5)]), signature: "5/4" },
    { name: "a 6-beat loop", pattern: own(2, ["n.".repeat(6), ".s".repeat(6)]), signature: "6/4" },
    { name: "6/8 from a file", pattern: own(4, ["n.....n.....", "a-----......"], { timeSignature: [6, 8] }), signature: "6/8" },
    { name: "an empty first bar", pattern: own(4, [".".repeat(16) + "n...".repeat(4)]), signature: "4/4" },
    { name: "7/8", pattern: own(4, ["n.".repeat(7)]), signature: "7/8" },
    { name: "4 triplet eighths", pattern: own(3, ["n.n."]), signature: null },
    { name: "a name beyond ASCII", pattern: own(4, ["n..."], { name: "Caf\u00e9 \u201cfunk\u201d \ud83e\udd41" }), signature: "1/4" },
    { name: "tempo 1 BPM", pattern: own(4, ["n..."]), bpm: 1, written: 20 },
    { name: "tempo 0 BPM", pattern: own(4, ["n..."]), bpm: 0, written: 20 },
    { name: "tempo 999 BPM", pattern: own(4, ["n..."]), bpm: 999, written: 300 }
  ];
  for (const c of cases) {
    const bpm = c.bpm === undefined ? 100 : c.bpm;
    const file = writeSmf(c.pattern, 3, bpm);
    const theirs = midicsv(file.bytes);
    const stepTicks = 480 / c.pattern.stepsPerBeat;
    const expected = [];
    for (const lane of c.pattern.lanes)
      [...lane.cells].forEach((cell, i) => {
        if ("ans".includes(cell))
          expected.push([i * stepTicks, lane.kind === "drum" ? 10 : 3, lane.note, { a: 120, n: 96, s: 60 }[cell]]);
      });
    expected.sort((a, b) => a[0] - b[0] || a[2] - b[2]);
    assert.deepEqual(theirs.notes.map((n) => n.slice(0, 4)), expected, c.name);
    assert.equal(theirs.end, c.pattern.steps * stepTicks, c.name + ": the track ends where the loop ends");
    assert.equal(theirs.tempo, Math.round(60000000 / (c.written || bpm)), c.name);
    assert.equal(file.clamped, c.written !== undefined, c.name);
    if (c.signature !== undefined)
      assert.equal(theirs.timeSignature, c.signature, c.name);
    assert.equal(theirs.title.toString("utf8"), c.pattern.name, c.name + ": the name in UTF-8");
    const back = toPattern(readSmf(file.bytes), 8, c.pattern.stepsPerBeat, "p").pattern;
    assert.deepEqual([back.steps, back.lanes.map((l) => l.cells).sort()],
                     [c.pattern.steps, c.pattern.lanes.map((l) => l.cells).sort()], c.name + ": the studio reads it back");
    rows.push(["SMF out: " + c.name, "midicsv", (c.written ? "as stated: written at " + c.written + " BPM, said in the message; "
      : "identical; ") + (c.signature === null ? "no time signature fits" : (c.signature || "4/4")) + ", " + count(c.pattern.steps, "step")]);
  }
});

test("MidiFilesAreReadAsMidicsvReadsThemOrWithTheStatedChange", () => {
  const notes = [...smf.note(0, 10, 36, 100, 20), ...smf.note(96, 10, 38, 90, 20), ...smf.note(192, 1, 60, 70, 96), ...smf.note(288, 10, 42, 50, 10)];
  const whole = smf.write({ format: 1, division: 96, tracks: [[{ tick: 0, bytes: smf.tempo(90) }], notes] });
  const chunk = (id, body) => Buffer.concat([Buffer.from(id), Buffer.from([0, 0, 0, body.length]), Buffer.from(body)]);
  const trackTwo = whole.indexOf("MTrk", 20);
  const named = (bytes) => smf.write({ tracks: [[{ tick: 0, bytes: [0xff, 0x03, bytes.length, ...bytes] }, ...smf.note(0, 1, 60, 100, 10)]] });
  const smpte = smf.write({ division: 0xe728, tracks: [[{ tick: 0, bytes: smf.tempo(120) }, ...smf.note(500, 10, 36, 100, 250)]] });
  const cases = [
    { name: "cut short by one byte", file: whole.subarray(0, whole.length - 1), reference: whole, same: 4, cut: true },
    { name: "cut inside its third note", file: whole.subarray(0, trackTwo + 8 + 15), reference: whole, same: 2, cut: true },
    { name: "unknown chunks before and between tracks", reference: whole,
      file: Buffer.concat([whole.subarray(0, 14), chunk("XFIH", [1, 2]), whole.subarray(14, trackTwo), chunk("XFKM", [3]), whole.subarray(trackTwo)]) },
    { name: "timed in SMPTE frames (25 x 40)", file: smpte, ticksPerBeat: 500 },
    { name: "a UTF-8 track name", file: named([...Buffer.from("Caf\u00e9 \ud83c\udfb9")]), title: "utf8" },
    { name: "a Latin-1 track name", file: named([0x43, 0x61, 0x66, 0xe9]), title: "latin1" }
  ];
  for (const c of cases) {
    const theirs = midicsv(c.reference || c.file);
    const ours = readSmf(new Uint8Array(c.file));
    assert.equal(ours.ok, true, c.name + ": " + ours.reason);
    const kept = c.same || theirs.notes.length;
    const intact = (list) => list.slice(0, kept).map((n) => n.slice(0, 4));
    assert.deepEqual(intact(oursOf(ours)), intact(theirs.notes), c.name);
    assert.equal(ours.notes.length, kept, c.name);
    assert.equal(!!ours.cut, !!c.cut, c.name + ": says whether it is cut short");
    if (c.ticksPerBeat)
      assert.equal(ours.ticksPerBeat, c.ticksPerBeat, c.name);
    if (c.title)
      assert.equal(ours.name, theirs.title.toString(c.title), c.name);
    rows.push(["SMF in: " + c.name, "midicsv", (c.cut ? "as stated: its " + kept + " intact notes, cut short in track " + ours.cut.track
      : c.reference ? "identical to the file without them" : "identical") + (c.ticksPerBeat ? ", " + c.ticksPerBeat + " ticks a beat at 120 BPM" : "")
      + (c.title ? ", name \u201c" + ours.name + "\u201d" : "")]);
  }
});

// Every real MIDI file of Debian's packages the tests have: the studio reads
// each as midicsv does, note for note, with its tempo.
test("RealMidiFilesReadNoteForNoteAsMidicsvReadsThem", () => {
  const folders = ["/usr/share/doc/mma/examples", "/usr/share/mma/lib", "/usr/share/planetblupi/music", "/usr/share/ardour7/media"];
  const files = folders.filter((f) => fs.existsSync(f)).flatMap((f) => fs.readdirSync(f, { recursive: true })
    .filter((name) => /\.mid$/i.test(name)).map((name) => path.join(f, name))).sort();
  assert.ok(files.length >= 80, "the real MIDI files are installed (mma, planetblupi-music-midi, ardour-data): " + files.length);
  let notes = 0;
  for (const file of files) {
    const bytes = fs.readFileSync(file);
    const ours = readSmf(new Uint8Array(bytes));
    const theirs = midicsv(bytes);
    assert.equal(ours.ok, true, file + ": " + ours.reason);
    assert.deepEqual([ours.ticksPerBeat, ours.cut], [theirs.division, null], file);
    assert.ok(theirs.tempo === null ? ours.tempo === null : Math.abs(ours.tempo - 60000000 / theirs.tempo) < 1e-9, file);
    assert.deepEqual(oursOf(ours), theirs.notes, file);
    notes += ours.notes.length;
  }
  rows.push(["SMF in: " + files.length + " real files (mma, planetblupi, Ardour)", "midicsv", "identical, " + notes + " notes with their lengths"]);
});

// The .reabank rules: comments and blank lines, "Bank MSB LSB name" with both
// numbers 0-127, then "program name" lines 0-127, one name a program.
function checkReabank(text) {
  const faults = [];
  let bank = null;
  const banks = new Map();
  text.split("\n").forEach((line, i) => {
    if (!line.trim() || line.startsWith("//"))
      return;
    const opening = /^Bank (\d+) (\d+) (.+)$/.exec(line);
    const program = /^(\d+) (.+)$/.exec(line);
    if (opening) {
      if (+opening[1] > 127 || +opening[2] > 127) faults.push("line " + (i + 1) + ": bank out of range");
      bank = opening[1] + " " + opening[2];
      if (banks.has(bank)) faults.push("line " + (i + 1) + ": bank " + bank + " twice");
      banks.set(bank, new Map());
    } else if (program && bank) {
      if (+program[1] > 127) faults.push("line " + (i + 1) + ": program out of range");
      if (banks.get(bank).has(program[1])) faults.push("line " + (i + 1) + ": program " + program[1] + " twice");
      banks.get(bank).set(program[1], program[2]);
    } else {
      faults.push("line " + (i + 1) + ": " + JSON.stringify(line));
    }
  });
  const tones = [...banks].flatMap(([key, programs]) => [...programs].map(([pc, name]) => [name, ...key.split(" ").map(Number), Number(pc)]));
  return { faults, tones };
}

test("ReabankFilesKeepTheFormatsRulesAndReadBack", () => {
  const cases = [
    { name: "full bank selects", tones: [["A", 0, 1, 0], ["B", 0, 1, 1], ["C", 3, 4, 127]] },
    { name: "only an MSB or only an LSB", tones: [["Alesis style", 2, -1, 5], ["LSB only", -1, 7, 5]],
      back: [["Alesis style", 2, 0, 5], ["LSB only", 0, 7, 5]], stated: "the missing half written as 0" },
    { name: "no bank select at all", tones: [["Bare", -1, -1, 3], ["Kept", 0, 0, 3]], back: [["Kept", 0, 0, 3]], stated: "1 left out, named" },
    { name: "two tones on one bank and program", tones: [["First", 0, 0, 3], ["Second", 0, 0, 3]], back: [["First", 0, 0, 3]], stated: "1 left out, named" },
    { name: "a name over two lines", tones: [["Two\nlines", 0, 0, 1]], back: [["Two lines", 0, 0, 1]], stated: "written on one line" },
    { name: "nothing with a bank select", tones: [["Bare", -1, -1, 3]], back: null, stated: "no file, the message says why" }
  ];
  for (const c of cases) {
    const written = reabank.write(c.tones.map(([name, msb, lsb, pc]) => ({ name, msb, lsb, pc, family: "F" })), "List");
    if (c.back === null) {
      assert.equal(written.text, null, c.name);
    } else {
      const checked = checkReabank(written.text);
      assert.deepEqual(checked.faults, [], c.name);
      const sorted = (list) => list.map((r) => JSON.stringify(r)).sort();
      assert.deepEqual(sorted(checked.tones), sorted(c.back || c.tones), c.name);
      assert.deepEqual(sorted(reabank.read(written.text).tones.map((t) => t.slice(0, 4))), sorted(c.back || c.tones), c.name + ": the studio reads it back");
    }
    rows.push([".reabank out: " + c.name, "the format's rules", c.stated ? "as stated: " + c.stated : "identical"]);
  }
});
