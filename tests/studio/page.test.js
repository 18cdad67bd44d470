// The page as a whole: every panel at three sizes (screenshots, an axe-core
// audit, nothing cut off, no empty half-screens), the tabs and the keyboard
// focus, the header, one update notice, the offline copy, the page
// outside the plug-in, and its Content-Security-Policy.
"use strict";

const { test, before, after } = require("node:test");
const fs = require("node:fs");
const path = require("node:path");
const { assert, version, appPath, bridgeSource, bridgeScript, sizes, ports, startStudio, callsOf, lastCall, emit, pickTone, showPanel, chooseFiles, shoot, audit } = require("./support");

const panels = ["tones", "port", "monitor", "grooves", "setups"];
const stage88 = fs.readFileSync(path.join(__dirname, "fixtures/stage-88.midnam"), "utf8");

let studio;
before(async () => { studio = await startStudio(); });
after(async () => { await studio.stop(); });

// A studio in use: a list imported, a tone picked, notes played, a groove
// playing, a setup saved.
async function inUse(viewport) {
  const page = await studio.open({ ports, format: "VST3", host: "Ardour" }, { viewport });
  await chooseFiles(page, "#list-file", [{ name: "Acme_Stage_88.midnam", content: stage88 }]);
  await page.waitForFunction(() => document.getElementById("list-message").textContent.startsWith("Imported"));
  await page.locator(".tone .pick", { hasText: "Jazz Organ" }).click();
  await page.locator(".tone", { hasText: "Jazz Organ" }).locator(".star").click();
  await showPanel(page, "monitor");
  for (const [id, e] of [["bvNote", { ch: 1, note: 48, vel: 92, on: true }], ["bvNote", { ch: 1, note: 55, vel: 80, on: true }],
                         ["bvMidi", { kind: "cc", ch: 1, d1: 64, d2: 127 }], ["bvMidi", { kind: "pc", ch: 1, d1: 17, d2: 0 }]])
    await emit(page, id, e);
  await showPanel(page, "grooves");
  await page.check("#free-run");
  await page.click("#groove-play");
  await showPanel(page, "setups");
  await page.fill("#setup-name", "Gospel set");
  await page.click("#setup-save");
  return page;
}

test("EveryPanelAtThreeSizesIsWholeAndPassesTheAudit", async () => {
  for (const [label, viewport] of Object.entries(sizes)) {
    const page = await inUse(viewport);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `no sideways scrolling at ${label}`);
    for (const panel of panels) {
      await showPanel(page, panel);
      await page.waitForTimeout(60);
      const tilesFit = await page.locator(".tile span").evaluateAll((t) => t.every((n) => n.scrollWidth <= n.clientWidth + 1));
      assert.ok(tilesFit, `tab labels fit at ${label}`);
      assert.deepEqual(await audit(page), [], `axe-core on ${panel} at ${label}`);
      await shoot(page, `studio-${panel}-${label}-${viewport.width}x${viewport.height}`);
    }
    if (label !== "small") {
      const about = await page.locator("#bv-about").evaluate((n) => n.scrollWidth <= n.clientWidth + 1);
      assert.ok(about, `the header is not cut off at ${label}`);
    }
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});

// At the default size each panel fills the window: the card that grows
// reaches the bottom of the panel area (or beyond it, where the panel
// scrolls).
test("TheDefaultSizeShowsWholePanelsWithoutEmptySpace", async () => {
  const page = await studio.open({ ports });
  for (const panel of panels) {
    await showPanel(page, panel);
    const gap = await page.evaluate((name) => {
      const main = document.getElementById("bv-main").getBoundingClientRect();
      const fill = document.querySelector("#panel-" + name + " .fill").getBoundingClientRect();
      return main.bottom - fill.bottom;
    }, panel);
    assert.ok(gap <= 20, panel + " reaches the bottom (" + gap + " px left)");
  }
  await page.context().close();

  const wide = await studio.open({ ports }, { viewport: sizes.wide });
  for (const panel of panels) {
    await showPanel(wide, panel);
    const [left, right] = await wide.locator("#panel-" + panel + " > .col").evaluateAll((cols) => cols.map((c) => c.getBoundingClientRect()));
    assert.ok(right.left >= left.right && Math.abs(right.top - left.top) < 2, panel + " in two columns");
  }
  await wide.context().close();
});

