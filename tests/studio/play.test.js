// Playing and shaping the tone: the on-screen keys played with the mouse,
// by touch and with the letter rows, on the keyboard channel, lighting as
// the real keyboard plays; the keyboard part's mixer sent as it moves, kept
// and carried with the tone.
"use strict";

const { test, before, after } = require("node:test");
const { assert, sizes, ports, startStudio, callsOf, lastCall, emit, savedUi, pickTone, showPanel, shoot, audit } = require("./support");

let studio;
before(async () => { studio = await startStudio(); });
after(async () => { await studio.stop(); });

async function openPlay(page) {
  await page.evaluate(() => { document.getElementById("play-card").open = true; });
}

// The notes the page sent since `from` calls of bvSendMidi, as [status, note, velocity].
async function notesSince(page, from) {
  await page.waitForTimeout(50);
  return (await callsOf(page, "bvSendMidi")).slice(from).map(([bytes]) => bytes).filter((b) => (b[0] & 0xe0) === 0x80);
}

const sent = async (page) => (await callsOf(page, "bvSendMidi")).length;

async function keyCentre(page, note) {
  const box = await page.locator(`.pkey[data-note="${note}"]`).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height * (note % 12 === 1 || note % 12 === 3 ? 0.3 : 0.85) };
}

test("KeysPlayOnTheKeyboardChannelWithTheMouseTouchAndTheLetterRows", async () => {
  const page = await studio.open({ ports }, { viewport: sizes.default });
  await openPlay(page);
  await page.selectOption("#tone-channel", "3");
  assert.equal(await page.locator("#keys-range").innerText(), "C3\u2013C5");
  assert.equal(await page.locator(".pkey.white").count(), 15, "two octaves and the C above");

  // A click: on at the press, off at the release.
  let from = await sent(page);
  const c3 = await keyCentre(page, 48);
  await page.mouse.move(c3.x, c3.y);
  await page.mouse.down();
  assert.deepEqual(await notesSince(page, from), [[0x92, 48, 100]]);
  assert.ok(await page.locator(".pkey[data-note='48']").evaluate((k) => k.classList.contains("down")));
  await page.mouse.up();
  assert.deepEqual(await notesSince(page, from), [[0x92, 48, 100], [0x82, 48, 0]]);

  // A slide from C#3 over D3 to E3 plays each key it reaches.
  from = await sent(page);
  const cs3 = await keyCentre(page, 49), e3 = await keyCentre(page, 52);
  await page.mouse.move(cs3.x, cs3.y);
  await page.mouse.down();
  await page.mouse.move(e3.x, e3.y, { steps: 12 });
  await page.mouse.up();
  assert.deepEqual((await notesSince(page, from)).map((b) => [b[0] & 0xf0, b[1]]),
                   [[0x90, 49], [0x80, 49], [0x90, 50], [0x80, 50], [0x90, 51], [0x80, 51], [0x90, 52], [0x80, 52]]);

  // The velocity control, and the letter rows: A is the lowest C shown, W its C sharp, K the next C.
  await page.locator("#keys-velocity").fill("64");
  await page.focus("#keys-up");
  from = await sent(page);
  for (const key of ["a", "w", "k"])
    await page.keyboard.down(key);
  await page.keyboard.down("a");
  for (const key of ["a", "w", "k"])
    await page.keyboard.up(key);
  assert.deepEqual(await notesSince(page, from), [[0x92, 48, 64], [0x92, 49, 64], [0x92, 60, 64], [0x82, 48, 0], [0x82, 49, 0], [0x82, 60, 0]],
                   "a key held and pressed again plays once");

  // X and the + button shift the octave; a key held meanwhile ends first.
  from = await sent(page);
  await page.keyboard.down("s");
  await page.keyboard.press("x");
  assert.deepEqual(await notesSince(page, from), [[0x92, 50, 64], [0x82, 50, 0]]);
  await page.keyboard.up("s");
  assert.equal(await page.locator("#keys-range").innerText(), "C4\u2013C6");
  await page.click("#keys-down");
  await page.click("#keys-down");
  assert.equal(await page.locator("#keys-range").innerText(), "C2\u2013C4");
  assert.equal((await savedUi(page)).keysBase, 36);

  // Not while typing, nor in the tone list, whose keys are its own.
  from = await sent(page);
  await page.focus("#tone-search");
  await page.keyboard.type("as");
  await page.focus("#tone-list");
  await page.keyboard.press("d");
  assert.deepEqual(await notesSince(page, from), []);
  assert.equal(await page.inputValue("#tone-search"), "as");
  await page.context().close();

  // A finger on a touch screen plays as the mouse does.
  const phone = await studio.open({ ports }, { viewport: sizes.small, touch: true });
  await openPlay(phone);
  await phone.locator("#play-card").scrollIntoViewIfNeeded();
  from = await sent(phone);
  const g3 = await keyCentre(phone, 55);
  await phone.touchscreen.tap(g3.x, g3.y);
  assert.deepEqual(await notesSince(phone, from), [[0x90, 55, 100], [0x80, 55, 0]]);
  await phone.context().close();
});

