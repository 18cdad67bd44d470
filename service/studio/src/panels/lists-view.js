// The card of the user's tone lists drawn from its state: the card's frame,
// a row per list, a list's row while it is renamed, the patch lists waiting
// for an empty bank, and the texts the card shows. Handlers are named by
// data-click and data-keydown (kit/events.js); panels/lists.js holds them.
import { icon } from "../icons/icons.js";
import { count, grouped } from "../kit/counts.js";
import { h, options } from "../kit/dom.js";
import { messageLine } from "../kit/messages.js";
import { maxPatches } from "../model/midnam-read.js";
import { maxName } from "../model/tones.js";

// The card's frame; -> its parts by name.
export function listsLayout() {
  const parts = {
    fileInput: h("input", { type: "file", id: "list-file", hidden: true, multiple: true, tabindex: "-1", "data-change": "files",
                            accept: ".midnam,.xml,.reabank,.csv,.txt,text/csv,application/xml,text/xml" }),
    importButton: h("button.btn.primary", { type: "button", id: "list-import", "data-click": "pickFiles" }, icon("upload"),
                    "Import MIDNAM, .reabank or CSV"),
    message: messageLine("list-message"),
    slots: h("ul.lists", { id: "list-slots", "aria-label": "Patch lists waiting for a bank", hidden: true }),
    lists: h("ul.lists", { id: "lists" }),
    exportMessage: messageLine("export-message"),
    exportLabel: h("span.small.grow", { id: "export-what" }),
    summaryCount: h("span.small", { id: "lists-count" }),
    // Your keyboard (keyboard-models.js) goes here.
    modelsSlot: h("div.models-slot")
  };
  const exportButton = (format, label) => h("button.btn", { type: "button", id: "export-" + format, "data-click": "export", "data-format": format },
                                            icon("download"), label);
  parts.card = h("details.card.lists-card", { id: "lists-card" },
    h("summary", null, h("h2", { text: "Keyboard and lists" }), parts.summaryCount),
    parts.modelsSlot,
    h("h3", { text: "Import a file" }),
    h("p.small", { text: "Bring your keyboard's own tones: import its MIDNAM file (the patch-name file DAWs use), a .reabank file or a CSV list "
                         + "(name, msb, lsb, program)." }),
    h("div.row", null, parts.importButton, parts.fileInput,
      h("button.btn", { type: "button", id: "csv-template", "data-click": "template" }, icon("download"), "CSV template")),
    parts.message,
    parts.slots,
    parts.lists,
    h("h3", { text: "Export for your DAW" }),
    h("div.row", null, parts.exportLabel),
    h("div.row", null, exportButton("midnam", "MIDNAM"), exportButton("reabank", ".reabank"), exportButton("csv", "CSV")),
    parts.exportMessage);
  return parts;
}

// The rows of the lists, or the note that there are none.
export function listRows(lists) {
  if (!lists.length)
    return [h("li.empty", { text: "No lists yet." })];
  return lists.map((list) => h("li.list-row", { "data-list": list.id }, listRowParts(list)));
}

function listRowParts(list) {
  return [
    h("button.list-name", { type: "button", "data-focus": "show:" + list.id, title: "Show this list", "data-click": "showList" },
      h("span.label", { text: list.name }),
      h("span.small", { text: count(list.tones.length, "tone") + " \u00b7 " + ({ midnam: "MIDNAM", reabank: ".reabank" }[list.kind] || "CSV") })),
    h("button.btn.small", { type: "button", "data-focus": "rename:" + list.id, "aria-label": "Rename " + list.name, "data-click": "rename" },
      icon("edit"), h("span", { text: "Rename" })),
    h("button.btn.small", { type: "button", "data-focus": "remove:" + list.id, "aria-label": "Remove " + list.name, "data-click": "remove" },
      icon("trash"), h("span", { text: "Remove" }))
  ];
}

function slotLabel(target, withList) {
  const number = (n) => (n < 0 ? "\u2013" : String(n));
  return (withList ? target.list.name + ": " : "") + target.slot.name + " (bank " + number(target.slot.msb) + "/" + number(target.slot.lsb) + ")";
}

// A row per patch list of an extension file waiting for an empty bank:
// waiting: [{file, extra: {name, patches}, masters, free: [{list, slot}]}].
export function slotRows(waiting) {
  return waiting.map((w, index) => {
    const label = "\u201c" + w.extra.name + "\u201d of " + w.file + " (" + count(w.extra.patches.length, "tone") + ")";
    if (!w.free.length)
      return h("li.list-row.slot-row", { "data-waiting": index },
               h("span.small.slot-label", { text: label + ": no empty bank is left in " + w.masters.map((m) => m.name).join(", ") + "." }));
    const choice = options(h("select.field.grow", { "aria-label": "Empty bank for " + w.extra.name }),
                           w.free.map((target, i) => [i, slotLabel(target, w.masters.length > 1)]), 0);
    return h("li.list-row.slot-row", { "data-waiting": index }, h("span.small.slot-label", { text: label + " into the empty bank" }), choice,
             h("button.btn.small", { type: "button", "data-click": "fill" }, "Fill"));
  });
}

// A list's row while it is renamed: the name to edit, Save and Cancel.
export function renameParts(list) {
  return [h("input.field.grow", { value: list.name, "aria-label": "New name for " + list.name, "data-focus": "rename-input:" + list.id,
                                  "data-keydown": "renameKey" }),
          h("button.btn.small", { type: "button", "data-click": "renameSave" }, "Save"),
          h("button.btn.small", { type: "button", "data-click": "renameCancel" }, "Cancel")];
}

const skippedShown = 5;

// "“A”, “B” and 3 more" for names a message lists.
export function quotedNames(names) {
  return names.slice(0, skippedShown).map((n) => "\u201c" + n + "\u201d").join(", ")
    + (names.length > skippedShown ? " and " + (names.length - skippedShown) + " more" : "");
}

// What reading a file cost its names and patches, as sentences.
export function readNotes(read) {
  return (read.cut ? " Cut " + count(read.cut, "name") + " to " + maxName + " characters." : "")
    + (read.stopped ? " Read only its first " + grouped(maxPatches) + " patches: no keyboard holds more." : "");
}

// " Skipped 2: line 4 (why); line 5 (why)." for what a file's import left out.
export function skippedText(skipped) {
  if (!skipped.length)
    return "";
  const shown = skipped.slice(0, skippedShown).map((s) => s.where + " (" + s.why + ")").join("; ");
  return " Skipped " + skipped.length + ": " + shown + (skipped.length > skippedShown ? "; and " + (skipped.length - skippedShown) + " more" : "") + ".";
}
