// The card of the user's tone lists: import a keyboard's MIDNAM file, a
// REAPER .reabank or a CSV list (each file becomes a named list; importing a
// file again replaces its list; a MIDNAM file extending a device fills that
// device's empty banks), a CSV template, renaming and removing lists, and
// exporting the shown list as MIDNAM (for DAWs that read patch names from
// it), as .reabank or as CSV. This module changes the state and renders
// again; lists-view.js draws it.
//
// tones: what the card asks of the tones panel: {shownTones(), shownName(),
// showList(id)}.
import { confirmed } from "../kit/confirm.js";
import { count, grouped } from "../kit/counts.js";
import { append, clear } from "../kit/dom.js";
import { handleEvents } from "../kit/events.js";
import { baseName, fileNameFor, readFileText, saveWithDialog, tooBig } from "../kit/files.js";
import { keepFocus } from "../kit/focus.js";
import { say } from "../kit/messages.js";
import { parseXml } from "../kit/xml.js";
import { parse as parseCsv, template as csvTemplate, write as writeCsv } from "../model/csv.js";
import { extend, fill, importInto } from "../model/lists.js";
import { read as readMidnam } from "../model/midnam-read.js";
import { write as writeMidnam } from "../model/midnam-write.js";
import { read as readReabank, write as writeReabank } from "../model/reabank.js";
import { listTones } from "../model/tones.js";
import { listRows, listsLayout, quotedNames, readNotes, renameParts, skippedText, slotRows } from "./lists-view.js";

export function listsCard(studio, container, tones) {
  // waiting: the patch lists of extension files that no empty bank took by
  // name, each until the musician picks a bank for it.
  const c = { studio, tones, parts: listsLayout(), waiting: [] };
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
    remove: (button) => remove(c, listOf(button), button),
    fill: (button) => {
      const row = button.closest(".slot-row");
      const w = c.waiting[Number(row.dataset.waiting)];
      place(c, w, w.free[Number(row.querySelector("select").value)]);
    }
  });
  studio.on("lists", () => render(c));
  return {
    render: () => render(c),
    slot: c.parts.modelsSlot,
    card: c.parts.card,
    // -> a promise of what the import said, {text, kind}, in line.
    importFiles: (files, line) => importFiles(c, files, line),
    // Open beside the tone list where two columns fit; folded over it in one.
    restore() { c.parts.card.open = document.body.classList.contains("wide"); render(c); }
  };
}

function render(c) {
  const { lists, slots, importButton, exportLabel, summaryCount } = c.parts;
  const all = c.studio.settings.lists;
  keepFocus(lists, () => append(clear(lists), listRows(all)), importButton);
  // A waiting list goes when its device's list does.
  c.waiting = c.waiting.filter((w) => w.masters.every((m) => all.includes(m)))
    .map((w) => Object.assign(w, { free: w.masters.flatMap((list) => list.slots.filter((s) => !s.filled).map((slot) => ({ list, slot }))) }));
  append(clear(slots), slotRows(c.waiting));
  slots.hidden = !c.waiting.length;
  exportLabel.textContent = "The shown list: " + c.tones.shownName() + " (" + count(c.tones.shownTones().length, "tone") + ")";
  summaryCount.textContent = all.length ? count(all.length, "list") : "import MIDNAM, .reabank or CSV";
}

function isMidnam(file, text) {
  return /\.(midnam|xml)$/i.test(file.name) || /^\s*(<\?xml|<!DOCTYPE\s+MIDINameDocument|<MIDINameDocument)/i.test(text);
}

function isReabank(file, text) {
  return /\.reabank$/i.test(file.name) || /^\s*(\/\/.*(\r\n|\n|\r)\s*)*Bank\s/i.test(text);
}

// A MIDNAM file of ExtendingDeviceNames, which has no device of its own.
function isExtension(text) {
  return /<ExtendingDeviceNames/.test(text) && !/<MasterDeviceNames/.test(text);
}