test("TabsFollowTheAriaTabsPattern", async () => {
  const page = await studio.open();
  const selected = () => page.evaluate(() => {
    const tab = document.activeElement;
    return [tab.dataset.panel, tab.getAttribute("aria-selected"), document.getElementById(tab.getAttribute("aria-controls")).hidden,
            [...document.querySelectorAll("[role=tab]")].filter((t) => t.tabIndex === 0).length];
  });
  await page.focus(".tile[data-panel=tones]");
  const cases = [["ArrowRight", "port"], ["ArrowRight", "monitor"], ["End", "setups"], ["ArrowRight", "tones"], ["ArrowLeft", "setups"], ["Home", "tones"]];
  for (const [key, panel] of cases) {
    await page.keyboard.press(key);
    assert.deepEqual(await selected(), [panel, "true", false, 1], key + " -> " + panel);
  }
  assert.equal(await page.getAttribute("#panel-tones", "aria-labelledby"), "tab-tones");
  await page.context().close();

  // The panels share one scrolling area: each comes back where it was left.
  const small = await studio.open({}, { viewport: sizes.small });
  const scrolled = () => small.evaluate(() => document.getElementById("bv-main").scrollTop);
  await showPanel(small, "grooves");
  await small.evaluate(() => { document.getElementById("bv-main").scrollTop = 150; });
  const left = await scrolled();
  assert.ok(left > 0);
  await showPanel(small, "port");
  assert.equal(await scrolled(), 0, "another panel starts at its top");
  await showPanel(small, "grooves");
  assert.equal(await scrolled(), left, "and the first comes back where it was");
  await small.context().close();
});

// After each action the focus is where the musician acted (or on what
// replaced it), never on the page's body.
test("TheFocusStaysOnTheElementActedOn", async () => {
  const page = await studio.open({ ports });
  const focused = () => page.evaluate(() => document.activeElement.getAttribute("data-focus") || document.activeElement.id);
  const cases = [
    { panel: "tones", focus: "#tone-list", key: "Enter", then: "tone-list" },
    { panel: "tones", focus: "#tone-list", key: "f", then: "tone-list" },
    { panel: "tones", focus: "#tone-channel", key: "ArrowDown", then: "tone-channel" },
    { panel: "port", focus: ".port[data-name='Midi Through Port-0'] button", key: "Enter", then: "use:Midi Through Port-0" },
    { panel: "port", focus: "#port-off", key: "Enter", then: "port-off" },
    { panel: "grooves", focus: ".groove[data-groove=bass]", key: "Enter", then: "groove:bass" },
    { panel: "grooves", focus: "#groove-play", key: "Enter", then: "groove-play" },
    { panel: "grooves", focus: "#pattern-new", key: "Enter", then: "pattern-name" },
    { panel: "setups", focus: "#setup-save", key: "Enter", then: "setup-save" },
    { panel: "setups", focus: ".recall", key: "Enter", then: "recall:Setup 1" }
  ];
  for (const c of cases) {
    await showPanel(page, c.panel);
    await page.focus(c.focus);
    await page.keyboard.press(c.key);
    await page.waitForTimeout(150);
    assert.equal(await focused(), c.then, c.focus + " " + c.key);
  }
  await page.context().close();
});

