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
  assert.deepEqual(groove, { lengthBeats: 4, freeRun: true, barBeats: 8, events: [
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

test("SwingDelaysTheSecondStepOfEachPairOnEvenGrids", () => {
  const beats = (p, swing) => patterns.toGroove(p, 1, false, 1, { swing }).events.map((e) => [Math.round(e.beat * 1000) / 1000, Math.round(e.dur * 1000) / 1000]);
  const eighths = pattern(2, ["nnnn"], "drum");
  assert.deepEqual(beats(eighths, 50), [[0, 0.25], [0.5, 0.25], [1, 0.25], [1.5, 0.25]], "50 plays straight");
  assert.deepEqual(beats(eighths, 66), [[0, 0.25], [0.66, 0.25], [1, 0.25], [1.66, 0.25]]);
  assert.deepEqual(beats(eighths, 75), [[0, 0.25], [0.75, 0.225], [1, 0.25], [1.75, 0.225]], "a drum never reaches the next step");
  assert.deepEqual(beats(pattern(4, ["nn-."]), 75), [[0, 0.338], [0.375, 0.45]], "a note ends where the step after it is swung to");
  assert.deepEqual(beats(pattern(3, ["nnn"], "drum"), 75).map((b) => b[0]), [0, 0.333, 0.667], "triplets swing already");
  assert.equal(patterns.swings(pattern(3, ["n"])), false);
  assert.equal(patterns.swings(Object.assign(pattern(2, ["n"]), { timeSignature: [12, 8] })), false, "nor do the eighths of 12/8");
  assert.equal(patterns.toGroove(Object.assign(eighths, { swing: 60 }), 1, false).events[1].beat, 0.6, "the pattern's own swing");
});

test("APatternsBarFollowsItsTimeSignature", () => {
  const cases = [[undefined, 4, 16], [[3, 4], 3, 12], [[6, 8], 3, 12], [[12, 8], 6, 24], [[5, 4], 5, 20]];
  for (const [timeSignature, beats, steps] of cases) {
    const p = Object.assign(pattern(4, ["n"]), timeSignature ? { timeSignature } : {});
    assert.deepEqual([patterns.barBeats(p), patterns.barSteps(p), patterns.toGroove(p, 1, false, 0.5).barBeats], [beats, steps, beats / 2],
                     String(timeSignature));
  }
});

test("ACountInClicksTheBeatsAPlayerCounts", () => {
  const cases = [[[4, 4], [0, 1, 2, 3]], [[3, 4], [0, 1, 2]], [[6, 8], [0, 1.5]], [[12, 8], [0, 1.5, 3, 4.5]]];
  for (const [timeSignature, beats] of cases) {
    const clicks = patterns.toGroove(Object.assign(pattern(2, ["n"]), { timeSignature }), 1, false, 1, { countIn: true, fill: true }).fill;
    assert.deepEqual(clicks.map((e) => e.beat), beats, timeSignature.join("/"));
    assert.deepEqual([...new Set(clicks.map((e) => e.ch + ":" + e.note))], ["10:37"], "side stick on the drum channel");
    assert.deepEqual(clicks.map((e) => e.vel > 100), beats.map((b) => b === 0), "the first accented");
  }
});

test("PresetsCoverFourMetersAndEachBringsAFillOfOneBar", () => {
  const ids = presets.map((p) => p.id);
  for (const id of ["waltz", "ballad", "shuffle", "bossa", "funk", "rock"])
    assert.ok(ids.includes(id), id);
  assert.deepEqual([...new Set(presets.map(patterns.meterName))].sort(), ["12/8", "3/4", "4/4", "6/8"]);
  for (const p of presets) {
    assert.deepEqual(patterns.clean(p), Object.assign({}, p), p.id + " reads back as it is");
    const groove = patterns.toGroove(p, 1, false, 1, { fill: true });
    assert.ok(groove.fill.length > 0, p.id);
    assert.ok(groove.fill.every((e) => e.beat < groove.barBeats && e.beat + e.dur <= groove.barBeats), p.id + ": the fill lies in its bar");
    assert.equal(patterns.toGroove(p, 1, false).fill, undefined, p.id + ": no fill unless asked for");
  }
});

test("TheFillGoesWithItsPatternThroughCopiesGridsAndMeters", () => {
  const p = Object.assign(pattern(4, ["n..............."]), { swing: 58, fill: { lanes: [{ kind: "drum", note: 38, cells: "n.n.n.n.nnnnaaaa" }] } });
  const copy = patterns.copyOf(p, "c", "Copy");
  assert.deepEqual([copy.swing, copy.fill], [58, p.fill]);
  assert.notEqual(copy.fill.lanes[0], p.fill.lanes[0], "a copy of its own");
  patterns.regrid(copy, 2);
  assert.deepEqual([copy.steps, copy.lanes[0].cells, copy.fill.lanes[0].cells], [8, "n.......", "nnnnnnaa"]);
  patterns.setMeter(copy, [3, 4]);
  assert.deepEqual([copy.timeSignature, copy.fill.lanes[0].cells], [[3, 4], "nnnnnn"]);
  assert.equal(patterns.clean({ id: "x", lanes: [], swing: 90 }).swing, undefined, "swing beyond 75 plays straight");
});
