// The user's tone lists as files: MIDNAM read (and refused unread) and
// written, extension files filling a device's empty banks, CSV and .reabank
// read and written, a list imported again in place of itself, and bank and
// program numbers as the musician reads them.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { parseXml } from "./xml.mjs";
import { refusedXml } from "../../../service/studio/src/kit/xml.js";
import { maxPatches, read as readMidnam } from "../../../service/studio/src/model/midnam-read.js";
import { write as writeMidnam } from "../../../service/studio/src/model/midnam-write.js";
import * as csv from "../../../service/studio/src/model/csv.js";
import * as reabank from "../../../service/studio/src/model/reabank.js";
import { extend, fill, importInto } from "../../../service/studio/src/model/lists.js";
import { describe, listTones, maxName } from "../../../service/studio/src/model/tones.js";

const stage88 = fs.readFileSync(new URL("../fixtures/stage-88.midnam", import.meta.url), "utf8");
const stageTones = [
  ["Grand & Bright", 0, 68, 0, "Pianos", 0], ["Ballad Grand", 0, 68, 1, "Pianos", 0], ["Jazz Organ", 0, 70, 17, "Organs", 0],
  ["Gospel Organ", 0, 70, 18, "Organs", 0], ["Own Bank Pad", 3, 5, 88, "Mixed", 0], ["Power Kit", 120, 0, 16, "Kits", 10]
];
const device = (sets, model = "Rack") => "<MIDINameDocument><MasterDeviceNames><Manufacturer>Acme</Manufacturer><Model>" + model + "</Model>"
  + sets + "</MasterDeviceNames></MIDINameDocument>";
const bank = (name, commands, patches) => "<PatchBank Name=\"" + name + "\">" + (commands ? "<MIDICommands>" + commands + "</MIDICommands>" : "")
  + "<PatchNameList>" + patches + "</PatchNameList></PatchBank>";
const set = (banks) => "<ChannelNameSet Name=\"N\">" + banks + "</ChannelNameSet>";
const patch = (name, pc) => "<Patch Number=\"" + pc + "\" Name=\"" + name + "\" ProgramChange=\"" + pc + "\"/>";
const cc = (control, value) => "<ControlChange Control=\"" + control + "\" Value=\"" + value + "\"/>";
const toneOf = ([name, msb, lsb, pc, family, ch]) => ({ name, msb, lsb, pc, family, ch });
const rowOf = (t) => [t.name, t.msb, t.lsb, t.pc, t.family, t.ch];

test("MidnamReadsBanksReferencedListsPatchCommandsAndNamesWhatItSkips", () => {
  const read = readMidnam(parseXml(stage88));
  assert.equal(read.ok, true);
  assert.deepEqual([read.kind, read.manufacturer, read.model, read.models, read.name], ["device", "Acme", "Stage 88", ["Stage 88"], "Acme Stage 88"]);
  assert.deepEqual(read.tones, stageTones);
  assert.deepEqual(read.skipped, [
    { where: "patch \u201cNo Program\u201d in bank \u201cPianos\u201d", why: "it has no program change" },
    { where: "patch \u201cToo High\u201d in bank \u201cPianos\u201d", why: "its program change \u201c200\u201d is not 0\u2013127" },
    { where: "bank \u201cCards\u201d", why: "it uses the patch list \u201cMissing List\u201d, which is not in this file" }
  ]);
  const twice = stage88.replace("<Patch Number=\"2\" Name=\"Ballad Grand\" ProgramChange=\"1\"/>",
                                "<Patch Number=\"2\" Name=\"Ballad Grand\" ProgramChange=\"1\"/><Patch Number=\"2\" Name=\"Ballad Grand\" ProgramChange=\"1\"/>");
  assert.equal(readMidnam(parseXml(twice)).repeats, 1, "a patch named twice is one tone");
});

test("BanksSelectedByAProgramChangeOrSystemExclusiveAreSkippedAndNamed", () => {
  const read = readMidnam(parseXml(device(set(
    bank("ROM-0", "<ProgramChange Number=\"126\"/>", patch("Synth", 0)) + bank("Card", "<SysEx>F0 10 F7</SysEx>", patch("Card", 0))
    + bank("Both", cc(0, 63) + "<ProgramChange Number=\"0\"/>", patch("Both", 1)) + bank("Plain", cc(0, 1), patch("Plain", 0))))));
  assert.deepEqual(read.tones, [["Both", 63, -1, 1, "Both", 0], ["Plain", 1, -1, 0, "Plain", 0]], "a bank select beside the program change still selects");
  assert.deepEqual(read.skipped, [
    { where: "bank \u201cROM-0\u201d", why: "it is selected by a program change, which the studio does not send" },
    { where: "bank \u201cCard\u201d", why: "it is selected by System Exclusive, which the studio does not send" }]);
});

