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

// A user's list, as a keyboard's MIDNAM file names its tones.
const list = ["PianoStrings", "Strings", "GrandPiano", "Grand Piano", "Piano 1", "Grandpiano Soft", "Acoustic Grand Piano", "Piano Pad",
              "Upright Piano"].map((name, i) => ({ id: "l:" + i, name, family: "Mine", msb: 0, lsb: 0, pc: i }));
const found = (query) => (run(list, query, 1) || []).map((t) => t.name);

test("SearchIgnoresCaseAndSpacing", () => {
  const grand = ["GrandPiano", "Grand Piano", "Grandpiano Soft", "Acoustic Grand Piano"];
  for (const query of ["grandpiano", "grand piano", "GrandPiano", "GRAND  PIANO", "Grand-Piano"])
    assert.deepEqual(found(query).slice().sort(), grand.slice().sort(), query);
  assert.deepEqual(found("grandpiano").slice(0, 2).sort(), ["Grand Piano", "GrandPiano"], "the names that are nothing else come first");
  assert.equal(names("grandpiano")[0], "Acoustic Grand Piano", "in the catalogue too");
  assert.deepEqual(names("grandpiano"), names("grand piano").filter((n) => names("grandpiano").includes(n)));
});

test("WholeWordsAndTheStartOfTheNameComeFirst", () => {
  const piano = found("piano");
  assert.deepEqual(piano.slice(0, 4), ["Piano 1", "Piano Pad", "Grand Piano", "Acoustic Grand Piano"], piano.join(", "));
  assert.ok(piano.indexOf("PianoStrings") > piano.indexOf("Upright Piano"), "a word that only starts with piano comes after whole words");
  assert.equal(found("strings")[0], "Strings");
  assert.equal(found("pi")[0], "PianoStrings", "a start of a word: the list's order among starts of names");
});
