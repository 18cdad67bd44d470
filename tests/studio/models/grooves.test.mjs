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
const notesOf = (song) => song.notes.map((n) => [n.tick, n.dur, n.ch, n.note, n.vel]);

test("AMidiFileBecomesAPatternOfItsFirstBarsQuantised", () => {
  const song = readSmf(drums);
  assert.deepEqual([song.ok, song.format, song.ticksPerBeat, song.tempo, song.timeSignature, song.notes.length, song.cut], [true, 1, 96, 96, [4, 4], 6, null]);
  const one = toPattern(song, 1, 4, "p1", "funk");
  assert.deepEqual(one.pattern.lanes, [{ kind: "drum", note: 42, cells: "..............s." }, { kind: "drum", note: 38, cells: "....n..........." },
                                       { kind: "drum", note: 36, cells: "a.......n......." }]);
  assert.deepEqual([one.report.loop, one.report.firstBar, one.report.bars, one.report.placed, one.report.later, one.report.merged],
                   [false, 2, 1, 4, 2, 0], "a file ending on its last note is taken from its first bar that holds a note");
  const waltz = readSmf(smf.write({ format: 0, division: 480, tracks: [
    [{ tick: 0, bytes: smf.timeSignature(3, 4) }, ...smf.note(0, 1, 40, 100, 960), ...smf.note(960, 1, 47, 70, 240), ...smf.note(1200, 1, 52, 110, 120)]] }));
  const bar = toPattern(waltz, 1, 4, "p2").pattern;
  assert.deepEqual(bar.lanes.map((l) => [l.kind, l.note, l.cells]),
                   [["note", 52, "..........a."], ["note", 47, "........s-.."], ["note", 40, "n-------...."]]);
  assert.deepEqual(bar.timeSignature, [3, 4], "the pattern keeps the file's time signature");
});

test("ManyLanesKeepTheBusiestAndCountTheLanesAndNotesLeftOut", () => {
  const notes = [];
  for (let n = 0; n < 30; ++n)
    for (let i = 0; i < (n < 24 ? 2 : 1); ++i)
      notes.push(...smf.note(i * 24, 1, 40 + n, 100, 10));
  const report = toPattern(readSmf(smf.write({ tracks: [notes] })), 1, 4, "p").report;
  assert.deepEqual([report.droppedLanes, report.droppedNotes, report.placed], [6, 6, 48]);
});

test("AFileCutShortGivesItsIntactEventsAndSaysWhereItEnds", () => {
  const whole = readSmf(drums);
  // Every length the file may be cut to, from the first track's header on.
  for (let length = 14; length < drums.length; ++length) {
    const cut = readSmf(drums.subarray(0, length));
    assert.equal(cut.ok, true, "cut to " + length + " bytes: " + cut.reason);
    assert.ok(cut.cut && cut.cut.track >= 1, "cut to " + length + " bytes: says where it ends");
    const intact = notesOf(cut).map((n) => [n[0], n[2], n[3], n[4]]);
    assert.deepEqual(intact, notesOf(whole).slice(0, intact.length).map((n) => [n[0], n[2], n[3], n[4]]), "cut to " + length + " bytes");
  }
  const oneShort = readSmf(drums.subarray(0, drums.length - 1));
  assert.deepEqual([oneShort.notes.length, oneShort.cut], [6, { track: 2, beat: 1172 / 96 }], "one byte short: every note is there");
});

test("SmpteTimingUnknownChunksAndTrackNamesAreRead", () => {
  // 25 frames a second, 40 ticks a frame: 1,000 ticks a second, at 120 BPM 500 a beat.
  const smpte = Buffer.from(smf.write({ division: 0xe728, tracks: [[{ tick: 0, bytes: smf.tempo(120) }, ...smf.note(500, 10, 36, 100, 250)]] }));
  const song = readSmf(smpte);
  assert.deepEqual([song.ok, song.ticksPerBeat, song.smpte], [true, 500, { framesPerSecond: 25, ticksPerFrame: 40, bpm: 120 }]);
  assert.deepEqual(toPattern(song, 1, 4, "p").pattern.lanes, [{ kind: "drum", note: 36, cells: "....n..........." }]);

  const name = (bytes) => [{ tick: 0, bytes: [0xff, 0x03, bytes.length, ...bytes] }, ...smf.note(0, 1, 60, 100, 10)];
  const chunk = (id, body) => Buffer.concat([Buffer.from(id), Buffer.from([0, 0, 0, body.length]), Buffer.from(body)]);
  const base = smf.write({ tracks: [name([...Buffer.from("Caf\u00e9 \ud83c\udfb9")])] });
  const withChunks = Buffer.concat([base.subarray(0, 14), chunk("XFIH", [1, 2, 3]), base.subarray(14), chunk("XFKM", [9])]);
  const cases = [
    [withChunks, "Caf\u00e9 \ud83c\udfb9", "unknown chunks before and after the track; a UTF-8 name"],
    [smf.write({ tracks: [name([0x43, 0x61, 0x66, 0xe9])] }), "Caf\u00e9", "a Latin-1 name"]
  ];
  for (const [bytes, expected, label] of cases) {
    const read = readSmf(bytes);
    assert.deepEqual([read.ok, read.name, read.notes.length, read.cut], [true, expected, 1, null], label);
  }
});

