// Grooves: presets and the user's patterns played, switched, stretched to a
// tempo of their own; the pattern editor and its step grid; Standard MIDI
// Files in and out.
"use strict";

const { test, before, after } = require("node:test");
const { assert, sizes, startStudio, callsOf, lastCall, nextCall, emit, message, savedUi, showPanel, chooseFiles, savedFile, shoot, audit } = require("./support");
const smf = require("./smf-files");

let studio;
before(async () => { studio = await startStudio(); });
after(async () => { await studio.stop(); });

// The groove player's pattern format: what it reads and the ranges it keeps.
function assertPlayablePattern(pattern, label) {
  assert.equal(typeof pattern.lengthBeats, "number", label);
  assert.ok(pattern.lengthBeats >= 0.25, label);
  assert.equal(typeof pattern.freeRun, "boolean", label);
  assert.ok(Array.isArray(pattern.events) && pattern.events.length > 0, label);
  for (const e of pattern.events) {
    assert.equal(typeof e, "object", label);
    assert.ok(e.beat >= 0 && e.beat < pattern.lengthBeats, label + " beat " + e.beat);
    assert.ok(e.dur >= 0.01 && e.dur < pattern.lengthBeats, label + " dur " + e.dur);
    assert.ok(Number.isInteger(e.ch) && e.ch >= 1 && e.ch <= 16, label + " ch " + e.ch);
    assert.ok(Number.isInteger(e.note) && e.note >= 0 && e.note <= 127, label + " note " + e.note);
    assert.ok(Number.isInteger(e.vel) && e.vel >= 1 && e.vel <= 127, label + " vel " + e.vel);
  }
}

const onsets = (pattern) => pattern.events.map((e) => [e.beat, e.note, e.vel]).sort((a, b) => a[0] - b[0] || a[1] - b[1]);

// In a plug-in, where grooves follow the host; the standalone program's own
// clock is below.
test("PlayingAGrooveSendsAPatternTheGroovePlayerAccepts", async () => {
  const page = await studio.open({ format: "VST3" });
  await page.selectOption("#tone-channel", "4");
  await showPanel(page, "grooves");
  const cases = [
    { id: "rock", channels: [10], length: 4 },
    { id: "bass", channels: [4], length: 4 },
    { id: "arp", channels: [4], length: 2 },
    { id: "four", channels: [10], length: 4 }
  ];
  for (const c of cases) {
    await page.click(`.groove[data-groove=${c.id}]`);
    await page.click("#groove-play");
    const [pattern] = await lastCall(page, "bvPlayGroove");
    assertPlayablePattern(pattern, c.id);
    assert.deepEqual([...new Set(pattern.events.map((e) => e.ch))], c.channels, c.id);
    assert.equal(pattern.lengthBeats, c.length, c.id);
    assert.equal(pattern.freeRun, false);
  }
  const [rock] = await lastCall(page, "bvPlayGroove").then(() => page.click(".groove[data-groove=rock]")).then(() => lastCall(page, "bvPlayGroove"));
  assert.deepEqual(onsets(rock).filter((e) => e[1] === 36), [[0, 36, 120], [1.75, 36, 120], [2, 36, 120], [2.5, 36, 120]], "the rock beat's kick");
  const [bass] = await callsOf(page, "bvPlayGroove").then((calls) => calls.find((c) => c[0].events[0].ch === 4 && c[0].lengthBeats === 4));
  assert.deepEqual(bass.events.filter((e) => e.note === 36).map((e) => e.dur), [0.675], "a held note lasts its steps");

  await page.check("#free-run");
  const [freeRunning] = await lastCall(page, "bvPlayGroove");
  assert.equal(freeRunning.freeRun, true, "switching free-run sends the playing groove again");
  await page.click("#groove-stop");
  assert.equal((await callsOf(page, "bvStopGroove")).length, 1);
  assert.deepEqual(await message(page, "#groove-message"), { text: "Stopped.", kind: "" });
  await page.context().close();
});

