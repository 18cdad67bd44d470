// The studio web application in Debian's chromium, served by the local studio
// service, with the real bridge script over a scripted stand-in of the plug-in.
//   node --test studio.test.js   (SCREENSHOT_DIR: where the screenshots go)
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { spawn, execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { chromium } = require("playwright-core");

const root = path.resolve(__dirname, "../..");
// WebKit runs document-start scripts once the parser has inserted the html
// element; chromium's init scripts run before that, so wait for it the same way.
const bridgeScript = `(function () {
  var run = function () { ${fs.readFileSync(path.join(root, "web/bridge.js"), "utf8")}\n };
  if (document.documentElement) { run(); return; }
  new MutationObserver(function (m, observer) {
    if (document.documentElement) { observer.disconnect(); run(); }
  }).observe(document, { childList: true });
})();`;
const standInScript = fs.readFileSync(path.join(__dirname, "host-stand-in.js"), "utf8");
const screenshotDir = process.env.SCREENSHOT_DIR || "";

let service;
let baseUrl;
let browser;

before(async () => {
  service = spawn("python3", [path.join(root, "service/serve.py"), "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
  baseUrl = await new Promise((resolve, reject) => {
    service.stdout.once("data", (chunk) => {
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(String(chunk));
      match ? resolve(match[1]) : reject(new Error("service said: " + chunk));
    });
    service.once("exit", (code) => reject(new Error("service ended with " + code)));
  });
  const executablePath = execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  const asRoot = typeof process.getuid === "function" && process.getuid() === 0;
  browser = await chromium.launch({ executablePath, args: asRoot ? ["--no-sandbox"] : [] });
});

after(async () => {
  if (browser) await browser.close();
  if (service) service.kill();
});

const appPath = "/studio/plugin/app/?host=plugin&v=0.3.9";

// Opens the app with the stand-in configured by setup (ports, stored ui and
// tone, ...). withHost false opens it as a plain browser would.
async function openApp(setup = {}, { withHost = true, viewport = { width: 537, height: 940 } } = {}) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  if (withHost) {
    await page.addInitScript((s) => { window.__standInSetup = s; }, setup);
    await page.addInitScript(standInScript);
    await page.addInitScript(bridgeScript);
  }
  await page.goto(baseUrl + appPath);
  if (withHost)
    await page.waitForFunction(() => window.__standIn.calls.some((c) => c.name === "bvInfo"));
  page.errors = errors;
  return page;
}

const callsOf = (page, name) => page.evaluate((n) => window.__standIn.callsOf(n), name);
const emit = (page, eventId, payload) => page.evaluate(([e, p]) => window.__standIn.emit(e, p), [eventId, payload]);

async function lastCall(page, name) {
  await page.waitForFunction((n) => window.__standIn.callsOf(n).length > 0, name);
  const calls = await callsOf(page, name);
  return calls[calls.length - 1];
}

async function clickTone(page, name) {
  await page.fill("#tone-search", name);
  await page.locator(".tone .pick", { hasText: name }).first().click();
}

test("ChoosingAToneSendsItsBankSelectAndProgram", async () => {
  const cases = [
    { name: "Acoustic Grand Piano", channel: 1, tone: { msb: 121, lsb: 0, pc: 0, ch: 1 } },
    { name: "Dark Acoustic Grand", channel: 1, tone: { msb: 121, lsb: 2, pc: 0, ch: 1 } },
    { name: "Church Bells", channel: 3, tone: { msb: 121, lsb: 1, pc: 14, ch: 3 } },
    { name: "Explosion", channel: 16, tone: { msb: 121, lsb: 3, pc: 127, ch: 16 } },
    { name: "Brush Kit", channel: 1, tone: { msb: 120, lsb: 0, pc: 40, ch: 10 } }
  ];
  const page = await openApp();
  for (const c of cases) {
    await page.selectOption("#tone-channel", String(c.channel));
    await clickTone(page, c.name);
    const [sent] = await lastCall(page, "bvSelectTone");
    assert.deepEqual({ msb: sent.msb, lsb: sent.lsb, pc: sent.pc, ch: sent.ch }, c.tone, c.name);
    assert.equal(sent.name, c.name);
    assert.equal(typeof sent.id, "string");
    assert.equal(await page.locator(".tone.selected .label").innerText(), c.name);
    assert.equal(await page.locator("#current-tone").innerText(), c.name);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("CatalogueHoldsTheGeneralMidi2SetsGroupedByFamily", async () => {
  const page = await openApp();
  const families = await page.locator(".family").allInnerTexts();
  assert.equal(families.length, 17);
  assert.equal(families[0].toLowerCase(), "piano");
  assert.equal(families[16].toLowerCase(), "drum kits");
  assert.equal(await page.locator(".tone").count(), 256 + 9);
  await page.fill("#tone-search", "zzz no such tone");
  assert.match(await page.locator("#tone-list").innerText(), /No tone matches/);
  await page.context().close();
});

test("ImportedCsvTonesAreListedAndSelectable", async () => {
  const page = await openApp();
  const csv = "name,msb,lsb,pc\n\"Stage Piano, warm\",0,68,1\nJazz Organ;0;70;17\nBroken,200,0,0\n";
  await page.setInputFiles("#tone-csv", { name: "my-keyboard.csv", mimeType: "text/csv", buffer: Buffer.from(csv) });
  await page.waitForSelector("#csv-message.good");
  assert.match(await page.locator("#csv-message").innerText(), /Imported 2 tones.*skipped line 4/);
  await clickTone(page, "Stage Piano, warm");
  const [sent] = await lastCall(page, "bvSelectTone");
  assert.deepEqual([sent.msb, sent.lsb, sent.pc, sent.ch], [0, 68, 1, 1]);
  await page.context().close();
});

test("FavouritesChannelAndToneSurviveSaveStateAndLoadState", async () => {
  const first = await openApp();
  for (const name of ["Rock Organ", "Tuba"]) {
    await first.fill("#tone-search", name);
    await first.locator(".tone", { hasText: name }).first().locator(".star").click();
  }
  await first.selectOption("#tone-channel", "5");
  await clickTone(first, "Marimba");
  await first.click(".tile[data-panel=grooves]");
  await first.click(".groove[data-groove=arp]");
  await first.waitForFunction(() => {
    const saved = window.__standIn.callsOf("bvSaveState");
    return saved.length && JSON.parse(saved[saved.length - 1][0]).groove === "arp";
  });
  const stored = await first.evaluate(() => window.__standIn.stored);
  await first.context().close();

  const second = await openApp(stored);
  assert.equal(await second.locator(".tile[aria-selected=true]").getAttribute("data-panel"), "grooves");
  assert.equal(await second.locator(".groove.current").getAttribute("data-groove"), "arp");
  await second.click(".tile[data-panel=tones]");
  assert.equal(await second.inputValue("#tone-channel"), "5");
  assert.equal(await second.locator("#current-tone").innerText(), "Marimba");
  assert.equal(await second.locator(".tone.selected .label").innerText(), "Marimba");
  await second.selectOption("#tone-filter", "favourites");
  assert.deepEqual(await second.locator(".tone .label").allInnerTexts(), ["Rock Organ", "Tuba"]);
  assert.equal(await second.locator(".star.on").count(), 2);
  assert.deepEqual(await callsOf(second, "bvSelectTone"), [], "a restored tone is shown, not sent again");
  await second.context().close();
});

test("PortListMarksSuggestionsAndSaysWhatWentWrong", async () => {
  const page = await openApp({
    ports: [
      { name: "Midi Through Port-0", open: false, suggested: false },
      { name: "CASIO USB-MIDI", open: true, suggested: true },
      { name: "Digital Piano", open: false, suggested: true }
    ],
    portAnswers: {
      auto: { ok: false, error: "no keyboard port found" },
      "Midi Through Port-0": { ok: false, name: "Midi Through Port-0", error: "could not open the port (another program may be using it)" }
    }
  });
  await page.click(".tile[data-panel=port]");
  await page.waitForSelector(".port");
  const suggested = await page.locator(".port:has(.badge.amber) .grow").allInnerTexts();
  assert.deepEqual(suggested, ["CASIO USB-MIDI", "Digital Piano"]);
  assert.deepEqual(await page.locator(".port:has(.badge.ok) .grow").allInnerTexts(), ["CASIO USB-MIDI"]);

  const cases = [
    { click: "#port-auto", sent: "auto", message: "No keyboard port found.", kind: "bad" },
    { click: ".port[data-name='Midi Through Port-0'] button", sent: "Midi Through Port-0",
      message: "Could not open the port (another program may be using it): \u201cMidi Through Port-0\u201d.", kind: "bad" },
    { click: ".port[data-name='Digital Piano'] button", sent: "Digital Piano", message: "Sending to \u201cDigital Piano\u201d.", kind: "good" },
    { click: "#port-off", sent: "", message: "Direct output is off.", kind: "good" }
  ];
  for (const c of cases) {
    const before = (await callsOf(page, "bvMidiOutputs")).length;
    await page.click(c.click);
    await page.waitForFunction((n) => window.__standIn.callsOf("bvMidiOutputs").length > n, before);
    const [name] = await lastCall(page, "bvSetDirectOutput");
    assert.equal(name, c.sent);
    assert.equal(await page.locator("#port-message").innerText(), c.message);
    assert.equal(await page.locator("#port-message").getAttribute("class"), "msg " + c.kind);
  }
  await page.context().close();
});

test("EchoSwitchAndRawMidiReachTheHost", async () => {
  const page = await openApp();
  await page.click(".tile[data-panel=port]");
  await page.check("#echo");
  assert.deepEqual(await lastCall(page, "bvSetEcho"), [true]);
  const cases = [
    { text: "B0 07 64", bytes: [0xb0, 0x07, 0x64] },
    { text: "0xC0, 5", bytes: [0xc0, 0x05] },
    { text: "f8", bytes: [0xf8] },
    { text: "90 3C 64 00", error: /at most three bytes/ },
    { text: "40 10", error: /status byte/ },
    { text: "90 zz", error: /not a hex byte/ },
    { text: "90 3C 80", error: /00 to 7F/ }
  ];
  for (const c of cases) {
    const before = (await callsOf(page, "bvSendMidi")).length;
    await page.fill("#raw-midi", c.text);
    await page.click("#raw-send");
    const message = await page.locator("#raw-message").innerText();
    if (c.bytes) {
      assert.deepEqual(await lastCall(page, "bvSendMidi"), [c.bytes], c.text);
    } else {
      assert.match(message, c.error, c.text);
      assert.equal((await callsOf(page, "bvSendMidi")).length, before, c.text);
    }
  }
  await page.context().close();
});

test("LiveMonitorLightsHeldKeysAndLogsControllersAndPrograms", async () => {
  const page = await openApp();
  await page.click(".tile[data-panel=monitor]");
  await emit(page, "bvNote", { ch: 1, note: 60, vel: 100, on: true });
  await emit(page, "bvNote", { ch: 1, note: 61, vel: 90, on: true });
  assert.deepEqual(await page.locator(".key.lit").evaluateAll((keys) => keys.map((k) => Number(k.dataset.note))), [60, 61]);
  assert.match(await page.locator("#held").innerText(), /C4 C\u266f4/);
  await emit(page, "bvNote", { ch: 1, note: 60, vel: 0, on: false });
  assert.deepEqual(await page.locator(".key.lit").evaluateAll((keys) => keys.map((k) => Number(k.dataset.note))), [61]);

  await emit(page, "bvMidi", { kind: "cc", ch: 1, d1: 64, d2: 127 });
  await emit(page, "bvMidi", { kind: "pc", ch: 2, d1: 5, d2: 0 });
  await emit(page, "bvMidi", { kind: "pc", via: "program", ch: 1, d1: 3, d2: 0 });
  await emit(page, "bvMidi", { kind: "note", ch: 1, d1: 60, d2: 100 });
  const log = await page.locator("#midi-log li").allInnerTexts();
  assert.equal(log.length, 3);
  assert.match(log[0], /Program 3[\s\S]*host program/);
  assert.match(log[1], /Program 5[\s\S]*ch 2/);
  assert.match(log[2], /CC 64 Sustain = 127/);
  assert.equal(await page.locator("#midi-log li.host").count(), 1);

  await emit(page, "bvTransport", { bpm: 98.5, playing: true });
  assert.match(await page.locator("#bv-tempo").innerText(), /98\.5 BPM\s*playing/);
  await page.context().close();
});

// The groove player's pattern format: what it reads and the ranges it keeps.
function assertPlayablePattern(pattern, label) {
  assert.equal(typeof pattern.lengthBeats, "number", label);
  assert.ok(pattern.lengthBeats >= 0.25, label);
  assert.equal(typeof pattern.freeRun, "boolean", label);
  assert.ok(Array.isArray(pattern.events) && pattern.events.length > 0, label);
  for (const e of pattern.events) {
    assert.equal(typeof e, "object", label);
    assert.ok(e.beat >= 0 && e.beat < pattern.lengthBeats, label + " beat " + e.beat);
    assert.ok(e.dur >= 0.01 && e.dur < pattern.lengthBeats, label + " dur " + e.dur);
    assert.ok(Number.isInteger(e.ch) && e.ch >= 1 && e.ch <= 16, label + " ch " + e.ch);
    assert.ok(Number.isInteger(e.note) && e.note >= 0 && e.note <= 127, label + " note " + e.note);
    assert.ok(Number.isInteger(e.vel) && e.vel >= 1 && e.vel <= 127, label + " vel " + e.vel);
  }
}

test("PlayingAGrooveSendsAPatternTheGroovePlayerAccepts", async () => {
  const page = await openApp();
  await page.selectOption("#tone-channel", "4");
  await page.click(".tile[data-panel=grooves]");
  const cases = [
    { id: "rock", channels: [10] },
    { id: "bass", channels: [4] },
    { id: "arp", channels: [4] }
  ];
  for (const c of cases) {
    await page.click(`.groove[data-groove=${c.id}]`);
    await page.click("#groove-play");
    const [pattern] = await lastCall(page, "bvPlayGroove");
    assertPlayablePattern(pattern, c.id);
    assert.deepEqual([...new Set(pattern.events.map((e) => e.ch))], c.channels, c.id);
    assert.equal(pattern.freeRun, false);
  }

  await page.check("#free-run");
  const [freeRunning] = await lastCall(page, "bvPlayGroove");
  assert.equal(freeRunning.freeRun, true, "switching free-run resends the playing groove");

  await page.click(".groove[data-groove=steps]");
  await page.click("#groove-play");
  await page.click("[aria-label='Kick step 1']");
  await page.click("[aria-label='Snare step 5']");
  await page.click("[aria-label='Hi-hat step 16']");
  const [steps] = await lastCall(page, "bvPlayGroove");
  assertPlayablePattern(steps, "steps");
  assert.deepEqual(steps.events.map((e) => [e.beat, e.note, e.ch]).sort((a, b) => a[0] - b[0]),
                   [[0, 36, 10], [1, 38, 10], [3.75, 42, 10]]);

  await page.click("#groove-stop");
  assert.equal((await callsOf(page, "bvStopGroove")).length, 1);
  await page.context().close();
});

test("UpdateNoticeVersionAndHostAreShown", async () => {
  const update = { latest: "0.4.0", url: "https://brelvon.studio/download/", notes: "Faster", mac: "", windows: "" };
  const page = await openApp({ update });
  assert.match(await page.locator("#bv-about").innerText(), /v0\.3\.9.*Stand-in.*Standalone/);
  assert.match(await page.locator("#bv-notice").innerText(), /Brelvon 0\.4\.0 is ready: Faster/);
  await page.click("#bv-notice");
  assert.deepEqual(await lastCall(page, "bvOpenExternal"), [update.url]);
  await page.context().close();
});

test("WithoutBrelvonHostThePageAsksToBeOpenedInsideBrelvon", async () => {
  const page = await openApp({}, { withHost: false });
  assert.ok(await page.locator("#bv-outside").isVisible());
  assert.match(await page.locator("#bv-outside").innerText(), /Open inside Brelvon/);
  assert.equal(await page.locator("#bv-tiles").isVisible(), false);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// The editor's offline cache serves the page and the four scripts under its
// own root and answers nothing else.
test("PageWorksFromTheOfflineCacheWithOnlyItsFourScripts", async () => {
  const fetchText = async (p) => (await fetch(baseUrl + p)).text();
  const cache = { "/offline": ["text/html", await fetchText("/studio/plugin/app/")] };
  for (const p of ["/studio/bv-theme.js", "/studio/bv-menu-tiles.js", "/studio/bv-menu-icons.js", "/studio/plugin/connect.js"]) {
    const text = await fetchText(p);
    assert.ok(text.length > 200 && !text.includes("<html"), p);
    cache[p] = ["text/javascript", text];
  }
  assert.ok(cache["/offline"][1].length > 1000 && cache["/offline"][1].includes("<html"));

  const context = await browser.newContext({ viewport: { width: 537, height: 940 } });
  const page = await context.newPage();
  const refused = [];
  await context.route("**/*", (route) => {
    const url = new URL(route.request().url());
    const entry = url.origin === "http://juce.backend" ? cache[url.pathname] : undefined;
    if (entry) return route.fulfill({ status: 200, contentType: entry[0], body: entry[1] });
    refused.push(url.href);
    return route.abort();
  });
  await page.addInitScript((s) => { window.__standInSetup = s; }, {});
  await page.addInitScript(standInScript);
  await page.addInitScript(bridgeScript);
  await page.goto("http://juce.backend/offline");
  await page.waitForFunction(() => window.__standIn.calls.some((c) => c.name === "bvInfo"));
  await clickTone(page, "Vibraphone");
  const [sent] = await lastCall(page, "bvSelectTone");
  assert.deepEqual([sent.msb, sent.lsb, sent.pc], [121, 0, 11]);
  assert.deepEqual(refused, []);
  await context.close();
});

test("ReadableAtTheDefaultAndTheMinimumEditorSize", async () => {
  const sizes = [{ width: 537, height: 940 }, { width: 380, height: 420 }];
  for (const viewport of sizes) {
    const page = await openApp({ ports: [{ name: "CASIO USB-MIDI", open: true, suggested: true }] }, { viewport });
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `no sideways scrolling at ${viewport.width}x${viewport.height}`);
    for (const panel of ["tones", "port", "monitor", "grooves"]) {
      await page.click(`.tile[data-panel=${panel}]`);
      const tileFits = await page.locator(".tile").evaluateAll((t) => t.every((n) => n.scrollWidth <= n.clientWidth + 1));
      assert.ok(tileFits, `tile labels fit at ${viewport.width}`);
      if (screenshotDir) {
        fs.mkdirSync(screenshotDir, { recursive: true });
        await page.screenshot({ path: path.join(screenshotDir, `studio-${panel}-${viewport.width}x${viewport.height}.png`) });
      }
    }
    await page.context().close();
  }
});

test("PortLossAndReturnShowAtOnceWithTheirTimeAndPanicReachesTheHost", async () => {
  const page = await openApp({ ports: [{ name: "Digital Piano", open: true, suggested: true }] });
  await page.click(".tile[data-panel=port]");
  await page.waitForSelector(".port");
  const at = (h, m, s) => new Date(2026, 0, 5, h, m, s).getTime();
  const cases = [
    { event: { state: "lost", name: "Digital Piano", time: at(9, 7, 3) }, kind: "bad",
      text: "Lost the keyboard port \u201cDigital Piano\u201d (09:07:03); it comes back by itself when the keyboard does." },
    { event: { state: "failed", name: "Digital Piano", error: "could not open the port (another program may be using it)", time: at(9, 8, 0) },
      kind: "bad", text: "Could not open the port (another program may be using it): \u201cDigital Piano\u201d (09:08:00)." },
    { event: { state: "reconnected", name: "Digital Piano", time: at(21, 15, 59) }, kind: "good",
      text: "Reconnected to \u201cDigital Piano\u201d (21:15:59)." }
  ];
  for (const c of cases) {
    const lists = (await callsOf(page, "bvMidiOutputs")).length;
    await emit(page, "bvPort", c.event);
    assert.equal(await page.locator("#port-status").innerText(), c.text);
    assert.equal(await page.locator("#port-status").getAttribute("class"), "msg " + c.kind);
    await page.waitForFunction((n) => window.__standIn.callsOf("bvMidiOutputs").length > n, lists);
    if (screenshotDir)
      await page.screenshot({ path: path.join(screenshotDir, `studio-port-${c.event.state}.png`) });
  }

  await page.click("#bv-panic");
  await lastCall(page, "bvSendPanic");
  await page.click(".tile[data-panel=grooves]");
  assert.ok(await page.locator("#bv-panic").isVisible(), "the panic button stays at hand on every panel");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