test("KeysHeldOnTheKeyboardLightUp", async () => {
  const page = await studio.open({ ports });
  await openPlay(page);
  await emit(page, "bvNote", { ch: 1, note: 60, vel: 90, on: true });
  await emit(page, "bvNote", { ch: 2, note: 52, vel: 90, on: true });
  const lit = () => page.locator(".pkey.lit").evaluateAll((keys) => keys.map((k) => Number(k.dataset.note)));
  assert.deepEqual(await lit(), [52, 60]);
  await emit(page, "bvNote", { ch: 1, note: 60, vel: 0, on: false });
  assert.deepEqual(await lit(), [52]);
  await shoot(page, "studio-play-keys-lit");
  await page.context().close();
});

test("TheMixerSendsItsControllersAndTheToneCarriesThem", async () => {
  const page = await studio.open({ ports });
  await openPlay(page);
  await page.selectOption("#tone-channel", "2");
  await pickTone(page, "Warm Pad");
  assert.equal((await lastCall(page, "bvSelectTone"))[0].mixer, undefined, "nothing of the mixer is set yet");

  const cases = [["volume", 7, 90, "90"], ["expression", 11, 120, "120"], ["pan", 10, 30, "L 34"], ["reverb", 91, 70, "70"], ["chorus", 93, 0, "0"]];
  for (const [key, cc, value, text] of cases) {
    const from = await sent(page);
    await page.locator("#mix-" + key).fill(String(value));
    await page.waitForFunction(([n, v]) => window.__standIn.callsOf("bvSendMidi").slice(n).some(([b]) => b[2] === v), [from, value]);
    assert.deepEqual((await callsOf(page, "bvSendMidi")).slice(from).map(([b]) => b), [[0xb1, cc, value]], key);
    assert.equal(await page.locator(`#mix-${key}-value`).innerText(), text);
    const [remembered] = await lastCall(page, "bvRememberTone");
    assert.equal(remembered.mixer[key], value, "the tone keeps " + key);
  }
  const mixer = { volume: 90, expression: 120, pan: 30, reverb: 70, chorus: 0 };
  assert.deepEqual((await savedUi(page)).mixer, mixer);

  // The next tone goes with the mixer; a drum kit on its own channel without.
  await pickTone(page, "Marimba");
  assert.deepEqual((await lastCall(page, "bvSelectTone"))[0].mixer, mixer);
  await pickTone(page, "Jazz Kit");
  assert.equal((await lastCall(page, "bvSelectTone"))[0].mixer, undefined);
  await showPanel(page, "port");
  assert.match((await page.locator("#sent-log li").allInnerTexts())[1], /Marimba[\s\S]*B1 07 5A \u00b7 B1 0B 78 \u00b7 B1 0A 1E \u00b7 B1 5B 46 \u00b7 B1 5D 00/);
  await showPanel(page, "tones");

  // Moving a slider fast sends at most one message per 40 ms, the last value always.
  const from = await sent(page);
  await page.evaluate(() => {
    const slider = document.getElementById("mix-volume");
    for (let v = 20; v <= 60; ++v) {
      slider.value = String(v);
      slider.dispatchEvent(new Event("input", { bubbles: true }));
    }
  });
  await page.waitForTimeout(150);
  const moves = (await callsOf(page, "bvSendMidi")).slice(from).map(([b]) => b);
  assert.ok(moves.length <= 3, moves.length + " messages for 41 moves");
  assert.deepEqual(moves[moves.length - 1], [0xb1, 7, 60]);

  await page.click("#mix-reset");
  assert.deepEqual((await savedUi(page)).mixer, { volume: -1, expression: -1, pan: -1, reverb: -1, chorus: -1 });
  assert.equal(await page.locator("#mix-volume-value").innerText(), "keyboard's");
  await page.context().close();
});

test("SetupsKeepTheMixerAndTheStateKeepsThePlayCard", async () => {
  const page = await studio.open({ ports });
  await openPlay(page);
  await pickTone(page, "Warm Pad");
  await page.locator("#mix-volume").fill("80");
  await showPanel(page, "setups");
  await page.fill("#setup-name", "Soft pad");
  await page.click("#setup-save");
  assert.match(await page.locator("#setup-message").innerText(), /volume 80\.$/);
  await showPanel(page, "tones");
  await page.locator("#mix-volume").fill("120");
  await showPanel(page, "setups");
  const tones = (await callsOf(page, "bvSelectTone")).length;
  await page.click(".recall:has-text('Soft pad')");
  await page.waitForFunction((n) => window.__standIn.callsOf("bvSelectTone").length > n, tones);
  assert.equal((await lastCall(page, "bvSelectTone"))[0].mixer.volume, 80, "the recalled tone carries the setup's mixer");
  await savedUi(page);
  const stored = await page.evaluate(() => window.__standIn.stored);
  await page.context().close();

  const again = await studio.open(stored);
  assert.equal(await again.locator("#play-card").evaluate((d) => d.open), true, "the card stays open as it was left");
  assert.equal(await again.inputValue("#mix-volume"), "80");
  await again.context().close();
});

test("ThePlayCardAtThreeSizes", async () => {
  for (const [label, viewport] of Object.entries(sizes)) {
    const page = await studio.open({ ports }, { viewport });
    await openPlay(page);
    await pickTone(page, "Warm Pad");
    await page.locator("#mix-pan").fill("40");
    await page.keyboard.down("a");
    await page.locator("#play-card").scrollIntoViewIfNeeded();
    assert.deepEqual(await audit(page), [], "axe-core at " + label);
    await shoot(page, `studio-play-${label}-${viewport.width}x${viewport.height}`);
    await page.keyboard.up("a");
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});