test("SwitchingWhilePlayingTakesTheNextBarOrHappensAtOnce", async () => {
  const page = await studio.open({ format: "VST3" }, { clock: true });
  await showPanel(page, "grooves");
  await page.check("#free-run");
  await page.click("#groove-play");
  const started = (await page.evaluate(() => window.__standIn.timesOf("bvPlayGroove")))[0];
  await page.clock.runFor(1000);
  await page.click(".groove[data-groove=bass]");
  assert.equal((await callsOf(page, "bvPlayGroove")).length, 1, "nothing changes in the middle of the bar");
  assert.match((await message(page, "#groove-message")).text, /^Switching to Bass line on the next bar/);
  const [bass] = await nextCall(page, "bvPlayGroove", 1);
  const at = (await page.evaluate(() => window.__standIn.timesOf("bvPlayGroove")))[1];
  assert.equal(bass.lengthBeats, 4);
  assert.ok(Math.abs(at - started - 2000) < 40, "the bass line starts on the bar line, 4 beats at 120 BPM after the start: " + (at - started));

  await page.selectOption("#switch-at", "now");
  await page.click(".groove[data-groove=arp]");
  assert.equal((await callsOf(page, "bvPlayGroove")).length, 3, "at once");
  assert.equal((await savedUi(page)).switchAt, "now");
  await page.context().close();
});

test("ThePlayheadFollowsTheBeatsOfThePlayingGroove", async () => {
  const page = await studio.open({ format: "VST3" }, { clock: true });
  await showPanel(page, "grooves");
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 100));
  const playhead = () => page.evaluate(() => [...new Set([...document.querySelectorAll("#steps .cell.now")].map((c) => Number(c.dataset.step)))]);
  assert.deepEqual(await playhead(), [], "no playhead while stopped");
  await page.check("#free-run");
  await page.fill("#free-tempo", "60");
  await page.press("#free-tempo", "Enter");
  await page.click("#groove-play");
  // Read in the middle of a step: the playhead moves on the frames before.
  await page.clock.runFor(125);
  const steps = [];
  for (let i = 0; i < 3; ++i) {
    await page.clock.runFor(1000);
    steps.push((await playhead())[0]);
  }
  // One beat a second at 60 BPM, four steps a beat.
  assert.deepEqual(steps, [4, 8, 12]);
  await page.click("#groove-stop");
  await page.clock.runFor(100);
  assert.deepEqual(await playhead(), []);
  await page.context().close();
});

// The groove player runs free at the host's last tempo; a groove with a
// tempo of its own is stretched so it plays at that tempo.
test("FreeRunAtItsOwnTempoStretchesThePatternUntilTheHostPlays", async () => {
  const page = await studio.open({ bpm: 120, format: "VST3" });
  await showPanel(page, "grooves");
  await page.check("#free-run");
  await page.fill("#free-tempo", "90");
  await page.press("#free-tempo", "Enter");
  await page.click(".groove[data-groove=rock]");
  await page.click("#groove-play");
  let [pattern] = await lastCall(page, "bvPlayGroove");
  assert.ok(Math.abs(pattern.lengthBeats - 4 * 120 / 90) < 1e-9, "4 beats at 90 BPM last 5.33 beats at 120: " + pattern.lengthBeats);
  assert.ok(Math.abs(pattern.events.find((e) => e.note === 38).beat - 120 / 90) < 1e-9);
  assert.match((await message(page, "#groove-message")).text, /^Rock beat runs free at 90\.0 BPM/);

  const count = (await callsOf(page, "bvPlayGroove")).length;
  await emit(page, "bvTransport", { bpm: 100, playing: true });
  [pattern] = await nextCall(page, "bvPlayGroove", count);
  assert.equal(pattern.lengthBeats, 4, "in time with the host, at the host's tempo");
  assert.match((await message(page, "#groove-message")).text, /^Rock beat plays in time with the host at 100\.0 BPM/);
  await emit(page, "bvTransport", { bpm: 100, playing: false });
  [pattern] = await nextCall(page, "bvPlayGroove", count + 1);
  assert.ok(Math.abs(pattern.lengthBeats - 4 * 100 / 90) < 1e-9, "stretched by the host's new tempo");
  assert.equal((await savedUi(page)).tempo, 90);
  await page.context().close();
});

