// The pattern editor of the grooves panel: the groove in the editor (a
// preset can only be copied), its name, length, grid and time signature, its
// loop or its fill (one bar, played once on request) on the step grid, the
// level the step grid paints, the lanes of the part shown, and Standard MIDI
// Files in and out of the loop. This module
// changes the pattern and renders again; pattern-editor-view.js draws it.
//
// grooves: what the editor asks of the panel: {current() (the groove in the
// editor), grooveById(id), names() (all grooves' names), changed(p,
// cellOnly) (p was edited), listed() (the list of grooves changed),
// removed(p), tempo(), setTempo(bpm)}.
import { confirmed } from "../kit/confirm.js";
import { handleEvents } from "../kit/events.js";
import { baseName, fileNameFor, readPicked, saveWithDialog } from "../kit/files.js";
import { say } from "../kit/messages.js";
import { parseNoteName } from "../kit/notes.js";
import { fastestTempo, slowestTempo } from "../model/clock.js";
import { barSteps, blankCells, clear as clearPattern, copyOf, fillPart, laneName, regrid, resize, resolutions, setCell, setMeter } from "../model/patterns.js";
import { read as readSmf, toPattern as smfToPattern } from "../model/smf-read.js";
import { write as writeSmf } from "../model/smf-write.js";
import { editorLayout, exportedText, importedText, renderEditor } from "./pattern-editor-view.js";
import { stepGrid } from "./step-grid.js";

export function patternEditor(studio, container, grooves) {
  // part: "loop" or "fill", the part on the grid.
  const e = { studio, grooves, brush: "n", part: "loop" };
  const current = () => grooves.current();
  e.grid = stepGrid({
    editable: () => !current().preset,
    brush: () => e.brush,
    readOnly: () => say(e.parts.message, "Presets stay as they are: copy this one to your patterns to change it.", ""),
    onCell: (lane, step, value) => {
      setCell(shown(e), lane, step, value);
      grooves.changed(current(), true);
    },
    removeLane: (at) => removeLane(e, at)
  });
  e.parts = editorLayout(e.grid.node, e.brush);
  container.appendChild(e.parts.card);
  handleEvents(e.parts.card, {
    name: () => rename(e),
    steps: () => edit(e, (p) => resize(p, Number(e.parts.steps.value) || 1)),
    resolution: () => edit(e, (p) => regrid(p, Number(e.parts.resolution.value))),
    meter: () => edit(e, (p) => setMeter(p, e.parts.meter.value.split("/").map(Number))),
    part: (radio) => showPart(e, radio.value),
    brush: (radio) => { e.brush = radio.value; },
    copy: () => copyCurrent(e),
    clear: () => edit(e, (p) => { clearPattern(shown(e)); say(e.parts.message, "Cleared " + shown(e).name + ".", ""); }),
    remove: (button) => removePattern(e, button),
    addDrum: () => addLane(e, "drum", Number(e.parts.laneDrum.value)),
    addNote: () => addNoteLane(e),
    removeLane: () => { removeLane(e, Number(e.parts.laneChoice.value)); e.parts.laneChoice.focus(); },
    smfImport: () => e.parts.smfFile.click(),
    smfFile: (input) => { importMidi(e, input.files[0]); input.value = ""; },
    smfExport: () => exportMidi(e)
  });
  return { render: () => render(e), newPattern: () => newPattern(e), setPlayhead: e.grid.setPlayhead };
}

// The part on the grid: the loop, or the fill seen as a pattern of one bar.
function shown(e) {
  const p = e.grooves.current();
  return e.part === "fill" ? fillPart(p) : p;
}

function render(e) {
  const p = e.grooves.current();
  if (!p.fill)
    e.part = "loop";
  renderEditor(e.parts, p, shown(e));
  e.grid.render(shown(e));
}

// A pattern of the user's without a fill gets an empty one, with its lanes,
// to paint.
function showPart(e, part) {
  const p = e.grooves.current();
  e.part = part;
  if (part === "fill" && !p.fill && !p.preset) {
    p.fill = { lanes: p.lanes.map((l) => ({ kind: l.kind, note: l.note, cells: blankCells(barSteps(p)) })) };
    e.studio.save();
  }
  render(e);
  say(e.parts.message, part === "fill" ? (p.fill ? "The fill of " + p.name + ": one bar, played once when you press Fill."
                                                 : p.name + " has no fill.") : "", "");
}

// Changes the user's pattern in the editor; a preset stays as it is.
function edit(e, change) {
  const p = e.grooves.current();
  if (p.preset)
    return;
  change(p);
  e.grooves.changed(p);
}

