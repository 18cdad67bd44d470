// The user's own tone lists: MIDNAM, .reabank and CSV in, named lists kept,
// renamed, removed and replaced, extension files filling a device's empty
// banks, the lists out again as MIDNAM, .reabank and CSV, and the numbers of
// a tone the same on the screen and in every file.
"use strict";

const { test, before, after } = require("node:test");
const fs = require("node:fs");
const path = require("node:path");
const { assert, ports, startStudio, callsOf, lastCall, message, savedUi, chooseFiles, savedFile, writeArtefact } = require("./support");
const { shape, corpusShape, xmllint, loadInArdour } = require("./midnam-files");

const stage88 = fs.readFileSync(path.join(__dirname, "fixtures/stage-88.midnam"), "utf8");
// Ten entities, each ten of the one before: 10^9 copies of "ha" once expanded.
const laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE MIDINameDocument [\n <!ENTITY a \"ha\">\n"
  + Array.from({ length: 9 }, (_, i) => " <!ENTITY " + "bcdefghij"[i] + " \"" + ("&" + "abcdefghi"[i] + ";").repeat(10) + "\">\n").join("")
  + "]>\n<MIDINameDocument><Author>&j;</Author></MIDINameDocument>\n";
const stageTones = [
  ["Grand & Bright", 0, 68, 0, "Pianos", 0], ["Ballad Grand", 0, 68, 1, "Pianos", 0], ["Jazz Organ", 0, 70, 17, "Organs", 0],
  ["Gospel Organ", 0, 70, 18, "Organs", 0], ["Own Bank Pad", 3, 5, 88, "Mixed", 0], ["Power Kit", 120, 0, 16, "Kits", 10]
];

let studio;
before(async () => { studio = await startStudio(); });
after(async () => { await studio.stop(); });

async function shownRows(page) {
  return page.locator(".tone").evaluateAll((rows) => rows.map((r) => r.querySelector(".label").textContent));
}

async function openLists(page) {
  await page.evaluate(() => { document.getElementById("lists-card").open = true; });
}

async function importText(page, name, content) {
  const before = await page.locator("#list-message").textContent();
  await chooseFiles(page, "#list-file", [{ name, content }]);
  await page.waitForFunction((b) => {
    const text = document.getElementById("list-message").textContent;
    return text !== b && !text.startsWith("Reading");
  }, before);
  return message(page, "#list-message");
}

test("MidnamImportReadsBanksReferencedListsAndPatchCommands", async () => {
  const page = await studio.open({ ports });
  const result = await importText(page, "Acme_Stage_88.midnam", stage88);
  assert.deepEqual(result, {
    kind: "warn",
    text: "Imported \u201cAcme Stage 88\u201d from Acme_Stage_88.midnam: 6 tones added, 0 already there. Skipped 3: "
      + "patch \u201cNo Program\u201d in bank \u201cPianos\u201d (it has no program change); "
      + "patch \u201cToo High\u201d in bank \u201cPianos\u201d (its program change \u201c200\u201d is not 0\u2013127); "
      + "bank \u201cCards\u201d (it uses the patch list \u201cMissing List\u201d, which is not in this file)."
  });
  const ui = await savedUi(page);
  assert.equal(ui.lists.length, 1);
  assert.deepEqual(ui.lists[0].tones, stageTones);
  assert.equal(await page.inputValue("#tone-filter"), "list:" + ui.lists[0].id, "the new list is shown");
  assert.deepEqual(await shownRows(page), stageTones.map((t) => t[0]));

  await page.selectOption("#tone-channel", "2");
  const picks = [["Jazz Organ", [0, 70, 17, 2]], ["Own Bank Pad", [3, 5, 88, 2]], ["Power Kit", [120, 0, 16, 10]]];
  for (const [name, numbers] of picks) {
    await page.locator(".tone .pick", { hasText: name }).click();
    const [sent] = await lastCall(page, "bvSelectTone");
    assert.deepEqual([sent.msb, sent.lsb, sent.pc, sent.ch], numbers, name);
  }
  await page.context().close();
});

test("ImportingAFileAgainReplacesItsListAndCountsWhatWasThere", async () => {
  const page = await studio.open();
  await importText(page, "Acme_Stage_88.midnam", stage88);
  await page.locator(".tone", { hasText: "Jazz Organ" }).locator(".star").click();
  await openLists(page);
  await page.click("[data-focus^='rename:']");
  await page.fill("#lists input.field", "My Stage");
  await page.keyboard.press("Enter");

  const changed = stage88.replace("Gospel Organ", "Gospel B").replace("<Patch Number=\"2\" Name=\"Ballad Grand\" ProgramChange=\"1\"/>",
    "<Patch Number=\"2\" Name=\"Ballad Grand\" ProgramChange=\"1\"/><Patch Number=\"5\" Name=\"Upright\" ProgramChange=\"2\"/>");
  const result = await importText(page, "Acme_Stage_88.midnam", changed);
  assert.match(result.text, /^Replaced \u201cMy Stage\u201d from Acme_Stage_88\.midnam: 2 tones added, 5 already there, 1 no longer in the file\. Skipped 3/);
  const ui = await savedUi(page);
  assert.equal(ui.lists.length, 1, "one list, replaced");
  assert.equal(ui.lists[0].name, "My Stage", "the list keeps the name given to it");
  assert.ok(ui.favourites.some((id) => id.startsWith(ui.lists[0].id + ":0:70:17")), "and its favourites");

  // The same file once more: nothing new, nothing green.
  const again = await importText(page, "Acme_Stage_88.midnam", changed.replace(/<Patch Number="3".*\n|<Patch Number="4".*\n|<PatchBank Name="Cards">[\s\S]*?<\/PatchBank>/g, ""));
  assert.deepEqual(again, { text: "Replaced \u201cMy Stage\u201d from Acme_Stage_88.midnam: 0 tones added, 7 already there.", kind: "" });
  await page.context().close();
});

test("ListsAreRenamedAndRemovedWithTheFocusKept", async () => {
  const page = await studio.open();
  await importText(page, "a.csv", "Alpha,0,1,2\n");
  await importText(page, "b.csv", "Beta,0,1,3\n");
  await openLists(page);
  await page.focus("[data-focus^='rename:']");
  await page.keyboard.press("Enter");
  await page.keyboard.press("Control+A");
  await page.keyboard.type("Alpha keys");
  await page.keyboard.press("Enter");
  assert.match(await page.evaluate(() => document.activeElement.getAttribute("data-focus")), /^rename:/, "focus back on Rename");
  assert.deepEqual((await savedUi(page)).lists.map((l) => l.name), ["Alpha keys", "b"]);
  assert.ok((await page.locator("#tone-filter option").allInnerTexts()).includes("Alpha keys"));

  const firstRemove = page.locator("[data-focus^='remove:']").first();
  await firstRemove.focus();
  await page.keyboard.press("Enter");
  assert.equal((await savedUi(page)).lists.length, 2, "the first press only asks");
  await page.keyboard.press("Enter");
  assert.deepEqual(await message(page, "#list-message"), { text: "Removed \u201cAlpha keys\u201d (1 tone).", kind: "good" });
  assert.deepEqual((await savedUi(page)).lists.map((l) => l.name), ["b"]);
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute("data-focus")), "remove:" + (await savedUi(page)).lists[0].id,
               "focus on the next list's Remove");
  await page.context().close();
});