test("UserPatternsAreMadeEditedCopiedAndRemoved", async () => {
  const page = await studio.open();
  await showPanel(page, "grooves");
  await page.click("#pattern-new");
  assert.equal(await page.evaluate(() => document.activeElement.id), "pattern-name");
  await page.fill("#pattern-name", "Verse");
  await page.press("#pattern-name", "Tab");
  await page.fill("#pattern-steps", "24");
  await page.press("#pattern-steps", "Enter");
  await page.selectOption("#lane-drum", "49");
  await page.click("#lane-add-drum");
  await page.fill("#lane-note", "C3");
  await page.click("#lane-add-note");
  assert.deepEqual(await page.locator("#steps .lane span").allInnerTexts().then((l) => [...new Set(l)]),
                   ["Hi-hat", "Snare", "Kick", "Crash", "C3"]);
  assert.equal(await page.locator("#steps .cell[data-lane='0']").count(), 24);

  const paint = async (brush, lane, step) => {
    await page.check(`input[name=brush][value='${brush}']`);
    await page.click(`#steps .cell[data-lane='${lane}'][data-step='${step}']`);
  };
  await paint("a", 2, 0);
  await paint("s", 0, 2);
  await paint("n", 4, 4);
  await paint("-", 4, 5);
  await paint("-", 4, 6);
  await paint("n", 3, 20);
  await page.click("#groove-play");
  const [pattern] = await lastCall(page, "bvPlayGroove");
  assert.equal(pattern.lengthBeats, 6);
  assert.deepEqual(pattern.events.map((e) => [e.beat, e.note, e.vel, e.ch, Math.round(e.dur * 1000) / 1000]).sort((a, b) => a[0] - b[0]),
                   [[0, 36, 120, 10, 0.125], [0.5, 42, 60, 10, 0.125], [1, 48, 96, 1, 0.675], [5, 49, 96, 10, 0.125]]);
  assert.equal((await savedUi(page)).patterns[0].name, "Verse");

  await page.click("#pattern-duplicate");
  assert.equal(await page.inputValue("#pattern-name"), "Verse copy");
  await page.click("#pattern-clear");
  assert.equal(await page.locator("#steps .cell[class*='c-']").count(), 0);
  await page.click(".groove[data-groove=rock]");
  assert.ok(await page.locator("#pattern-copy").isVisible(), "a preset offers to be copied");
  assert.equal(await page.locator("#pattern-name").isDisabled(), true);
  await page.click("#pattern-copy");
  const ui = await savedUi(page);
  assert.deepEqual(ui.patterns.map((p) => p.name), ["Verse", "Verse copy", "Rock beat 2"]);
  assert.deepEqual(ui.patterns[2].lanes.map((l) => l.cells), ["n.s.n.s.n.s.n.s.", "....a.......a...", "a......aa.a....."]);
  assert.deepEqual(ui.patterns[0].lanes.map((l) => l.cells.length), [24, 24, 24, 24, 24]);

  await page.click("#pattern-remove");
  await page.click("#pattern-remove");
  assert.deepEqual((await savedUi(page)).patterns.map((p) => p.name), ["Verse", "Verse copy"]);
  await page.context().close();
});

test("TheStepGridIsOneTabStopWalkedWithTheArrowKeys", async () => {
  const page = await studio.open();
  await showPanel(page, "grooves");
  await page.click("#pattern-new");
  assert.equal(await page.locator("#steps [tabindex='0']").count(), 1, "one cell is the grid's tab stop");
  await page.focus("#pattern-meter");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute("role")), "gridcell", "Tab reaches the grid after the part and the brushes");
  const at = () => page.evaluate(() => [Number(document.activeElement.dataset.lane), Number(document.activeElement.dataset.step)]);
  assert.deepEqual(await at(), [0, 0]);
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowDown");
  assert.deepEqual(await at(), [1, 2]);
  await page.keyboard.press("a");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("Space");
  await page.keyboard.press("End");
  await page.keyboard.press("s");
  assert.deepEqual(await at(), [1, 15]);
  assert.equal((await savedUi(page)).patterns[0].lanes[1].cells, "..an...........s");
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")), "Snare, step 16 of 16: soft");
  await page.keyboard.press("Tab");
  assert.notEqual(await page.evaluate(() => document.activeElement.getAttribute("role")), "gridcell", "the next Tab leaves the grid");
  await page.context().close();
});

