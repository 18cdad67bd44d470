// The monitor: held and sustained keys, octave labels at every size, and the
// log of notes, controllers and program changes with the tone's name.
"use strict";

const { test, before, after } = require("node:test");
const { assert, sizes, startStudio, emit, savedUi, showPanel } = require("./support");

let studio;
before(async () => { studio = await startStudio(); });
after(async () => { await studio.stop(); });

const lit = (page, cls) => page.locator(".key." + cls).evaluateAll((keys) => keys.map((k) => Number(k.dataset.note)));

test("HeldAndSustainedKeysLightUp", async () => {
  const page = await studio.open();
  await showPanel(page, "monitor");
  await emit(page, "bvNote", { ch: 1, note: 60, vel: 100, on: true });
  await emit(page, "bvNote", { ch: 1, note: 61, vel: 90, on: true });
  assert.deepEqual(await lit(page, "lit"), [60, 61]);
  assert.equal(await page.locator("#held").innerText(), "Holding C4 C\u266f4");
  await emit(page, "bvNote", { ch: 1, note: 60, vel: 0, on: false });
  assert.deepEqual(await lit(page, "lit"), [61]);

  await emit(page, "bvMidi", { kind: "cc", ch: 1, d1: 64, d2: 127 });
  assert.equal(await page.locator("#sustain").innerText(), "Sustain on");
  await emit(page, "bvNote", { ch: 1, note: 61, vel: 0, on: false });
  assert.deepEqual(await lit(page, "ringing"), [61], "released under the pedal, the key rings on");
  assert.equal(await page.locator("#held").innerText(), "sustained C\u266f4");
  await emit(page, "bvMidi", { kind: "cc", ch: 1, d1: 64, d2: 0 });
  assert.deepEqual(await lit(page, "ringing"), []);
  assert.equal(await page.locator("#sustain").innerText(), "Sustain off");
  await page.context().close();
});

test("TheLogNamesNotesControllersAndTones", async () => {
  const page = await studio.open();
  await showPanel(page, "monitor");
  const events = [
    ["bvNote", { ch: 2, note: 64, vel: 87, on: true }], ["bvMidi", { kind: "note", ch: 2, d1: 64, d2: 87 }],
    ["bvMidi", { kind: "cc", ch: 1, d1: 7, d2: 100 }],
    ["bvMidi", { kind: "pc", ch: 3, d1: 4, d2: 0 }],
    ["bvMidi", { kind: "cc", ch: 1, d1: 0, d2: 121 }], ["bvMidi", { kind: "cc", ch: 1, d1: 32, d2: 3 }],
    ["bvMidi", { kind: "pc", ch: 1, d1: 4, d2: 0 }],
    ["bvMidi", { kind: "pc", ch: 1, d1: 100, d2: 0 }],
    ["bvMidi", { kind: "pc", via: "program", ch: 1, d1: 3, d2: 0 }]
  ];
  for (const [id, e] of events) await emit(page, id, e);
  const log = (await page.locator("#midi-log li").allInnerTexts()).map((t) => t.replace(/\s+/g, " ").trim()).reverse();
  assert.deepEqual(log, [
    "E4 velocity 87 ch 2",
    "CC 7 Volume = 100 ch 1",
    "Program 5 Electric Piano 1 ch 3",
    "CC 0 Bank MSB = 121 ch 1",
    "CC 32 Bank LSB = 3 ch 1",
    "Program 5 60's Electric Piano ch 1",
    "Program 101 ch 1",
    "Program 4 ch 1 host program"
  ]);

  await page.click(".filters [data-kind=cc]");
  assert.equal(await page.locator("#midi-log li:visible").count(), 5, "controllers hidden");
  assert.equal((await savedUi(page)).monitor.cc, false);
  await showPanel(page, "tones");
  await page.selectOption("#numbering", "0");
  await emit(page, "bvMidi", { kind: "pc", ch: 3, d1: 4, d2: 0 });
  await showPanel(page, "monitor");
  assert.match(await page.locator("#midi-log li").first().innerText(), /^Program 4/, "counted as the numbers setting says");
  await page.context().close();
});

// Every C keeps its octave number, at the smallest size too.
test("OctaveLabelsStayAtEverySize", async () => {
  for (const viewport of [sizes.small, sizes.default]) {
    const page = await studio.open({}, { viewport });
    await showPanel(page, "monitor");
    const labels = await page.locator(".key-labels span").evaluateAll((spans) => spans.map((s) => {
      const r = s.getBoundingClientRect();
      return { text: s.textContent, left: r.left, right: r.right, fits: s.scrollWidth <= s.clientWidth + 1 };
    }));
    assert.deepEqual(labels.map((l) => l.text), ["C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"], viewport.width + "");
    assert.ok(labels.every((l, i) => l.fits && (i === 0 || l.left > labels[i - 1].right)), "whole and apart at " + viewport.width);
    const box = await page.locator(".keys").boundingBox();
    assert.ok(labels[7].right <= box.x + box.width + 12, "the last label stays by the keys");
    await page.context().close();
  }
});
