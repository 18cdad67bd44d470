// Your keyboard: the MIDNAM files the plug-in finds on this computer,
// grouped by maker and found by model, imported as a manual import is and
// remembered; against a folder of files made for the test and against
// Ardour's library where it is installed.
"use strict";

const { test, before, after } = require("node:test");
const fs = require("node:fs");
const path = require("node:path");
const { assert, sizes, ports, startStudio, callsOf, message, savedUi, chooseFiles, shoot, audit } = require("./support");
const { corpusDir, corpusFiles } = require("./midnam-files");

let studio;
before(async () => { studio = await startStudio(); });
after(async () => { await studio.stop(); });

// A device file: its maker, models and patches [name, program] in one bank.
function midnam(maker, models, patches) {
  return `<?xml version="1.0" encoding="UTF-8"?>
<MIDINameDocument>
  <MasterDeviceNames>
    <Manufacturer>${maker}</Manufacturer>
    ${models.map((m) => `<Model>${m}</Model>`).join("\n    ")}
    <CustomDeviceMode Name="Default">
      <ChannelNameSetAssignments><ChannelNameSetAssign Channel="1" NameSet="Main"/></ChannelNameSetAssignments>
    </CustomDeviceMode>
    <ChannelNameSet Name="Main">
      <AvailableForChannels><AvailableChannel Channel="1" Available="true"/></AvailableForChannels>
      <PatchBank Name="Voices">
        <MIDICommands><ControlChange Control="0" Value="0"/><ControlChange Control="32" Value="3"/></MIDICommands>
        <PatchNameList>
          ${patches.map(([name, pc], i) => `<Patch Number="${i}" Name="${name}" ProgramChange="${pc}"/>`).join("\n          ")}
        </PatchNameList>
      </PatchBank>
    </ChannelNameSet>
  </MasterDeviceNames>
</MIDINameDocument>
`;
}

// The folder made for the test, as the plug-in lists it and reads it.
const folder = {
  "u1": { maker: "Acme", file: "Acme_Stage_88.midnam", models: ["Stage 88"], text: fs.readFileSync(path.join(__dirname, "fixtures/stage-88.midnam"), "utf8") },
  "u2": { maker: "Acme", file: "Acme_PX-3000.midnam", models: ["PX-3000", "PX-3000 Plus"],
          text: midnam("Acme", ["PX-3000", "PX-3000 Plus"], [["Grand Piano", 0], ["Warm Strings", 48], ["Jazz Organ", 17]]) },
  "u3": { maker: "Brevo", file: "Brevo_Home_10.midnam", models: ["Home 10"], text: midnam("Brevo", ["Home 10"], [["Felt Piano", 1]]) },
  "u4": { maker: "Brevo", file: "Brevo_Home_10_Cards.midnam", models: ["Home 10"], extends: true, text: "" }
};

function setupFor(files, userFolder = "~/.config/Brelvon/midnam") {
  const makers = {};
  for (const [id, f] of Object.entries(files))
    (makers[f.maker] = makers[f.maker] || []).push({ id, models: f.models, file: f.file, extends: !!f.extends });
  return {
    keyboardModels: { makers: Object.keys(makers).sort().map((name) => ({ name, files: makers[name] })), userFolder },
    keyboardModelTexts: Object.fromEntries(Object.entries(files).filter(([, f]) => f.text).map(([id, f]) => [id, f.text]))
  };
}

async function openCard(page) {
  await page.evaluate(() => { document.getElementById("lists-card").open = true; });
  await page.waitForFunction(() => !/Looking/.test(document.getElementById("model-found").textContent));
}

async function chooseModel(page, label) {
  const before = await page.locator("#model-message").textContent();
  await page.locator(".model", { hasText: label }).first().click();
  await page.waitForFunction((b) => { const t = document.getElementById("model-message").textContent; return t !== b && !t.startsWith("Reading"); }, before);
  return message(page, "#model-message");
}

