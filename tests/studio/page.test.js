// The page as a whole: every panel at three sizes (screenshots, an axe-core
// audit, nothing cut off, no empty half-screens), the tabs and the keyboard
// focus, the header, one update notice, the offline copy, the page
// outside the plug-in, and its Content-Security-Policy.
"use strict";

const { test, before, after } = require("node:test");
const fs = require("node:fs");
const path = require("node:path");
const { assert, bridgeSource, sizes, ports, startStudio, callsOf, lastCall, emit, pickTone, showPanel, chooseFiles, shoot, audit } = require("./support");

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
// reaches the bottom of the panel area.
test("TheDefaultSizeShowsWholePanelsWithoutEmptySpace", async () => {
  const page = await studio.open({ ports });
  for (const panel of panels) {
    await showPanel(page, panel);
    const gap = await page.evaluate((name) => {
      const main = document.getElementById("bv-main").getBoundingClientRect();
      const fill = document.querySelector("#panel-" + name + " .fill").getBoundingClientRect();
      return main.bottom - fill.bottom;
    }, panel);
    assert.ok(gap >= 0 && gap <= 20, panel + " reaches the bottom (" + gap + " px left)");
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
    { panel: "tones", focus: ".tone[data-id='gm2:121:0:11'] .pick", key: "Enter", then: "pick:gm2:121:0:11" },
    { panel: "tones", focus: ".tone[data-id='gm2:121:0:11'] .star", key: "Space", then: "star:gm2:121:0:11" },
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
    { format: "Standalone", host: "Unknown", about: "v0.3.9 \u00b7 Standalone" },
    { format: "VST3", host: "Bitwig Studio", about: "v0.3.9 \u00b7 VST3 in Bitwig Studio" },
    { format: "Undefined", host: "REAPER", about: "v0.3.9 \u00b7 REAPER" },
    { format: "Undefined", host: "Unknown", about: "v0.3.9 \u00b7 plug-in" }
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
// from the bridge's banner alike; a platform the document names no download
// for gets the download page.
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
    const cache = Object.assign({ "/offline": ["text/html", c.page] }, files);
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
    await tab.addInitScript(fs.readFileSync(path.join(__dirname, "host-stand-in.js"), "utf8"));
    await tab.addInitScript(bridgeSource);
    await tab.goto("http://juce.backend/offline");
    await tab.waitForFunction(() => window.__standIn.calls.some((c) => c.name === "bvInfo"));
    await pickTone(tab, "Vibraphone");
    const [sent] = await lastCall(tab, "bvSelectTone");
    assert.deepEqual([sent.msb, sent.lsb, sent.pc], [121, 0, 11]);
    assert.equal(await tab.locator("#bv-offline-text").innerText(), c.says);
    await tab.click("#bv-offline-retry");
    assert.equal((await callsOf(tab, "bvRetryOnline")).length, 1);
    assert.deepEqual(refused, []);
    await shoot(tab, c.page === page ? "studio-offline-saved-copy" : "studio-offline-built-in-copy");
    await context.close();
  }
});

// The page runs its own scripts, style and button handler, and nothing a page
// or anything in it could add: an inline script, a handler, a script or style
// from elsewhere.
test("ThePageRunsNoScriptButItsOwn", async () => {
  const page = await studio.open();
  const policy = await page.evaluate(() => document.querySelector("meta[http-equiv='Content-Security-Policy']").content);
  assert.match(policy, /^default-src 'none'; script-src 'self' 'unsafe-hashes' 'sha256-[^']+'; style-src 'sha256-[^']+'; base-uri 'none'$/);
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
