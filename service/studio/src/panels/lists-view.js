// The card of the user's tone lists drawn from its state: the card's frame,
// a row per list, a list's row while it is renamed, and the texts the card
// shows. Handlers are named by data-click and data-keydown (kit/events.js);
// panels/lists.js holds them.
import { icon } from "../icons/icons.js";
import { count } from "../kit/counts.js";
import { h } from "../kit/dom.js";
import { messageLine } from "../kit/messages.js";

// The card's frame; -> its parts by name.
export function listsLayout() {
  const parts = {
    fileInput: h("input", { type: "file", id: "list-file", hidden: true, multiple: true, tabindex: "-1", "data-change": "files",
                            accept: ".midnam,.xml,.csv,.txt,text/csv,application/xml,text/xml" }),
    importButton: h("button.btn.primary", { type: "button", id: "list-import", "data-click": "pickFiles" }, icon("upload"), "Import MIDNAM or CSV"),
    message: messageLine("list-message"),
    lists: h("ul.lists", { id: "lists" }),
    exportMessage: messageLine("export-message"),
    exportLabel: h("span.small.grow", { id: "export-what" }),
    summaryCount: h("span.small", { id: "lists-count" })
  };
  const exportButton = (format, label) => h("button.btn", { type: "button", id: "export-" + format, "data-click": "export", "data-format": format },
                                            icon("download"), label);
  parts.card = h("details.card.lists-card", { id: "lists-card" },
    h("summary", null, h("h2", { text: "Your tone lists" }), parts.summaryCount),
    h("p.small", { text: "Bring your keyboard's own tones: import its MIDNAM file (the patch-name file DAWs use) or a CSV list (name, msb, lsb, program)." }),
    h("div.row", null, parts.importButton, parts.fileInput,
      h("button.btn", { type: "button", id: "csv-template", "data-click": "template" }, icon("download"), "CSV template")),
    parts.message,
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
      h("span.small", { text: count(list.tones.length, "tone") + " \u00b7 " + (list.kind === "midnam" ? "MIDNAM" : "CSV") })),
    h("button.btn.small", { type: "button", "data-focus": "rename:" + list.id, "aria-label": "Rename " + list.name, "data-click": "rename" },
      icon("edit"), h("span", { text: "Rename" })),
    h("button.btn.small", { type: "button", "data-focus": "remove:" + list.id, "aria-label": "Remove " + list.name, "data-click": "remove" },
      icon("trash"), h("span", { text: "Remove" }))
  ];
}

// A list's row while it is renamed: the name to edit, Save and Cancel.
export function renameParts(list) {
  return [h("input.field.grow", { value: list.name, "aria-label": "New name for " + list.name, "data-focus": "rename-input:" + list.id,
                                  "data-keydown": "renameKey" }),
          h("button.btn.small", { type: "button", "data-click": "renameSave" }, "Save"),
          h("button.btn.small", { type: "button", "data-click": "renameCancel" }, "Cancel")];
}

const skippedShown = 5;

// " Skipped 2: line 4 (why); line 5 (why)." for what a file's import left out.
export function skippedText(skipped) {
  if (!skipped.length)
    return "";
  const shown = skipped.slice(0, skippedShown).map((s) => s.where + " (" + s.why + ")").join("; ");
  return " Skipped " + skipped.length + ": " + shown + (skipped.length > skippedShown ? "; and " + (skipped.length - skippedShown) + " more" : "") + ".";
}
