// The pattern editor drawn from its state: its frame, the values of its
// controls for the groove in it, and what a MIDI file's import says. Handlers
// are named by data-click and data-change (kit/events.js);
// panels/pattern-editor.js holds them.
import { icon } from "../icons/icons.js";
import { count } from "../kit/counts.js";
import { h, options } from "../kit/dom.js";
import { messageLine } from "../kit/messages.js";
import { drumKit, laneName, maxSteps, resolutions } from "../model/patterns.js";

const brushes = [["a", "Accent"], ["n", "Normal"], ["s", "Soft"], ["-", "Hold"]];

// The editor's frame around the step grid's node; -> its parts by name.
export function editorLayout(gridNode, brush) {
  const parts = {
    title: h("h2.grow", { id: "editor-title", text: "Pattern" }),
    copy: h("button.btn.primary", { type: "button", id: "pattern-copy", "data-click": "copy" }, icon("copy"), "Copy to my patterns"),
    own: [h("button.btn.small", { type: "button", id: "pattern-duplicate", "data-click": "copy" }, icon("copy"), "Duplicate"),
          h("button.btn.small", { type: "button", id: "pattern-clear", "data-click": "clear" }, icon("clear"), "Clear"),
          h("button.btn.small", { type: "button", id: "pattern-remove", "data-click": "remove" }, icon("trash"), h("span", { text: "Remove" }))],
    name: h("input.field.grow", { id: "pattern-name", "aria-label": "Pattern name", maxlength: "60", "data-change": "name" }),
    steps: h("input.field.narrow", { type: "number", id: "pattern-steps", min: "1", max: String(maxSteps), "data-change": "steps" }),
    resolution: options(h("select.field", { id: "pattern-resolution", "data-change": "resolution" }), resolutions, 4),
    laneDrum: options(h("select.field.grow", { id: "lane-drum", "aria-label": "Drum to add" }), drumKit().map((d) => [d.note, d.note + " " + d.name]), 38),
    laneNote: h("input.field.narrow", { id: "lane-note", value: "C4", "aria-label": "Note to add, such as C4 or F#2" }),
    laneChoice: h("select.field.grow", { id: "lane-choice", "aria-label": "Lane to remove" }),
    addDrum: h("button.btn.small", { type: "button", id: "lane-add-drum", "data-click": "addDrum" }, icon("plus"), "Drum"),
    addNote: h("button.btn.small", { type: "button", id: "lane-add-note", "data-click": "addNote" }, icon("plus"), "Note lane"),
    removeLane: h("button.btn.small", { type: "button", id: "lane-remove", "data-click": "removeLane" }, icon("trash"), "Remove lane"),
    smfFile: h("input", { type: "file", id: "smf-file", hidden: true, tabindex: "-1", accept: ".mid,.midi,.smf,audio/midi,audio/x-midi",
                          "data-change": "smfFile" }),
    smfBars: options(h("select.field", { id: "smf-bars", "aria-label": "Bars to take from a MIDI file" }),
                     [[1, "1 bar"], [2, "2 bars"], [4, "4 bars"], [8, "8 bars"]], 2),
    smfGrid: options(h("select.field", { id: "smf-grid", "aria-label": "Grid for a MIDI file's notes" }), resolutions, 4),
    message: messageLine("editor-message")
  };
  parts.ownControls = [parts.name, parts.steps, parts.resolution, parts.laneDrum, parts.laneNote, parts.laneChoice, parts.addDrum, parts.addNote,
                       parts.removeLane];
  parts.card = h("div.card.fill.editor", null,
    h("div.row", null, parts.title, parts.copy, ...parts.own),
    h("div.row", null, parts.name),
    h("div.row", null,
      h("label.small", { for: "pattern-steps", text: "Steps" }), parts.steps,
      h("label.small", { for: "pattern-resolution", text: "Grid" }), parts.resolution),
    h("div.brushes", { role: "radiogroup", "aria-label": "Steps you paint" },
      brushes.map(([value, label]) => h("label.brush.c-" + (value === "-" ? "h" : value), null,
        h("input", { type: "radio", name: "brush", value, checked: value === brush, "data-change": "brush" }), label))),
    h("div.scroll.grid-scroll", null, gridNode),
    h("div.row", null, parts.laneDrum, parts.addDrum),
    h("div.row", null, h("label.small", { for: "lane-note", text: "Note" }), parts.laneNote, parts.addNote),
    h("div.row", null, parts.laneChoice, parts.removeLane),
    h("div.row", null,
      h("button.btn.small", { type: "button", id: "smf-import", "data-click": "smfImport" }, icon("upload"), "Import MIDI file"),
      parts.smfFile, parts.smfBars, parts.smfGrid,
      h("button.btn.small", { type: "button", id: "smf-export", "data-click": "smfExport" }, icon("download"), "Export .mid")),
    parts.message);
  return parts;
}

// The controls' values for the pattern p in the editor (a preset can only be copied).
export function renderEditor(parts, p) {
  parts.title.textContent = (p.preset ? "Preset: " : "Pattern: ") + p.name;
  parts.name.value = p.name;
  parts.steps.value = String(p.steps);
  parts.resolution.value = String(p.stepsPerBeat);
  parts.copy.hidden = !p.preset;
  parts.own.forEach((b) => { b.hidden = !!p.preset; });
  options(parts.laneChoice, p.lanes.map((lane, i) => [i, laneName(lane)]), Math.min(Number(parts.laneChoice.value) || 0, p.lanes.length - 1));
  for (const control of parts.ownControls)
    control.disabled = !!p.preset || (control === parts.removeLane && !p.lanes.length);
}

// What the import of a MIDI file says: made is smf-read.js's toPattern
// result, grid the grid's name. -> {text, kind}
export function importedText(fileName, made, grid) {
  const r = made.report;
  const left = [r.later ? count(r.later, "later note") + " left out" : "",
                r.merged ? count(r.merged, "note") + " sharing a step with another merged" : "",
                r.droppedLanes ? count(r.droppedLanes, "rarely played note") + " left out (at most 24 lanes)" : ""].filter(Boolean);
  const text = "Imported " + fileName + " as " + made.pattern.name + ": " + count(r.bars, "bar") + " of " + r.timeSignature
    + " from bar " + r.firstBar + ", " + count(r.placed, "note") + " on a " + grid + " grid, "
    + count(made.pattern.lanes.length, "lane") + "." + (left.length ? " " + left.join("; ") + "." : "")
    + (r.tempo ? " Tempo " + r.tempo.toFixed(1) + " BPM from the file, set for free-run." : "");
  return { text, kind: left.length ? "warn" : "good" };
}
