// Ardour's collection of MIDNAM device files (Debian's ardour-data): every
// file imports with its patches or is refused with a reason in words, and
// the page stays whole. Writes the table of results to midnam-corpus.txt.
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
    const result = await page.evaluate((t) => {
      const started = performance.now();
      const r = BV["model/midnam-read.js"].read(BV["kit/xml.js"].parseXml(t));
      return { ok: r.ok, reason: r.reason || "", tones: r.ok ? r.tones.length : 0, skipped: r.ok ? r.skipped.map((s) => s.why) : [],
               ms: performance.now() - started };
    }, text);
    assert.ok(result.ok ? result.tones > 0 : result.reason.length > 10, file + ": " + JSON.stringify(result));
    rows.push(Object.assign({ file }, result));
  }
  assert.equal(rows.length, files.length);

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

  const imported = rows.filter((r) => r.ok);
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
    "Refused: " + refused.length + " files",
    ...[...byReason].map(([why, list]) => "  " + list.length + ": " + why + " (e.g. " + list.slice(0, 2).join(", ") + ")"),
    "Slowest file to read: " + rows.reduce((a, b) => (b.ms > a.ms ? b : a)).file + ", " + Math.round(Math.max(...rows.map((r) => r.ms))) + " ms",
    "",
    ...rows.map((r) => r.file + "\t" + (r.ok ? "imported " + r.tones + " tones" + (r.skipped.length ? ", skipped " + r.skipped.length : "") : "refused: " + r.reason))
  ];
  const file = writeArtefact("midnam-corpus.txt", lines.join("\n") + "\n");
  console.log(lines.slice(0, lines.indexOf("")).join("\n") + (file ? "\n(table: " + file + ")" : ""));
  await page.context().close();
});