// Every control shows where the keyboard focus is.
test("EveryControlShowsTheKeyboardFocus", async () => {
  const page = await studio.open({ ports });
  for (const panel of panels) {
    await showPanel(page, panel);
    await page.focus(".tile[data-panel=" + panel + "]");
    const seen = new Set();
    for (let i = 0; i < 60; ++i) {
      await page.keyboard.press("Tab");
      const info = await page.evaluate(() => {
        const e = document.activeElement;
        const style = getComputedStyle(e);
        return { key: e.id || e.getAttribute("data-focus") || e.outerHTML.slice(0, 60), inPanel: !!e.closest(".panel.shown"),
                 ring: style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2 };
      });
      if (!info.inPanel || seen.has(info.key))
        break;
      seen.add(info.key);
      assert.ok(info.ring, panel + ": " + info.key + " shows no focus ring");
    }
    assert.ok(seen.size >= 3, panel + ": " + [...seen].join(", "));
  }
  await page.context().close();
});

test("TheHeaderSaysWhereBrelvonRuns", async () => {
  const cases = [
    { format: "Standalone", host: "Unknown", about: `v${version} \u00b7 Standalone` },
    { format: "VST3", host: "Bitwig Studio", about: `v${version} \u00b7 VST3 in Bitwig Studio` },
    { format: "Undefined", host: "REAPER", about: `v${version} \u00b7 REAPER` },
    { format: "Undefined", host: "Unknown", about: `v${version} \u00b7 plug-in` }
  ];
  for (const c of cases) {
    const page = await studio.open({ format: c.format, host: c.host });
    await page.waitForFunction((a) => document.getElementById("bv-about").textContent === a, c.about);
    await page.context().close();
  }
  const page = await studio.open();
  assert.match(await page.locator("#bv-tempo").innerText(), /^120 BPM\s*stopped$/);
  await emit(page, "bvTransport", { bpm: 98.5, playing: true });
  assert.match(await page.locator("#bv-tempo").innerText(), /^98\.5 BPM\s*playing$/);
  await page.context().close();
});

// The page's own update notice is the only one: the bridge script shows its
// banner only on pages without an element of the id bv-update.
test("OneUpdateNoticeThePagesOwn", async () => {
  const update = { latest: "0.4.0", url: "https://brelvon.studio/download/", notes: "Faster", mac: "/download/mac", linux: "/download/linux", windows: "/download/windows" };
  const page = await studio.open({ update });
  const notices = () => page.evaluate(() => [...document.querySelectorAll("#bv-update")].map((n) => [n.className, n.hidden, n.textContent, n.querySelectorAll("svg").length]));
  assert.deepEqual(await notices(), [["notice", false, "Brelvon 0.4.0 is ready: Faster \u00b7 get it", 1]], "one notice, its icon drawn, not an emoji");
  await emit(page, "bvUpdate", update);
  assert.equal((await notices()).length, 1, "an announcement while the page is open adds no second notice");
  await page.click("#bv-update");
  assert.deepEqual(await lastCall(page, "bvOpenExternal"), ["https://brelvon.studio/download/linux"], "the address the bridge's banner opens: the download for Linux");
  const box = await page.locator("#bv-update").boundingBox();
  const tabs = await page.locator("#bv-tiles").boundingBox();
  assert.ok(box.y + box.height <= tabs.y, "the notice sits above the tabs, covering nothing");
  await page.context().close();

  // A page without a notice of its own gets the bridge's banner.
  const plain = await studio.open({}, { url: "/plain", studioPage: false });
  await plain.route("**/plain", (route) => route.fulfill({ contentType: "text/html", body: "<!doctype html><title>x</title><p>plain</p>" }));
  await plain.reload();
  await plain.waitForFunction(() => !!window.BrelvonHost);
  await plain.evaluate((u) => window.__standIn.emit("bvUpdate", u), update);
  assert.match(await plain.locator("#bv-update").innerText(), /Brelvon 0\.4\.0 is ready \u00b7 click to update/);
  await plain.context().close();
});