// One file's tones: the read list, or {refused: the message}.
function readTones(file, text) {
  if (isMidnam(file, text)) {
    const read = readMidnam(parseXml(text));
    return read.ok ? Object.assign(read, { kind: read.kind === "extension" ? "extension" : "midnam" })
      : { refused: "Refused " + file.name + ": " + read.reason + "." };
  }
  if (isReabank(file, text)) {
    const read = readReabank(text);
    if (!read.tones.length)
      return { refused: "Refused " + file.name + ": no line holds a tone (a program under a Bank line)." + skippedText(read.skipped) };
    return Object.assign(read, { ok: true, kind: "reabank", name: baseName(file.name) });
  }
  const csv = parseCsv(text);
  if (!csv.tones.length)
    return { refused: "Refused " + file.name + ": no line holds a tone (name, msb, lsb, program)." + skippedText(csv.skipped) };
  return { ok: true, kind: "csv", name: baseName(file.name), tones: csv.tones, skipped: csv.skipped, repeats: 0 };
}

// An extension file's patch lists into the empty banks of its device's
// lists: those of the same name at once, the others once the musician picks
// a bank for them. -> {text, kind, list}
function extendText(c, file, read) {
  const result = extend(c.studio.settings.lists, read);
  if (!result.masters.length) {
    const models = read.models.slice(0, 3).join(", ") + (read.models.length > 3 ? " \u2026" : "");
    return { text: "Refused " + file.name + ": it only adds patch lists to another device's file (" + (read.manufacturer ? read.manufacturer + " " : "")
      + models + ") and gives no bank numbers of its own; import that device's MIDNAM file first, or together with it.", kind: "bad" };
  }
  const added = result.filled.reduce((n, f) => n + f.added, 0);
  const already = result.filled.reduce((n, f) => n + f.already, 0);
  const again = (w) => result.filled.some((f) => f.name === w.extra.name) || result.open.some((o) => o.name === w.extra.name);
  c.waiting = c.waiting.filter((w) => !again(w)).concat(result.open.map((extra) => ({ file: file.name, extra, masters: result.masters })));
  const text = "Patch lists of " + file.name + " for " + result.masters.map((l) => "\u201c" + l.name + "\u201d").join(", ") + ": "
    + (result.filled.length ? count(result.filled.length, "list") + " put into the empty banks of the same name (" + count(added, "tone") + " added, "
      + grouped(already) + " already there)" : "none has the name of an empty bank")
    + (result.open.length ? "; " + count(result.open.length, "list needs", "lists need") + " an empty bank you choose below." : ".")
    + readNotes(read) + skippedText(read.skipped);
  const list = result.filled.length ? result.filled[result.filled.length - 1].list : null;
  return { text, kind: result.open.length || read.skipped.length ? "warn" : added ? "good" : "", list };
}

// One file: -> {text, kind, list}
function importText(c, file, text) {
  const read = readTones(file, text);
  if (read.refused)
    return { text: read.refused, kind: "bad" };
  if (read.kind === "extension")
    return extendText(c, file, read);
  const result = importInto(c.studio.settings.lists, Object.assign(read, { source: file.name }));
  const counts = count(result.added, "tone") + " added, " + grouped(result.already) + " already there"
    + (result.repeats ? ", " + grouped(result.repeats) + " repeated within the file (kept once)" : "")
    + (result.gone ? ", " + grouped(result.gone) + " no longer in the file" : "");
  const said = (result.replaced ? "Replaced \u201c" : "Imported \u201c") + result.list.name + "\u201d from " + file.name + ": " + counts + "."
    + readNotes(read) + skippedText(read.skipped);
  const kind = read.skipped.length || read.cut || read.stopped ? "warn" : result.added || result.gone ? "good" : "";
  return { text: said, kind, list: result.list };
}

// A picked file's text: {file, text}, or {file, refused: why}.
function readFile(file) {
  if (tooBig(file, 4))
    return { file, refused: tooBig(file, 4) };
  return readFileText(file).then((text) => ({ file, text }), () => ({ file, refused: "it cannot be read" }));
}

