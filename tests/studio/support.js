// What the studio's browser tests share: the local studio service serving the
// built studio root, Debian's chromium, the page opened with the real bridge
// script over the scripted stand-in of the plug-in, and helpers to read what
// the page asked of the plug-in, to send it the plug-in's events, to audit it
// with axe-core and to keep screenshots.
"use strict";

const assert = require("node:assert/strict");
const { spawn, execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { chromium } = require("playwright-core");

const root = path.resolve(__dirname, "../..");
const studioRoot = process.env.STUDIO_ROOT || path.join(root, "build", "studio-root");
// The bridge script as the build embeds it, with the palette's colours.
const bridgeSource = fs.readFileSync(process.env.BRIDGE_SCRIPT || path.join(root, "build", "web", "bridge.js"), "utf8");
const screenshotDir = process.env.SCREENSHOT_DIR || "";
const artefactDir = process.env.ARTEFACT_DIR || "";
const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

// WebKit runs document-start scripts once the parser has inserted the html
// element; chromium's init scripts run before that, so wait for it the same way.
const bridgeScript = `(function () {
  var run = function () { ${bridgeSource}\n };
  if (document.documentElement) { run(); return; }
  new MutationObserver(function (m, observer) {
    if (document.documentElement) { observer.disconnect(); run(); }
  }).observe(document, { childList: true });
})();`;
const standInScript = fs.readFileSync(path.join(__dirname, "host-stand-in.js"), "utf8");

// The product's version, as the plug-in reports it.
const version = fs.readFileSync(path.join(root, "VERSION"), "utf8").split("\n")[0].trim();
const appPath = "/studio/plugin/app/?host=plugin&v=" + version;
const sizes = { small: { width: 380, height: 420 }, default: { width: 537, height: 940 }, wide: { width: 1280, height: 800 } };
const ports = [
  { name: "Midi Through Port-0", open: false, suggested: false },
  { name: "CASIO USB-MIDI", open: true, suggested: true }
];

async function startStudio() {
  const service = spawn("python3", [path.join(root, "service/serve.py"), "--port", "0", "--root", studioRoot],
                        { stdio: ["ignore", "pipe", "inherit"] });
  const baseUrl = await new Promise((resolve, reject) => {
    service.stdout.once("data", (chunk) => {
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(String(chunk));
      match ? resolve(match[1]) : reject(new Error("service said: " + chunk));
    });
    service.once("exit", (code) => reject(new Error("service ended with " + code)));
  });
  const executablePath = execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  const asRoot = typeof process.getuid === "function" && process.getuid() === 0;
  const browser = await chromium.launch({ executablePath, args: asRoot ? ["--no-sandbox"] : [] });
  return {
    baseUrl,
    browser,
    async stop() { await browser.close(); service.kill(); },
    // Opens the app with the stand-in configured by setup (ports, stored ui
    // and tone, ...). withHost false opens it as a plain browser would;
    // clock installs a controllable clock before the page's scripts run;
    // url and studioPage false open another page instead; platform is what
    // navigator.platform says; touch gives the page a touch screen.
    async open(setup = {}, { withHost = true, viewport = sizes.default, clock = false, url = appPath, studioPage = true, platform, touch = false } = {}) {
      const context = await browser.newContext({ viewport, hasTouch: touch });
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (e) => errors.push(e.message));
      if (clock)
        await page.clock.install();
      if (platform !== undefined)
        await page.addInitScript((p) => Object.defineProperty(Navigator.prototype, "platform", { get: () => p }), platform);
      if (withHost) {
        await page.addInitScript((s) => { window.__standInSetup = s; }, { version, ...setup });
        await page.addInitScript(standInScript);
        await page.addInitScript(bridgeScript);
      }
      await page.goto(baseUrl + url);
      if (withHost && studioPage)
        await page.waitForFunction(() => window.__standIn.calls.some((c) => c.name === "bvInfo") && document.getElementById("bv-status").textContent
                                   && !document.querySelector("#tone-list[aria-busy]"));
      page.errors = errors;
      return page;
    }
  };
}

const callsOf = (page, name) => page.evaluate((n) => window.__standIn.callsOf(n), name);
const emit = (page, eventId, payload) => page.evaluate(([e, p]) => window.__standIn.emit(e, p), [eventId, payload]);

async function lastCall(page, name) {
  await page.waitForFunction((n) => window.__standIn.callsOf(n).length > 0, name);
  const calls = await callsOf(page, name);
  return calls[calls.length - 1];
}

// Waits until the page has made one more call of that name than before.
async function nextCall(page, name, before) {
  await page.waitForFunction(([n, b]) => window.__standIn.callsOf(n).length > b, [name, before]);
  const calls = await callsOf(page, name);
  return calls[calls.length - 1];
}

// A message line's text and colour: {text, kind}.
async function message(page, selector) {
  return page.locator(selector).evaluate((node) => ({
    text: node.textContent,
    kind: ["good", "warn", "bad"].find((k) => node.classList.contains(k)) || ""
  }));
}

async function savedUi(page) {
  await page.waitForTimeout(200);
  const saved = await callsOf(page, "bvSaveState");
  return JSON.parse(saved[saved.length - 1][0]);
}

async function pickTone(page, name) {
  await page.fill("#tone-search", name);
  await page.locator(".tone .pick", { hasText: name }).first().click();
}

async function showPanel(page, name) {
  await page.click(`.tile[data-panel=${name}]`);
}

// Files handed to a file input as the musician picks them.
async function chooseFiles(page, selector, files) {
  await page.setInputFiles(selector, files.map((f) => ({ name: f.name, mimeType: f.mimeType || "application/octet-stream",
                                                         buffer: Buffer.isBuffer(f.content) ? f.content : Buffer.from(f.content) })));
}

// Runs a page action that saves a file through BrelvonHost.saveFile and gives
// back the name and bytes the page handed to the save dialog, once the page
// has been sent the save's outcome.
async function savedFile(page, action) {
  const [calls, done] = await page.evaluate(() => [window.__standIn.callsOf("bvSaveFile").length, window.__standIn.savesDone]);
  await action();
  const [file] = await nextCall(page, "bvSaveFile", calls);
  await page.waitForFunction((d) => window.__standIn.savesDone > d, done);
  return { name: file.name, content: typeof file.text === "string" ? Buffer.from(file.text, "utf8") : Buffer.from(file.base64, "base64") };
}

async function shoot(page, name) {
  if (!screenshotDir)
    return;
  fs.mkdirSync(screenshotDir, { recursive: true });
  await page.screenshot({ path: path.join(screenshotDir, name + ".png") });
}

// axe-core's audit of what the page shows; the serious and critical findings.
async function audit(page) {
  // Evaluated from outside the page: its policy admits no script tag of ours.
  if (!(await page.evaluate(() => !!window.axe)))
    await page.evaluate(axeSource);
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
  return result.violations.filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => v.id + ": " + v.help + " (" + v.nodes.map((n) => n.target.join(" ")).slice(0, 3).join(", ") + ")");
}

function writeArtefact(name, text) {
  if (!artefactDir)
    return "";
  fs.mkdirSync(artefactDir, { recursive: true });
  const file = path.join(artefactDir, name);
  fs.writeFileSync(file, text);
  return file;
}

module.exports = { assert, root, version, appPath, bridgeSource, bridgeScript, sizes, ports, startStudio, callsOf, emit, lastCall, nextCall, message, savedUi, pickTone,
                   showPanel, chooseFiles, savedFile, shoot, audit, writeArtefact };