// A type 1 file: a tempo track, a drum track a little off the grid with a
// pickup bar; a type 0 file in 3/4 with a held bass note.
const drums = smf.write({ format: 1, division: 96, tracks: [
  [{ tick: 0, bytes: smf.tempo(96) }, { tick: 0, bytes: smf.timeSignature(4, 4) }],
  [...smf.note(384 + 3, 10, 36, 118, 20), ...smf.note(384 + 96 * 2 - 4, 10, 36, 90, 20), ...smf.note(384 + 96, 10, 38, 100, 20),
   ...smf.note(384 + 96 * 3 + 48, 10, 42, 50, 20), ...smf.note(384 * 2 + 96, 10, 38, 100, 20), ...smf.note(384 * 3, 10, 36, 100, 20)]
] });
const waltz = smf.write({ format: 0, division: 480, tracks: [
  [{ tick: 0, bytes: smf.timeSignature(3, 4) }, ...smf.note(0, 1, 40, 100, 960), ...smf.note(960, 1, 47, 70, 240), ...smf.note(1200, 1, 52, 110, 120)]
] });

async function importMidi(page, name, content, bars, grid) {
  await page.selectOption("#smf-bars", String(bars));
  await page.selectOption("#smf-grid", String(grid));
  const before = await page.locator("#editor-message").textContent();
  await chooseFiles(page, "#smf-file", [{ name, content }]);
  await page.waitForFunction((b) => document.getElementById("editor-message").textContent !== b, before);
  return message(page, "#editor-message");
}

