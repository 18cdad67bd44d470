// The user's own tone lists: MIDNAM and CSV in, named lists kept, renamed,
// removed and replaced, and the lists out again as MIDNAM, .reabank and CSV.
"use strict";

const { test, before, after } = require("node:test");
const fs = require("node:fs");
const path = require("node:path");
const { assert, ports, startStudio, lastCall, message, savedUi, chooseFiles, download, writeArtefact } = require("./support");
const { shape, corpusShape, xmllint, loadInArdour } = require("./midnam-files");

const stage88 = fs.readFileSync(path.join(__dirname, "fixtures/stage-88.midnam"), "utf8");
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
  const template = await download(page, () => page.click("#csv-template"));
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
    { name: "huge.csv", content: Buffer.alloc(5 * 1024 * 1024, "a"), reason: /it is larger than 4 MB, far more than such a file holds/ }
  ];
  for (const c of cases) {
    const result = await importText(page, c.name, c.content);
    assert.equal(result.kind, "bad", c.name);
    assert.match(result.text, new RegExp("^Refused " + c.name.replace(".", "\\.") + ": " + c.reason.source), c.name);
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
  exports.push(await download(page, () => page.click("#export-midnam")));
  await page.selectOption("#tone-filter", "all");
  exports.push(await download(page, () => page.click("#export-midnam")));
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
      for (const [p, names] of own.attributes)
        for (const n of names)
          assert.ok(corpus.attributes.get(p).has(n), file.name + ": Ardour's files give " + p + " no " + n);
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
  const bank = await download(page, () => page.click("#export-reabank"));
  assert.equal(bank.name, "songs.reabank");
  assert.deepEqual(readReabank(bank.content.toString("utf8")),
                   [{ msb: 0, lsb: 1, name: "Keys", programs: [[0, "A"], [1, "B"]] }, { msb: 0, lsb: 2, name: "Pads", programs: [[0, "C"]] }]);
  assert.deepEqual(await message(page, "#export-message"), {
    text: "Exported 3 tones as songs.reabank. Left out 1 tone without a bank select (every .reabank bank has one). Left out 1 tone sharing a bank and program with another.",
    kind: "warn" });

  const csv = await download(page, () => page.click("#export-csv"));
  const again = await importText(page, "songs.csv", csv.content);
  assert.match(again.text, /^Replaced \u201csongs\u201d from songs\.csv: 0 tones added, 5 already there\.$/, "the CSV export reads back as the list");
  await page.context().close();
});
