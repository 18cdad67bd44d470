// MIDNAM files outside the page: their shape (document type, element paths,
// each element's attributes) read with a small tag scanner, Ardour's own
// collection of them, xmllint with the format's document type, and Ardour's
// MIDNAM loader.
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync, spawnSync } = require("node:child_process");

const corpusDir = "/usr/share/ardour7/patchfiles";

function corpusFiles() {
  return fs.existsSync(corpusDir) ? fs.readdirSync(corpusDir).filter((f) => f.endsWith(".midnam")).sort() : [];
}

function shape(text) {
  const doctype = (/<!DOCTYPE[^>]*>/.exec(text) || [""])[0];
  const paths = new Set();
  const attributes = new Map();
  const stack = [];
  const tags = /<(\/?)([A-Za-z][\w.-]*)((?:\s+[\w.-]+\s*=\s*"[^"]*")*)\s*(\/?)>/g;
  for (const m of text.replace(/<!--[\s\S]*?-->/g, "").matchAll(tags)) {
    const [, closing, name, attrs, selfClosing] = m;
    if (closing) { stack.pop(); continue; }
    stack.push(name);
    const where = stack.join("/");
    paths.add(where);
    if (!attributes.has(where)) attributes.set(where, new Set());
    for (const a of attrs.matchAll(/([\w.-]+)\s*=/g)) attributes.get(where).add(a[1]);
    if (selfClosing) stack.pop();
  }
  return { doctype, paths, attributes };
}

// The paths and attributes found anywhere in Ardour's files.
function corpusShape() {
  const all = { doctypes: new Set(), paths: new Set(), attributes: new Map() };
  for (const file of corpusFiles()) {
    const s = shape(fs.readFileSync(path.join(corpusDir, file), "utf8"));
    all.doctypes.add(s.doctype);
    s.paths.forEach((p) => all.paths.add(p));
    for (const [p, names] of s.attributes) {
      if (!all.attributes.has(p)) all.attributes.set(p, new Set());
      names.forEach((n) => all.attributes.get(p).add(n));
    }
  }
  return all;
}

// xmllint, validating against the MIDNAM document type through the catalog
// in MIDNAM_DTD_DIR (setup/tools/midnam-dtd.sh).
function xmllint(text) {
  const catalog = path.join(process.env.MIDNAM_DTD_DIR || "", "catalog.xml");
  if (!fs.existsSync(catalog))
    return { ok: false, output: "no MIDNAM document type at " + catalog + " (setup/tools/midnam-dtd.sh)" };
  const file = path.join(os.tmpdir(), "brelvon-export-" + process.pid + ".midnam");
  fs.writeFileSync(file, text);
  const run = spawnSync("xmllint", ["--nonet", "--noout", "--valid", file], { encoding: "utf8",
                                                                            env: Object.assign({}, process.env, { XML_CATALOG_FILES: catalog }) });
  fs.unlinkSync(file);
  return { ok: run.status === 0, output: (run.stderr || "") + (run.stdout || "") };
}

// Ardour 7's MIDNAM loader, run headless by ardour7-lua over a user
// patchfiles folder holding the given files and a broken file beside them
// (which the loader must name, proving it read the folder). Ardour's Lua has
// no binding to its patch names, so this shows what the loader reports.
function loadInArdour(files) {
  const lua = spawnSync("sh", ["-c", "command -v ardour7-lua"], { encoding: "utf8" }).stdout.trim();
  if (!lua)
    return null;
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "brelvon-ardour-"));
  const patchfiles = path.join(home, ".config", "ardour7", "patchfiles");
  fs.mkdirSync(patchfiles, { recursive: true });
  for (const f of files)
    fs.writeFileSync(path.join(patchfiles, f.name), f.text);
  const broken = path.join(patchfiles, "Broken_Control.midnam");
  fs.writeFileSync(broken, "<?xml version=\"1.0\"?>\n<MIDINameDocument><Author>");
  fs.writeFileSync(path.join(home, "load.lua"), "create_session(\"" + path.join(home, "session") + "\", \"s\", 48000)\nprint(\"session made\")\n");
  const run = spawnSync(lua, [path.join(home, "load.lua")], { encoding: "utf8", env: Object.assign({}, process.env, { HOME: home, XDG_CONFIG_HOME: path.join(home, ".config") }), timeout: 120000 });
  fs.rmSync(home, { recursive: true, force: true });
  return { output: (run.stdout || "") + (run.stderr || ""), broken, patchfiles };
}

module.exports = { corpusDir, corpusFiles, shape, corpusShape, xmllint, loadInArdour };
