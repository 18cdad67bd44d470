// The keyboard's port, the status line every panel shows, echo as the
// processor reports it, raw messages and the log of what was sent.
"use strict";

const { test, before, after } = require("node:test");
const { assert, ports, startStudio, callsOf, emit, lastCall, nextCall, message, pickTone, showPanel, shoot } = require("./support");

let studio;
before(async () => { studio = await startStudio(); });
after(async () => { await studio.stop(); });

const status = (page) => message(page, "#bv-status");

test("PortListMarksSuggestionsAndSaysWhatWentWrong", async () => {
  const page = await studio.open({
    format: "VST3",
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
  await showPanel(page, "port");
  await page.waitForSelector(".port");
  assert.deepEqual(await page.locator(".port:has(.badge.amber) .grow").allInnerTexts(), ["CASIO USB-MIDI", "Digital Piano"]);
  assert.deepEqual(await page.locator(".port.open .grow").allInnerTexts(), ["CASIO USB-MIDI"]);

  const cases = [
    { click: "#port-auto", sent: "auto", kind: "bad",
      message: "No keyboard port found. Still sending to \u201cCASIO USB-MIDI\u201d." },
    { click: ".port[data-name='Midi Through Port-0'] button", sent: "Midi Through Port-0", kind: "bad",
      message: "Could not open the port (another program may be using it): \u201cMidi Through Port-0\u201d. Still sending to \u201cCASIO USB-MIDI\u201d." },
    { click: ".port[data-name='Digital Piano'] button", sent: "Digital Piano", kind: "good",
      message: "Sending to \u201cDigital Piano\u201d and the host's MIDI output.",
      status: "MIDI goes to \u201cDigital Piano\u201d and the host's MIDI output \u00b7 echo off" },
    { click: "#port-off", sent: "", kind: "warn", message: "Keyboard port off: MIDI goes to the host's MIDI output only.",
      status: "No keyboard port: MIDI goes to the host's MIDI output only \u00b7 echo off" }
  ];
  for (const c of cases) {
    const before = (await callsOf(page, "bvMidiOutputs")).length;
    await page.click(c.click);
    await page.waitForFunction((n) => window.__standIn.callsOf("bvMidiOutputs").length > n, before);
    assert.deepEqual(await lastCall(page, "bvSetDirectOutput"), [c.sent]);
    assert.deepEqual(await message(page, "#port-message"), { text: c.message, kind: c.kind }, c.click);
    if (c.status)
      assert.equal((await status(page)).text, c.status);
  }
  await page.context().close();
});

// One status line, on every panel, says where MIDI goes now.
test("TheStatusLineSaysWhereMidiGoesOnEveryPanel", async () => {
  const page = await studio.open({ ports });
  for (const panel of ["tones", "port", "monitor", "grooves", "setups"]) {
    await showPanel(page, panel);
    assert.ok(await page.locator("#bv-status").isVisible(), panel);
  }
  assert.deepEqual(await status(page), { text: "MIDI goes to \u201cCASIO USB-MIDI\u201d and the program's MIDI output \u00b7 echo off", kind: "good" });
  await page.context().close();

  const none = await studio.open({ ports: [], format: "VST3" });
  assert.deepEqual(await status(none), { text: "No keyboard port: MIDI goes to the host's MIDI output only \u00b7 echo off", kind: "warn" });
  await none.context().close();
});

test("TheEchoSwitchShowsWhatTheProcessorAnswers", async () => {
  const page = await studio.open({ ports });
  await showPanel(page, "port");
  await page.check("#echo");
  assert.deepEqual(await lastCall(page, "bvSetEcho"), [true]);
  await page.waitForFunction(() => document.getElementById("bv-status").textContent.endsWith("echo on"));
  assert.equal(await page.isChecked("#echo"), true);

  // The port goes off: echo is switched off with it and the switch says so.
  const before = (await callsOf(page, "bvSetEcho")).length;
  await page.click("#port-off");
  assert.deepEqual(await nextCall(page, "bvSetEcho", before), [false]);
  await page.waitForFunction(() => !document.getElementById("echo").checked);
  assert.equal(await page.isDisabled("#echo"), true, "no echo without a port");
  assert.match(await page.locator("#echo-hint").innerText(), /Choose a keyboard port first/);
  await page.context().close();

  // A processor that keeps echo off whatever is asked: the switch follows it.
  const stuck = await studio.open({ ports, echoStuck: false });
  await showPanel(stuck, "port");
  await stuck.click("#echo");
  await stuck.waitForFunction(() => window.__standIn.callsOf("bvSetEcho").length >= 2);
  await stuck.waitForFunction(() => !document.getElementById("echo").checked);
  assert.match((await status(stuck)).text, /echo off$/);
  await stuck.context().close();
});

test("RawMessagesAreCheckedAndSayWhereTheyWent", async () => {
  const page = await studio.open({ ports });
  await showPanel(page, "port");
  const cases = [
    { text: "B0 07 64", bytes: [0xb0, 0x07, 0x64], said: "Sent B0 07 64 to \u201cCASIO USB-MIDI\u201d and the program's MIDI output.", kind: "good" },
    { text: "0xC0, 5", bytes: [0xc0, 0x05], said: "Sent C0 05 to \u201cCASIO USB-MIDI\u201d and the program's MIDI output.", kind: "good" },
    { text: "f8", bytes: [0xf8] },
    { text: "90 3C 64 00", said: "Nothing sent: a message has at most three bytes; this has 4.", kind: "bad" },
    { text: "40 10", said: "Nothing sent: the first byte must be a status byte (80 to FF).", kind: "bad" },
    { text: "90 zz", said: "Nothing sent: \u201czz\u201d is not a hex byte (00 to FF).", kind: "bad" },
    { text: "90 3C 80", said: "Nothing sent: data bytes go from 00 to 7F; 80 is too big.", kind: "bad" }
  ];
  for (const c of cases) {
    const before = (await callsOf(page, "bvSendMidi")).length;
    await page.fill("#raw-midi", c.text);
    await page.press("#raw-midi", "Enter");
    if (c.bytes)
      assert.deepEqual(await lastCall(page, "bvSendMidi"), [c.bytes], c.text);
    else
      assert.equal((await callsOf(page, "bvSendMidi")).length, before, c.text);
    if (c.said)
      assert.deepEqual(await message(page, "#raw-message"), { text: c.said, kind: c.kind }, c.text);
  }

  // Without a port the same message goes to the host only, and says so.
  await page.click("#port-off");
  await page.waitForFunction(() => document.getElementById("bv-status").textContent.startsWith("No keyboard port"));
  await page.fill("#raw-midi", "90 3C 64");
  await page.click("#raw-send");
  assert.deepEqual(await message(page, "#raw-message"), { text: "Sent 90 3C 64 to the program's MIDI output only.", kind: "warn" });

  await showPanel(page, "tones");
  await pickTone(page, "Vibraphone");
  await showPanel(page, "port");
  const log = await page.locator("#sent-log li").allInnerTexts();
  assert.match(log[0], /Vibraphone[\s\S]*B0 00 79 \u00b7 B0 20 00 \u00b7 C0 0B[\s\S]*host only/);
  assert.match(log[1], /Raw message[\s\S]*90 3C 64[\s\S]*host only/);
  assert.match(log[2], /Raw message[\s\S]*F8[\s\S]*port and host/);
  await page.context().close();
});

// What happens to the port by itself shows at once, with its time, and the
// port list is read again; the panic button is at hand on every panel.
test("PortLossAndReturnShowAtOnceWithTheirTimeAndPanicReachesTheHost", async () => {
  const page = await studio.open({ ports: [{ name: "Digital Piano", open: true, suggested: true }] });
  await showPanel(page, "port");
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
    assert.deepEqual(await message(page, "#port-status"), { text: c.text, kind: c.kind });
    await page.waitForFunction((n) => window.__standIn.callsOf("bvMidiOutputs").length > n, lists);
    await shoot(page, "studio-port-" + c.event.state);
  }
  await page.click("#port-off");
  await page.waitForFunction(() => !document.getElementById("port-status").textContent, null, { timeout: 5000 });

  await page.click("#bv-panic");
  await lastCall(page, "bvSendPanic");
  await showPanel(page, "grooves");
  assert.ok(await page.locator("#bv-panic").isVisible(), "the panic button stays at hand on every panel");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// The standalone program listens to the keyboard's input: the port panel
// says which input is open (the port's own by default), another or none can
// be chosen, and the monitor tells the truth when none is open. A plug-in's
// host routes its input, and the panel shows none of it.
test("TheStandaloneListensToTheInputOfTheKeyboardsPort", async () => {
  const inputs = { available: true, choice: "auto", open: "CASIO USB-MIDI MIDI 1",
                   inputs: [{ name: "Midi Through Port-0", open: false, matches: false }, { name: "CASIO USB-MIDI MIDI 1", open: true, matches: true }] };
  const page = await studio.open({ ports, inputs });
  await showPanel(page, "port");
  await page.waitForFunction(() => !document.getElementById("input-card").hidden);
  assert.equal(await page.locator("#input-now").innerText(),
               "Listening to \u201cCASIO USB-MIDI MIDI 1\u201d, the input of your keyboard's port: what you play lights up in the monitor.");
  assert.deepEqual(await page.locator("#input-choice option").allInnerTexts(),
                   ["Your keyboard's own input (CASIO USB-MIDI MIDI 1)", "Midi Through Port-0", "CASIO USB-MIDI MIDI 1", "None"]);
  assert.equal(await page.inputValue("#input-choice"), "auto");
  await shoot(page, "studio-port-input");
  assert.equal(await page.locator("#echo-hint").innerText(), "Off: what you play reaches only the monitor.");
  await page.check("#echo");
  await page.waitForFunction(() => document.getElementById("echo-hint").textContent.startsWith("On:"));
  assert.equal(await page.locator("#echo-hint").innerText(),
               "On: everything you play goes straight to \u201cCASIO USB-MIDI\u201d. Brelvon listens to that keyboard's own input too, "
               + "so what you play on it comes back to it: switch its Local Control off, or each note sounds twice.");

  await page.selectOption("#input-choice", "");
  assert.deepEqual(await lastCall(page, "bvSetMidiInput"), [""]);
  await page.waitForFunction(() => document.getElementById("port-message").textContent === "No MIDI input is listened to.");
  assert.equal(await page.locator("#input-now").innerText(), "Listening to no MIDI input: the monitor shows nothing you play.");
  await showPanel(page, "monitor");
  assert.equal(await page.locator("#held").innerText(),
               "Brelvon listens to no MIDI input yet: choose your keyboard's port or input on the Port panel, then play.");
  await showPanel(page, "port");
  await page.selectOption("#input-choice", "Midi Through Port-0");
  await page.waitForFunction(() => document.getElementById("port-message").textContent.startsWith("Listening to"));
  assert.deepEqual(await message(page, "#port-message"), { text: "Listening to \u201cMidi Through Port-0\u201d.", kind: "good" });
  assert.equal(await page.locator("#echo-hint").innerText(), "On: everything you play goes straight to \u201cCASIO USB-MIDI\u201d.");
  await showPanel(page, "monitor");
  assert.equal(await page.locator("#held").innerText(), "Play your keyboard: held keys light up here.");
  await page.context().close();

  const plugin = await studio.open({ ports, format: "VST3" });
  await showPanel(plugin, "port");
  await plugin.waitForFunction(() => window.__standIn.callsOf("bvMidiInputs").length > 0);
  assert.equal(await plugin.locator("#input-card").isVisible(), false);
  await showPanel(plugin, "monitor");
  assert.equal(await plugin.locator("#held").innerText(), "Play your keyboard: held keys light up here.");
  await plugin.context().close();
});
