// Grooves as data: step patterns turned into the groove player's events,
// resized and regridded, Standard MIDI Files read into patterns and written
// from them, and the page's count of beats.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import presets from "../../../service/studio/src/data/groove-presets.json" with { type: "json" };
import * as patterns from "../../../service/studio/src/model/patterns.js";
import { read as readSmf, toPattern } from "../../../service/studio/src/model/smf-read.js";
import { write as writeSmf } from "../../../service/studio/src/model/smf-write.js";
import { BeatClock } from "../../../service/studio/src/model/clock.js";

const smf = createRequire(import.meta.url)("../smf-files.js");
const pattern = (stepsPerBeat, cells, kind = "note") => ({ id: "p", name: "P", stepsPerBeat, steps: cells[0].length,
                                                           lanes: cells.map((c, i) => ({ kind, note: 60 + i, cells: c })) });

test("APatternBecomesTheGroovePlayersEventsOnTheirChannels", () => {
  const groove = patterns.toGroove(pattern(4, ["a-..s...", "....n---"]), 3, true, 2);
  assert.deepEqual(groove, { lengthBeats: 4, freeRun: true, events: [
    { beat: 0, dur: 0.9, ch: 3, note: 60, vel: 120 }, { beat: 2, dur: 0.45, ch: 3, note: 60, vel: 60 },
    { beat: 2, dur: 1.8, ch: 3, note: 61, vel: 96 }] }, "held steps lengthen a note, the scale stretches beats");
  const drums = patterns.toGroove(pattern(2, ["n-n."], "drum"), 3, false);
  assert.deepEqual(drums.events.map((e) => [e.beat, e.dur, e.ch]), [[0, 0.25, 10], [1, 0.25, 10]], "drums on 10, short, never held");
  for (const p of presets)
    assert.ok(patterns.toGroove(p, 1, false).events.length > 0, p.id);
});

test("ResizingKeepsTheStepsAndRegriddingKeepsTheTimes", () => {
  const p = pattern(4, ["a.n-..s."]);
  patterns.resize(p, 10);
  assert.equal(p.lanes[0].cells, "a.n-..s...");
  patterns.resize(p, 200);
  assert.equal(p.steps, patterns.maxSteps);
  patterns.resize(p, 8);
  patterns.regrid(p, 2);
  assert.deepEqual([p.stepsPerBeat, p.steps, p.lanes[0].cells], [2, 4, "an.s"], "each note on the nearest step");
  patterns.regrid(p, 8);
  assert.deepEqual([p.steps, p.lanes[0].cells], [16, "a---n---....s---"], "a note lasts as many beats as before");
});

test("APatternFromSavedStateIsCleanedOrRefused", () => {
  assert.equal(patterns.clean({ id: 3 }), null);
  assert.deepEqual(patterns.clean({ id: "x", stepsPerBeat: 5, steps: 99, lanes: [{ kind: "drum", note: 36, cells: "az" }, { kind: "bell", note: 1 },
                                                                                 { kind: "note", note: 128 }] }),
                   { id: "x", name: "My pattern", stepsPerBeat: 4, steps: 16, lanes: [{ kind: "drum", note: 36, cells: "a..............." }] });
});

const drums = smf.write({ format: 1, division: 96, tracks: [
  [{ tick: 0, bytes: smf.tempo(96) }, { tick: 0, bytes: smf.timeSignature(4, 4) }],
  [...smf.note(384 + 3, 10, 36, 118, 20), ...smf.note(384 + 96 * 2 - 4, 10, 36, 90, 20), ...smf.note(384 + 96, 10, 38, 100, 20),
   ...smf.note(384 + 96 * 3 + 48, 10, 42, 50, 20), ...smf.note(384 * 2 + 96, 10, 38, 100, 20), ...smf.note(384 * 3, 10, 36, 100, 20)]
] });

test("AMidiFileBecomesAPatternOfItsFirstBarsQuantised", () => {
  const song = readSmf(drums);
  assert.deepEqual([song.ok, song.format, song.ticksPerBeat, song.tempo, song.timeSignature, song.notes.length], [true, 1, 96, 96, [4, 4], 6]);
  const one = toPattern(song, 1, 4, "p1", "funk");
  assert.deepEqual(one.pattern.lanes, [{ kind: "drum", note: 42, cells: "..............s." }, { kind: "drum", note: 38, cells: "....n..........." },
                                       { kind: "drum", note: 36, cells: "a.......n......." }]);
  assert.deepEqual(one.report, { firstBar: 2, bars: 1, timeSignature: "4/4", placed: 4, later: 2, merged: 0, droppedLanes: 0, tempo: 96 });
  const waltz = readSmf(smf.write({ format: 0, division: 480, tracks: [
    [{ tick: 0, bytes: smf.timeSignature(3, 4) }, ...smf.note(0, 1, 40, 100, 960), ...smf.note(960, 1, 47, 70, 240), ...smf.note(1200, 1, 52, 110, 120)]] }));
  assert.deepEqual(toPattern(waltz, 1, 4, "p2").pattern.lanes.map((l) => [l.kind, l.note, l.cells]),
                   [["note", 52, "..........a."], ["note", 47, "........s-.."], ["note", 40, "n-------...."]]);
});

test("FilesThatAreNoUsableMidiFileAreRefusedWithTheReason", () => {
  const cases = [
    [[0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 2, 0, 1, 0, 96], /type 2 file/],
    [[0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0xe7, 0x28], /SMPTE frames/],
    [[0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0], /gives no beat length/],
    [[...Buffer.from("GIF89a not a midi file")], /not a Standard MIDI File/],
    [[...drums.subarray(0, 40)], /cut short/],
    [[0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 0x4d, 0x54, 0x72, 0x6b, 0, 0, 0, 2, 0, 0x40], /without a status byte/]
  ];
  for (const [bytes, reason] of cases) {
    const read = readSmf(new Uint8Array(bytes));
    assert.equal(read.ok, false);
    assert.match(read.reason, reason);
  }
});

test("AWrittenMidiFileReadsBackAsTheSamePattern", () => {
  for (const preset of presets) {
    const file = writeSmf(preset, 3, 100);
    const song = readSmf(file);
    assert.ok(Math.abs(song.tempo - 100) < 0.01, preset.id);
    const bars = preset.steps / preset.stepsPerBeat / 4;
    const back = toPattern(song, Math.ceil(bars), preset.stepsPerBeat, preset.id, preset.name).pattern;
    const byNote = (lanes) => lanes.map((l) => l.kind + l.note + ":" + l.cells.padEnd(preset.steps, ".").slice(0, preset.steps)).sort();
    assert.deepEqual(byNote(back.lanes), byNote(preset.lanes.filter((l) => /[ans]/.test(l.cells))), preset.id);
  }
});

test("TheBeatCountStartsFollowsTheTempoAndFindsTheNextBar", () => {
  let now = 1000;
  const clock = new BeatClock(() => now);
  assert.deepEqual([clock.beats(), clock.untilNext(4)], [0, 0], "nothing counts while stopped");
  clock.start(120);
  now += 1000;
  assert.equal(clock.beats(), 2);
  assert.equal(clock.untilNext(4), 1000);
  clock.setTempo(60);
  now += 1000;
  assert.equal(clock.beats(), 3, "a tempo change counts on from the beats reached");
  assert.equal(clock.untilNext(4), 1000);
  now += 1000;
  assert.equal(clock.untilNext(4), 4000, "on a bar line the next bar is a whole bar away");
  clock.stop();
  assert.equal(clock.beats(), 0);
});
