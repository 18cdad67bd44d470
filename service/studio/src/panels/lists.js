// The card of the user's tone lists: import a keyboard's MIDNAM file or a
// CSV list (each file becomes a named list; importing a file again replaces
// its list), a CSV template, renaming and removing lists, and exporting the
// shown list as MIDNAM (for DAWs that read patch names from it), as a
// REAPER .reabank or as CSV. This module changes the state and renders
// again; lists-view.js draws it.
//
// tones: what the card asks of the tones panel: {shownTones(), shownName(),
// showList(id)}.
import { confirmed } from "../kit/confirm.js";
import { count, grouped } from "../kit/counts.js";
import { append, clear } from "../kit/dom.js";
import { handleEvents } from "../kit/events.js";
import { baseName, fileNameFor, readFileText, saveFile, tooBig } from "../kit/files.js";
import { keepFocus } from "../kit/focus.js";
import { say } from "../kit/messages.js";
import { parseXml } from "../kit/xml.js";
import { parse as parseCsv, template as csvTemplate, write as writeCsv } from "../model/csv.js";
import { importInto } from "../model/lists.js";
import { read as readMidnam } from "../model/midnam-read.js";
import { write as writeMidnam } from "../model/midnam-write.js";
import { write as writeReabank } from "../model/reabank.js";
import { listTones } from "../model/tones.js";
import { listRows, listsLayout, renameParts, skippedText } from "./lists-view.js";

export function listsCard(studio, container, tones) {
  const c = { studio, tones, parts: listsLayout() };
  container.appendChild(c.parts.card);
  const listOf = (element) => studio.settings.lists.find((l) => l.id === element.closest(".list-row").dataset.list);
  handleEvents(c.parts.card, {
    pickFiles: () => c.parts.fileInput.click(),
    files: (input) => { importFiles(c, [...input.files]); input.value = ""; },
    template: () => saveTemplate(c),
    export: (button) => exportShown(c, button.dataset.format),
    showList: (button) => tones.showList(listOf(button).id),
    rename: (button) => rename(c, listOf(button), button.closest(".list-row")),
    renameKey: (input, e) => {
      if (e.key !== "Enter" && e.key !== "Escape")
        return;
      // The key is spent here, so it does not press the Rename button that
      // takes the focus back.
      e.preventDefault();
      renamed(c, listOf(input), e.key === "Enter");
    },
    renameSave: (button) => renamed(c, listOf(button), true),
    renameCancel: (button) => renamed(c, listOf(button), false),
    remove: (button) => remove(c, listOf(button), button)
  });
  studio.on("lists", () => render(c));
  return {
    render: () => render(c),
    importFiles: (files) => importFiles(c, files),
    // Open beside the tone list where two columns fit; folded over it in one.
    restore() { c.parts.card.open = document.body.classList.contains("wide"); render(c); }
  };
}

function render(c) {
  const { lists, importButton, exportLabel, summaryCount } = c.parts;
  const all = c.studio.settings.lists;
  keepFocus(lists, () => append(clear(lists), listRows(all)), importButton);
  exportLabel.textContent = "The shown list: " + c.tones.shownName() + " (" + count(c.tones.shownTones().length, "tone") + ")";
  summaryCount.textContent = all.length ? count(all.length, "list") : "import MIDNAM or CSV";
}

function isMidnam(file, text) {
  return /\.(midnam|xml)$/i.test(file.name) || /^\s*(<\?xml|<!DOCTYPE\s+MIDINameDocument|<MIDINameDocument)/i.test(text);
}

// One file's tones: the read list, or {refused: the message}.
function readTones(file, text) {
  if (isMidnam(file, text)) {
    const read = readMidnam(parseXml(text));
    return read.ok ? Object.assign(read, { kind: "midnam" }) : { refused: "Refused " + file.name + ": " + read.reason + "." };
  }
  const csv = parseCsv(text);
  if (!csv.tones.length)
    return { refused: "Refused " + file.name + ": no line holds a tone (name, msb, lsb, program)." + skippedText(csv.skipped) };
  return { ok: true, kind: "csv", name: baseName(file.name), tones: csv.tones, skipped: csv.skipped, repeats: 0 };
}

// One file: -> {text, kind, list}
function importText(c, file, text) {
  const read = readTones(file, text);
  if (read.refused)
    return { text: read.refused, kind: "bad" };
  const result = importInto(c.studio.settings.lists, Object.assign(read, { source: file.name }));
  const counts = count(result.added, "tone") + " added, " + grouped(result.already) + " already there"
    + (result.gone ? ", " + grouped(result.gone) + " no longer in the file" : "");
  const said = (result.replaced ? "Replaced \u201c" : "Imported \u201c") + result.list.name + "\u201d from " + file.name + ": " + counts + "."
    + skippedText(read.skipped);
  const kind = read.skipped.length ? "warn" : result.added || result.gone ? "good" : "";
  return { text: said, kind, list: result.list };
}