test("CsvImportTemplateSkippedLinesAndRepeats", async () => {
  const page = await studio.open();
  await openLists(page);
  const template = await savedFile(page, () => page.click("#csv-template"));
  assert.equal(template.name, "brelvon-tones.csv");
  const fromTemplate = await importText(page, template.name, template.content);
  assert.deepEqual(fromTemplate, { text: "Imported \u201cbrelvon-tones\u201d from brelvon-tones.csv: 3 tones added, 0 already there.", kind: "good" });
  assert.deepEqual((await savedUi(page)).lists[0].tones,
                   [["Stage Piano", 0, 68, 0, "Pianos", 0], ["Jazz Organ", 0, 70, 17, "Organs", 0], ["Strings, slow", 0, 71, 49, "Strings", 0]],
                   "the template's programs count from 1, as the page shows them");

  const csv = "name,msb,lsb,pc\n\"Stage Piano, warm\",0,68,1\nJazz Organ;0;70;17\nBroken,200,0,0\n,0,0,0\nNo bank,,,5\n";
  const cases = [
    { text: "Imported \u201cmy keyboard\u201d from my_keyboard.csv: 3 tones added, 0 already there. Skipped 2: line 4 (its bank MSB \u201c200\u201d is not 0\u2013127); line 5 (it has no name).", kind: "warn" },
    { text: "Replaced \u201cmy keyboard\u201d from my_keyboard.csv: 0 tones added, 3 already there. Skipped 2: line 4 (its bank MSB \u201c200\u201d is not 0\u2013127); line 5 (it has no name).", kind: "warn" }
  ];
  for (const c of cases)
    assert.deepEqual(await importText(page, "my_keyboard.csv", csv), c);
  assert.deepEqual((await savedUi(page)).lists[1].tones.map((t) => t.slice(0, 4)),
                   [["Stage Piano, warm", 0, 68, 1], ["Jazz Organ", 0, 70, 17], ["No bank", -1, -1, 5]]);
  for (const [name, numbers] of [["Stage Piano, warm", [0, 68, 1, 1]], ["No bank", [-1, -1, 5, 1]]]) {
    await page.locator(".tone .pick", { hasText: name }).click();
    const [sent] = await lastCall(page, "bvSelectTone");
    assert.deepEqual([sent.msb, sent.lsb, sent.pc, sent.ch], numbers, name);
  }
  assert.deepEqual(await importText(page, "empty.csv", "only,text,here,x\n"), {
    text: "Refused empty.csv: no line holds a tone (name, msb, lsb, program). Skipped 1: line 1 (it looks like column names the studio does not know (use name, msb, lsb, program)).",
    kind: "bad" });
  await page.context().close();
});

