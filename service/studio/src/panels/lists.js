// The card of the user's tone lists: import a keyboard's MIDNAM file or a
// CSV list (each file becomes a named list; importing a file again replaces
// its list), a CSV template, renaming and removing lists, and exporting the
// shown list as MIDNAM (for DAWs that read patch names from it), as a
// REAPER .reabank or as CSV.
import { icon } from "../icons/icons.js";
import { confirmed } from "../kit/confirm.js";
import { count, grouped } from "../kit/counts.js";
import { append, clear, h } from "../kit/dom.js";
import { baseName, fileNameFor, readFileText, saveFile, tooBig } from "../kit/files.js";
import { keepFocus } from "../kit/focus.js";
import { messageLine, say } from "../kit/messages.js";
import { parseXml } from "../kit/xml.js";
import { parse as parseCsv, template as csvTemplate, write as writeCsv } from "../model/csv.js";
import { importInto } from "../model/lists.js";
import { read as readMidnam } from "../model/midnam-read.js";
import { write as writeMidnam } from "../model/midnam-write.js";
import { write as writeReabank } from "../model/reabank.js";
import { listTones } from "../model/tones.js";

const skippedShown = 5;

export function listsCard(studio, container, view) {
  const settings = () => studio.settings;

  const fileInput = h("input", { type: "file", id: "list-file", hidden: true, multiple: true, tabindex: "-1",
    accept: ".midnam,.xml,.csv,.txt,text/csv,application/xml,text/xml", onchange: () => {
      importFiles([...fileInput.files]);
      fileInput.value = "";
    } });
  const importButton = h("button.btn.primary", { type: "button", id: "list-import", onclick: () => fileInput.click() },
                         icon("upload"), "Import MIDNAM or CSV");
  const message = messageLine("list-message");
  const listsNode = h("ul.lists", { id: "lists" });
  const exportMessage = messageLine("export-message");
  const exportLabel = h("span.small.grow", { id: "export-what" });

  const summaryCount = h("span.small", { id: "lists-count" });
  const card = h("details.card.lists-card", { id: "lists-card" },
    h("summary", null, h("h2", { text: "Your tone lists" }), summaryCount),
    h("p.small", { text: "Bring your keyboard's own tones: import its MIDNAM file (the patch-name file DAWs use) or a CSV list (name, msb, lsb, program)." }),
    h("div.row", null, importButton, fileInput,
      h("button.btn", { type: "button", id: "csv-template", onclick: saveTemplate }, icon("download"), "CSV template")),
    message,
    listsNode,
    h("h3", { text: "Export for your DAW" }),
    h("div.row", null, exportLabel),
    h("div.row", null,
      h("button.btn", { type: "button", id: "export-midnam", onclick: () => exportAs("midnam") }, icon("download"), "MIDNAM"),
      h("button.btn", { type: "button", id: "export-reabank", onclick: () => exportAs("reabank") }, icon("download"), ".reabank"),
      h("button.btn", { type: "button", id: "export-csv", onclick: () => exportAs("csv") }, icon("download"), "CSV")),
    exportMessage);
  container.appendChild(card);

  function isMidnam(file, text) {
    return /\.(midnam|xml)$/i.test(file.name) || /^\s*(<\?xml|<!DOCTYPE\s+MIDINameDocument|<MIDINameDocument)/i.test(text);
  }

  function skippedText(skipped) {
    if (!skipped.length)
      return "";
    const shown = skipped.slice(0, skippedShown).map((s) => s.where + " (" + s.why + ")").join("; ");
    return " Skipped " + skipped.length + ": " + shown + (skipped.length > skippedShown ? "; and " + (skipped.length - skippedShown) + " more" : "") + ".";
  }

  // One file: -> {text, kind, list}
  function importText(file, text) {
    let read;
    if (isMidnam(file, text)) {
      read = readMidnam(parseXml(text));
      if (!read.ok)
        return { text: "Refused " + file.name + ": " + read.reason + ".", kind: "bad" };
      read.kind = "midnam";
    } else {
      const csv = parseCsv(text);
      if (!csv.tones.length)
        return { text: "Refused " + file.name + ": no line holds a tone (name, msb, lsb, program)." + skippedText(csv.skipped), kind: "bad" };
      read = { ok: true, kind: "csv", name: baseName(file.name), tones: csv.tones, skipped: csv.skipped, repeats: 0 };
    }
    const result = importInto(settings().lists, Object.assign(read, { source: file.name }));
    const counts = count(result.added, "tone") + " added, " + grouped(result.already) + " already there"
      + (result.gone ? ", " + grouped(result.gone) + " no longer in the file" : "");
    const text2 = (result.replaced ? "Replaced \u201c" : "Imported \u201c") + result.list.name + "\u201d from " + file.name + ": " + counts + "."
      + skippedText(read.skipped);
    const kind = read.skipped.length ? "warn" : result.added || result.gone ? "good" : "";
    return { text: text2, kind, list: result.list };
  }

  function importFiles(files) {
    if (!files.length)
      return Promise.resolve();
    card.open = true;
    say(message, "Reading " + files.map((f) => f.name).join(", ") + "\u2026", "");
    return Promise.all(files.map((file) => tooBig(file, 4) ? { text: "Refused " + file.name + ": " + tooBig(file, 4) + ".", kind: "bad" }
      : readFileText(file).then((text) => importText(file, text), () => ({ text: "Refused " + file.name + ": it cannot be read.", kind: "bad" }))))
      .then((results) => {
        const order = ["bad", "warn", "", "good"];
        const kind = results.map((r) => r.kind).sort((a, b) => order.indexOf(a) - order.indexOf(b))[0];
        say(message, results.map((r) => r.text).join(" "), kind);
        const imported = results.filter((r) => r.list).pop();
        studio.save();
        studio.listsChanged();
        if (imported)
          view.showList(imported.list.id);
        render();
      });
  }

  function saveTemplate() {
    saveFile("brelvon-tones.csv", "text/csv", csvTemplate(settings().numbering));
    say(message, "Saved brelvon-tones.csv: one tone a line (name, msb, lsb, program " + (settings().numbering === 0 ? "0\u2013127" : "1\u2013128")
      + ", family); fill it in and import it.", "");
  }

  function exportAs(format) {
    const tones = view.shownTones();
    const name = view.shownName();
    if (!tones.length) {
      say(exportMessage, "Nothing exported: the shown list (" + name + ") has no tones.", "bad");
      return;
    }
    const listId = settings().show.startsWith("list:") ? settings().show.slice(5) : "";
    const list = settings().lists.find((l) => l.id === listId);
    if (format === "midnam") {
      const about = { manufacturer: list && list.manufacturer ? list.manufacturer : "Brelvon",
                      model: list && list.model ? list.model : name };
      const file = fileNameFor(name, ".midnam");
      saveFile(file, "application/xml", writeMidnam(tones, about, settings().numbering));
      say(exportMessage, "Exported " + count(tones.length, "tone") + " as " + file + " (device \u201c" + about.model
        + "\u201d); put it in your DAW's MIDNAM folder (Ardour: ~/.config/ardour7/patchfiles).", "");
    } else if (format === "reabank") {
      const file = fileNameFor(name, ".reabank");
      const bank = writeReabank(tones, name);
      saveFile(file, "text/plain", bank.text);
      const left = bank.noBank + bank.shared;
      say(exportMessage, "Exported " + count(tones.length - left, "tone") + " as " + file + "."
        + (bank.noBank ? " Left out " + count(bank.noBank, "tone") + " without a bank select (every .reabank bank has one)." : "")
        + (bank.shared ? " Left out " + count(bank.shared, "tone") + " sharing a bank and program with another." : ""), left ? "warn" : "");
    } else {
      const file = fileNameFor(name, ".csv");
      saveFile(file, "text/csv", writeCsv(tones, settings().numbering));
      say(exportMessage, "Exported " + count(tones.length, "tone") + " as " + file + ".", "");
    }
  }

  function rename(list, row) {
    const input = h("input.field.grow", { value: list.name, "aria-label": "New name for " + list.name, "data-focus": "rename-input:" + list.id });
    const done = (keep) => {
      const name = input.value.trim();
      if (keep && name && name !== list.name) {
        say(message, "Renamed \u201c" + list.name + "\u201d to \u201c" + name + "\u201d.", "good");
        list.name = name;
        studio.save();
        studio.listsChanged();
      }
      render();
      const again = listsNode.querySelector("[data-focus=\"rename:" + CSS.escape(list.id) + "\"]");
      if (again) again.focus();
    };
    // The key is spent here, so it does not press the Rename button that
    // takes the focus back.
    input.addEventListener("keydown", (e) => {
      if (e.key !== "Enter" && e.key !== "Escape")
        return;
      e.preventDefault();
      done(e.key === "Enter");
    });
    clear(row);
    append(row, [input, h("button.btn.small", { type: "button", onclick: () => done(true) }, "Save"),
                    h("button.btn.small", { type: "button", onclick: () => done(false) }, "Cancel")]);
    input.focus();
    input.select();
  }

  function remove(list, button) {
    if (!confirmed(button))
      return;
    const lists = settings().lists;
    const at = lists.indexOf(list);
    lists.splice(at, 1);
    const gone = new Set(listTones(list).map((t) => t.id));
    settings().favourites = settings().favourites.filter((id) => !gone.has(id));
    studio.save();
    studio.listsChanged();
    say(message, "Removed \u201c" + list.name + "\u201d (" + count(list.tones.length, "tone") + ").", "good");
    const next = lists[at] || lists[at - 1];
    (next ? listsNode.querySelector("[data-focus=\"remove:" + CSS.escape(next.id) + "\"]") : importButton).focus();
  }

  function render() {
    keepFocus(listsNode, () => {
      clear(listsNode);
      if (!settings().lists.length)
        listsNode.appendChild(h("li.empty", { text: "No lists yet." }));
      for (const list of settings().lists) {
        const row = h("li.list-row", { "data-list": list.id });
        append(row, [
          h("button.list-name", { type: "button", "data-focus": "show:" + list.id, title: "Show this list", onclick: () => view.showList(list.id) },
            h("span.label", { text: list.name }),
            h("span.small", { text: count(list.tones.length, "tone") + " \u00b7 " + (list.kind === "midnam" ? "MIDNAM" : "CSV") })),
          h("button.btn.small", { type: "button", "data-focus": "rename:" + list.id, "aria-label": "Rename " + list.name,
                                  onclick: () => rename(list, row) }, icon("edit"), h("span", { text: "Rename" })),
          h("button.btn.small", { type: "button", "data-focus": "remove:" + list.id, "aria-label": "Remove " + list.name,
                                  onclick: (e) => remove(list, e.currentTarget) }, icon("trash"), h("span", { text: "Remove" }))
        ]);
        listsNode.appendChild(row);
      }
    }, importButton);
    exportLabel.textContent = "The shown list: " + view.shownName() + " (" + count(view.shownTones().length, "tone") + ")";
    summaryCount.textContent = settings().lists.length ? count(settings().lists.length, "list") : "import MIDNAM or CSV";
  }

  studio.on("lists", render);
  return {
    render,
    importFiles,
    // Open beside the tone list where two columns fit; folded over it in one.
    restore() { card.open = document.body.classList.contains("wide"); render(); }
  };
}