// line: the message line that tells what the import did, the card's own
// unless Your keyboard imports.
function importFiles(c, files, line = c.parts.message) {
  if (!files.length)
    return Promise.resolve({ text: "", kind: "" });
  c.parts.card.open = true;
  say(line, "Reading " + files.map((f) => f.name).join(", ") + "\u2026", "");
  return Promise.all(files.map(readFile)).then((picked) => {
    // A device's file before the files extending it, whatever the order picked.
    const extending = (p) => p.text !== undefined && isExtension(p.text);
    const results = picked.filter((p) => !extending(p)).concat(picked.filter(extending))
      .map((p) => (p.refused ? { text: "Refused " + p.file.name + ": " + p.refused + ".", kind: "bad" } : importText(c, p.file, p.text)));
    const order = ["bad", "warn", "", "good"];
    const kind = results.map((r) => r.kind).sort((a, b) => order.indexOf(a) - order.indexOf(b))[0];
    const said = { text: results.map((r) => r.text).join(" "), kind };
    say(line, said.text, said.kind);
    const imported = results.filter((r) => r.list).pop();
    c.studio.save();
    c.studio.listsChanged();
    if (imported)
      c.tones.showList(imported.list.id);
    render(c);
    return said;
  });
}

// One waiting patch list into the empty bank the musician picked.
function place(c, w, target) {
  const result = fill(target.list, target.slot, w.extra.patches, w.extra.name);
  c.waiting = c.waiting.filter((x) => x !== w);
  say(c.parts.message, "Filled the bank \u201c" + target.slot.name + "\u201d of \u201c" + target.list.name + "\u201d with \u201c" + w.extra.name + "\u201d: "
    + count(result.added, "tone") + " added, " + grouped(result.already) + " already there.", "good");
  c.studio.save();
  c.studio.listsChanged();
  c.tones.showList(target.list.id);
  render(c);
}

function saveTemplate(c) {
  const numbering = c.studio.settings.numbering;
  const programs = numbering === 0 ? "0\u2013127" : "1\u2013128";
  saveWithDialog(c.parts.message, "brelvon-tones.csv", csvTemplate(numbering), (path) => ({ kind: "",
    text: "Saved the CSV template to " + path + ": one tone a line (name, msb and lsb 0\u2013127, program " + programs
      + ", family); fill it in and import it." }));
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
  const written = writeMidnam(tones, about, c.studio.settings.numbering);
  saveWithDialog(c.parts.exportMessage, file, written.text, (path) => ({ kind: written.changed.length ? "warn" : "",
    text: "Exported " + count(tones.length, "tone") + " to " + path + " (device \u201c" + about.model
      + "\u201d); put it in your DAW's MIDNAM folder (Ardour: ~/.config/ardour7/patchfiles)."
      + (written.changed.length ? " Left out characters a MIDNAM file cannot hold (control characters) from " + count(written.changed.length, "name")
        + ", written as " + quotedNames(written.changed) + "." : "") }));
}

function exportReabank(c, tones, name) {
  const file = fileNameFor(name, ".reabank");
  const bank = writeReabank(tones, name);
  if (!bank.text) {
    say(c.parts.exportMessage, "Nothing exported: every bank of a .reabank file needs a bank select, and none of the " + count(tones.length, "tone")
      + " of " + name + " has one.", "bad");
    return;
  }
  saveWithDialog(c.parts.exportMessage, file, bank.text, (path) => ({ kind: bank.halfBank || bank.noBank.length || bank.shared.length ? "warn" : "",
    text: "Exported " + count(bank.written, "tone") + " to " + path + "."
      + (bank.halfBank ? " " + count(bank.halfBank, "tone has", "tones have") + " only a bank MSB or only an LSB, written with 0 for the other half, as a host sends it." : "")
      + (bank.noBank.length ? " Left out " + count(bank.noBank.length, "tone") + " without a bank select (every .reabank bank has one): "
        + quotedNames(bank.noBank) + "." : "")
      + (bank.shared.length ? " Left out " + count(bank.shared.length, "tone") + " on the bank and program of another (a .reabank program has one name): "
        + quotedNames(bank.shared) + "." : "") }));
}

function exportCsv(c, tones, name) {
  const file = fileNameFor(name, ".csv");
  saveWithDialog(c.parts.exportMessage, file, writeCsv(tones, c.studio.settings.numbering),
                 (path) => ({ kind: "", text: "Exported " + count(tones.length, "tone") + " to " + path + "." }));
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