// The update opens this platform's download, from the studio's notice and
// from the bridge's banner alike, both by the bridge's openUpdate; a platform
// the document names no download for gets the download page, and so does the
// studio's notice where the bridge is older than openUpdate.
test("TheUpdateOpensThisPlatformsDownload", async () => {
  const url = "https://brelvon.studio/download/";
  const every = { latest: "0.4.0", url, mac: "/m.pkg", linux: "/l.deb", windows: "/w.exe" };
  const cases = [
    ["MacIntel", every, "https://brelvon.studio/m.pkg"],
    ["Linux x86_64", every, "https://brelvon.studio/l.deb"],
    ["Win32", every, "https://brelvon.studio/w.exe"],
    ["Linux x86_64", { latest: "0.4.0", url, mac: "/m.pkg", windows: "/w.exe" }, url],
    ["", { latest: "0.4.0", url }, url],
  ];
  for (const [platform, update, expected] of cases) {
    const what = `${JSON.stringify(platform)} with ${Object.keys(update).join(" ")}`;
    const page = await studio.open({ update }, { platform });
    await page.click("#bv-update");
    assert.deepEqual(await lastCall(page, "bvOpenExternal"), [expected], "the studio's notice, " + what);
    // The studio served to an earlier Brelvon, whose bridge has no openUpdate.
    await page.evaluate(() => { delete window.BrelvonHost.openUpdate; });
    await page.click("#bv-update");
    assert.deepEqual(await lastCall(page, "bvOpenExternal"), [url], "the studio's notice with an older bridge, " + what);
    await page.context().close();

    const plain = await studio.open({}, { url: "/plain", studioPage: false, platform });
    await plain.route("**/plain", (route) => route.fulfill({ contentType: "text/html", body: "<!doctype html><title>x</title><p>plain</p>" }));
    await plain.reload();
    await plain.waitForFunction(() => !!window.BrelvonHost);
    await plain.evaluate((u) => window.__standIn.emit("bvUpdate", u), update);
    await plain.click("#bv-update");
    assert.deepEqual(await lastCall(plain, "bvOpenExternal"), [expected], "the bridge's banner, " + what);
    await plain.context().close();
  }
});

// The studio's page and scripts as the service serves them.
async function studioFiles() {
  const fetchText = async (p) => (await fetch(studio.baseUrl + p)).text();
  const page = await fetchText("/studio/plugin/app/");
  const scripts = [...page.matchAll(/<script src="([^"]+)"><\/script>/g)].map((m) => m[1]);
  const files = {};
  for (const p of scripts)
    files[p] = ["text/javascript", await fetchText(p)];
  return { page, scripts, files };
}

// A tab on the editor's offline resources (cache: path -> [type, text]),
// which answer nothing else, with the stand-in configured by setup.
async function openOffline(cache, setup = {}) {
  const context = await studio.browser.newContext({ viewport: sizes.default });
  const tab = await context.newPage();
  const refused = [];
  await context.route("**/*", (route) => {
    const url = new URL(route.request().url());
    const entry = url.origin === "http://juce.backend" ? cache[url.pathname] : undefined;
    if (entry) return route.fulfill({ status: 200, contentType: entry[0], body: entry[1] });
    refused.push(url.href);
    return route.abort();
  });
  await tab.addInitScript((s) => { window.__standInSetup = s; }, { version, ...setup });
  await tab.addInitScript(fs.readFileSync(path.join(__dirname, "host-stand-in.js"), "utf8"));
  await tab.addInitScript(bridgeSource);
  await tab.goto("http://juce.backend/offline");
  await tab.waitForFunction(() => window.__standIn.calls.some((c) => c.name === "bvInfo"));
  return { context, tab, refused };
}