test("MidnamFilesThatNameNoUsableToneAreRefusedWithTheReason", () => {
  const cases = [
    { parsed: { root: null, line: 3 }, reason: "it is not well-formed XML (the fault is on line 3)" },
    { parsed: { root: null, refused: "it declares XML entities of its own, which the studio does not read" },
      reason: "it declares XML entities of its own, which the studio does not read" },
    { xml: "<plist/>", reason: "it is not a MIDNAM file (its first element is \u201cplist\u201d, not MIDINameDocument)" },
    { xml: "<MIDINameDocument><ExtendingDeviceNames><Manufacturer>Acme</Manufacturer><Model>S1</Model></ExtendingDeviceNames></MIDINameDocument>",
      reason: "it only adds patch lists to another device's file, and none of them names a patch the studio can use" },
    { xml: "<MIDINameDocument/>", reason: "it describes no device (it has no MasterDeviceNames)" },
    { xml: device(set("<PatchBank Name=\"User\"><PatchNameList Name=\"User\"/></PatchBank>")), reason: "it names no patches (only controllers or note names)" },
    { xml: device(set(bank("User", "<SysEx>F0 10 F7</SysEx>", patch("A", 0)))),
      reason: "none of its banks can be selected: bank \u201cUser\u201d: it is selected by System Exclusive, which the studio does not send" },
    { xml: device(set(bank("B", cc(0, 128), patch("A", 0)))),
      reason: "none of its banks can be selected: bank \u201cB\u201d: its bank select value \u201c128\u201d is not 0\u2013127" },
    { xml: device(set(bank("B", "", "<Patch Number=\"1\" ProgramChange=\"0\"/><Patch Number=\"2\" Name=\"X\"/>"))),
      reason: "none of its 2 patches can be selected: patch \u201c1\u201d in bank \u201cB\u201d: it has no name; patch \u201cX\u201d in bank \u201cB\u201d: it has no program change" }
  ];
  for (const c of cases)
    assert.deepEqual(readMidnam(c.parsed || parseXml(c.xml)), { ok: false, reason: c.reason }, c.reason);
});

