// The tone search over the catalogue: word starts, short forms, tags and
// accents, best first, and programs found by their number as shown.
import { test } from "node:test";
import assert from "node:assert/strict";
import { run, words } from "../../../service/studio/src/model/search.js";
import { catalogue } from "../../../service/studio/src/model/tones.js";

const names = (query, numbering = 1) => (run(catalogue(), query, numbering) || []).map((t) => t.name);

test("SearchFindsWordStartsAliasesAndAccentsBestFirst", () => {
  const cases = [
    { query: "rhodes", first: "Electric Piano 1", includes: ["Electric Piano 2", "EP Legend"], excludes: ["Acoustic Grand Piano"] },
    { query: "e piano", first: "Electric Piano 1", includes: ["Electric Grand Piano"], excludes: ["Acoustic Grand Piano", "Harpsichord"] },
    { query: "EP", includes: ["EP Legend", "Electric Piano 1"], excludes: ["Tuba"] },
    { query: "e-piano", includes: ["Electric Piano 2"], excludes: ["Honky-tonk Piano"] },
    { query: "STRINGS", first: "Strings", includes: ["Slow Strings", "Violin", "Cello"], excludes: ["Guitar Harmonics"] },
    { query: "pad", includes: ["Warm Pad", "Halo Pad"], excludes: ["Acoustic Grand Piano"] },
    { query: "organ", first: "Drawbar Organ", includes: ["Church Organ", "Accordion"], excludes: ["Oboe"] },
    { query: "\u00e9lectric pi\u00e0no", first: "Electric Piano 1" },
    { query: "vib", first: "Vibraphone" },
    { query: "ano", excludes: ["Acoustic Grand Piano", "Electric Piano 1"] },
    { query: "kit", includes: ["Standard Kit", "Brush Kit"], excludes: ["Kalimba"] }
  ];
  for (const c of cases) {
    const found = names(c.query);
    if (c.first) assert.equal(found[0], c.first, c.query + ": " + found.slice(0, 5).join(", "));
    for (const n of c.includes || []) assert.ok(found.includes(n), c.query + " finds " + n);
    for (const n of c.excludes || []) assert.ok(!found.includes(n), c.query + " leaves out " + n);
  }
});

test("ATypedNumberFindsTheProgramAsShownAndNothingTypedFindsNull", () => {
  assert.ok(names("15").includes("Church Bells"), "program 15 counted from 1");
  assert.ok(names("14", 0).includes("Church Bells"), "program 14 counted from 0");
  assert.equal(run(catalogue(), " \u2013 ", 1), null);
  assert.deepEqual(words("GrandPno E.Piano2 Cr\u00e8me"), ["grand", "pno", "e", "piano", "2", "creme"]);
});