test("TheFilesFoundAreGroupedByMakerAndFoundByModel", async () => {
  const page = await studio.open(Object.assign({ ports }, setupFor(folder)));
  assert.equal((await callsOf(page, "bvKeyboardModels")).length, 0, "nothing is read while the card is folded");
  await openCard(page);
  const groups = () => page.locator(".maker").evaluateAll((ms) => ms.map((m) => [m.querySelector("h4").textContent,
                                                                                [...m.querySelectorAll(".model")].map((b) => b.textContent)]));
  assert.deepEqual(await groups(), [["Acme", ["Stage 88", "PX-3000, PX-3000 Plus"]], ["Brevo", ["Home 10"]]], "a file that only extends another is not offered");
  assert.equal(await page.locator("#model-found").innerText(), "3 MIDNAM files found. Your own MIDNAM files go in ~/.config/Brelvon/midnam.");
  for (const [query, expected] of [["px3000", [["Acme", ["PX-3000, PX-3000 Plus"]]]], ["PX 3000 plus", [["Acme", ["PX-3000, PX-3000 Plus"]]]],
                                   ["brevo", [["Brevo", ["Home 10"]]]], ["home10", [["Brevo", ["Home 10"]]]], ["stage", [["Acme", ["Stage 88"]]]]]) {
    await page.fill("#model-search", query);
    await page.waitForTimeout(250);
    assert.deepEqual(await groups(), expected, query);
  }
  await page.fill("#model-search", "zz");
  await page.waitForFunction(() => document.getElementById("model-found").textContent.startsWith("No model matches"));
  assert.equal(await page.locator("#model-list").isVisible(), false);
  await page.context().close();

  const empty = await studio.open({ ports });
  await openCard(empty);
  assert.match(await empty.locator("#model-found").innerText(), /^No MIDNAM files were found on this computer\. Your own MIDNAM files go in ~\/\.config\/Brelvon\/midnam\./);
  assert.equal(await empty.locator("#model-search").isVisible(), false);
  await empty.context().close();
});

// A model chosen is imported as the same file imported by hand is, with the
// same report, and the page remembers it.
test("ChoosingAModelImportsItAsAManualImportDoesAndRemembersIt", async () => {
  const page = await studio.open(Object.assign({ ports }, setupFor(folder)));
  await openCard(page);
  const said = await chooseModel(page, "PX-3000");
  assert.deepEqual(said, { kind: "good", text: "Imported \u201cAcme PX-3000\u201d from Acme_PX-3000.midnam: 3 tones added, 0 already there." });
  assert.deepEqual(await message(page, "#list-message"), { text: "", kind: "" }, "said once, where the model was chosen");
  const ui = await savedUi(page);
  assert.deepEqual(ui.keyboardModel, { maker: "Acme", model: "PX-3000, PX-3000 Plus", file: "Acme_PX-3000.midnam" });
  assert.deepEqual(ui.lists.map((l) => [l.name, l.tones.length]), [["Acme PX-3000", 3]]);
  assert.equal(await page.inputValue("#tone-filter"), "list:" + ui.lists[0].id, "its tones are shown");
  assert.equal(await page.locator("#model-now").innerText(), "Your keyboard: PX-3000, PX-3000 Plus (Acme), its tones in the list \u201cAcme PX-3000\u201d.");
  assert.equal(await page.locator(".model.chosen").innerText(), "PX-3000, PX-3000 Plus");

  // The same file by hand: the same list and the same report, now a replacement.
  const manual = await studio.open({ ports });
  await chooseFiles(manual, "#list-file", [{ name: "Acme_PX-3000.midnam", content: folder.u2.text }]);
  await manual.waitForFunction(() => document.getElementById("list-message").textContent.startsWith("Imported"));
  assert.deepEqual(await message(manual, "#list-message"), said);
  assert.deepEqual((await savedUi(manual)).lists[0].tones, ui.lists[0].tones);
  await manual.context().close();

  assert.match((await chooseModel(page, "PX-3000")).text, /^Replaced \u201cAcme PX-3000\u201d from Acme_PX-3000\.midnam: 0 tones added, 3 already there\.$/);
  const stored = await page.evaluate(() => window.__standIn.stored);
  await page.context().close();
  const again = await studio.open(Object.assign({ ports }, stored, setupFor(folder)));
  await openCard(again);
  assert.match(await again.locator("#model-now").innerText(), /^Your keyboard: PX-3000/);
  await again.context().close();
});