// Entities declared in the document are what makes a small file expand
// without end in the editor's parser; the text is refused before parsing.
test("DocumentsDeclaringEntitiesOrAnInternalSubsetAreRefusedUnparsed", () => {
  const laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE MIDINameDocument [\n <!ENTITY a \"ha\">\n <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n"
    + "<MIDINameDocument><Author>&b;</Author></MIDINameDocument>";
  const entity = "its document type declares content of its own (an internal subset), which the studio does not read";
  const cases = [
    [laughs, "it declares XML entities of its own, which the studio does not read"],
    ["<!DOCTYPE MIDINameDocument SYSTEM 'x.dtd' [<!ATTLIST Patch Number CDATA \"1\">]><MIDINameDocument/>", entity],
    ["<!DOCTYPE MIDINameDocument PUBLIC \"-//A//B\" \"u\"\n[ ]><MIDINameDocument/>", entity],
    ["<MIDINameDocument/><!ENTITY x \"y\">", "it declares XML entities of its own, which the studio does not read"],
    ["<!DOCTYPE>", "its document type declaration is not one the studio reads"],
    [stage88, ""],
    ["<!-- <!ENTITY in a comment> --><MIDINameDocument/>", ""],
    ["<MIDINameDocument><Author>&amp; &#9;</Author></MIDINameDocument>", ""]
  ];
  for (const [text, why] of cases)
    assert.equal(refusedXml(text), why, text.slice(0, 60));
});

test("NamesAreCutToWhatAKeyboardShowsAndAFileToWhatADeviceHolds", () => {
  const long = "L".repeat(maxName + 50);
  const read = readMidnam(parseXml(device(set(bank(long, cc(0, 1), patch(long, 0) + patch("Short", 1))))));
  assert.deepEqual(read.tones.map((t) => [t[0].length, t[4].length]), [[maxName, maxName], [5, maxName]]);
  assert.equal(read.cut, 2, "the tone's name and the bank's");
  assert.equal(read.stopped, false);

  // One list used by many banks: more patches than any device has.
  const list = "<PatchNameList Name=\"All\">" + Array.from({ length: 128 }, (_, pc) => patch("P" + pc, pc)).join("") + "</PatchNameList>";
  const banks = Array.from({ length: 200 }, (_, i) => "<PatchBank Name=\"B" + i + "\"><MIDICommands>" + cc(0, i % 128) + cc(32, i >> 7)
    + "</MIDICommands><UsesPatchNameList Name=\"All\"/></PatchBank>").join("");
  const huge = readMidnam(parseXml(device(set(banks) + list)));
  assert.deepEqual([huge.ok, huge.stopped, huge.tones.length], [true, true, maxPatches]);
});

test("AWrittenMidnamFileReadsBackTheSameTones", () => {
  // The keyboard channel's tones first, as the file's sets come.
  const tones = stageTones.slice(0, 5).concat([["No bank <&> \"quoted\"", -1, -1, 5, "Other", 0], stageTones[5]]).map(toneOf);
  const written = writeMidnam(tones, { manufacturer: "Acme", model: "Stage 88" }, 1);
  const read = readMidnam(parseXml(written.text));
  assert.equal(read.ok, true);
  assert.deepEqual(read.tones, tones.map(rowOf));
  assert.deepEqual(written.changed, []);
  assert.match(written.text, /<Patch Number="089" Name="Own Bank Pad" ProgramChange="88"\/>/, "Number counts as the musician reads programs");
});

test("NamesKeepTabsAndNewlinesAndLoseOnlyWhatXmlCannotHold", () => {
  const cases = [
    { name: "Pad\tWarm", back: "Pad\tWarm", changed: [] },
    { name: "Two\nlines\r\nand CR", back: "Two\nlines\r\nand CR", changed: [] },
    { name: "Bell\u0001\u000b", back: "Bell", changed: ["Bell"] },
    { name: "Lone \ud800half", back: "Lone half", changed: ["Lone half"] },
    { name: "<&>\"'", back: "<&>\"'", changed: [] },
    { name: "Caf\u00e9 \ud83c\udfb9", back: "Caf\u00e9 \ud83c\udfb9", changed: [] }
  ];
  for (const c of cases) {
    const written = writeMidnam([toneOf([c.name, 0, 1, 2, "Keys", 0])], { model: "M" }, 1);
    assert.deepEqual(written.changed, c.changed, JSON.stringify(c.name));
    assert.equal(readMidnam(parseXml(written.text)).tones[0][0], c.back, JSON.stringify(c.name));
  }
});

test("ToneListsOnFixedChannelsKeepThemAndNameOnlySetsThatExist", () => {
  const cases = [
    { label: "drum kits only", tones: [["Power Kit", 120, 0, 16, "Kits", 10], ["Jazz Kit", 120, 0, 32, "Kits", 10]] },
    { label: "drums without a bank select", tones: [["Kick only", -1, -1, 0, "Kits", 10]] },
    { label: "two fixed channels", tones: [["Bass", 0, 0, 33, "Bass", 2], ["Kit", 120, 0, 0, "Kits", 10]] },
    { label: "keyboard and drums", tones: [["Piano", 0, 0, 0, "Keys", 0], ["Kit", 120, 0, 0, "Kits", 10]] }
  ];
  for (const c of cases) {
    const { text } = writeMidnam(c.tones.map(toneOf), { model: "M" }, 1);
    const sets = [...text.matchAll(/<ChannelNameSet Name="([^"]+)"/g)].map((m) => m[1]);
    const assigned = new Set([...text.matchAll(/NameSet="([^"]+)"/g)].map((m) => m[1]));
    assert.deepEqual([...assigned].filter((n) => !sets.includes(n)), [], c.label + ": every assignment names a set of the file");
    assert.deepEqual(readMidnam(parseXml(text)).tones, c.tones, c.label);
  }
});

test("AnExtensionFileFillsTheEmptyBanksOfItsDeviceByNameAndLeavesTheRestToChoose", () => {
  const master = device("<ChannelNameSet Name=\"Main\">" + bank("Preset", cc(0, 1), patch("Piano", 0))
    + "<PatchBank Name=\"Slot A\"><MIDICommands>" + cc(0, 5) + "</MIDICommands><PatchNameList/></PatchBank>"
    + "<PatchBank Name=\"Slot B\"><MIDICommands>" + cc(0, 6) + "</MIDICommands><UsesPatchNameList Name=\"Card Pop\"/></PatchBank>"
    + "<PatchBank Name=\"Slot C\"><MIDICommands>" + cc(0, 7) + "</MIDICommands><PatchNameList/></PatchBank>"
    + "<PatchBank Name=\"SysEx slot\"><MIDICommands><SysEx>F0 F7</SysEx></MIDICommands><PatchNameList/></PatchBank>"
    + "</ChannelNameSet>", "QS6");
  const read = readMidnam(parseXml(master));
  assert.deepEqual(read.slots, [{ name: "Slot A", uses: "", msb: 5, lsb: -1, ch: 0 }, { name: "Slot B", uses: "Card Pop", msb: 6, lsb: -1, ch: 0 },
                                { name: "Slot C", uses: "", msb: 7, lsb: -1, ch: 0 }]);
  const lists = [];
  importInto(lists, Object.assign(read, { kind: "midnam", source: "qs6.midnam" }));
  importInto(lists, { name: "Other", source: "other.midnam", kind: "midnam", manufacturer: "Acme", model: "S4", tones: [["X", 0, 0, 0, "", 0]] });

  const cards = "<MIDINameDocument><ExtendingDeviceNames><Manufacturer>Acme</Manufacturer><Model>QS7</Model><Model>QS6</Model>"
    + "<PatchNameList Name=\"Slot A\">" + patch("Card 1", 0) + patch("Card 2", 1) + "</PatchNameList>"
    + "<PatchNameList Name=\"Card Pop\">" + patch("Pop 1", 0) + "</PatchNameList>"
    + "<PatchNameList Name=\"Card Jazz\">" + patch("Jazz 1", 0) + "<Patch Number=\"2\" Name=\"\" ProgramChange=\"1\"/></PatchNameList>"
    + "</ExtendingDeviceNames></MIDINameDocument>";
  const extension = readMidnam(parseXml(cards));
  assert.deepEqual([extension.kind, extension.manufacturer, extension.models, extension.lists.map((l) => l.name)],
                   ["extension", "Acme", ["QS7", "QS6"], ["Slot A", "Card Pop", "Card Jazz"]]);
  assert.deepEqual(extension.skipped, [{ where: "patch \u201c2\u201d in list \u201cCard Jazz\u201d", why: "it has no name" }]);

  const first = extend(lists, extension);
  assert.deepEqual(first.masters, [lists[0]], "only the device the file extends");
  assert.deepEqual(first.filled.map((f) => [f.name, f.slot.name, f.added, f.already]), [["Slot A", "Slot A", 2, 0], ["Card Pop", "Slot B", 1, 0]]);
  assert.deepEqual(first.open.map((o) => o.name), ["Card Jazz"]);
  assert.deepEqual(lists[0].tones.slice(1), [["Card 1", 5, -1, 0, "Slot A", 0], ["Card 2", 5, -1, 1, "Slot A", 0], ["Pop 1", 6, -1, 0, "Card Pop", 0]]);

  const placed = fill(lists[0], lists[0].slots[2], first.open[0].patches, "Card Jazz");
  assert.deepEqual([placed.added, lists[0].tones.pop()], [1, ["Jazz 1", 7, -1, 0, "Card Jazz", 0]]);
  lists[0].tones.push(["Jazz 1", 7, -1, 0, "Card Jazz", 0]);

  const again = extend(lists, extension);
  assert.deepEqual(again.filled.map((f) => [f.name, f.added, f.already]), [["Slot A", 0, 2], ["Card Pop", 0, 1], ["Card Jazz", 0, 1]],
                   "the same file again goes where it went");
  assert.equal(lists[0].tones.length, 5);
  assert.deepEqual(extend([], extension).masters, [], "with no device file nothing is filled");
});

test("CsvReadsHeadersSeparatorsAndQuotesAndNamesTheLinesItSkips", () => {
  const cases = [
    { text: "name,msb,lsb,pc\n\"Stage Piano, warm\",0,68,1\nJazz Organ;0;70;17\nBroken,200,0,0\n,0,0,0\nNo bank,,,5\n",
      tones: [["Stage Piano, warm", 0, 68, 1, "", 0], ["Jazz Organ", 0, 70, 17, "", 0], ["No bank", -1, -1, 5, "", 0]],
      skipped: [{ where: "line 4", why: "its bank MSB \u201c200\u201d is not 0\u2013127" }, { where: "line 5", why: "it has no name" }] },
    { text: "Tone;Bank MSB;Bank LSB;Program;Group\r\n\"Say \"\"hi\"\"\";1;2;128;Voices\r\nZero;1;2;0;Voices\r\n",
      tones: [["Say \"hi\"", 1, 2, 127, "Voices", 0]], skipped: [{ where: "line 3", why: "its program \u201c0\u201d is not 1\u2013128" }] },
    { text: "name,msb (0-127),lsb (0-127),program (0-127)\nZero,0,68,0\nTop,0,68,127\n",
      tones: [["Zero", 0, 68, 0, "", 0], ["Top", 0, 68, 127, "", 0]], skipped: [] },
    { text: "name,msb,lsb,pc (1\u2013128)\nOne,0,68,1\n", tones: [["One", 0, 68, 0, "", 0]], skipped: [] },
    { text: "# my keyboard\nPiano,0,0,0\n\nOrgan,0,0,x\n", tones: [["Piano", 0, 0, 0, "", 0]],
      skipped: [{ where: "line 4", why: "its program change \u201cx\u201d is not 0\u2013127" }] },
    { text: "only,text,here,x\n", tones: [],
      skipped: [{ where: "line 1", why: "it looks like column names the studio does not know (use name, msb, lsb, program)" }] }
  ];
  for (const c of cases)
    assert.deepEqual(csv.parse(c.text), { tones: c.tones, skipped: c.skipped }, c.text);
});

test("TheCsvTemplateAndAWrittenListSayHowTheyCountAndReadBackAsTheyWere", () => {
  for (const [numbering, header, piano] of [[0, "name,msb (0-127),lsb (0-127),program (0-127),family", "Stage Piano,0,68,0,Pianos"],
                                            [1, "name,msb (0-127),lsb (0-127),program (1-128),family", "Stage Piano,0,68,1,Pianos"]]) {
    const template = csv.template(numbering);
    assert.deepEqual(template.split("\r\n").slice(0, 2), [header, piano]);
    assert.deepEqual(csv.parse(template).tones,
                     [["Stage Piano", 0, 68, 0, "Pianos", 0], ["Jazz Organ", 0, 70, 17, "Organs", 0], ["Strings, slow", 0, 71, 49, "Strings", 0]]);
  }
  const tones = [{ name: "A \"b\"; c", msb: -1, lsb: 3, pc: 0, family: "x,y" }, { name: "D", msb: 1, lsb: -1, pc: 127, family: "" }];
  for (const numbering of [0, 1])
    assert.deepEqual(csv.parse(csv.write(tones, numbering)).tones, [["A \"b\"; c", -1, 3, 0, "x,y", 0], ["D", 1, -1, 127, "", 0]]);
});

test("BanksShowAsSentAndProgramsAsTheMusicianCountsThem", () => {
  const acousticGrand = { msb: 121, lsb: 0, pc: 0 };
  const cases = [
    [acousticGrand, 1, false, "Bank MSB 121 \u00b7 LSB 0 \u00b7 Program 1"], [acousticGrand, 0, false, "Bank MSB 121 \u00b7 LSB 0 \u00b7 Program 0"],
    [{ msb: 0, lsb: 68, pc: 0 }, 1, true, "Bank 0/68 \u00b7 Prog 1"], [{ msb: 5, lsb: -1, pc: 127 }, 1, true, "Bank 5/\u2013 \u00b7 Prog 128"],
    [{ msb: -1, lsb: 3, pc: 9 }, 0, false, "LSB 3 \u00b7 Program 9"], [{ msb: -1, lsb: -1, pc: 9 }, 1, false, "Program 10"]
  ];
  for (const [tone, numbering, short, text] of cases)
    assert.equal(describe(tone, numbering, short), text);
});

test("ReabankHoldsEveryBankOnceAndNamesWhatItLeavesOut", () => {
  const tones = [["A", 0, 1, 0, "Keys"], ["B", 0, 1, 1, "Keys"], ["C", 0, 2, 0, "Pads"], ["Mixed", 0, 2, 1, "Other"],
                 ["No bank", -1, -1, 8, "Other"], ["A twin", 0, 1, 0, "Keys"], ["Two\nlines", 5, 5, 3, ""], ["MSB only", 7, -1, 4, "Half"],
                 ["LSB only", -1, 9, 4, "Half"], ["Zero twin", 7, 0, 4, "Half"]].map(([name, msb, lsb, pc, family]) => ({ name, msb, lsb, pc, family }));
  const bank = reabank.write(tones, "Songs");
  assert.deepEqual([bank.written, bank.halfBank, bank.noBank, bank.shared], [7, 2, ["No bank"], ["A twin", "Zero twin"]]);
  assert.equal(bank.text, "// Songs, written by the Brelvon studio\n\nBank 0 1 Keys\n0 A\n1 B\n\nBank 0 2 Songs 0/2\n0 C\n1 Mixed\n\n"
    + "Bank 5 5 Songs 5/5\n3 Two lines\n\nBank 7 0 Half\n4 MSB only\n\nBank 0 9 Half\n4 LSB only\n");
  assert.deepEqual(reabank.read(bank.text).tones.map((t) => t.slice(0, 4)), [["A", 0, 1, 0], ["B", 0, 1, 1], ["C", 0, 2, 0], ["Mixed", 0, 2, 1],
                                                                          ["Two lines", 5, 5, 3], ["MSB only", 7, 0, 4], ["LSB only", 0, 9, 4]]);
  const none = reabank.write(tones.filter((t) => t.msb < 0 && t.lsb < 0), "Bare");
  assert.deepEqual([none.text, none.written, none.noBank], [null, 0, ["No bank"]], "no file without programs");
});

test("ReabankFilesReadIntoAToneListAndNameTheLinesTheySkip", () => {
  const text = "// Exported by a DAW\r\nBank 0 68 Pianos\r\n0 Grand\r\n1   Ballad   \r\n// between\r\n\r\nBank 121 0 General MIDI\r\n0 Grand\r\n"
    + "0 Grand\r\n128 Too high\r\n5\r\nnonsense here\r\nBank 200 0 Wrong\r\n0 Lost\r\n1 Lost too\r\nBank 3 4\r\n7 " + "N".repeat(maxName + 1) + "\r\n";
  const read = reabank.read(text);
  assert.deepEqual(read.tones, [["Grand", 0, 68, 0, "Pianos", 0], ["Ballad", 0, 68, 1, "Pianos", 0], ["Grand", 121, 0, 0, "General MIDI", 0],
                                ["N".repeat(maxName), 3, 4, 7, "Bank 3/4", 0]]);
  assert.deepEqual([read.repeats, read.cut], [1, 1]);
  assert.deepEqual(read.skipped, [
    { where: "line 10", why: "its program \u201c128\u201d is not 0\u2013127" }, { where: "line 11", why: "it has no name" },
    { where: "line 12", why: "it is neither a Bank line nor a program line" },
    { where: "line 13", why: "its bank \u201c200 0\u201d is not two numbers 0\u2013127, so its 2 programs are left out" }]);
  assert.deepEqual(reabank.read("0 Orphan\n").skipped, [{ where: "line 1", why: "it comes before any Bank line" }]);
});

test("ImportingAFileAgainReplacesItsListAndCountsWhatChanged", () => {
  const lists = [];
  const first = importInto(lists, { name: "Stage", source: "Stage.midnam", kind: "midnam", tones: stageTones.slice(0, 3), repeats: 106 });
  assert.deepEqual([first.replaced, first.added, first.already, first.repeats, first.gone, first.list.id], [false, 3, 0, 106, 0, "l1"],
                   "repeats within the file are not already there");
  first.list.name = "My Stage";
  const ids = listTones(first.list).map((t) => t.id);
  const again = importInto(lists, { name: "Stage", source: "stage.MIDNAM", kind: "midnam", tones: stageTones.slice(1, 5), repeats: 2 });
  assert.deepEqual([again.replaced, again.added, again.already, again.repeats, again.gone], [true, 2, 2, 2, 1]);
  assert.deepEqual([lists.length, again.list.name, again.list.id], [1, "My Stage", "l1"], "one list, with its name and identifier");
  assert.deepEqual(listTones(again.list).map((t) => t.id).slice(0, 2), ids.slice(1), "its tones keep their identifiers");
});
