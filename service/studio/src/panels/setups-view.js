// The setups panel drawn from its state: its frame, a row per setup and the
// words that describe one. Handlers are named by data-click, data-change and
// data-keydown (kit/events.js); panels/setups.js holds them.
import { icon } from "../icons/icons.js";
import { h } from "../kit/dom.js";
import { messageLine } from "../kit/messages.js";
import { controls, valueText } from "../model/mixer.js";

// The panel's frame; -> its parts by name.
export function setupsLayout() {
  const parts = {
    list: h("ul.setups.scroll", { id: "setup-list" }),
    name: h("input.field.grow", { id: "setup-name", placeholder: "e.g. Ballad, Set 2 opener", "aria-label": "Name of the new setup", maxlength: "60",
                                  "data-keydown": "nameKey" }),
    now: h("p.small", { id: "setup-now" }),
    message: messageLine("setup-message"),
    fileInput: h("input", { type: "file", id: "setups-file", hidden: true, tabindex: "-1", accept: ".json,application/json", "data-change": "file" })
  };
  parts.columns = [
    h("div.col.main", null,
      h("div.card.fill", null, h("h2", { text: "Setups" }),
        h("p.small", { text: "One click brings back a tone, its channel, your keyboard port, echo and a groove." }),
        parts.list)),
    h("div.col.side", null,
      h("div.card", null, h("h2", { text: "Save what you have now" }),
        parts.now,
        h("div.row", null, parts.name, h("button.btn.primary", { type: "button", id: "setup-save", "data-click": "save" }, icon("save"), "Save current")),
        parts.message),
      h("div.card", null, h("h2", { text: "Setups file" }),
        h("p.small", { text: "Take your setups to another project or computer as a JSON file." }),
        h("div.row", null,
          h("button.btn", { type: "button", id: "setups-export", "data-click": "export" }, icon("download"), "Export"),
          h("button.btn", { type: "button", id: "setups-import", "data-click": "import" }, icon("upload"), "Import"), parts.fileInput)))
  ];
  return parts;
}

// describe: the words for a setup (describeSetup with its groove found).
export function setupRows(setups, describe) {
  if (!setups.length)
    return [h("li.empty", { text: "No setups yet: save what you have now with Save current." })];
  return setups.map((s, i) => h("li.setup", { "data-setup": s.name, "data-index": i },
    h("button.recall", { type: "button", "data-focus": "recall:" + s.name, "data-click": "recall" },
      h("span.label", { text: s.name }), h("span.small", { text: describe(s) })),
    h("button.btn.small", { type: "button", "data-focus": "update:" + s.name, "aria-label": "Save what you have now into " + s.name, "data-click": "update" },
      icon("save"), h("span", { text: "Update" })),
    h("button.btn.small", { type: "button", "data-focus": "remove:" + s.name, "aria-label": "Remove " + s.name, "data-click": "remove" },
      icon("trash"), h("span", { text: "Remove" }))));
}

// "Warm Pad (ch 2) · keyboard ch 2 · port X · echo on · groove Bass line,
// free-run 100 BPM · volume 90, pan L 34"; groove: the setup's groove, null
// when it has none; ownClock: grooves run on the player's clock, where
// free-run means nothing.
export function describeSetup(s, groove, ownClock) {
  const set = controls.filter(([key]) => s.mixer[key] >= 0);
  const tempo = s.tempo ? " " + s.tempo + " BPM" : "";
  return [s.tone ? s.tone.name + " (ch " + s.tone.ch + ")" : "no tone", "keyboard ch " + s.channel,
          s.port ? "port " + s.port : "no port", "echo " + (s.echo ? "on" : "off"),
          groove ? "groove " + groove.name + (ownClock ? (tempo ? "," + tempo : "") : s.freeRun ? ", free-run" + tempo : "") : "no groove"]
    .concat(set.length ? [set.map(([key, , label]) => label.toLowerCase() + " " + valueText(key, s.mixer[key])).join(", ")] : []).join(" \u00b7 ");
}
