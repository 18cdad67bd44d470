// Your keyboard, drawn from its state: the model chosen, the search by
// model and the MIDNAM files found, grouped by maker. Handlers are named by
// data-click and data-input (kit/events.js); panels/keyboard-models.js
// holds them.
import { icon } from "../icons/icons.js";
import { count } from "../kit/counts.js";
import { h } from "../kit/dom.js";
import { messageLine } from "../kit/messages.js";
import { modelName } from "../model/keyboard-models.js";

// The section's frame; -> its parts by name.
export function modelsLayout() {
  const parts = {
    now: h("p.small", { id: "model-now" }),
    search: h("input.field.grow", { type: "search", id: "model-search", placeholder: "Find your model by its name\u2026",
                                    "aria-label": "Find your keyboard's model", "data-input": "find" }),
    list: h("div.models.scroll", { id: "model-list", role: "group", "aria-label": "Keyboard models found on this computer" }),
    found: h("p.small", { id: "model-found" }),
    message: messageLine("model-message")
  };
  parts.searchRow = h("div.row", null, parts.search);
  parts.refresh = h("button.btn.small", { type: "button", id: "model-refresh", "data-click": "refresh",
                                          title: "Look for MIDNAM files again, after adding one" }, icon("refresh"), "Look again");
  parts.section = h("section.models-section", { "aria-labelledby": "models-title" },
    h("h3", { id: "models-title", text: "Your keyboard" }),
    parts.now,
    parts.searchRow,
    h("div.row", null, h("span.grow", null, parts.found), parts.refresh),
    parts.list,
    parts.message);
  return parts;
}

// chosen: the settings' keyboardModel or null; listName the name of its list.
export function nowText(chosen, listName) {
  if (!chosen)
    return "Choose your keyboard's model: its tone names become a list of yours.";
  return "Your keyboard: " + chosen.model + (chosen.maker ? " (" + chosen.maker + ")" : "") + (listName ? ", its tones in the list \u201c" + listName + "\u201d." : ".");
}

// found: findModels' makers; chosenFile the file of the model chosen.
export function modelRows(found, chosenFile) {
  return found.map((maker) => h("div.maker", { role: "group", "aria-label": maker.name },
    h("h4", { text: maker.name, "aria-hidden": "true" }),
    maker.files.map((f) => h("button.model" + (f.file === chosenFile ? ".chosen" : ""), { type: "button", "data-id": f.id, "data-click": "choose",
                                                                                         "aria-pressed": String(f.file === chosenFile), title: f.file },
      modelName(f)))));
}

// total: the files offered; shown: those the search finds; userFolder where
// the user's own files go.
export function foundText(total, shown, query, userFolder) {
  const own = " Your own MIDNAM files go in " + userFolder + ".";
  if (!total)
    return "No MIDNAM files were found on this computer." + own + " Ardour's library has many (Debian: ardour-data).";
  if (query && !shown)
    return "No model matches \u201c" + query + "\u201d among " + count(total, "file") + "." + own;
  return (query ? count(shown, "file") + " of " + total + " match." : count(total, "MIDNAM file") + " found.") + own;
}
