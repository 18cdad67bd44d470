// Setups: snapshots of tone, channel, port, echo and groove, recalled with
// one click, kept in the project's state and carried as a JSON file.
"use strict";

const { test, before, after } = require("node:test");
const { assert, startStudio, callsOf, lastCall, message, savedUi, pickTone, showPanel, chooseFiles, savedFile } = require("./support");

const ports = [
  { name: "CASIO USB-MIDI", open: true, suggested: true },
  { name: "Digital Piano", open: false, suggested: true }
];
// A plug-in, whose grooves run free on request.
const format = "VST3";

let studio;
before(async () => { studio = await startStudio(); });
after(async () => { await studio.stop(); });

async function makeBallad(page) {
  await page.selectOption("#tone-channel", "2");
  await pickTone(page, "Warm Pad");
  await showPanel(page, "port");
  await page.check("#echo");
  await page.waitForFunction(() => document.getElementById("bv-status").textContent.endsWith("echo on"));
  await showPanel(page, "grooves");
  await page.click(".groove[data-groove=bass]");
  await page.check("#free-run");
  await page.fill("#free-tempo", "100");
  await page.press("#free-tempo", "Enter");
  await showPanel(page, "setups");
  await page.fill("#setup-name", "Ballad");
  await page.press("#setup-name", "Enter");
}

test("ASetupIsSavedAndRecalledWithOneClick", async () => {
  const page = await studio.open({ ports, format });
  await makeBallad(page);
  assert.deepEqual(await message(page, "#setup-message"), { kind: "good",
    text: "Saved \u201cBallad\u201d: Warm Pad (ch 2) \u00b7 keyboard ch 2 \u00b7 port CASIO USB-MIDI \u00b7 echo on \u00b7 groove Bass line, free-run 100 BPM." });

  await showPanel(page, "tones");
  await page.selectOption("#tone-channel", "5");
  await pickTone(page, "Tuba");
  await showPanel(page, "port");
  await page.click("#port-off");
  await page.waitForFunction(() => document.getElementById("bv-status").textContent.startsWith("No keyboard port"));
  await showPanel(page, "grooves");
  await page.click(".groove[data-groove=rock]");
  await page.uncheck("#free-run");

  await showPanel(page, "setups");
  const before = { port: (await callsOf(page, "bvSetDirectOutput")).length, tone: (await callsOf(page, "bvSelectTone")).length };
  await page.click(".recall:has-text('Ballad')");
  await page.waitForFunction(() => document.getElementById("setup-message").textContent.startsWith("Recalled"));
  assert.deepEqual(await message(page, "#setup-message"), { kind: "good",
    text: "Recalled \u201cBallad\u201d: Warm Pad sent to \u201cCASIO USB-MIDI\u201d and the host's MIDI output on channel 2 \u00b7 echo on \u00b7 groove Bass line ready." });
  assert.deepEqual((await callsOf(page, "bvSetDirectOutput")).slice(before.port), [["CASIO USB-MIDI"]]);
  assert.deepEqual(await lastCall(page, "bvSetEcho"), [true]);
  const sent = (await callsOf(page, "bvSelectTone")).slice(before.tone);
  assert.deepEqual(sent.map(([t]) => [t.name, t.msb, t.lsb, t.pc, t.ch]), [["Warm Pad", 121, 0, 89, 2]]);
  assert.equal(await page.evaluate(() => document.activeElement.textContent.startsWith("Ballad")), true, "focus stays on the setup");
  const ui = await savedUi(page);
  assert.deepEqual([ui.channel, ui.groove, ui.freeRun, ui.tempo], [2, "bass", true, 100]);
  await showPanel(page, "grooves");
  assert.equal(await page.isChecked("#free-run"), true);
  assert.equal(await page.inputValue("#free-tempo"), "100");
  await page.context().close();
});

test("SetupsTravelWithTheProjectAndAsAFile", async () => {
  const first = await studio.open({ ports, format });
  await showPanel(first, "grooves");
  await first.click("#pattern-new");
  await first.fill("#pattern-name", "Intro groove");
  await first.press("#pattern-name", "Enter");
  await showPanel(first, "setups");
  await first.fill("#setup-name", "Intro");
  await first.click("#setup-save");
  assert.equal((await savedUi(first)).setups.length, 1);
  const stored = await first.evaluate(() => window.__standIn.stored);
  const file = await savedFile(first, () => first.click("#setups-export"));
  await first.context().close();

  const second = await studio.open(Object.assign({ ports, format }, stored));
  await showPanel(second, "setups");
  assert.deepEqual(await second.locator(".recall .label").allInnerTexts(), ["Intro"], "setups come back with the project");
  await second.context().close();

  assert.equal(file.name, "brelvon-setups.json");
  const data = JSON.parse(file.content);
  assert.deepEqual(data.setups.map((s) => [s.name, s.groove]), [["Intro", data.patterns[0].id]]);
  assert.equal(data.patterns[0].name, "Intro groove", "the file carries the pattern its setups use");

  const third = await studio.open({ ports: [], format });
  await showPanel(third, "setups");
  const importFile = async (name, content) => {
    const before = await third.locator("#setup-message").textContent();
    await chooseFiles(third, "#setups-file", [{ name, content }]);
    await third.waitForFunction((b) => document.getElementById("setup-message").textContent !== b, before);
    return message(third, "#setup-message");
  };
  assert.deepEqual(await importFile(file.name, file.content), { text: "Imported brelvon-setups.json: 1 setup added, 0 replaced, 1 pattern added.", kind: "good" });
  assert.deepEqual(await importFile(file.name, file.content), { text: "Imported brelvon-setups.json: 0 setups added, 1 replaced.", kind: "good" });
  assert.deepEqual(await importFile("notes.json", "{\"songs\": []}"),
                   { text: "Refused notes.json: it holds no setups (a setups file has a \u201csetups\u201d list).", kind: "bad" });
  assert.deepEqual(await importFile("x.json", "not json"), { text: "Refused x.json: it is not JSON.", kind: "bad" });

  // Its port is not on this computer: the recall says so in red.
  await third.click(".recall:has-text('Intro')");
  await third.waitForFunction(() => document.getElementById("setup-message").textContent.startsWith("Recalled"));
  const recalled = await message(third, "#setup-message");
  assert.equal(recalled.kind, "bad");
  assert.match(recalled.text, /the port \u201cCASIO USB-MIDI\u201d could not be opened \(port not found\)/);
  assert.match(recalled.text, /groove Intro groove ready/);
  await third.context().close();
});
