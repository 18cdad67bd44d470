// The pattern editor drawn from its state: its frame, the values of its
// controls for the groove in it, and what a MIDI file's import says. Handlers
// are named by data-click and data-change (kit/events.js);
// panels/pattern-editor.js holds them.
import { icon } from "../icons/icons.js";
import { count } from "../kit/counts.js";
import { h, options } from "../kit/dom.js";
import { messageLine } from "../kit/messages.js";
import { fastestTempo, slowestTempo } from "../model/clock.js";
import { barSteps, drumKit, laneName, maxSteps, meters, resolutions, timeSignatureOf } from "../model/patterns.js";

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
    meter: h("select.field", { id: "pattern-meter", "data-change": "meter" }),
    parts: [["loop", "Loop"], ["fill", "Fill"]].map(([value, label]) => h("label.brush", null,
      h("input", { type: "radio", name: "pattern-part", id: "part-" + value, value, checked: value === "loop", "data-change": "part" }), label)),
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
  parts.ownControls = [parts.name, parts.steps, parts.resolution, parts.meter, parts.laneDrum, parts.laneNote, parts.laneChoice, parts.addDrum,
                       parts.addNote, parts.removeLane];
  parts.card = h("div.card.fill.editor", null,
    h("div.row", null, parts.title, parts.copy, ...parts.own),
    h("div.row", null, parts.name),
    h("div.row", null,
      h("label.small", { for: "pattern-steps", text: "Steps" }), parts.steps,
      h("label.small", { for: "pattern-resolution", text: "Grid" }), parts.resolution,
      h("label.small", { for: "pattern-meter", text: "Time" }), parts.meter),
    h("div.brushes", { role: "radiogroup", "aria-label": "Part shown" }, parts.parts),
    h("div.brushes", { role: "radiogroup", "aria-label": "Steps you paint" },
      brushes.map(([value, label]) => h("label.brush.c-" + (value === "-" ? "h" : value), null,
        h("input", { type: "radio", name: "brush", value, checked: value === brush, "data-change": "brush" }), label))),
    h("div.grid-box", null, gridNode),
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

// The controls' values for the pattern p in the editor (a preset can only be
// copied); shown: the part on the grid, p itself or its fill (one bar).
export function renderEditor(parts, p, shown) {
  const fill = shown !== p;
  parts.title.textContent = (p.preset ? "Preset: " : "Pattern: ") + p.name;
  parts.name.value = p.name;
  parts.steps.value = String(fill ? barSteps(p) : p.steps);
  parts.resolution.value = String(p.stepsPerBeat);
  const signature = timeSignatureOf(p);
  const choices = meters.map(([m, label]) => [m.join("/"), label]);
  if (!choices.some(([value]) => value === signature.join("/")))
    choices.push([signature.join("/"), signature.join("/")]);
  options(parts.meter, choices, signature.join("/"));
  parts.copy.hidden = !p.preset;
  parts.own.forEach((b) => { b.hidden = !!p.preset; });
  for (const radio of parts.parts)
    radio.querySelector("input").checked = radio.querySelector("input").value === (fill ? "fill" : "loop");
  options(parts.laneChoice, shown.lanes.map((lane, i) => [i, laneName(lane)]), Math.min(Number(parts.laneChoice.value) || 0, shown.lanes.length - 1));
  for (const control of parts.ownControls)
    control.disabled = !!p.preset || (control === parts.removeLane && !shown.lanes.length) || (control === parts.steps && fill);
}

// What of the file a pattern took, for the import's message.
function takenText(r) {
  const bars = Number.isInteger(r.bars) ? count(r.bars, "bar") + " of " + r.timeSignature : count(r.steps, "step");
  if (!r.loop)
    return bars + " from bar " + r.firstBar;
  return r.steps === r.loopSteps ? "its whole loop (" + bars + ")" : "the first " + bars + " of its loop of " + count(r.loopSteps, "step");
}

// What the import of a MIDI file says: made is smf-read.js's toPattern
// result, grid the grid's name, tempo the tempo set for free-run (the file's,
// within the tempo box's range), 0 for none. -> {text, kind}
export function importedText(fileName, made, grid, tempo) {
  const r = made.report;
  const left = [r.later ? count(r.later, "later note") + " left out" : "",
                r.merged ? count(r.merged, "note") + " sharing a step with another merged" : "",
                r.droppedLanes ? count(r.droppedLanes, "rarely played lane") + " left out with " + count(r.droppedNotes, "note") + " (at most 24 lanes)" : ""]
    .filter(Boolean);
  const where = r.cut ? " The file is cut short: it ends in track " + r.cut.track + " at beat " + (Math.round(r.cut.beat * 100) / 100 + 1)
    + "; what comes before that was read." : "";
  const frames = r.smpte ? " It counts time in SMPTE frames (" + r.smpte.framesPerSecond + " a second, " + count(r.smpte.ticksPerFrame, "tick")
    + " each), read as beats at " + r.smpte.bpm.toFixed(1) + " BPM." : "";
  const own = r.tempo ? Math.round(r.tempo * 10) / 10 : 0;
  const text = "Imported " + fileName + " as " + made.pattern.name + ": " + takenText(r) + ", " + count(r.placed, "note") + " on a " + grid + " grid, "
    + count(made.pattern.lanes.length, "lane") + "." + (left.length ? " " + left.join("; ") + "." : "")
    + (r.tempo ? " Tempo " + r.tempo.toFixed(1) + " BPM from the file, set for free-run"
      + (tempo !== own ? " as " + tempo + " BPM, the " + (tempo > own ? "slowest" : "fastest") + " a groove runs at" : "") + "." : "")
    + frames + where;
  return { text, kind: left.length || where ? "warn" : "good" };
}

// What the export of a MIDI file says: written is smf-write.js's result,
// asked the tempo the groove plays at.
export function exportedText(p, path, written, asked, channel) {
  const text = "Exported " + p.name + " to " + path + " (" + written.bpm.toFixed(1) + " BPM, "
    + (written.timeSignature ? written.timeSignature + ", " : "") + count(p.steps, "step") + ", drums on channel 10, notes on channel " + channel + ")."
    + (written.clamped ? " The tempo of " + (asked > 0 ? asked.toFixed(1) : "0") + " BPM is outside the " + slowestTempo + "\u2013" + fastestTempo
      + " BPM a groove runs at, so the file says " + written.bpm + " BPM." : "");
  return { text, kind: written.clamped ? "warn" : "" };
}