// The page never names a path; an id the plug-in no longer knows (a file
// gone, or one outside the folders it searches) is refused, and nothing is
// imported.
test("AFileThePluginRefusesImportsNothingAndSaysWhy", async () => {
  const gone = Object.assign({}, folder, { u3: Object.assign({}, folder.u3, { text: "" }) });
  const page = await studio.open(Object.assign({ ports }, setupFor(gone)));
  await openCard(page);
  assert.deepEqual(await chooseModel(page, "Home 10"),
                   { kind: "bad", text: "Could not read Brevo_Home_10.midnam: no keyboard model has this id. Nothing was imported." });
  assert.deepEqual(await callsOf(page, "bvReadKeyboardModel"), [["u3"]]);
  assert.deepEqual((await savedUi(page)).lists, []);
  assert.equal((await savedUi(page)).keyboardModel, null);
  await page.context().close();
});

test("ArdoursLibraryIsOfferedAndImportsAsByHand", { skip: corpusFiles().length ? false : "ardour-data is not installed" }, async () => {
  // Maker and models from each file's first bytes, as the plug-in reads them.
  const library = {};
  corpusFiles().forEach((file, i) => {
    const text = fs.readFileSync(path.join(corpusDir, file), "utf8");
    const head = text.slice(0, 4096);
    const maker = (/<Manufacturer>([^<]*)<\/Manufacturer>/.exec(head) || [, file.split("_")[0]])[1].trim();
    const models = [...head.matchAll(/<Model>([^<]*)<\/Model>/g)].map((m) => m[1].trim());
    library["a" + i] = { maker, file, models, extends: /<ExtendingDeviceNames/.test(head), text };
  });
  const page = await studio.open(Object.assign({ ports }, setupFor(library, "~/.config/Brelvon/midnam")), { viewport: sizes.wide });
  await openCard(page);
  const offered = await page.locator(".model").count();
  assert.equal(offered, Object.values(library).filter((f) => !f.extends).length);
  assert.ok((await page.locator(".maker").count()) > 20, "grouped by maker");
  await page.fill("#model-search", "psr 540");
  await page.waitForFunction(() => document.getElementById("model-found").textContent.includes(" match"));
  const said = await chooseModel(page, "PSR");
  assert.match(said.text, /^Imported \u201c[^\u201d]*PSR[^\u201d]*\u201d from Yamaha_PSR540\.midnam: [\d,]+ tones added, 0 already there\./);
  assert.notEqual(said.kind, "bad");
  assert.deepEqual(await audit(page), [], "axe-core");
  await shoot(page, "studio-your-keyboard-ardour-wide-1280x800");
  await page.context().close();
});

test("YourKeyboardAtThreeSizes", async () => {
  for (const [label, viewport] of Object.entries(sizes)) {
    const page = await studio.open(Object.assign({ ports }, setupFor(folder)), { viewport });
    await openCard(page);
    await chooseModel(page, "Stage 88");
    await page.evaluate(() => { document.getElementById("lists-card").open = true; document.getElementById("model-now").scrollIntoView({ block: "nearest" }); });
    assert.deepEqual(await audit(page), [], "axe-core at " + label);
    await shoot(page, `studio-your-keyboard-${label}-${viewport.width}x${viewport.height}`);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});