function readFile(c, file) {
  if (tooBig(file, 4))
    return { text: "Refused " + file.name + ": " + tooBig(file, 4) + ".", kind: "bad" };
  return readFileText(file).then((text) => importText(c, file, text), () => ({ text: "Refused " + file.name + ": it cannot be read.", kind: "bad" }));
}

function importFiles(c, files) {
  if (!files.length)
    return Promise.resolve();
  c.parts.card.open = true;
  say(c.parts.message, "Reading " + files.map((f) => f.name).join(", ") + "\u2026", "");
  return Promise.all(files.map((file) => readFile(c, file))).then((results) => {
    const order = ["bad", "warn", "", "good"];
    const kind = results.map((r) => r.kind).sort((a, b) => order.indexOf(a) - order.indexOf(b))[0];
    say(c.parts.message, results.map((r) => r.text).join(" "), kind);
    const imported = results.filter((r) => r.list).pop();
    c.studio.save();
    c.studio.listsChanged();
    if (imported)
      c.tones.showList(imported.list.id);
    render(c);
  });
}

function saveTemplate(c) {
  const numbering = c.studio.settings.numbering;
  saveFile("brelvon-tones.csv", "text/csv", csvTemplate(numbering));
  say(c.parts.message, "Saved brelvon-tones.csv: one tone a line (name, msb, lsb, program " + (numbering === 0 ? "0\u2013127" : "1\u2013128")
    + ", family); fill it in and import it.", "");
}

function exportShown(c, format) {
  const tones = c.tones.shownTones();
  const name = c.tones.shownName();
  if (!tones.length) {
    say(c.parts.exportMessage, "Nothing exported: the shown list (" + name + ") has no tones.", "bad");
    return;
  }
  const show = c.studio.settings.show;
  const list = c.studio.settings.lists.find((l) => l.id === (show.startsWith("list:") ? show.slice(5) : ""));
  if (format === "midnam")
    exportMidnam(c, tones, name, list);
  else if (format === "reabank")
    exportReabank(c, tones, name);
  else
    exportCsv(c, tones, name);
}

function exportMidnam(c, tones, name, list) {
  const about = { manufacturer: list && list.manufacturer ? list.manufacturer : "Brelvon", model: list && list.model ? list.model : name };
  const file = fileNameFor(name, ".midnam");
  saveFile(file, "application/xml", writeMidnam(tones, about, c.studio.settings.numbering));
  say(c.parts.exportMessage, "Exported " + count(tones.length, "tone") + " as " + file + " (device \u201c" + about.model
    + "\u201d); put it in your DAW's MIDNAM folder (Ardour: ~/.config/ardour7/patchfiles).", "");
}

function exportReabank(c, tones, name) {
  const file = fileNameFor(name, ".reabank");
  const bank = writeReabank(tones, name);
  saveFile(file, "text/plain", bank.text);
  const left = bank.noBank + bank.shared;
  say(c.parts.exportMessage, "Exported " + count(tones.length - left, "tone") + " as " + file + "."
    + (bank.noBank ? " Left out " + count(bank.noBank, "tone") + " without a bank select (every .reabank bank has one)." : "")
    + (bank.shared ? " Left out " + count(bank.shared, "tone") + " sharing a bank and program with another." : ""), left ? "warn" : "");
}

function exportCsv(c, tones, name) {
  const file = fileNameFor(name, ".csv");
  saveFile(file, "text/csv", writeCsv(tones, c.studio.settings.numbering));
  say(c.parts.exportMessage, "Exported " + count(tones.length, "tone") + " as " + file + ".", "");
}

function rename(c, list, row) {
  append(clear(row), renameParts(list));
  const input = row.querySelector("input");
  input.focus();
  input.select();
}

function renamed(c, list, keep) {
  const row = c.parts.lists.querySelector("[data-list=\"" + CSS.escape(list.id) + "\"]");
  const name = row.querySelector("input").value.trim();
  if (keep && name && name !== list.name) {
    say(c.parts.message, "Renamed \u201c" + list.name + "\u201d to \u201c" + name + "\u201d.", "good");
    list.name = name;
    c.studio.save();
    c.studio.listsChanged();
  }
  render(c);
  const again = c.parts.lists.querySelector("[data-focus=\"rename:" + CSS.escape(list.id) + "\"]");
  if (again) again.focus();
}

function remove(c, list, button) {
  if (!confirmed(button))
    return;
  const lists = c.studio.settings.lists;
  const at = lists.indexOf(list);
  lists.splice(at, 1);
  const gone = new Set(listTones(list).map((t) => t.id));
  c.studio.settings.favourites = c.studio.settings.favourites.filter((id) => !gone.has(id));
  c.studio.save();
  c.studio.listsChanged();
  say(c.parts.message, "Removed \u201c" + list.name + "\u201d (" + count(list.tones.length, "tone") + ").", "good");
  const next = lists[at] || lists[at - 1];
  (next ? c.parts.lists.querySelector("[data-focus=\"remove:" + CSS.escape(next.id) + "\"]") : c.parts.importButton).focus();
}
