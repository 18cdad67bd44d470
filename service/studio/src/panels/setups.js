// The setups panel: named snapshots of the tone, the keyboard channel, the
// port, echo, the groove and the keyboard part's mixer, recalled with one click; kept in the page's
// saved state (so they travel with the host's project) and exported or
// imported as a JSON file. This module changes the state and renders again;
// setups-view.js draws it.
import { confirmed } from "../kit/confirm.js";
import { count } from "../kit/counts.js";
import { append, clear } from "../kit/dom.js";
import { handleEvents } from "../kit/events.js";
import { readPicked, saveWithDialog } from "../kit/files.js";
import { keepFocus } from "../kit/focus.js";
import { say } from "../kit/messages.js";
import { messages as mixerMessages } from "../model/mixer.js";
import { clean as cleanSetup, fromFile as setupsFromFile, toFile as setupsToFile } from "../model/setups.js";
import { describeSetup, setupRows, setupsLayout } from "./setups-view.js";

export function setupsPanel(studio, panel) {
  const s = { studio, parts: setupsLayout() };
  append(panel, s.parts.columns);
  const indexOf = (button) => Number(button.closest(".setup").dataset.index);
  handleEvents(panel, {
    nameKey: (input, e) => { if (e.key === "Enter") saveCurrent(s); },
    save: () => saveCurrent(s),
    recall: (button) => recall(s, studio.settings.setups[indexOf(button)]),
    update: (button) => update(s, indexOf(button)),
    remove: (button) => remove(s, indexOf(button), button),
    export: () => exportFile(s),
    import: () => s.parts.fileInput.click(),
    file: (input) => { importFile(s, input.files[0]); input.value = ""; }
  });
  studio.on("tone", () => renderNow(s));
  studio.on("route", () => renderNow(s));
  studio.on("panel", (name) => { if (name === "setups") renderNow(s); });
  return { restore: () => render(s) };
}

function grooves(s) {
  return s.studio.panels.grooves;
}

function describe(s, setup) {
  return describeSetup(setup, grooves(s).grooveById(setup.groove), s.studio.ownClock());
}

function snapshot(s, name) {
  const { settings, live } = s.studio;
  return cleanSetup({
    name, tone: live.tone ? live.tone.sent : null, channel: settings.channel, port: live.port, echo: live.echo,
    groove: settings.groove, freeRun: settings.freeRun, tempo: settings.tempo, mixer: settings.mixer
  });
}

function renderNow(s) {
  s.parts.now.textContent = "Now: " + describe(s, snapshot(s, "now"));
}

function render(s) {
  const list = s.parts.list;
  keepFocus(list, () => append(clear(list), setupRows(s.studio.settings.setups, (setup) => describe(s, setup))),
            () => list.querySelector(".recall") || s.parts.name);
  renderNow(s);
}

function saveCurrent(s) {
  const setups = s.studio.settings.setups;
  const name = s.parts.name.value.trim() || "Setup " + (setups.length + 1);
  const at = setups.findIndex((setup) => setup.name === name);
  const setup = snapshot(s, name);
  if (at >= 0)
    setups[at] = setup;
  else
    setups.push(setup);
  s.studio.save();
  render(s);
  s.parts.name.value = "";
  say(s.parts.message, (at >= 0 ? "Updated " : "Saved ") + "\u201c" + name + "\u201d: " + describe(s, setup) + ".", "good");
}

function update(s, i) {
  const setups = s.studio.settings.setups;
  const setup = snapshot(s, setups[i].name);
  setups[i] = setup;
  s.studio.save();
  render(s);
  say(s.parts.message, "Updated \u201c" + setup.name + "\u201d: " + describe(s, setup) + ".", "good");
}

function remove(s, i, button) {
  const setups = s.studio.settings.setups;
  const setup = setups[i];
  if (!confirmed(button))
    return;
  setups.splice(i, 1);
  s.studio.save();
  const next = setups[i] || setups[i - 1];
  const list = s.parts.list;
  keepFocus(list, () => render(s), () => (next ? list.querySelector("[data-focus=\"recall:" + CSS.escape(next.name) + "\"]") : s.parts.name));
  say(s.parts.message, "Removed \u201c" + setup.name + "\u201d.", "");
}