test("FilesThatAreNoUsableMidiFileAreRefusedWithTheReason", () => {
  const cases = [
    [[0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 2, 0, 1, 0, 96], /type 2 file/],
    [[0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0xe5, 0x28], /frame rate the format does not have/],
    [[0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0], /gives no beat length/],
    [[...Buffer.from("GIF89a not a midi file")], /not a Standard MIDI File/],
    [[0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 0x4d, 0x54, 0x72, 0x6b, 0, 0, 0, 2, 0, 0x40], /without a status byte/]
  ];
  for (const [bytes, reason] of cases) {
    const read = readSmf(new Uint8Array(bytes));
    assert.equal(read.ok, false);
    assert.match(read.reason, reason);
  }
});

test("AWrittenMidiFileReadsBackAsTheSamePattern", () => {
  const lanes = (cells) => cells.map((c, i) => ({ kind: i ? "note" : "drum", note: 36 + i, cells: c }));
  const own = (stepsPerBeat, cells, timeSignature) => Object.assign({ id: "p", name: "Mine \u00e9", stepsPerBeat, steps: cells[0].length, lanes: lanes(cells) },
                                                                   timeSignature ? { timeSignature } : {});
  const cases = [
    { label: "one step", pattern: own(4, ["n"]), signature: "1/16" },
    { label: "5 beats", pattern: own(4, ["n...".repeat(5), "....a---".repeat(2) + "...."]), signature: "5/4" },
    { label: "6 beats", pattern: own(2, ["n.n.n.n.n.n.", "..s-........"]), signature: "6/4" },
    { label: "6/8 from a file", pattern: own(4, ["n.....n.....", "a-----......"], [6, 8]), signature: "6/8" },
    { label: "an empty first bar", pattern: own(4, [".".repeat(16) + "n...".repeat(4)]), signature: "4/4" },
    { label: "7/8", pattern: own(4, ["n.".repeat(7)]), signature: "7/8" },
    { label: "triplets over 4 steps", pattern: own(3, ["n.n."]), signature: "" },
    ...presets.map((p) => ({ label: p.id, pattern: p }))
  ];
  for (const c of cases) {
    const file = writeSmf(c.pattern, 3, 100);
    if (c.signature !== undefined)
      assert.equal(file.timeSignature, c.signature, c.label);
    const song = readSmf(file.bytes);
    assert.ok(Math.abs(song.tempo - 100) < 0.01, c.label);
    assert.equal(song.name, c.pattern.name, c.label);
    const back = toPattern(song, 8, c.pattern.stepsPerBeat, c.pattern.id, c.pattern.name);
    assert.deepEqual([back.report.loop, back.pattern.steps], [true, c.pattern.steps], c.label + ": the loop's own length");
    const byNote = (ls) => ls.filter((l) => /[ans]/.test(l.cells)).map((l) => l.kind + l.note + ":" + l.cells).sort();
    assert.deepEqual(byNote(back.pattern.lanes), byNote(c.pattern.lanes), c.label);
  }
  const sixEight = toPattern(readSmf(writeSmf(own(4, ["n.....n....."], [6, 8]), 1, 90).bytes), 8, 4, "p").pattern;
  assert.deepEqual(sixEight.timeSignature, [6, 8], "6/8 stays 6/8");
  assert.equal(toPattern(readSmf(writeSmf(own(4, ["n...".repeat(16)]), 1, 90).bytes), 2, 4, "p").pattern.steps, 32, "at most the bars asked for");
});

test("ATempoOutsideTheTempoBoxIsClampedNeverWrapped", () => {
  const cases = [[1, 20, true], [0, 20, true], [-5, 20, true], [NaN, 20, true], [20, 20, false], [119.5, 119.5, false], [300, 300, false], [999, 300, true]];
  for (const [asked, written, clamped] of cases) {
    const file = writeSmf(presets[0], 1, asked);
    assert.deepEqual([file.bpm, file.clamped], [written, clamped], String(asked));
    assert.ok(Math.abs(readSmf(file.bytes).tempo - written) < 0.01, String(asked));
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
