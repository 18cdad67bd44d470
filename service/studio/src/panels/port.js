// The port panel: the keyboard's own MIDI port (listed, suggested, chosen),
// in the standalone program the MIDI input it listens to (the port's own,
// another or none), echo of what is played to that port, raw messages, and
// a log of what the studio sent and where it went. This module changes the state and renders
// again; port-view.js draws it.
import { append, clear, options } from "../kit/dom.js";
import { handleEvents } from "../kit/events.js";
import { keepFocus } from "../kit/focus.js";
import { say } from "../kit/messages.js";
import { hexByte } from "../kit/notes.js";
import { parseHexMidi } from "../model/raw-midi.js";
import { destination, hostOutput, kind as routeKind } from "../model/route.js";
import { clockTime, echoHint, inputChoices, inputText, portError, portLayout, portRows, sentEntry } from "./port-view.js";

const sentLimit = 40;

export function portPanel(studio, panel) {
  const p = { studio, parts: portLayout(), loaded: false };
  append(panel, p.parts.columns);
  handleEvents(panel, {
    choose: (button) => choosePort(p, button.dataset.name),
    refresh: () => refresh(p).then(() => say(p.parts.message, "Port list refreshed.", "")),
    echo: (input) => setEcho(p, input.checked),
    rawKey: (input, e) => { if (e.key === "Enter") sendRaw(p); },
    sendRaw: () => sendRaw(p),
    clearLog: () => clear(p.parts.sentLog),
    input: (select) => chooseInput(p, select.value)
  });
  studio.on("route", () => renderEcho(p));
  studio.on("sent", (messages, what) => logSent(p, messages, what));
  studio.on("panel", (name) => { if (name === "port" && !p.loaded) refresh(p); });
  return {
    // The port is read at start, so the status line is true on every panel;
    // echo is set to the saved choice and shown as the processor answers.
    restore() {
      renderEcho(p);
      refresh(p).then(() => setEcho(p, studio.settings.echo)).then(() => refreshInputs(p));
    },
    refresh: () => refresh(p),
    choosePort: (name) => choosePort(p, name),
    setEcho: (on) => setEcho(p, on),
    changed: (e) => changed(p, e)
  };
}

function refresh(p) {
  p.loaded = true;
  return p.studio.link.midiOutputs().then((ports) => {
    ports = Array.isArray(ports) ? ports : [];
    const open = ports.find((port) => port && port.open);
    const list = p.parts.ports;
    keepFocus(list, () => append(clear(list), portRows(ports)), () => list.querySelector("button") || document.getElementById("port-auto"));
    p.studio.setRoute({ port: open ? String(open.name) : "" });
    return ports;
  });
}

function choosePort(p, name) {
  const { studio, parts } = p;
  say(parts.message, name === "auto" ? "Looking for your keyboard\u2026" : name ? "Opening \u201c" + name + "\u201d\u2026" : "Switching the port off\u2026", "");
  return studio.link.setDirectOutput(name).then((result) => {
    result = result || {};
    return refresh(p).then(() => {
      const now = studio.live.port;
      const host = hostOutput(studio.live.format);
      if (result.ok)
        say(parts.status, "", "");
      if (result.ok && now)
        say(parts.message, "Sending to \u201c" + now + "\u201d and " + host + ".", "good");
      else if (result.ok)
        say(parts.message, "Keyboard port off: MIDI goes to " + host + " only.", "warn");
      else
        say(parts.message, portError(result) + ". " + (now ? "Still sending to \u201c" + now + "\u201d." : "MIDI goes to " + host + " only."), "bad");
      if (!now && studio.live.echo)
        setEcho(p, false);
      return refreshInputs(p).then(() => result);
    });
  });
}

// The standalone program's input, as the processor tells it.
function refreshInputs(p) {
  return p.studio.link.midiInputs().then((inputs) => {
    const available = !!(inputs && inputs.available);
    p.parts.inputs.hidden = !available;
    if (!available) {
      p.studio.setRoute({ input: { available: false, open: "" } });
      return;
    }
    inputs.inputs = Array.isArray(inputs.inputs) ? inputs.inputs : [];
    options(p.parts.inputChoice, inputChoices(inputs), inputs.choice);
    p.parts.inputNow.textContent = inputText(inputs, p.studio.live.port);
    const open = String(inputs.open || "");
    p.studio.setRoute({ input: { available: true, open, ofPort: inputs.inputs.some((i) => i && i.name === open && i.matches) } });
  });
}

function chooseInput(p, choice) {
  say(p.parts.message, choice ? "Opening \u201c" + (choice === "auto" ? "your keyboard's own input" : choice) + "\u201d\u2026" : "Closing the input\u2026", "");
  return p.studio.link.setMidiInput(choice).then((result) => {
    result = result || {};
    return refreshInputs(p).then(() => {
      if (!result.ok)
        say(p.parts.message, portError(result) + ".", "bad");
      else if (result.open)
        say(p.parts.message, "Listening to \u201c" + result.open + "\u201d.", "good");
      else
        say(p.parts.message, choice === "" ? "No MIDI input is listened to." : "Nothing to listen to yet: " + p.parts.inputNow.textContent, "warn");
    });
  });
}

// Switches echo and shows what the processor answers, its real state.
function setEcho(p, on) {
  return p.studio.link.setEcho(on && !!p.studio.live.port).then((state) => {
    p.studio.settings.echo = on;
    p.studio.save();
    p.studio.setRoute({ echo: state === true });
  });
}

function renderEcho(p) {
  const live = p.studio.live;
  p.parts.echo.checked = live.echo;
  p.parts.echo.disabled = !live.port;
  p.parts.echoHint.textContent = echoHint(live);
}

function sendRaw(p) {
  const { studio, parts } = p;
  const parsed = parseHexMidi(parts.raw.value);
  if (parsed.error) {
    say(parts.rawMessage, "Nothing sent: " + parsed.error, "bad");
    return;
  }
  studio.link.sendMidi(parsed.bytes);
  studio.emit("sent", [parsed.bytes], "Raw message");
  say(parts.rawMessage, "Sent " + parsed.bytes.map(hexByte).join(" ") + " to " + destination(studio.live) + ".", routeKind(studio.live));
}

function logSent(p, messages, what) {
  const log = p.parts.sentLog;
  log.insertBefore(sentEntry(messages, what, !!p.studio.live.port), log.firstChild);
  while (log.children.length > sentLimit)
    log.removeChild(log.lastChild);
}

// e: the plug-in's bvPort event {state: "lost", "reconnected" or
// "failed", name, error (failed only), time}. The port list is read again,
// so the status line says where MIDI goes now.
function changed(p, e) {
  const name = "\u201c" + e.name + "\u201d";
  const at = " (" + clockTime(e.time) + ")";
  if (e.state === "lost")
    say(p.parts.status, "Lost the keyboard port " + name + at + "; it comes back by itself when the keyboard does.", "bad");
  else if (e.state === "reconnected")
    say(p.parts.status, "Reconnected to " + name + at + ".", "good");
  else
    say(p.parts.status, portError(e) + at + ".", "bad");
  refresh(p).then(() => refreshInputs(p));
}
