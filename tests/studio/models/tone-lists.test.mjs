// The user's tone lists as files: MIDNAM read and written, CSV read and
// written, .reabank written, and a list imported again in place of itself.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { parseXml } from "./xml.mjs";
import { read as readMidnam } from "../../../service/studio/src/model/midnam-read.js";
import { write as writeMidnam } from "../../../service/studio/src/model/midnam-write.js";
import * as csv from "../../../service/studio/src/model/csv.js";
import { write as writeReabank } from "../../../service/studio/src/model/reabank.js";
import { importInto } from "../../../service/studio/src/model/lists.js";
import { listTones } from "../../../service/studio/src/model/tones.js";

const stage88 = fs.readFileSync(new URL("../fixtures/stage-88.midnam", import.meta.url), "utf8");
const stageTones = [
  ["Grand & Bright", 0, 68, 0, "Pianos", 0], ["Ballad Grand", 0, 68, 1, "Pianos", 0], ["Jazz Organ", 0, 70, 17, "Organs", 0],
  ["Gospel Organ", 0, 70, 18, "Organs", 0], ["Own Bank Pad", 3, 5, 88, "Mixed", 0], ["Power Kit", 120, 0, 16, "Kits", 10]
];
const device = (sets) => "<MIDINameDocument><MasterDeviceNames><Manufacturer>Acme</Manufacturer><Model>Rack</Model>" + sets
  + "</MasterDeviceNames></MIDINameDocument>";