function rename(e) {
  const p = e.grooves.current();
  const input = e.parts.name;
  if (p.preset || !input.value.trim()) {
    input.value = p.name;
    return;
  }
  p.name = input.value.trim();
  e.studio.save();
  e.parts.title.textContent = "Pattern: " + p.name;
  e.grooves.listed();
}

function newId(e) {
  let n = e.studio.settings.patterns.length + 1;
  while (e.grooves.grooveById("p" + n))
    ++n;
  return "p" + n;
}

function uniqueName(e, base) {
  const names = new Set(e.grooves.names());
  if (!names.has(base))
    return base;
  let n = 2;
  while (names.has(base + " " + n))
    ++n;
  return base + " " + n;
}

function addPattern(e, p, text, kind) {
  e.studio.settings.patterns.push(p);
  e.studio.settings.groove = p.id;
  e.studio.save();
  e.grooves.listed();
  render(e);
  say(e.parts.message, text, kind || "good");
}

function newPattern(e) {
  const p = { id: newId(e), name: uniqueName(e, "My pattern"), stepsPerBeat: 4, steps: 16,
              lanes: [42, 38, 36].map((note) => ({ kind: "drum", note, cells: blankCells(16) })) };
  addPattern(e, p, "New pattern " + p.name + ": paint its steps on the grid.");
  e.parts.name.focus();
}

function copyCurrent(e) {
  const from = e.grooves.current();
  const p = copyOf(from, newId(e), uniqueName(e, from.preset ? from.name : from.name + " copy"));
  addPattern(e, p, (from.preset ? "Copied the preset " : "Duplicated ") + from.name + " to " + p.name + ".");
  e.parts.name.focus();
}

function removePattern(e, button) {
  const p = e.grooves.current();
  if (p.preset || !confirmed(button))
    return;
  const list = e.studio.settings.patterns;
  const at = list.indexOf(p);
  list.splice(at, 1);
  e.studio.settings.groove = (list[at] || list[at - 1] || { id: "" }).id;
  e.studio.save();
  e.grooves.removed(p);
  render(e);
  say(e.parts.message, "Removed the pattern " + p.name + ".", "");
}

function addNoteLane(e) {
  const text = e.parts.laneNote.value;
  const note = parseNoteName(text);
  if (note === null)
    say(e.parts.message, "\u201c" + text + "\u201d is not a note: write it as C4, F#2 or Bb3.", "bad");
  else
    addLane(e, "note", note);
}

function addLane(e, kind, note) {
  const p = e.grooves.current();
  if (p.preset)
    return;
  const part = shown(e);
  const name = laneName({ kind, note });
  if (part.lanes.some((l) => l.kind === kind && l.note === note)) {
    say(e.parts.message, "The " + (part === p ? "pattern" : "fill") + " has a lane for " + name + " already.", "");
    return;
  }
  part.lanes.push({ kind, note, cells: blankCells(part.steps) });
  e.grooves.changed(p);
  say(e.parts.message, "Added the lane " + name + (kind === "drum" ? " (channel 10)." : " (keyboard channel)."), "");
}

function removeLane(e, at) {
  const p = e.grooves.current();
  const part = shown(e);
  if (p.preset || !(at >= 0 && at < part.lanes.length))
    return;
  const lane = part.lanes[at];
  part.lanes.splice(at, 1);
  e.grooves.changed(p);
  say(e.parts.message, "Removed the lane " + laneName(lane) + ".", "");
}

function importMidi(e, file) {
  readPicked(file, e.parts.message, "bytes").then((bytes) => {
    if (bytes === null)
      return;
    const song = readSmf(bytes);
    if (!song.ok || !song.notes.length) {
      say(e.parts.message, "Refused " + file.name + ": " + (song.ok ? "it holds no notes" + (song.cut ? " before it is cut short, in track " + song.cut.track : "")
                                                                      : song.reason) + ".", "bad");
      return;
    }
    const spb = Number(e.parts.smfGrid.value) || 4;
    const made = smfToPattern(song, Number(e.parts.smfBars.value) || 2, spb, newId(e), uniqueName(e, song.name || baseName(file.name)));
    const tempo = made.report.tempo ? Math.min(fastestTempo, Math.max(slowestTempo, Math.round(made.report.tempo * 10) / 10)) : 0;
    if (tempo)
      e.grooves.setTempo(tempo);
    const said = importedText(file.name, made, resolutions.find(([v]) => v === spb)[1], tempo);
    addPattern(e, made.pattern, said.text, said.kind);
  });
}

function exportMidi(e) {
  const p = e.grooves.current();
  const channel = e.studio.settings.channel;
  const file = fileNameFor(p.name, ".mid");
  const asked = e.grooves.tempo();
  const written = writeSmf(p, channel, asked);
  saveWithDialog(e.parts.message, file, written.bytes, (path) => exportedText(p, path, written, asked, channel));
}