test("MidiFilesImportAsGroovesQuantisedWithTheirTempo", async () => {
  const page = await studio.open();
  await showPanel(page, "grooves");
  await page.click("#pattern-new");
  const first = await importMidi(page, "funk.mid", drums, 1, 4);
  assert.deepEqual(first, { kind: "warn", text: "Imported funk.mid as funk: 1 bar of 4/4 from bar 2, 4 notes on a 1/16 grid, 3 lanes. "
    + "2 later notes left out. Tempo 96.0 BPM from the file, set for free-run." });
  let ui = await savedUi(page);
  const funk = ui.patterns.find((p) => p.name === "funk");
  assert.deepEqual(funk.lanes, [{ kind: "drum", note: 42, cells: "..............s." }, { kind: "drum", note: 38, cells: "....n..........." },
                                { kind: "drum", note: 36, cells: "a.......n......." }]);
  assert.equal(ui.tempo, 96);

  const twoBars = await importMidi(page, "funk.mid", drums, 2, 2);
  assert.match(twoBars.text, /^Imported funk\.mid as funk 2: 2 bars of 4\/4 from bar 2, 5 notes on a 1\/8 grid, 3 lanes\. 1 later note left out\./);
  ui = await savedUi(page);
  assert.deepEqual(ui.patterns.find((p) => p.name === "funk 2").lanes.map((l) => l.cells), [".......s........", "..n.......n.....", "a...n..........."]);

  const three = await importMidi(page, "waltz.mid", waltz, 1, 4);
  assert.equal(three.kind, "good");
  ui = await savedUi(page);
  assert.deepEqual(ui.patterns.find((p) => p.name === "waltz").lanes,
                   [{ kind: "note", note: 52, cells: "..........a." }, { kind: "note", note: 47, cells: "........s-.." },
                    { kind: "note", note: 40, cells: "n-------...." }]);

  const cut = await importMidi(page, "cut.mid", drums.subarray(0, drums.length - 30), 1, 4);
  assert.deepEqual(cut, { kind: "warn", text: "Imported cut.mid as cut: 1 bar of 4/4 from bar 2, 3 notes on a 1/16 grid, 2 lanes. "
    + "Tempo 96.0 BPM from the file, set for free-run. The file is cut short: it ends in track 2 at beat 7.17; what comes before that was read." });
  const smpte = await importMidi(page, "frames.mid", smf.write({ division: 0xe728, tracks: [[{ tick: 0, bytes: smf.tempo(120) }, ...smf.note(500, 10, 36, 100, 250)]] }), 1, 4);
  assert.deepEqual(smpte, { kind: "good", text: "Imported frames.mid as frames: 1 bar of 4/4 from bar 1, 1 note on a 1/16 grid, 1 lane. "
    + "Tempo 120.0 BPM from the file, set for free-run. It counts time in SMPTE frames (25 a second, 40 ticks each), read as beats at 120.0 BPM." });

  const refusals = [
    ["song.mid", Buffer.from([0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 2, 0, 1, 0, 96]), /type 2 file/],
    ["picture.mid", Buffer.from("GIF89a not a midi file"), /not a Standard MIDI File/],
    ["stub.mid", drums.subarray(0, 40), /it holds no notes before it is cut short, in track 1/]
  ];
  for (const [name, content, reason] of refusals) {
    const result = await importMidi(page, name, content, 2, 4);
    assert.equal(result.kind, "bad", name);
    assert.match(result.text, reason, name);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("AGrooveExportsAsAMidiFileThatReadsBackTheSame", async () => {
  const page = await studio.open({ format: "VST3" });
  await page.selectOption("#tone-channel", "3");
  await showPanel(page, "grooves");
  await page.click(".groove[data-groove=bass]");
  await page.fill("#free-tempo", "100");
  await page.press("#free-tempo", "Enter");
  await page.check("#free-run");
  const file = await savedFile(page, () => page.click("#smf-export"));
  assert.equal(file.name, "Bass_line.mid");
  assert.deepEqual(await message(page, "#editor-message"), { kind: "",
    text: "Exported Bass line to /home/musician/Downloads/Bass_line.mid (100.0 BPM, 4/4, 16 steps, drums on channel 10, notes on channel 3)." });
  const read = smf.notes(file.content);
  assert.equal(read.division, 480);
  assert.ok(Math.abs(read.tempo - 100) < 0.01);
  assert.deepEqual(read.notes.filter((n) => !n.off).map((n) => [n.tick, n.ch, n.note, n.vel]),
                   [[0, 3, 36, 96], [480, 3, 43, 96], [720, 3, 48, 96], [960, 3, 46, 96], [1440, 3, 43, 96], [1680, 3, 41, 96]]);
  assert.deepEqual(read.notes.filter((n) => n.off).map((n) => n.tick).sort((a, b) => a - b), [345, 705, 945, 1305, 1665, 1905]);

  await importMidi(page, file.name, file.content, 1, 4);
  const ui = await savedUi(page);
  assert.deepEqual(ui.patterns.find((p) => p.name === "Bass line 2").lanes, (await page.evaluate(() => BV["data/groove-presets.json"].find((p) => p.id === "bass").lanes)));

  // A host's tempo the tempo box would not take is clamped, and said.
  await page.uncheck("#free-run");
  await emit(page, "bvTransport", { bpm: 1, playing: false });
  const slow = await savedFile(page, () => page.click("#smf-export"));
  assert.ok(Math.abs(smf.notes(slow.content).tempo - 20) < 0.01, "1 BPM is written as 20, not wrapped");
  assert.deepEqual(await message(page, "#editor-message"), { kind: "warn",
    text: "Exported Bass line 2 to /home/musician/Downloads/Bass_line_2.mid (20.0 BPM, 4/4, 16 steps, drums on channel 10, notes on channel 3). "
      + "The tempo of 1.0 BPM is outside the 20\u2013300 BPM a groove runs at, so the file says 20 BPM." });
  await page.context().close();
});

// In the standalone program grooves run on the player's own clock, at 120
// BPM or the tempo set: no Free-run switch, and nothing waits for a host.
test("TheStandalonesGroovesRunOnTheirOwnClock", async () => {
  const page = await studio.open({ format: "Standalone", bpm: 120 });
  await showPanel(page, "grooves");
  assert.equal(await page.locator("#free-run").isVisible(), false);
  assert.equal(await page.getAttribute("#free-tempo", "placeholder"), "120");
  await page.click(".groove[data-groove=rock]");
  await page.click("#groove-play");
  let [pattern] = await lastCall(page, "bvPlayGroove");
  assert.equal(pattern.lengthBeats, 4);
  assert.match((await message(page, "#groove-message")).text, /^Rock beat plays at 120\.0 BPM, to /);
  await page.fill("#free-tempo", "96");
  await page.press("#free-tempo", "Enter");
  [pattern] = await lastCall(page, "bvPlayGroove");
  assert.ok(Math.abs(pattern.lengthBeats - 4 * 120 / 96) < 1e-9, "stretched for the own clock's 120 BPM: " + pattern.lengthBeats);
  assert.match((await message(page, "#groove-message")).text, /^Rock beat plays at 96\.0 BPM/);
  await page.click("#groove-stop");
  await page.fill("#free-tempo", "");
  await page.press("#free-tempo", "Enter");
  await page.click(".groove[data-groove=waltz]");
  await page.click("#groove-play");
  const said = (await message(page, "#groove-message")).text;
  assert.doesNotMatch(said, /host/);
  assert.equal((await lastCall(page, "bvPlayGroove"))[0].barBeats, 3, "a bar of 3/4");
  await page.context().close();
});

// Swing moves the second step of each pair; it is the pattern's, kept for
// presets by their id and in the user's patterns.
test("SwingIsSetPerPattern", async () => {
  const page = await studio.open({ format: "VST3" });
  await showPanel(page, "grooves");
  await page.click(".groove[data-groove=rock]");
  assert.equal(await page.locator("#swing-value").innerText(), "straight");
  await page.check("#free-run");
  await page.click("#groove-play");
  const before = (await callsOf(page, "bvPlayGroove")).length;
  await page.locator("#swing").fill("66");
  const [swung] = await nextCall(page, "bvPlayGroove", before);
  assert.deepEqual(swung.events.filter((e) => e.note === 42).map((e) => Math.round(e.beat * 100) / 100), [0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5],
                   "the hi-hat's eighths are the first of each pair of sixteenths");
  assert.deepEqual(swung.events.filter((e) => e.note === 36).map((e) => Math.round(e.beat * 100) / 100), [0, 1.83, 2, 2.5],
                   "the kick's sixteenth after beat 2 comes later");
  assert.equal(await page.locator("#swing-value").innerText(), "66 %");
  assert.deepEqual((await savedUi(page)).presetSwing, { rock: 66 });
  await page.click(".groove[data-groove=funk]");
  assert.equal(await page.locator("#swing-value").innerText(), "54 %", "the funk preset's own");
  await page.click(".groove[data-groove=shuffle]");
  assert.equal(await page.isDisabled("#swing"), true, "12/8 swings already");
  assert.equal(await page.locator("#swing-value").innerText(), "in 12/8 already");
  await page.context().close();
});

// A fill asked for plays once from the next bar; a count-in starts a groove
// with a bar of side stick.
test("AFillComesOnTheNextBarAndACountInBeforeTheFirst", async () => {
  const page = await studio.open({ format: "Standalone" }, { clock: true });
  await showPanel(page, "grooves");
  await page.check("#count-in");
  await page.click(".groove[data-groove=ballad]");
  await page.click("#groove-play");
  const [first] = await lastCall(page, "bvPlayGroove");
  assert.deepEqual(first.fill.map((e) => [e.beat, e.note, e.ch]), [[0, 37, 10], [1.5, 37, 10]], "two dotted quarters of 6/8");
  assert.equal(first.barBeats, 3);
  assert.match(await page.locator("#groove-message").innerText(), /^Counting in one bar, then 6\/8 ballad/);
  await page.clock.runFor(1600);
  assert.match(await page.locator("#groove-message").innerText(), /^6\/8 ballad plays at 120\.0 BPM/, "and then says what plays");

  const count = (await callsOf(page, "bvPlayGroove")).length;
  await page.click("#groove-fill");
  const [fill] = await nextCall(page, "bvPlayGroove", count);
  assert.deepEqual(fill.fill.filter((e) => e.note === 41).map((e) => e.beat), [2.5], "the ballad's fill, its floor tom on the last eighth");
  assert.deepEqual(fill.events, first.events, "the loop goes on");
  assert.equal(await page.locator("#groove-message").innerText(), "Fill on the next bar\u2026");
  await page.clock.runFor(4000);
  assert.match(await page.locator("#groove-message").innerText(), /plays at/);

  // Sent again for another reason (the tempo), the pattern brings no fill.
  await page.fill("#free-tempo", "90");
  await page.press("#free-tempo", "Enter");
  assert.equal((await lastCall(page, "bvPlayGroove"))[0].fill, undefined);
  await page.click("#groove-stop");
  await page.click("#groove-fill");
  assert.equal(await page.locator("#groove-message").innerText(), "Play a groove first: its fill comes on the next bar.");
  assert.equal((await savedUi(page)).countIn, true);
  await page.context().close();
});

test("TapTempoSetsTheTempo", async () => {
  const page = await studio.open({ format: "Standalone" }, { clock: true });
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 100));
  await showPanel(page, "grooves");
  await page.click("#tap-tempo");
  assert.match(await page.locator("#groove-message").innerText(), /^Tap again in time/);
  for (let i = 0; i < 3; ++i) {
    await page.clock.runFor(625);
    await page.click("#tap-tempo");
  }
  assert.equal(await page.inputValue("#free-tempo"), "96");
  assert.equal(await page.locator("#groove-message").innerText(), "Tapped 96.0 BPM from 4 taps.");
  assert.equal((await savedUi(page)).tempo, 96);
  await page.context().close();
});

// The fill of a pattern of the user's is painted on the same grid, a bar long.
test("APatternsFillIsPaintedOnTheGrid", async () => {
  const page = await studio.open({ format: "VST3" });
  await showPanel(page, "grooves");
  await page.click(".groove[data-groove=waltz]");
  await page.check("#part-fill");
  assert.equal(await page.locator("#steps .cell[data-lane='0']").count(), 6, "a bar of 3/4 in eighths");
  assert.equal(await page.getAttribute("#steps", "aria-label"), "Steps of Waltz fill");
  await page.click("#pattern-copy");
  await page.check("#part-fill");
  await page.check("input[name=brush][value='a']");
  await page.click("#steps .cell[data-lane='1'][data-step='5']");
  await page.selectOption("#pattern-meter", "4/4");
  assert.equal(await page.locator("#steps .cell[data-lane='0']").count(), 8, "the fill follows the bar");
  const p = (await savedUi(page)).patterns[0];
  assert.deepEqual([p.timeSignature, p.fill.lanes[1].cells], [[4, 4], "...n.a.."]);
  await page.check("#part-loop");
  assert.equal(await page.locator("#steps .cell[data-lane='0']").count(), 6, "the loop keeps its steps");

  await page.click("#pattern-new");
  await page.check("#part-fill");
  assert.equal((await savedUi(page)).patterns[1].fill.lanes.length, 3, "a new pattern's fill gets its lanes, empty");
  await page.context().close();
});

// Names stay whole at every width, empty steps stand out 3:1 from the cell
// and the card, and the grid scrolls with the page, not in a box of its own.
test("GrooveNamesStepsAndTheGridReadAtEverySize", async () => {
  const contrast = (a, b) => {
    const lum = (rgb) => rgb.map((c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; })
      .reduce((s, c, i) => s + c * [0.2126, 0.7152, 0.0722][i], 0);
    const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
    return (x + 0.05) / (y + 0.05);
  };
  for (const viewport of [{ width: 1240, height: 800 }, sizes.default, sizes.small]) {
    const page = await studio.open({ format: "VST3" }, { viewport });
    await showPanel(page, "grooves");
    const cut = await page.locator(".groove b span").evaluateAll((names) => names.filter((n) => n.scrollWidth > n.clientWidth + 1).map((n) => n.textContent));
    assert.deepEqual(cut, [], "names whole at " + viewport.width);
    const colours = await page.evaluate(() => {
      const rgb = (c) => c.match(/\d+/g).slice(0, 3).map(Number);
      const cell = document.querySelector("#steps .cell:not([class*='c-']):not(.beat)");
      const style = getComputedStyle(cell);
      return { border: rgb(style.borderTopColor), cell: rgb(style.backgroundColor), card: rgb(getComputedStyle(cell.closest(".card")).backgroundColor) };
    });
    assert.ok(contrast(colours.border, colours.cell) >= 3 && contrast(colours.border, colours.card) >= 3, JSON.stringify(colours));
    const boxes = await page.evaluate(() => {
      const scrollers = [];
      for (let n = document.getElementById("steps"); n && n.id !== "bv-main"; n = n.parentElement)
        if (/(auto|scroll)/.test(getComputedStyle(n).overflowY) && !n.classList.contains("col"))
          scrollers.push(n.className);
      return scrollers;
    });
    assert.deepEqual(boxes, [], "no scroll box of its own at " + viewport.width);
    await page.context().close();
  }
});

test("TheGroovesPanelAtThreeSizes", async () => {
  for (const [label, viewport] of Object.entries(sizes)) {
    const page = await studio.open({ format: "Standalone" }, { viewport });
    await showPanel(page, "grooves");
    await page.click(".groove[data-groove=shuffle]");
    await page.check("#count-in");
    await page.click("#groove-play");
    await page.click("#groove-fill");
    await page.check("#part-fill");
    assert.deepEqual(await audit(page), [], "axe-core at " + label);
    await shoot(page, `studio-grooves-feel-${label}-${viewport.width}x${viewport.height}`);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});