// Brings a setup back and says what each part did.
function recall(s, setup) {
  const studio = s.studio;
  const said = { parts: [], kind: "good" };
  studio.settings.channel = setup.channel;
  studio.emit("channel");
  const portStep = setup.port === studio.live.port ? Promise.resolve(null) : studio.panels.port.choosePort(setup.port);
  return portStep.then((result) => {
    if (result && !result.ok) {
      said.parts.push("the port \u201c" + setup.port + "\u201d could not be opened (" + (result.error || "unknown") + ")");
      said.kind = "bad";
    }
    return studio.panels.port.setEcho(setup.echo);
  }).then(() => {
    studio.settings.mixer = Object.assign({}, setup.mixer);
    studio.emit("mixer");
    recallTone(s, setup, said);
    said.parts.push("echo " + (studio.live.echo ? "on" : "off") + (setup.echo && !studio.live.echo ? " (no port to echo to)" : ""));
    recallGroove(s, setup, said);
    studio.save();
    renderNow(s);
    say(s.parts.message, "Recalled \u201c" + setup.name + "\u201d: " + said.parts.join(" \u00b7 ") + ".", said.kind);
  });
}

function recallTone(s, setup, said) {
  if (!setup.tone) {
    // The mixer, set without a tone to carry it.
    for (const message of mixerMessages(setup.mixer, setup.channel))
      s.studio.link.sendMidi(message);
    return;
  }
  const t = setup.tone;
  const tone = s.studio.matchTone(t) || { name: t.name, id: t.id, msb: t.msb, lsb: t.lsb, pc: t.pc, ch: 0 };
  const sent = s.studio.sendTone(Object.assign({}, tone, { ch: tone.ch || 0 }), t.ch);
  said.parts.unshift(sent.text.replace(/\.$/, ""));
  if (said.kind === "good") said.kind = sent.kind;
}

function recallGroove(s, setup, said) {
  const groove = grooves(s).grooveById(setup.groove);
  if (groove) {
    grooves(s).setFreeRun(setup.freeRun, setup.tempo);
    grooves(s).select(groove.id);
    said.parts.push("groove " + groove.name + (grooves(s).isPlaying() ? " playing" : " ready"));
  } else if (setup.groove) {
    said.parts.push("its groove is no longer there");
    if (said.kind === "good") said.kind = "warn";
  }
}

function exportFile(s) {
  const settings = s.studio.settings;
  const setups = settings.setups.length;
  saveWithDialog(s.parts.message, "brelvon-setups.json", setupsToFile(settings.setups, settings.patterns),
             (path) => ({ kind: "", text: "Exported " + count(setups, "setup") + " to " + path + "." }));
}

// Adds the file's setups (one of the same name is replaced) and the
// patterns they use that are not here yet.
function importFile(s, file) {
  readPicked(file, s.parts.message, "text").then((text) => {
    if (text === null)
      return;
    const read = setupsFromFile(text);
    if (!read.ok) {
      say(s.parts.message, "Refused " + file.name + ": " + read.reason + ".", "bad");
      return;
    }
    const settings = s.studio.settings;
    let added = 0, replaced = 0, patterns = 0;
    for (const p of read.patterns)
      if (!settings.patterns.some((q) => q.id === p.id)) { settings.patterns.push(p); ++patterns; }
    for (const setup of read.setups) {
      const at = settings.setups.findIndex((q) => q.name === setup.name);
      if (at >= 0) { settings.setups[at] = setup; ++replaced; } else { settings.setups.push(setup); ++added; }
    }
    s.studio.save();
    render(s);
    s.studio.panels.grooves.restore();
    say(s.parts.message, "Imported " + file.name + ": " + count(added, "setup") + " added, " + replaced + " replaced"
      + (patterns ? ", " + count(patterns, "pattern") + " added" : "") + (read.skipped ? "; skipped " + read.skipped + " that are not setups" : "") + ".",
        read.skipped ? "warn" : "good");
  });
}