// The editor's offline resources serve the page and the four scripts under
// its own root and answer nothing else: the copy saved when last online, or
// the one built into Brelvon (marked on its html element); each says so.
test("PageWorksFromTheOfflineResourcesWithOnlyItsFourScripts", async () => {
  const fetchText = async (p) => (await fetch(studio.baseUrl + p)).text();
  const page = await fetchText("/studio/plugin/app/");
  const scripts = [...page.matchAll(/<script src="([^"]+)"><\/script>/g)].map((m) => m[1]);
  assert.deepEqual(scripts, ["/studio/bv-theme.js", "/studio/bv-menu-icons.js", "/studio/bv-menu-tiles.js", "/studio/plugin/connect.js"]);
  assert.ok(!/<link|<img|url\(/.test(page), "the page needs no other file");
  assert.ok(page.length > 1000 && page.includes("<html"));
  const files = {};
  for (const p of scripts) {
    const text = await fetchText(p);
    assert.ok(text.length > 200 && !text.includes("<html"), p);
    files[p] = ["text/javascript", text];
  }

  const cases = [
    { page, says: "You're offline right now. This is the studio as Brelvon saved it when you were last online." },
    { page: page.replace("<html lang=\"en\">", "<html lang=\"en\" data-brelvon-copy=\"built-in\">"),
      says: "You're offline right now. This is the studio built into Brelvon; tones, port, grooves and the monitor work as usual." }
  ];
  for (const c of cases) {
    const { context, tab, refused } = await openOffline(Object.assign({ "/offline": ["text/html", c.page] }, files));
    await pickTone(tab, "Vibraphone");
    const [sent] = await lastCall(tab, "bvSelectTone");
    assert.deepEqual([sent.msb, sent.lsb, sent.pc], [121, 0, 11]);
    assert.equal(await tab.locator("#bv-offline-text").innerText(), c.says);
    await tab.click("#bv-offline-retry");
    await tab.waitForFunction(() => window.__standIn.callsOf("bvRetryOnline").length === 1, null, { timeout: 5000 });
    assert.deepEqual(refused, []);
    await shoot(tab, c.page === page ? "studio-offline-saved-copy" : "studio-offline-built-in-copy");
    await context.close();
  }
});

// The page runs its own scripts and style, and nothing a page or anything
// in it could add: an inline script, a handler, a script or style from
// elsewhere.
test("ThePageRunsNoScriptButItsOwn", async () => {
  const page = await studio.open();
  const policy = await page.evaluate(() => document.querySelector("meta[http-equiv='Content-Security-Policy']").content);
  assert.match(policy, /^default-src 'none'; script-src 'self'; style-src 'sha256-[^']+'; base-uri 'none'$/);
  const ran = await page.evaluate(async () => {
    window.ran = [];
    const inline = document.createElement("script");
    inline.textContent = "window.ran.push('inline script')";
    document.body.append(inline);
    const handler = document.createElement("div");
    handler.setAttribute("onclick", "window.ran.push('handler')");
    document.body.append(handler);
    handler.click();
    const foreign = document.createElement("script");
    foreign.src = "data:text/javascript,window.ran.push('data script')";
    const loaded = new Promise((resolve) => { foreign.onload = foreign.onerror = resolve; });
    document.body.append(foreign);
    await loaded;
    const styled = document.createElement("p");
    styled.setAttribute("style", "color: rgb(1, 2, 3)");
    document.body.append(styled);
    if (getComputedStyle(styled).color === "rgb(1, 2, 3)")
      window.ran.push("style attribute");
    return window.ran;
  });
  assert.deepEqual(ran, []);
  assert.ok(await page.locator("#bv-tiles").isVisible(), "the page's own scripts and style run");
  assert.notEqual(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), "rgba(0, 0, 0, 0)");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("WithoutBrelvonHostThePageAsksToBeOpenedInsideBrelvon", async () => {
  const page = await studio.open({}, { withHost: false });
  assert.ok(await page.locator("#bv-outside").isVisible());
  assert.match(await page.locator("#bv-outside").innerText(), /Open inside Brelvon/);
  assert.equal(await page.locator("#bv-tiles").isVisible(), false);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// The notice of the offline copy folds to a line and stays folded; "Try
// again" shows that it tries, and the offline page it brings back says when
// it tried and what it found.
test("TheOfflineNoticeFoldsAndTryAgainSaysWhatItFound", async () => {
  const { page, files } = await studioFiles();
  const cache = Object.assign({ "/offline": ["text/html", page.replace("<html lang=\"en\">", "<html lang=\"en\" data-brelvon-copy=\"built-in\">")] }, files);
  const first = await openOffline(cache);
  const notice = first.tab.locator("#bv-offline");
  const tall = (await notice.boundingBox()).height;
  await first.tab.click("#bv-offline-fold");
  assert.equal(await first.tab.getAttribute("#bv-offline-fold", "aria-expanded"), "false");
  const line = (await first.tab.locator("#bv-offline-retry").boundingBox()).height + 12;
  assert.ok((await notice.boundingBox()).height <= line && (await notice.boundingBox()).height < tall, "one line");
  await shoot(first.tab, "studio-offline-folded");

  await first.tab.click("#bv-offline-retry");
  assert.equal(await first.tab.locator("#bv-offline-retry").innerText(), "Trying\u2026");
  assert.equal(await first.tab.isDisabled("#bv-offline-retry"), true);
  assert.equal(await first.tab.locator("#bv-offline-text").innerText(), "Trying to reach the studio service\u2026");
  await first.tab.waitForFunction(() => window.__standIn.callsOf("bvRetryOnline").length === 1);
  const kept = await first.tab.evaluate(() => {
    const calls = window.__standIn.calls;
    const retry = calls.findIndex((c) => c.name === "bvRetryOnline");
    return calls.slice(0, retry).some((c) => c.name === "bvSaveState" && JSON.parse(c.params[0]).retriedAt > 0);
  });
  assert.ok(kept, "the try is kept before the page goes");
  const stored = await first.tab.evaluate(() => window.__standIn.stored);
  await first.context.close();

  // The service still cannot be reached: the editor shows the offline page again.
  const again = await openOffline(cache, stored);
  assert.match(await again.tab.locator("#bv-offline-text").innerText(),
               /^Tried again at \d\d:\d\d:\d\d: the studio service still cannot be reached\. This is the studio built into Brelvon/);
  assert.equal(await again.tab.getAttribute("#bv-offline", "class"), "notice offline folded", "still folded");
  await again.tab.waitForTimeout(250);
  assert.equal(JSON.parse((await again.tab.evaluate(() => window.__standIn.stored)).ui).retriedAt, 0, "said once");
  assert.deepEqual(await audit(again.tab), []);
  await again.context.close();
});

// Inside Brelvon the first picture is the studio: never the card asking to
// open it inside Brelvon, never a guess at the format.
test("TheFirstPaintShowsTheStudio", async () => {
  const context = await studio.browser.newContext({ viewport: sizes.default });
  const tab = await context.newPage();
  let release;
  const held = new Promise((r) => { release = r; });
  await context.route("**/studio/*.js", async (route) => { await held; return route.continue(); });
  await context.route("**/studio/plugin/connect.js", async (route) => { await held; return route.continue(); });
  await tab.addInitScript((s) => { window.__standInSetup = s; }, { version, format: "Standalone" });
  await tab.addInitScript(fs.readFileSync(path.join(__dirname, "host-stand-in.js"), "utf8"));
  await tab.addInitScript(bridgeScript);
  await tab.addInitScript(() => {
    window.__about = [];
    new MutationObserver(() => {
      const about = document.getElementById("bv-about");
      if (about && window.__about[window.__about.length - 1] !== about.textContent)
        window.__about.push(about.textContent);
    }).observe(document, { childList: true, subtree: true, characterData: true });
  });
  await tab.goto(studio.baseUrl + appPath, { waitUntil: "commit" });
  await tab.waitForSelector("#bv-outside", { state: "attached" });
  await tab.waitForTimeout(300);
  assert.equal(await tab.locator("#bv-outside").isVisible(), false, "no card while the scripts load");
  release();
  await tab.waitForFunction(() => window.__standIn.calls.some((c) => c.name === "bvInfo") && /Standalone/.test(document.getElementById("bv-about").textContent));
  const seen = await tab.evaluate(() => window.__about);
  assert.ok(seen.every((t) => !/plug-in/.test(t)), "the header never said plug-in: " + seen.join(" | "));
  await context.close();
});

// Every symbol is drawn, none is a character a machine's fonts may lack.
test("SymbolsAreDrawnNotTakenFromFonts", async () => {
  const page = await studio.open({ ports, update: { latest: "0.4.0", url: "https://brelvon.studio/download/" } });
  const symbols = /[\u2190-\u265f\u2670-\u2bff\u{1f000}-\u{1faff}]/u;
  for (const panel of panels) {
    await showPanel(page, panel);
    if (panel === "grooves")
      await page.click("#groove-play");
    const found = await page.evaluate((source) => {
      const pattern = new RegExp(source, "u");
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      const hits = [];
      for (let n = walker.nextNode(); n; n = walker.nextNode())
        if (pattern.test(n.textContent) && n.parentElement.closest("[hidden]") === null)
          hits.push(n.textContent.trim().slice(0, 40));
      return hits.concat([...document.querySelectorAll("option")].filter((o) => pattern.test(o.textContent)).map((o) => o.textContent));
    }, symbols.source);
    assert.deepEqual(found, [], panel);
  }
  await page.context().close();
});

// Panic silences, stops the groove and says what it sent, in the status line.
test("PanicSaysWhatItSentAndStopsTheGroove", async () => {
  const page = await studio.open({ ports });
  await page.evaluate(() => { document.getElementById("play-card").open = true; });
  await page.keyboard.down("a");
  await showPanel(page, "grooves");
  await page.click("#groove-play");
  await page.click("#bv-panic");
  await lastCall(page, "bvSendPanic");
  assert.equal((await callsOf(page, "bvStopGroove")).length, 1);
  assert.equal(await page.locator("#bv-status").innerText(),
               "Panic: sustain off, all sounds off and all notes off on all 16 channels, to \u201cCASIO USB-MIDI\u201d and the program's MIDI output; Rock beat stopped.");
  assert.equal(await page.locator("#groove-message").innerText(), "Stopped.");
  const notes = (await callsOf(page, "bvSendMidi")).map(([b]) => b);
  assert.deepEqual(notes.slice(-1), [[0x80, 48, 0]], "the key the page held is let go");
  await page.keyboard.up("a");
  assert.equal((await callsOf(page, "bvSendMidi")).length, notes.length, "and not let go twice");
  await page.click("#bv-panic");
  assert.match(await page.locator("#bv-status").innerText(), /16 channels, to .*output\.$/, "with nothing playing, nothing stopped");
  await page.context().close();
});

// A message appears in a place kept for it: the controls around it stay
// where they were, under the pointer. One too long for its place scrolls
// inside it and takes the keyboard focus for that.
test("MessagesKeepTheirPlaceAndNeverMoveTheControls", async () => {
  const page = await studio.open({ ports });
  const at = (selector) => page.locator(selector).boundingBox();
  const list = await at("#tone-list");
  await pickTone(page, "Church Bells");
  assert.match(await page.locator("#tone-message").innerText(), /^Church Bells sent/);
  assert.deepEqual(await at("#tone-list"), list, "the tone list stays put on the first pick");
  await showPanel(page, "setups");
  const exportButton = await at("#setups-export");
  await page.click("#setup-save");
  assert.match(await page.locator("#setup-message").innerText(), /^Saved/);
  assert.deepEqual(await at("#setups-export"), exportButton, "Export stays put after Save current");
  await showPanel(page, "tones");
  await chooseFiles(page, "#list-file", [{ name: "a.csv", content: "x" }, { name: "b.csv", content: "y" }, { name: "c.csv", content: "z" }]);
  await page.waitForFunction(() => document.getElementById("list-message").textContent.startsWith("Refused"));
  assert.equal(await page.getAttribute("#list-message", "tabindex"), "0", "a long report can be scrolled from the keyboard");
  assert.equal(await page.getAttribute("#tone-message", "tabindex"), null);
  await page.context().close();
});