test("MidnamReadsBanksReferencedListsPatchCommandsAndNamesWhatItSkips", () => {
  const read = readMidnam(parseXml(stage88));
  assert.equal(read.ok, true);
  assert.deepEqual([read.manufacturer, read.model, read.name], ["Acme", "Stage 88", "Acme Stage 88"]);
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

test("MidnamFilesThatNameNoUsableToneAreRefusedWithTheReason", () => {
  const cases = [
    { parsed: { root: null, line: 3 }, reason: "it is not well-formed XML (the fault is on line 3)" },
    { xml: "<plist/>", reason: "it is not a MIDNAM file (its first element is \u201cplist\u201d, not MIDINameDocument)" },
    { xml: "<MIDINameDocument><ExtendingDeviceNames><Manufacturer>Acme</Manufacturer><Model>S1</Model></ExtendingDeviceNames></MIDINameDocument>",
      reason: "it only adds patch lists to another device's file (Acme S1) and gives no bank numbers of its own" },
    { xml: "<MIDINameDocument/>", reason: "it describes no device (it has no MasterDeviceNames)" },
    { xml: device("<ChannelNameSet Name=\"N\"><PatchBank Name=\"User\"><PatchNameList Name=\"User\"/></PatchBank></ChannelNameSet>"),
      reason: "it names no patches (only controllers or note names)" },
    { xml: device("<ChannelNameSet Name=\"N\"><PatchBank Name=\"User\"><MIDICommands><SysEx>F0 10 F7</SysEx></MIDICommands>"
      + "<PatchNameList><Patch Number=\"1\" Name=\"A\" ProgramChange=\"0\"/></PatchNameList></PatchBank></ChannelNameSet>"),
      reason: "none of its banks can be selected: bank \u201cUser\u201d: it is selected by System Exclusive, which the studio does not send" },
    { xml: device("<ChannelNameSet Name=\"N\"><PatchBank Name=\"B\"><MIDICommands><ControlChange Control=\"0\" Value=\"128\"/></MIDICommands>"
      + "<PatchNameList><Patch Number=\"1\" Name=\"A\" ProgramChange=\"0\"/></PatchNameList></PatchBank></ChannelNameSet>"),
      reason: "none of its banks can be selected: bank \u201cB\u201d: its bank select value \u201c128\u201d is not 0\u2013127" },
    { xml: device("<ChannelNameSet Name=\"N\"><PatchBank Name=\"B\"><PatchNameList><Patch Number=\"1\" ProgramChange=\"0\"/>"
      + "<Patch Number=\"2\" Name=\"X\"/></PatchNameList></PatchBank></ChannelNameSet>"),
      reason: "none of its 2 patches can be selected: patch \u201c1\u201d in bank \u201cB\u201d: it has no name; patch \u201cX\u201d in bank \u201cB\u201d: it has no program change" }
  ];
  for (const c of cases)
    assert.deepEqual(readMidnam(c.parsed || parseXml(c.xml)), { ok: false, reason: c.reason }, c.reason);
});

test("AWrittenMidnamFileReadsBackTheSameTones", () => {
  // The keyboard channel's tones first, as the file's sets come.
  const tones = stageTones.slice(0, 5).concat([["No bank <&> \"quoted\"", -1, -1, 5, "Other", 0], stageTones[5]])
    .map(([name, msb, lsb, pc, family, ch]) => ({ name, msb, lsb, pc, family, ch }));
  const text = writeMidnam(tones, { manufacturer: "Acme", model: "Stage 88" }, 1);
  const read = readMidnam(parseXml(text));
  assert.equal(read.ok, true);
  assert.deepEqual(read.tones, tones.map((t) => [t.name, t.msb, t.lsb, t.pc, t.family, t.ch]));
  assert.match(text, /<Patch Number="089" Name="Own Bank Pad" ProgramChange="88"\/>/, "Number counts as the musician reads programs");
});

test("CsvReadsHeadersSeparatorsAndQuotesAndNamesTheLinesItSkips", () => {
  const cases = [
    { text: "name,msb,lsb,pc\n\"Stage Piano, warm\",0,68,1\nJazz Organ;0;70;17\nBroken,200,0,0\n,0,0,0\nNo bank,,,5\n",
      tones: [["Stage Piano, warm", 0, 68, 1, "", 0], ["Jazz Organ", 0, 70, 17, "", 0], ["No bank", -1, -1, 5, "", 0]],
      skipped: [{ where: "line 4", why: "its bank MSB \u201c200\u201d is not 0\u2013127" }, { where: "line 5", why: "it has no name" }] },
    { text: "Tone;Bank MSB;Bank LSB;Program;Group\r\n\"Say \"\"hi\"\"\";1;2;128;Voices\r\nZero;1;2;0;Voices\r\n",
      tones: [["Say \"hi\"", 1, 2, 127, "Voices", 0]], skipped: [{ where: "line 3", why: "its program \u201c0\u201d is not 1\u2013128" }] },
    { text: "# my keyboard\nPiano,0,0,0\n\nOrgan,0,0,x\n", tones: [["Piano", 0, 0, 0, "", 0]],
      skipped: [{ where: "line 4", why: "its program change \u201cx\u201d is not 0\u2013127" }] },
    { text: "only,text,here,x\n", tones: [],
      skipped: [{ where: "line 1", why: "it looks like column names the studio does not know (use name, msb, lsb, program)" }] }
  ];
  for (const c of cases)
    assert.deepEqual(csv.parse(c.text), { tones: c.tones, skipped: c.skipped }, c.text);
});

test("TheCsvTemplateAndAWrittenListReadBackAsTheyWere", () => {
  for (const numbering of [0, 1])
    assert.deepEqual(csv.parse(csv.template(numbering)).tones,
                     [["Stage Piano", 0, 68, 0, "Pianos", 0], ["Jazz Organ", 0, 70, 17, "Organs", 0], ["Strings, slow", 0, 71, 49, "Strings", 0]]);
  const tones = [{ name: "A \"b\"; c", msb: -1, lsb: 3, pc: 0, family: "x,y" }, { name: "D", msb: 1, lsb: -1, pc: 127, family: "" }];
  for (const numbering of [0, 1])
    assert.deepEqual(csv.parse(csv.write(tones, numbering)).tones, [["A \"b\"; c", -1, 3, 0, "x,y", 0], ["D", 1, -1, 127, "", 0]]);
});

test("ReabankHoldsEveryBankOnceAndCountsWhatItLeavesOut", () => {
  const tones = [["A", 0, 1, 0, "Keys"], ["B", 0, 1, 1, "Keys"], ["C", 0, 2, 0, "Pads"], ["Mixed", 0, 2, 1, "Other"],
                 ["No bank", -1, -1, 8, "Other"], ["A twin", 0, 1, 0, "Keys"], ["Two\nlines", 5, 5, 3, ""]]
    .map(([name, msb, lsb, pc, family]) => ({ name, msb, lsb, pc, family }));
  const bank = writeReabank(tones, "Songs");
  assert.deepEqual([bank.noBank, bank.shared], [1, 1]);
  assert.equal(bank.text, "// Songs, written by the Brelvon studio\n\nBank 0 1 Keys\n0 A\n1 B\n\nBank 0 2 Songs 0/2\n0 C\n1 Mixed\n\nBank 5 5 Songs 5/5\n3 Two lines\n");
});

test("ImportingAFileAgainReplacesItsListAndCountsWhatChanged", () => {
  const lists = [];
  const first = importInto(lists, { name: "Stage", source: "Stage.midnam", kind: "midnam", tones: stageTones.slice(0, 3) });
  assert.deepEqual([first.replaced, first.added, first.already, first.gone, first.list.id], [false, 3, 0, 0, "l1"]);
  first.list.name = "My Stage";
  const ids = listTones(first.list).map((t) => t.id);
  const again = importInto(lists, { name: "Stage", source: "stage.MIDNAM", kind: "midnam", tones: stageTones.slice(1, 5), repeats: 2 });
  assert.deepEqual([again.replaced, again.added, again.already, again.gone], [true, 2, 4, 1]);
  assert.deepEqual([lists.length, again.list.name, again.list.id], [1, "My Stage", "l1"], "one list, with its name and identifier");
  assert.deepEqual(listTones(again.list).map((t) => t.id).slice(0, 2), ids.slice(1), "its tones keep their identifiers");
});