test("FilesThatAreNoToneListsAreRefusedWithTheReason", async () => {
  const page = await studio.open();
  const cases = [
    { name: "cut.midnam", content: "<?xml version=\"1.0\"?>\n<MIDINameDocument><MasterDeviceNames>", reason: /it is not well-formed XML/ },
    { name: "other.xml", content: "<?xml version=\"1.0\"?><plist/>", reason: /it is not a MIDNAM file \(its first element is \u201cplist\u201d/ },
    { name: "cards.midnam", content: "<MIDINameDocument><ExtendingDeviceNames><Manufacturer>Acme</Manufacturer><Model>S1</Model>"
      + "<PatchNameList Name=\"Card\"><Patch Number=\"1\" Name=\"A\" ProgramChange=\"0\"/></PatchNameList></ExtendingDeviceNames></MIDINameDocument>",
      reason: /it only adds patch lists to another device's file \(Acme S1\) and gives no bank numbers of its own/ },
    { name: "knobs.midnam", content: "<MIDINameDocument><MasterDeviceNames><Manufacturer>Acme</Manufacturer><Model>Knobs</Model>"
      + "<ChannelNameSet Name=\"N\"><PatchBank Name=\"User\"><PatchNameList Name=\"User\"/></PatchBank></ChannelNameSet></MasterDeviceNames></MIDINameDocument>",
      reason: /it names no patches \(only controllers or note names\)/ },
    { name: "sysex.midnam", content: "<MIDINameDocument><MasterDeviceNames><Manufacturer>Acme</Manufacturer><Model>Rack</Model>"
      + "<ChannelNameSet Name=\"N\"><PatchBank Name=\"User\"><MIDICommands><SysEx>F0 10 06 0A 00 F7</SysEx></MIDICommands>"
      + "<PatchNameList><Patch Number=\"1\" Name=\"A\" ProgramChange=\"0\"/></PatchNameList></PatchBank></ChannelNameSet></MasterDeviceNames></MIDINameDocument>",
      reason: /none of its banks can be selected: bank \u201cUser\u201d: it is selected by System Exclusive, which the studio does not send/ },
    { name: "huge.csv", content: Buffer.alloc(5 * 1024 * 1024, "a"), reason: /it is larger than 4 MB, far more than such a file holds/ },
    { name: "laughs.midnam", content: laughs, reason: /it declares XML entities of its own, which the studio does not read/ }
  ];
  for (const c of cases) {
    const started = Date.now();
    const result = await importText(page, c.name, c.content);
    assert.equal(result.kind, "bad", c.name);
    assert.match(result.text, new RegExp("^Refused " + c.name.replace(".", "\\.") + ": " + c.reason.source), c.name);
    if (c.name === "laughs.midnam")
      assert.ok(Date.now() - started < 1000, c.name + " refused within a second, not " + (Date.now() - started) + " ms");
  }
  assert.equal((await savedUi(page)).lists.length, 0);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// Exported MIDNAM files, read back by the page, checked by xmllint, compared
// with the shape of Ardour's own files and handed to Ardour's loader.
test("ExportedMidnamReadsBackIdenticallyAndIsShapedLikeArdoursFiles", async () => {
  const page = await studio.open();
  await importText(page, "Acme_Stage_88.midnam", stage88);
  await openLists(page);
  const exports = [];
  exports.push(await savedFile(page, () => page.click("#export-midnam")));
  await page.selectOption("#tone-filter", "all");
  exports.push(await savedFile(page, () => page.click("#export-midnam")));
  const corpus = corpusShape();
  const everything = await page.evaluate(() => BV["model/tones.js"].catalogue().map((t) => [t.name, t.msb, t.lsb, t.pc, t.family, t.ch]))
    .then((gm) => gm.concat(stageTones.filter((t) => t[0] !== "Power Kit" || t[4] !== "Kits")));
  const sorted = (rows) => rows.map((r) => JSON.stringify(r)).sort();

  for (const file of exports) {
    const text = file.content.toString("utf8");
    writeArtefact(file.name, text);
    const lint = xmllint(text);
    assert.ok(lint.ok, file.name + ": " + lint.output);
    const own = shape(text);
    if (corpus.doctypes.size) {
      assert.deepEqual([...corpus.doctypes], [own.doctype], file.name + " has the document type of Ardour's files");
      for (const p of own.paths)
        assert.ok(corpus.paths.has(p), file.name + ": Ardour's files have no " + p);
      // The document type gives every MIDI command a Channel; Ardour's files
      // name none, and its loader reads past it (below).
      for (const [p, names] of own.attributes)
        for (const n of names)
          assert.ok(corpus.attributes.get(p).has(n) || (n === "Channel" && /(ControlChange|ProgramChange)$/.test(p)),
                    file.name + ": Ardour's files give " + p + " no " + n);
    }
    const read = await page.evaluate((t) => BV["model/midnam-read.js"].read(BV["kit/xml.js"].parseXml(t)), text);
    assert.ok(read.ok, file.name + " reads back");
    if (file.name.startsWith("Acme"))
      assert.deepEqual(read.tones, stageTones, "the exported list reads back as it was");
    else
      assert.deepEqual(sorted(read.tones), sorted(everything), "all tones read back, name for name, bank for bank, each once");
  }
  const ardour = loadInArdour(exports.map((f) => ({ name: f.name, text: f.content.toString("utf8") })));
  if (ardour) {
    const lines = ardour.output.split("\n").filter((l) => /\[(ERROR|WARNING)\]|parser error/.test(l) && !/Reasonable Synth/.test(l));
    assert.ok(lines.some((l) => l.includes(ardour.broken)), "Ardour's loader read the folder (it names the broken file): " + ardour.output);
    const others = lines.filter((l) => !l.includes("Broken_Control") && !/^\s*(\^|<)/.test(l));
    assert.deepEqual(others, [], "Ardour's loader reports nothing about the exported files");
    writeArtefact("ardour-load.txt", ardour.output);
  }
  await page.context().close();
});

function readReabank(text) {
  const banks = [];
  for (const line of text.split("\n")) {
    const bank = /^Bank (\d+) (\d+) (.*)$/.exec(line);
    const program = /^(\d+) (.*)$/.exec(line);
    if (bank) banks.push({ msb: Number(bank[1]), lsb: Number(bank[2]), name: bank[3], programs: [] });
    else if (program && banks.length) banks[banks.length - 1].programs.push([Number(program[1]), program[2]]);
  }
  return banks;
}

test("ReabankAndCsvExportsHoldTheShownList", async () => {
  const page = await studio.open();
  await openLists(page);
  await importText(page, "songs.csv", "name,msb,lsb,program,family\nA,0,1,1,Keys\nB,0,1,2,Keys\nC,0,2,1,Pads\nNo bank,,,9,Other\nA twin,0,1,1,Keys\n");
  const bank = await savedFile(page, () => page.click("#export-reabank"));
  assert.equal(bank.name, "songs.reabank");
  assert.deepEqual(readReabank(bank.content.toString("utf8")),
                   [{ msb: 0, lsb: 1, name: "Keys", programs: [[0, "A"], [1, "B"]] }, { msb: 0, lsb: 2, name: "Pads", programs: [[0, "C"]] }]);
  assert.deepEqual(await message(page, "#export-message"), {
    text: "Exported 3 tones to /home/musician/Downloads/songs.reabank. Left out 1 tone without a bank select (every .reabank bank has one): \u201cNo bank\u201d. "
      + "Left out 1 tone on the bank and program of another (a .reabank program has one name): \u201cA twin\u201d.",
    kind: "warn" });

  const csv = await savedFile(page, () => page.click("#export-csv"));
  const again = await importText(page, "songs.csv", csv.content);
  assert.match(again.text, /^Replaced \u201csongs\u201d from songs\.csv: 0 tones added, 5 already there\.$/, "the CSV export reads back as the list");
  await page.context().close();
});

test("ExportMessagesSayWhatTheFormatChanged", async () => {
  const page = await studio.open();
  await openLists(page);
  await importText(page, "odd.csv", "name,msb,lsb,program\n\"Bell\u0001\",0,1,1\nHalf,5,,2\nTab\tName,0,1,3\n");
  const midnam = await savedFile(page, () => page.click("#export-midnam"));
  assert.deepEqual(await message(page, "#export-message"), { kind: "warn",
    text: "Exported 3 tones to /home/musician/Downloads/odd.midnam (device \u201codd\u201d); put it in your DAW's MIDNAM folder (Ardour: ~/.config/ardour7/patchfiles). "
      + "Left out characters a MIDNAM file cannot hold (control characters) from 1 name, written as \u201cBell\u201d." });
  const read = await page.evaluate((t) => BV["model/midnam-read.js"].read(BV["kit/xml.js"].parseXml(t)), midnam.content.toString("utf8"));
  assert.deepEqual(read.tones.map((t) => t[0]), ["Bell", "Half", "Tab\tName"], "the browser's own parser keeps the tab");
  await savedFile(page, () => page.click("#export-reabank"));
  assert.deepEqual(await message(page, "#export-message"), { kind: "warn",
    text: "Exported 3 tones to /home/musician/Downloads/odd.reabank. 1 tone has only a bank MSB or only an LSB, written with 0 for the other half, as a host sends it." });

  await importText(page, "bare.csv", "name,msb,lsb,program\nA,,,1\nB,,,2\n");
  const saves = (await callsOf(page, "bvSaveFile")).length;
  await page.click("#export-reabank");
  assert.deepEqual(await message(page, "#export-message"), { kind: "bad",
    text: "Nothing exported: every bank of a .reabank file needs a bank select, and none of the 2 tones of bare has one." });
  await page.waitForTimeout(300);
  assert.equal((await callsOf(page, "bvSaveFile")).length, saves, "no file without programs");
  await page.context().close();
});

test("ReabankFilesImportAsToneLists", async () => {
  const page = await studio.open();
  const text = "// My DAW's banks\nBank 0 68 Pianos\n0 Grand\n1 Ballad\n1 Ballad\nBank 200 0 Wrong\n3 Lost\n";
  assert.deepEqual(await importText(page, "My_Keys.reabank", text), { kind: "warn",
    text: "Imported \u201cMy Keys\u201d from My_Keys.reabank: 2 tones added, 0 already there, 1 repeated within the file (kept once). "
      + "Skipped 1: line 6 (its bank \u201c200 0\u201d is not two numbers 0\u2013127, so its program is left out)." });
  const ui = await savedUi(page);
  assert.deepEqual([ui.lists[0].kind, ui.lists[0].tones], ["reabank", [["Grand", 0, 68, 0, "Pianos", 0], ["Ballad", 0, 68, 1, "Pianos", 0]]]);
  assert.match((await importText(page, "My_Keys.reabank", text)).text, /^Replaced \u201cMy Keys\u201d from My_Keys\.reabank: 0 tones added, 2 already there, 1 repeated/);
  await openLists(page);
  assert.match(await page.locator("#lists .list-row").first().innerText(), /2 tones \u00b7 \.reabank/);
  await page.context().close();
});

test("RepeatsWithinAFileAreCountedApartFromWhatWasThere", async () => {
  const page = await studio.open();
  const twice = stage88.replace("<Patch Number=\"2\" Name=\"Ballad Grand\" ProgramChange=\"1\"/>",
                                "<Patch Number=\"2\" Name=\"Ballad Grand\" ProgramChange=\"1\"/><Patch Number=\"2\" Name=\"Ballad Grand\" ProgramChange=\"1\"/>");
  const first = await importText(page, "Acme_Stage_88.midnam", twice);
  assert.match(first.text, /^Imported \u201cAcme Stage 88\u201d from Acme_Stage_88\.midnam: 6 tones added, 0 already there, 1 repeated within the file \(kept once\)\./);
  await page.context().close();
});

// A file of ExtendingDeviceNames picked together with its device's file
// (before it, even): the list named as an empty bank fills it; the other
// waits for the bank the musician picks.
test("AnExtensionFileFillsItsDevicesEmptyBanksAndAsksForTheRest", async () => {
  const page = await studio.open();
  const master = "<MIDINameDocument><Author>t</Author><MasterDeviceNames><Manufacturer>Acme</Manufacturer><Model>QS6</Model>"
    + "<CustomDeviceMode Name=\"D\"><ChannelNameSetAssignments><ChannelNameSetAssign Channel=\"1\" NameSet=\"N\"/></ChannelNameSetAssignments></CustomDeviceMode>"
    + "<ChannelNameSet Name=\"N\"><AvailableForChannels><AvailableChannel Channel=\"1\" Available=\"true\"/></AvailableForChannels>"
    + "<PatchBank Name=\"Preset\"><MIDICommands><ControlChange Control=\"0\" Value=\"1\"/></MIDICommands><PatchNameList>"
    + "<Patch Number=\"1\" Name=\"Piano\" ProgramChange=\"0\"/></PatchNameList></PatchBank>"
    + "<PatchBank Name=\"Slot A\"><MIDICommands><ControlChange Control=\"0\" Value=\"5\"/></MIDICommands><PatchNameList/></PatchBank>"
    + "<PatchBank Name=\"Slot B\"><MIDICommands><ControlChange Control=\"0\" Value=\"6\"/></MIDICommands><PatchNameList/></PatchBank>"
    + "</ChannelNameSet></MasterDeviceNames></MIDINameDocument>";
  const cards = "<MIDINameDocument><Author>t</Author><ExtendingDeviceNames><Manufacturer>Acme</Manufacturer><Model>QS6</Model>"
    + "<PatchNameList Name=\"Slot A\"><Patch Number=\"1\" Name=\"Card One\" ProgramChange=\"0\"/></PatchNameList>"
    + "<PatchNameList Name=\"Hip Hop Card\"><Patch Number=\"1\" Name=\"Beat\" ProgramChange=\"0\"/><Patch Number=\"2\" Name=\"Scratch\" ProgramChange=\"1\"/>"
    + "</PatchNameList></ExtendingDeviceNames></MIDINameDocument>";
  await chooseFiles(page, "#list-file", [{ name: "Acme_Cards.midnam", content: cards }, { name: "Acme_QS6.midnam", content: master }]);
  await page.waitForFunction(() => /^(Imported|Refused)/.test(document.getElementById("list-message").textContent));
  assert.deepEqual(await message(page, "#list-message"), { kind: "warn",
    text: "Imported \u201cAcme QS6\u201d from Acme_QS6.midnam: 1 tone added, 0 already there. Patch lists of Acme_Cards.midnam for \u201cAcme QS6\u201d: "
      + "1 list put into the empty banks of the same name (1 tone added, 0 already there); 1 list needs an empty bank you choose below." });
  assert.deepEqual((await savedUi(page)).lists[0].tones, [["Piano", 1, -1, 0, "Preset", 0], ["Card One", 5, -1, 0, "Slot A", 0]]);

  const waiting = page.locator("#list-slots li", { hasText: "Hip Hop Card" });
  assert.deepEqual(await waiting.locator("option").allInnerTexts(), ["Slot B (bank 6/\u2013)"], "the empty banks left");
  await waiting.locator("button", { hasText: "Fill" }).click();
  assert.deepEqual(await message(page, "#list-message"), { kind: "good",
    text: "Filled the bank \u201cSlot B\u201d of \u201cAcme QS6\u201d with \u201cHip Hop Card\u201d: 2 tones added, 0 already there." });
  assert.deepEqual((await savedUi(page)).lists[0].tones.slice(2), [["Beat", 6, -1, 0, "Hip Hop Card", 0], ["Scratch", 6, -1, 1, "Hip Hop Card", 0]]);
  assert.equal(await page.locator("#list-slots li").count(), 0);

  await page.locator(".tone .pick", { hasText: "Scratch" }).click();
  const [sent] = await lastCall(page, "bvSelectTone");
  assert.deepEqual([sent.msb, sent.lsb, sent.pc], [6, -1, 1], "a filled bank sends its bank select");
  assert.match((await importText(page, "Acme_Cards.midnam", cards)).text,
               /Patch lists of Acme_Cards\.midnam for \u201cAcme QS6\u201d: 2 lists put into the empty banks of the same name \(0 tones added, 3 already there\)\.$/,
               "the same file again goes where it went");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// One tone of each kind: its bank and program numbers as the page shows
// them, as the plug-in gets them and as each export writes them, with the
// program counted from 1 and from 0.
test("BankAndProgramNumbersAgreeOnScreenInCsvAndEveryExport", async () => {
  const cases = [
    { label: "a General MIDI 2 tone", show: "General MIDI 2", name: "Acoustic Grand Piano", numbers: [121, 0, 0] },
    { label: "a MIDNAM tone", show: "Acme Stage 88", name: "Jazz Organ", numbers: [0, 70, 17] },
    { label: "a CSV tone", show: "mine", name: "Stage Piano", numbers: [0, 68, 1] }
  ];
  let page;
  const exported = async (button) => (await savedFile(page, () => page.click(button))).content.toString("utf8");
  for (const numbering of [1, 0])
    for (const c of cases) {
      // A page of its own for each.
      page = await studio.open();
      await importText(page, "Acme_Stage_88.midnam", stage88);
      await importText(page, "mine.csv", "Stage Piano,0,68,1\n");
      const label = c.label + ", programs from " + numbering;
      const [msb, lsb, pc] = c.numbers;
      await page.selectOption("#numbering", String(numbering));
      await page.selectOption("#tone-filter", { label: c.show });
      await page.fill("#tone-search", "");
      await page.locator(".tone", { hasText: c.name }).first().locator(".pick").click();
      const [sent] = await lastCall(page, "bvSelectTone");
      assert.deepEqual([sent.msb, sent.lsb, sent.pc], c.numbers, label + ": sent");
      const shown = pc + numbering;
      assert.match(await page.locator("#current-numbers").innerText(), new RegExp("^Bank MSB " + msb + " \u00b7 LSB " + lsb + " \u00b7 Program " + shown + "\\b"), label);
      assert.equal(await page.locator(".tone.selected .nums").innerText(), "Bank " + msb + "/" + lsb + " \u00b7 Prog " + shown, label);

      await openLists(page);
      const csv = (await exported("#export-csv")).split("\r\n");
      assert.equal(csv[0], "name,msb (0-127),lsb (0-127),program (" + (numbering ? "1-128" : "0-127") + "),family", label + ": the CSV says how it counts");
      assert.ok(csv.some((line) => line.startsWith(c.name + "," + msb + "," + lsb + "," + shown + ",")), label + ": CSV");
      const midnam = await exported("#export-midnam");
      const patch = new RegExp("<Patch Number=\"" + String(shown).padStart(3, "0") + "\" Name=\"" + c.name + "\" ProgramChange=\"" + pc + "\"");
      assert.match(midnam, patch, label + ": MIDNAM");
      const bank = midnam.slice(0, midnam.search(patch)).split("<PatchBank").pop();
      assert.match(bank, new RegExp("Control=\"0\" Value=\"" + msb + "\"[\\s\\S]*Control=\"32\" Value=\"" + lsb + "\""), label + ": MIDNAM bank");
      const reabankText = await exported("#export-reabank");
      const opening = reabankText.indexOf("Bank " + msb + " " + lsb + " ");
      assert.ok(opening >= 0 && reabankText.slice(opening).split("\n\n")[0].split("\n").includes(pc + " " + c.name), label + ": .reabank (programs from 0)");
      await page.context().close();
    }
});

// An export says what became of the file: where the save dialog put it, that
// the dialog was cancelled, or why nothing was saved; while the dialog is
// open it says that it waits there.
test("ExportsSayWhatBecameOfTheFile", async () => {
  const csv = "name,msb,lsb,program\nA,0,1,1\n";
  const cases = [
    { saveOutcome: "saved", text: "Exported 1 tone to /home/musician/Downloads/songs.csv.", kind: "" },
    { saveOutcome: "cancelled", text: "Nothing saved: the save dialog was cancelled.", kind: "" },
    { saveOutcome: "failed", text: "Nothing saved: writing /home/musician/Downloads/songs.csv failed: No space left on device.", kind: "bad" },
    { saveOutcome: "busy", text: "Nothing saved: another save dialog is still open.", kind: "bad" },
    { saveOutcome: "saved", olderPlugin: true,
      text: "Nothing saved: this version of Brelvon cannot save files; update it to export.", kind: "bad" }
  ];
  for (const c of cases) {
    const page = await studio.open({ saveOutcome: c.saveOutcome, holdSave: true });
    if (c.olderPlugin)
      await page.evaluate(() => { delete window.BrelvonHost.saveFile; });
    await openLists(page);
    await importText(page, "songs.csv", csv);
    await page.click("#export-csv");
    if (c.saveOutcome !== "busy" && !c.olderPlugin) {
      await page.waitForFunction(() => window.__standIn.finishSave);
      assert.deepEqual(await message(page, "#export-message"), { text: "Saving songs.csv: choose where in the save dialog\u2026", kind: "" });
      await page.evaluate(() => window.__standIn.finishSave());
    }
    await page.waitForFunction(() => !document.getElementById("export-message").textContent.startsWith("Saving"));
    assert.deepEqual(await message(page, "#export-message"), { text: c.text, kind: c.kind }, c.saveOutcome);
    await page.context().close();
  }
});
