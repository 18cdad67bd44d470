// Ardour's collection of MIDNAM device files (Debian's ardour-data): every
// file imports with its patches or is refused with a reason in words, banks
// selected by a program change are reported, the files extending another
// device fill its empty banks, and the page stays whole. Writes the table of
// results to midnam-corpus.txt.
"use strict";

const { test, before, after } = require("node:test");
const fs = require("node:fs");
const path = require("node:path");
const { assert, startStudio, chooseFiles, writeArtefact } = require("./support");
const { corpusDir, corpusFiles } = require("./midnam-files");

let studio;
before(async () => { studio = await startStudio(); });
after(async () => { await studio.stop(); });

// "it only adds patch lists to another device's file (Roland XV-5080, ...)"
// -> "it only adds patch lists to another device's file".
function category(reason) {
  return reason.replace(/\s*\([^)]*\)/g, "").replace(/\u201c[^\u201d]*\u201d/g, "\u2026").replace(/\d[\d,]*/g, "N");
}

test("EveryArdourMidnamFileImportsOrIsRefusedWithAReason", { skip: corpusFiles().length ? false : "ardour-data is not installed" }, async () => {
  const page = await studio.open();
  const files = corpusFiles();
  const rows = [];
  for (const file of files) {
    const text = fs.readFileSync(path.join(corpusDir, file), "utf8");
    const result = await page.evaluate(([t, source]) => {
      const started = performance.now();
      const parsed = BV["kit/xml.js"].parseXml(t);
      const r = BV["model/midnam-read.js"].read(parsed);
      const ms = performance.now() - started;
      // The patches of the banks a program change selects (and no bank select).
      const programBanks = parsed.root ? [...parsed.root.getElementsByTagName("PatchBank")].filter((b) => {
        const commands = [...b.children].find((c) => c.localName === "MIDICommands");
        const kinds = commands ? [...commands.children].map((c) => c.localName + (c.getAttribute("Control") || "")) : [];
        return kinds.includes("ProgramChange") && !kinds.includes("ControlChange0") && !kinds.includes("ControlChange32");
      }).map((b) => b.getElementsByTagName("Patch").length) : [];
      window.__corpus = window.__corpus || { lists: [] };
      if (r.ok && r.kind === "device")
        BV["model/lists.js"].importInto(window.__corpus.lists, Object.assign({}, r, { kind: "midnam", source }));
      return { ok: r.ok, kind: r.kind || "", reason: r.reason || "", tones: r.ok && r.tones ? r.tones.length : 0,
               lists: r.ok && r.lists ? r.lists.length : 0, skipped: r.ok ? r.skipped.map((s) => s.why) : [], ms,
               programBanks: programBanks.length, programPatches: programBanks.reduce((a, b) => a + b, 0) };
    }, [text, file]);
    assert.ok(result.ok ? result.tones > 0 || result.lists > 0 : result.reason.length > 10, file + ": " + JSON.stringify(result));
    rows.push(Object.assign({ file }, result));
  }
  assert.equal(rows.length, files.length);

  // Every bank a program change selects is reported, none imported; a file
  // with no other bank is refused for it.
  const programWhy = "it is selected by a program change, which the studio does not send";
  for (const r of rows)
    if (r.ok)
      assert.equal(r.skipped.filter((why) => why === programWhy).length, r.programBanks, r.file);
    else if (r.programBanks)
      assert.ok(r.reason.includes(programWhy), r.file + ": " + r.reason);

  // The extension files, each after all device files: lists filled into the
  // empty banks of the same name, the others waiting for a bank.
  const extensions = [];
  for (const r of rows.filter((x) => x.kind === "extension")) {
    const text = fs.readFileSync(path.join(corpusDir, r.file), "utf8");
    extensions.push(Object.assign({ file: r.file }, await page.evaluate((t) => {
      const e = BV["model/midnam-read.js"].read(BV["kit/xml.js"].parseXml(t));
      const result = BV["model/lists.js"].extend(window.__corpus.lists, e);
      return { lists: e.lists.length, devices: result.masters.length, filled: new Set(result.filled.map((f) => f.name)).size,
               fills: result.filled.length, open: result.open.length,
               tones: result.filled.reduce((n, f) => n + f.added, 0) };
    }, text)));
  }
  assert.ok(extensions.some((e) => e.filled > 0), "lists of extension files fill the empty banks of their devices");

  // The largest files through the real import, together: the page lists and
  // searches them and keeps working.
  const largest = files.map((f) => [f, fs.statSync(path.join(corpusDir, f)).size]).sort((a, b) => b[1] - a[1]).slice(0, 4).map((x) => x[0]);
  await chooseFiles(page, "#list-file", largest.map((f) => ({ name: f, content: fs.readFileSync(path.join(corpusDir, f)) })));
  await page.waitForFunction(() => /^(Imported|Refused)/.test(document.getElementById("list-message").textContent), null, { timeout: 60000 });
  await page.selectOption("#tone-filter", "all");
  await page.fill("#tone-search", "piano");
  await page.waitForFunction(() => document.getElementById("tone-count").textContent.includes("\u201cpiano\u201d"));
  assert.ok(await page.locator(".tone").count() > 10);
  assert.deepEqual(page.errors, []);

  const imported = rows.filter((r) => r.ok && r.kind === "device");
  const refused = rows.filter((r) => !r.ok);
  const byReason = new Map();
  for (const r of refused)
    byReason.set(category(r.reason), (byReason.get(category(r.reason)) || []).concat(r.file));
  const skips = new Map();
  for (const r of imported)
    for (const why of new Set(r.skipped.map(category)))
      skips.set(why, (skips.get(why) || 0) + 1);
  const lines = [
    "Ardour's MIDNAM files (" + corpusDir + "): " + rows.length,
    "Imported: " + imported.length + " files, " + imported.reduce((n, r) => n + r.tones, 0) + " tones"
      + " (" + imported.filter((r) => r.skipped.length).length + " of them with elements skipped)",
    ...[...skips].map(([why, n]) => "  skipped in " + n + " files: " + why),
    "  banks selected by a program change, reported and skipped: " + rows.reduce((n, r) => n + r.programBanks, 0) + " in "
      + rows.filter((r) => r.programBanks).length + " files (" + rows.reduce((n, r) => n + r.programPatches, 0) + " patches)",
    "Extending another device: " + extensions.length + " files, " + extensions.reduce((n, e) => n + e.lists, 0) + " patch lists; "
      + extensions.filter((e) => e.devices).length + " with their device's file here",
    "  filled into empty banks of the same name: " + extensions.reduce((n, e) => n + e.filled, 0) + " lists (into "
      + extensions.reduce((n, e) => n + e.fills, 0) + " banks of the devices they name, " + extensions.reduce((n, e) => n + e.tones, 0)
      + " tones); waiting for a bank the musician picks: " + extensions.reduce((n, e) => n + e.open, 0) + " lists",
    "Refused: " + refused.length + " files",
    ...[...byReason].map(([why, list]) => "  " + list.length + ": " + why + " (e.g. " + list.slice(0, 2).join(", ") + ")"),
    "Slowest file to read: " + rows.reduce((a, b) => (b.ms > a.ms ? b : a)).file + ", " + Math.round(Math.max(...rows.map((r) => r.ms))) + " ms",
    "",
    ...rows.map((r) => {
      const extension = extensions.find((e) => e.file === r.file);
      return r.file + "\t" + (!r.ok ? "refused: " + r.reason : extension ? "extends a device: " + extension.lists + " lists, " + extension.filled
        + " filled (" + extension.tones + " tones), " + extension.open + " waiting" + (extension.devices ? "" : " (its device's file is not here)")
        : "imported " + r.tones + " tones" + (r.skipped.length ? ", skipped " + r.skipped.length : ""));
    })
  ];
  const file = writeArtefact("midnam-corpus.txt", lines.join("\n") + "\n");
  console.log(lines.slice(0, lines.indexOf("")).join("\n") + (file ? "\n(table: " + file + ")" : ""));
  await page.context().close();
});
