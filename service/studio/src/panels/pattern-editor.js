// The pattern editor of the grooves panel: the groove in the editor (a
// preset can only be copied), its name, length and grid, the level the step
// grid paints, its lanes, and Standard MIDI Files in and out. This module
// changes the pattern and renders again; pattern-editor-view.js draws it.
//
// grooves: what the editor asks of the panel: {current() (the groove in the
// editor), grooveById(id), names() (all grooves' names), changed(p,
// cellOnly) (p was edited), listed() (the list of grooves changed),
// removed(p), tempo(), setTempo(bpm)}.
import { confirmed } from "../kit/confirm.js";
import { handleEvents } from "../kit/events.js";
import { baseName, fileNameFor, readPicked, saveFile } from "../kit/files.js";
import { say } from "../kit/messages.js";
import { parseNoteName } from "../kit/notes.js";
import { blankCells, clear as clearPattern, copyOf, laneName, regrid, resize, resolutions, setCell } from "../model/patterns.js";
import { read as readSmf, toPattern as smfToPattern } from "../model/smf-read.js";
import { write as writeSmf } from "../model/smf-write.js";
import { editorLayout, importedText, renderEditor } from "./pattern-editor-view.js";
import { stepGrid } from "./step-grid.js";

export function patternEditor(studio, container, grooves) {
  const e = { studio, grooves, brush: "n" };
  const current = () => grooves.current();
  e.grid = stepGrid({
    editable: () => !current().preset,
    brush: () => e.brush,
    readOnly: () => say(e.parts.message, "Presets stay as they are: copy this one to your patterns to change it.", ""),
    onCell: (lane, step, value) => {
      setCell(current(), lane, step, value);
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
    brush: (radio) => { e.brush = radio.value; },
    copy: () => copyCurrent(e),
    clear: () => edit(e, (p) => { clearPattern(p); say(e.parts.message, "Cleared " + p.name + ".", ""); }),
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

function render(e) {
  const p = e.grooves.current();
  renderEditor(e.parts, p);
  e.grid.render(p);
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
  addPattern(e, p, "New pattern " + p.name + ": paint its steps below.");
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
  const name = laneName({ kind, note });
  if (p.lanes.some((l) => l.kind === kind && l.note === note)) {
    say(e.parts.message, "The pattern has a lane for " + name + " already.", "");
    return;
  }
  p.lanes.push({ kind, note, cells: blankCells(p.steps) });
  e.grooves.changed(p);
  say(e.parts.message, "Added the lane " + name + (kind === "drum" ? " (channel 10)." : " (keyboard channel)."), "");
}

function removeLane(e, at) {
  const p = e.grooves.current();
  if (p.preset || !(at >= 0 && at < p.lanes.length))
    return;
  const lane = p.lanes[at];
  p.lanes.splice(at, 1);
  e.grooves.changed(p);
  say(e.parts.message, "Removed the lane " + laneName(lane) + ".", "");
}

function importMidi(e, file) {
  readPicked(file, e.parts.message, "bytes").then((bytes) => {
    if (bytes === null)
      return;
    const song = readSmf(bytes);
    if (!song.ok || !song.notes.length) {
      say(e.parts.message, "Refused " + file.name + ": " + (song.ok ? "it holds no notes" : song.reason) + ".", "bad");
      return;
    }
    const spb = Number(e.parts.smfGrid.value) || 4;
    const made = smfToPattern(song, Number(e.parts.smfBars.value) || 2, spb, newId(e), uniqueName(e, song.name || baseName(file.name)));
    if (made.report.tempo)
      e.grooves.setTempo(Math.round(made.report.tempo * 10) / 10);
    const said = importedText(file.name, made, resolutions.find(([v]) => v === spb)[1]);
    addPattern(e, made.pattern, said.text, said.kind);
  });
}

function exportMidi(e) {
  const p = e.grooves.current();
  const channel = e.studio.settings.channel;
  const file = fileNameFor(p.name, ".mid");
  const tempo = e.grooves.tempo();
  saveFile(file, "audio/midi", writeSmf(p, channel, tempo));
  say(e.parts.message, "Exported " + p.name + " as " + file + " (" + tempo.toFixed(1) + " BPM, drums on channel 10, notes on channel "
    + channel + ").", "");
}
