// Picking tones: what is sent, what the page says about where it went, the
// keyboard channel, the search and how numbers are shown.
"use strict";

const { test, before, after } = require("node:test");
const { assert, sizes, ports, startStudio, callsOf, lastCall, nextCall, message, savedUi, pickTone } = require("./support");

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
  await page.waitForFunction(() => document.getElementById("tone-empty").textContent.includes("No tone matches"));
  assert.equal(await page.locator("#tone-list").isVisible(), false);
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

test("ProgramNumbersCountFromOneUnlessSetToZeroAndBanksAsSent", async () => {
  const page = await studio.open();
  await pickTone(page, "Church Bells");
  const row = () => page.locator(".tone.selected .nums").innerText();
  assert.equal(await row(), "Bank 121/1 \u00b7 Prog 15");
  assert.match(await page.locator("#current-numbers").innerText(), /^Bank MSB 121 \u00b7 LSB 1 \u00b7 Program 15/);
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

// The tone list is a list box: one tab stop, the arrow keys (and Home, End,
// Page Down) move the mark, Enter sends the tone marked, F makes it a
// favourite or not, and screen readers hear the marked option.
test("TheArrowKeysMoveThroughTheToneListAndEnterPicks", async () => {
  const page = await studio.open({ ports });
  const marked = () => page.evaluate(() => {
    const list = document.getElementById("tone-list");
    const option = document.getElementById(list.getAttribute("aria-activedescendant"));
    return option ? [option.querySelector(".label").textContent, option.getAttribute("aria-selected")] : null;
  });
  await page.focus("#tone-search");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.id), "tone-list", "the list is the next tab stop after the filters");
  assert.deepEqual(await marked(), ["Acoustic Grand Piano", "true"]);
  const cases = [["ArrowDown", "Wide Acoustic Grand"], ["ArrowDown", "Dark Acoustic Grand"], ["ArrowUp", "Wide Acoustic Grand"],
                 ["PageDown", "Electric Piano 1 Variation"], ["End", "SFX Kit"], ["Home", "Acoustic Grand Piano"]];
  for (const [key, name] of cases) {
    await page.keyboard.press(key);
    assert.deepEqual((await marked())[0], name, key);
  }
  await page.keyboard.press("ArrowDown");
  const before = (await callsOf(page, "bvSelectTone")).length;
  await page.keyboard.press("Enter");
  assert.equal((await nextCall(page, "bvSelectTone", before))[0].name, "Wide Acoustic Grand");
  await page.keyboard.press("f");
  assert.deepEqual((await savedUi(page)).favourites, ["gm2:121:1:0"]);
  assert.equal(await page.locator(".tone.active .star.on").count(), 1);
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => !!document.activeElement.closest("#tone-list")), false, "one tab stop: Tab leaves the list");
  await page.context().close();
});

// At the default window's size a click at the centre of a star sets the
// favourite: nothing clickable lies where the web view draws its scroll bar.
test("AStarClickedAtItsCentreInTheDefaultWindowSetsTheFavourite", async () => {
  const page = await studio.open({ ports }, { viewport: { width: 480, height: 800 } });
  const star = page.locator(".tone[data-id='gm2:121:0:19'] .star");
  await star.scrollIntoViewIfNeeded();
  const [box, list] = [await star.boundingBox(), await page.locator("#tone-list").boundingBox()];
  assert.ok(list.x + list.width - (box.x + box.width) >= 14, "the star stays 14 px or more from the list's edge, where the scroll bar is drawn");
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  assert.deepEqual((await savedUi(page)).favourites, ["gm2:121:0:19"]);
  assert.equal(await star.evaluate((s) => s.classList.contains("on")), true);
  assert.deepEqual(await callsOf(page, "bvSelectTone"), [], "a star is not a pick");
  await page.context().close();
});

// The last 12 tones used, newest first, head the whole list and come back
// with the page's state.
test("TheTonesUsedLastComeFirst", async () => {
  const page = await studio.open({ ports });
  const used = ["Marimba", "Tuba", "Church Bells", "Warm Pad", "Flute", "Cello", "Banjo", "Oboe", "Shamisen", "Sitar", "Whistle", "Koto", "Celesta", "Marimba"];
  for (const name of used)
    await pickTone(page, name);
  await page.fill("#tone-search", "");
  await page.waitForFunction(() => document.querySelector("#tone-list .recent"));
  const recent = () => page.locator(".recent .tone .label").allInnerTexts();
  const expected = ["Marimba", "Celesta", "Koto", "Whistle", "Sitar", "Shamisen", "Oboe", "Banjo", "Cello", "Flute", "Warm Pad", "Church Bells"];
  assert.deepEqual(await recent(), expected);
  assert.equal(await page.locator(".recent .family").innerText(), "USED LAST");
  await page.locator(".recent .tone", { hasText: "Koto" }).click();
  assert.equal((await lastCall(page, "bvSelectTone"))[0].name, "Koto");
  assert.deepEqual(await recent(), expected, "the rows stay while the pointer is among them");
  await page.selectOption("#tone-filter", "gm2");
  assert.equal(await page.locator(".recent").count(), 0, "only above the whole list");
  await page.selectOption("#tone-filter", "all");
  assert.equal((await recent())[0], "Koto");
  assert.equal((await savedUi(page)).recent.length, 12);
  const stored = await page.evaluate(() => window.__standIn.stored);
  await page.context().close();
  const again = await studio.open(stored);
  assert.equal((await again.locator(".recent .tone .label").allInnerTexts())[0], "Koto");
  await again.context().close();
});

// However the window is sized, the list shows a useful number of rows: in
// its own box, or, at the smallest sizes, as the page scrolls to it.
test("TheToneListShowsAUsefulNumberOfRowsAtEverySize", async () => {
  const cases = [[{ width: 800, height: 600 }, 7], [{ width: 480, height: 800 }, 10], [sizes.small, 8]];
  for (const [viewport, least] of cases) {
    const page = await studio.open({ ports, tone: { name: "Flute", id: "gm2:121:0:73", msb: 121, lsb: 0, pc: 73, ch: 1 } }, { viewport });
    await page.evaluate(() => { const first = document.querySelector("#tone-list .tone"); first.scrollIntoView({ block: "start" }); });
    const rows = await page.evaluate(() => {
      const main = document.getElementById("bv-main").getBoundingClientRect();
      const list = document.getElementById("tone-list").getBoundingClientRect();
      const top = Math.max(main.top, list.top), bottom = Math.min(main.bottom, list.bottom);
      return [...document.querySelectorAll("#tone-list .tone")].filter((r) => {
        const b = r.getBoundingClientRect();
        return b.top >= top - 1 && b.bottom <= bottom + 1;
      }).length;
    });
    assert.ok(rows >= least, rows + " whole rows at " + viewport.width + "x" + viewport.height);
    await page.context().close();
  }
});

test("TheSearchBoxIgnoresSpacing", async () => {
  const page = await studio.open();
  for (const query of ["grandpiano", "grand piano", "GrandPiano"]) {
    await page.fill("#tone-search", query);
    await page.waitForFunction((q) => document.getElementById("tone-count").textContent.includes(q), query);
    assert.deepEqual((await page.locator(".tone .label").allInnerTexts()).slice(0, 2), ["Acoustic Grand Piano", "Electric Grand Piano"], query);
  }
  await page.context().close();
});
