// What the page keeps and carries: its saved state read back with defaults,
// setups files, where MIDI goes, and raw messages typed in hex.
import { test } from "node:test";
import assert from "node:assert/strict";
import { defaults, restore } from "../../../service/studio/src/model/settings.js";
import * as setups from "../../../service/studio/src/model/setups.js";
import { summary, destination } from "../../../service/studio/src/model/route.js";
import { parseHexMidi } from "../../../service/studio/src/model/raw-midi.js";

test("SavedStateComesBackWithDefaultsForWhatIsMissingOrWrong", () => {
  for (const text of ["", "not json", "[1]", "null", "{}"])
    assert.deepEqual(restore(text), defaults(), JSON.stringify(text));
  const ui = { panel: "grooves", channel: 17, numbering: 0, favourites: ["a", 3], show: "favourites", tempo: 500, switchAt: "now", echo: "yes",
               lists: [{ id: "l1", name: "Mine", tones: [["A", 0, 1, 2, "F", 10], ["bad", 0, 1, 200], ["B", -1, 300, 0, 5, 17]],
                         kind: "reabank", slots: [{ name: "Slot A", msb: 5, lsb: -1, ch: 10, filled: "Card" }, { name: "Bad", msb: 200, lsb: 0 }] }, { id: 2 }],
               patterns: [{ id: "p", stepsPerBeat: 4, steps: 12, lanes: [], timeSignature: [6, 8] }, { id: "q", lanes: [], timeSignature: [6, 7] }],
               monitor: { cc: false } };
  const s = restore(JSON.stringify(ui));
  assert.deepEqual([s.panel, s.channel, s.numbering, s.favourites, s.show, s.tempo, s.switchAt, s.echo], ["grooves", 1, 0, ["a"], "favourites", 0, "now", false]);
  assert.deepEqual(s.lists, [{ id: "l1", name: "Mine", source: "l1", kind: "reabank", manufacturer: "", model: "", models: [], tones: [["A", 0, 1, 2, "F", 10]],
                               slots: [{ name: "Slot A", uses: "", msb: 5, lsb: -1, ch: 10, filled: "Card" }] }]);
  assert.deepEqual(s.patterns.map((p) => p.timeSignature), [[6, 8], undefined], "a pattern keeps a time signature it can have");
  assert.deepEqual(s.monitor, { note: true, cc: false, pc: true });
});

test("StateOfTheEarlierPageBecomesAListAndAPattern", () => {
  const s = restore(JSON.stringify({ steps: { 36: "x...x...x...x...", 38: "....x" }, userTones: [{ name: "Stage Piano", msb: 0, lsb: 68, pc: 1 }] }));
  assert.deepEqual(s.lists[0].tones, [["Stage Piano", 0, 68, 1, "", 0]]);
  assert.equal(s.editing, "steps");
  assert.deepEqual(s.patterns[0].lanes.slice(0, 2).map((l) => [l.note, l.cells]), [[36, "n...n...n...n..."], [38, "....n..........."]]);
});

test("ASetupsFileCarriesTheSetupsAndThePatternsTheyUse", () => {
  const ballad = { name: " Ballad ", tone: { name: "Warm Pad", id: "gm2:121:0:89", msb: 121, lsb: 0, pc: 89, ch: 2 }, channel: 2, port: "CASIO",
                   echo: true, groove: "p1", freeRun: true, tempo: 100, mixer: { volume: 90, expression: -1, pan: 30, reverb: -1, chorus: 0 } };
  const patterns = [{ id: "p1", name: "Mine", stepsPerBeat: 4, steps: 4, lanes: [] }, { id: "p2", name: "Unused", stepsPerBeat: 4, steps: 4, lanes: [] }];
  const read = setups.fromFile(setups.toFile([setups.clean(ballad)], patterns));
  assert.deepEqual(read, { ok: true, setups: [Object.assign({}, ballad, { name: "Ballad" })], patterns: [patterns[0]], skipped: 0 });
  const cases = [
    ["not json", { ok: false, reason: "it is not JSON" }],
    ["{\"songs\": []}", { ok: false, reason: "it holds no setups (a setups file has a \u201csetups\u201d list)" }],
    ["{\"setups\": [{\"name\": \"\"}, {\"name\": \"Bare\", \"tone\": {\"name\": \"x\", \"pc\": 300}, \"tempo\": 10}]}",
     { ok: true, setups: [{ name: "Bare", tone: null, channel: 1, port: "", echo: false, groove: "", freeRun: false, tempo: 0,
                      mixer: { volume: -1, expression: -1, pan: -1, reverb: -1, chorus: -1 } }], patterns: [], skipped: 1 }]
  ];
  for (const [text, result] of cases)
    assert.deepEqual(setups.fromFile(text), result, text);
});

test("TheRouteSaysWhereMidiGoes", () => {
  const cases = [
    [{ port: "CASIO", echo: true, format: "VST3" }, "MIDI goes to \u201cCASIO\u201d and the host's MIDI output \u00b7 echo on", "good"],
    [{ port: "", echo: true, format: "Standalone" }, "No keyboard port: MIDI goes to the program's MIDI output only \u00b7 echo on, but nothing is echoed without a port", "warn"],
    [{ port: "", echo: false, format: "CLAP" }, "No keyboard port: MIDI goes to the host's MIDI output only \u00b7 echo off", "warn"]
  ];
  for (const [live, text, kind] of cases)
    assert.deepEqual(summary(live), { text, kind });
  assert.equal(destination({ port: "", format: "VST3" }), "the host's MIDI output only");
});

test("RawMessagesInHexAreChecked", () => {
  const cases = [
    ["B0 07 64", { bytes: [0xb0, 0x07, 0x64] }], ["0xC0,5", { bytes: [0xc0, 0x05] }], [" f8 ", { bytes: [0xf8] }],
    ["", { error: "type one to three bytes in hex, for example B0 07 64." }],
    ["90 3C 64 00", { error: "a message has at most three bytes; this has 4." }],
    ["40 10", { error: "the first byte must be a status byte (80 to FF)." }],
    ["90 zz", { error: "\u201czz\u201d is not a hex byte (00 to FF)." }],
    ["90 3C 80", { error: "data bytes go from 00 to 7F; 80 is too big." }]
  ];
  for (const [text, result] of cases)
    assert.deepEqual(parseHexMidi(text), result, text);
});
