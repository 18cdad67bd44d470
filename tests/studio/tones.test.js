// Picking tones: what is sent, what the page says about where it went, the
// keyboard channel, the search and how numbers are shown.
"use strict";

const { test, before, after } = require("node:test");
const { assert, ports, startStudio, callsOf, lastCall, nextCall, message, savedUi, pickTone } = require("./support");

let studio;
before(async () => { studio = await startStudio(); });
after(async () => { await studio.stop(); });

test("ChoosingAToneSendsItsBankSelectAndProgram", async () => {
  const cases = [
    { name: "Acoustic Grand Piano", channel: 1, tone: { msb: 121, lsb: 0, pc: 0, ch: 1 } },
    { name: "Dark Acoustic Grand", channel: 1, tone: { msb: 121, lsb: 2, pc: 0, ch: 1 } },
    { name: "Church Bells", channel: 3, tone: { msb: 121, lsb: 1, pc: 14, ch: 3 } },
    { name: "Explosion", channel: 16, tone: { msb: 121, lsb: 3, pc: 127, ch: 16 } },
    { name: "Brush Kit", channel: 1, tone: { msb: 120, lsb: 0, pc: 40, ch: 10 } }
  ];
  const page = await studio.open();
  for (const c of cases) {
    await page.selectOption("#tone-channel", String(c.channel));
    await pickTone(page, c.name);
    const [sent] = await lastCall(page, "bvSelectTone");
    assert.deepEqual({ msb: sent.msb, lsb: sent.lsb, pc: sent.pc, ch: sent.ch }, c.tone, c.name);
    assert.equal(sent.name, c.name);
    assert.equal(typeof sent.id, "string");
    assert.equal(await page.locator(".tone.selected .label").innerText(), c.name);
    assert.equal(await page.locator("#current-tone").innerText(), c.name);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("CatalogueHoldsTheGeneralMidi2SetsGroupedByFamily", async () => {
  const page = await studio.open();
  const families = await page.locator(".family").allInnerTexts();
  assert.equal(families.length, 17);
  assert.equal(families[0].toLowerCase(), "piano");
  assert.equal(families[16].toLowerCase(), "drum kits");
  assert.equal(await page.locator(".tone").count(), 256 + 9);
  assert.equal(await page.locator("#tone-count").innerText(), "265 tones");
  await page.fill("#tone-search", "zzz no such tone");
  await page.waitForFunction(() => document.getElementById("tone-list").textContent.includes("No tone matches"));
  await page.context().close();
});

// On opening, the rows that can be on screen come first and the rest after
// the first picture; a restored tone far down the list is built at once and
// scrolled into view, and the list ends up whole and in catalogue order.
test("ARestoredToneFarDownTheListIsShownAtOnceAndTheListEndsWhole", async () => {
  const page = await studio.open({ tone: { name: "Brush Kit", id: "gm2:120:0:40", msb: 120, lsb: 0, pc: 40, ch: 10 } });
  const selected = page.locator(".tone.selected");
  assert.equal(await selected.locator(".label").innerText(), "Brush Kit");
  const [row, list] = [await selected.boundingBox(), await page.locator("#tone-list").boundingBox()];
  assert.ok(row.y >= list.y && row.y + row.height <= list.y + list.height, "the restored tone is in view");
  assert.equal(await page.locator(".tone").count(), 256 + 9);
  const ids = await page.locator(".tone").evaluateAll((rows) => rows.map((r) => r.dataset.id));
  assert.equal(new Set(ids).size, ids.length, "no row twice");
  assert.equal(ids[0], "gm2:121:0:0");
  assert.equal(await page.locator(".family").count(), 17);
  await page.context().close();
});

// The message after a pick says where the tone went, and is green only when
// it reached the keyboard's port.
test("APickSaysWhereTheToneWentAndOnWhichChannel", async () => {
  const cases = [
    { setup: { ports }, format: "VST3", text: "Church Bells sent to \u201cCASIO USB-MIDI\u201d and the host's MIDI output on channel 1.", kind: "good" },
    { setup: { ports: [] }, format: "VST3", text: "Church Bells sent to the host's MIDI output only on channel 1.", kind: "warn" },
    { setup: { ports: [] }, format: "Standalone", text: "Church Bells sent to the program's MIDI output only on channel 1.", kind: "warn" }
  ];
  for (const c of cases) {
    const page = await studio.open(Object.assign({ format: c.format }, c.setup));
    await pickTone(page, "Church Bells");
    assert.deepEqual(await message(page, "#tone-message"), { text: c.text, kind: c.kind }, c.format);
    await page.context().close();
  }
});

test("ChangingTheChannelSendsTheToneAgainAndUpdatesTheCard", async () => {
  const page = await studio.open({ ports });
  await pickTone(page, "Marimba");
  const before = (await callsOf(page, "bvSelectTone")).length;
  await page.selectOption("#tone-channel", "4");
  const [again] = await nextCall(page, "bvSelectTone", before);
  assert.deepEqual([again.name, again.msb, again.lsb, again.pc, again.ch], ["Marimba", 121, 0, 12, 4]);
  assert.match(await page.locator("#current-numbers").innerText(), /channel 4/);
  assert.deepEqual(await message(page, "#tone-message"),
                   { text: "Keyboard channel 4: Marimba sent to \u201cCASIO USB-MIDI\u201d and the program's MIDI output on channel 4.", kind: "good" });

  // A drum kit keeps channel 10: nothing is sent again, and the page says so.
  await pickTone(page, "Jazz Kit");
  const count = (await callsOf(page, "bvSelectTone")).length;
  await page.selectOption("#tone-channel", "2");
  assert.match((await message(page, "#tone-message")).text, /Jazz Kit stays on its own channel 10; other tones now go on channel 2/);
  assert.equal((await callsOf(page, "bvSelectTone")).length, count);
  assert.equal((await savedUi(page)).channel, 2);
  await page.context().close();
});

// The search itself is tested with the models (models/search.test.mjs);
// here, that the box shows its results best first, with their count.
test("TheSearchBoxShowsMatchesBestFirstWithTheirCount", async () => {
  const page = await studio.open();
  await page.fill("#tone-search", "rhodes");
  await page.waitForFunction(() => document.getElementById("tone-count").textContent.includes("\u201crhodes\u201d"));
  const names = await page.locator(".tone .label").allInnerTexts();
  assert.equal(names[0], "Electric Piano 1");
  assert.ok(names.includes("EP Legend"));
  assert.equal(await page.locator("#tone-count").innerText(), names.length + " tones of 265 match \u201crhodes\u201d");
  await page.context().close();
});

test("ProgramAndBankNumbersCountFromOneUnlessSetToZero", async () => {
  const page = await studio.open();
  await pickTone(page, "Church Bells");
  const row = () => page.locator(".tone.selected .nums").innerText();
  assert.equal(await row(), "Bank 122/2 \u00b7 Prog 15");
  assert.match(await page.locator("#current-numbers").innerText(), /^Bank MSB 122 \u00b7 LSB 2 \u00b7 Program 15/);
  await page.fill("#tone-search", "15");
  assert.ok((await page.locator(".tone .label").allInnerTexts()).includes("Church Bells"), "a typed program number finds it as shown");

  await page.selectOption("#numbering", "0");
  await page.fill("#tone-search", "Church Bells");
  assert.equal(await row(), "Bank 121/1 \u00b7 Prog 14");
  assert.match(await page.locator("#current-numbers").innerText(), /^Bank MSB 121 \u00b7 LSB 1 \u00b7 Program 14/);
  assert.equal((await savedUi(page)).numbering, 0);
  const [sent] = await lastCall(page, "bvSelectTone");
  assert.equal(sent.pc, 14, "the setting changes what is shown, never what is sent");
  await page.context().close();
});

test("FavouritesChannelAndToneSurviveSaveStateAndLoadState", async () => {
  const first = await studio.open();
  for (const name of ["Rock Organ", "Tuba"]) {
    await first.fill("#tone-search", name);
    await first.locator(".tone", { hasText: name }).first().locator(".star").click();
  }
  await first.selectOption("#tone-channel", "5");
  await pickTone(first, "Marimba");
  await first.click(".tile[data-panel=grooves]");
  await first.click(".groove[data-groove=arp]");
  await first.waitForFunction(() => {
    const saved = window.__standIn.callsOf("bvSaveState");
    return saved.length && JSON.parse(saved[saved.length - 1][0]).groove === "arp";
  });
  const stored = await first.evaluate(() => window.__standIn.stored);
  await first.context().close();

  const second = await studio.open(stored);
  assert.equal(await second.locator(".tile[aria-selected=true]").getAttribute("data-panel"), "grooves");
  assert.equal(await second.locator(".groove.current").getAttribute("data-groove"), "arp");
  await second.click(".tile[data-panel=tones]");
  assert.equal(await second.inputValue("#tone-channel"), "5");
  assert.equal(await second.locator("#current-tone").innerText(), "Marimba");
  assert.equal(await second.locator(".tone.selected .label").innerText(), "Marimba");
  await second.selectOption("#tone-filter", "favourites");
  assert.deepEqual(await second.locator(".tone .label").allInnerTexts(), ["Rock Organ", "Tuba"]);
  assert.equal(await second.locator(".star.on").count(), 2);
  assert.deepEqual(await callsOf(second, "bvSelectTone"), [], "a restored tone is shown, not sent again");
  await second.context().close();
});

// State written by the page before this one: its own tones and its one
// 16-step pattern come back as a list and a pattern.
test("StateOfTheEarlierPageIsReadBack", async () => {
  const ui = JSON.stringify({ favourites: ["gm2:121:0:0"], channel: 3, groove: "steps", panel: "tones",
                              steps: { 36: "x...x...x...x...", 38: "....x.......x..." },
                              userTones: [{ name: "Stage Piano", id: "user:0:68:1", msb: 0, lsb: 68, pc: 1 }] });
  const page = await studio.open({ ui, tone: { name: "Stage Piano", id: "user:0:68:1", msb: 0, lsb: 68, pc: 1, ch: 3 } });
  assert.equal(await page.inputValue("#tone-channel"), "3");
  assert.equal(await page.locator("#current-tone").innerText(), "Stage Piano");
  await page.selectOption("#tone-filter", { label: "My tones" });
  assert.deepEqual(await page.locator(".tone .label").allInnerTexts(), ["Stage Piano"]);
  await page.click(".tile[data-panel=grooves]");
  assert.equal(await page.locator(".groove.current b").innerText(), "My pattern");
  assert.equal(await page.locator("#steps .cell.c-n").count(), 6);
  await page.context().close();
});
