// The pattern editor of the grooves panel: the groove in the editor (a
// preset can only be copied), its name, length and grid, the level the step
// grid paints, its lanes, and Standard MIDI Files in and out.
//
// grooves: what the editor asks of the panel: {current() (the groove in the
// editor), grooveById(id), names() (all grooves' names), changed(p,
// cellOnly) (p was edited), listed() (the list of grooves changed),
// removed(p), tempo(), setTempo(bpm)}.
BV.panels.patternEditor = function (studio, container, grooves) {
  const h = BV.h;
  const settings = () => studio.settings;
  const current = () => grooves.current();
  const resolutions = BV.patterns.resolutions;

  const nameInput = h("input.field.grow", { id: "pattern-name", "aria-label": "Pattern name", maxlength: "60", onchange: () => {
    const p = current();
    if (p.preset || !nameInput.value.trim()) {
      nameInput.value = p.name;
      return;
    }
    p.name = nameInput.value.trim();
    studio.save();
    title.textContent = "Pattern: " + p.name;
    grooves.listed();
  } });
  const stepsInput = h("input.field.narrow", { type: "number", id: "pattern-steps", min: "1", max: String(BV.patterns.maxSteps), onchange: () => {
    const p = current();
    if (p.preset) return;
    BV.patterns.resize(p, Number(stepsInput.value) || 1);
    grooves.changed(p);
  } });
  const resolution = h("select.field", { id: "pattern-resolution", onchange: () => {
    const p = current();
    if (p.preset) return;
    BV.patterns.regrid(p, Number(resolution.value));
    grooves.changed(p);
  } });
  BV.options(resolution, resolutions, 4);

  let brush = "n";
  const brushGroup = h("div.brushes", { role: "radiogroup", "aria-label": "Steps you paint" },
    [["a", "Accent"], ["n", "Normal"], ["s", "Soft"], ["-", "Hold"]].map(([value, label]) => h("label.brush.c-" + (value === "-" ? "h" : value), null,
      h("input", { type: "radio", name: "brush", value, checked: value === brush, onchange: () => { brush = value; } }), label)));
  const grid = BV.stepGrid({
    editable: () => !current().preset,
    brush: () => brush,
    readOnly: () => BV.say(message, "Presets stay as they are: copy this one to your patterns to change it.", ""),
    onCell: (lane, step, value) => {
      BV.patterns.setCell(current(), lane, step, value);
      grooves.changed(current(), true);
    },
    removeLane
  });

  const laneDrum = h("select.field.grow", { id: "lane-drum", "aria-label": "Drum to add" });
  BV.options(laneDrum, BV.patterns.drumKit().map((d) => [d.note, d.note + " " + d.name]), 38);
  const laneNote = h("input.field.narrow", { id: "lane-note", value: "C4", "aria-label": "Note to add, such as C4 or F#2" });
  const laneChoice = h("select.field.grow", { id: "lane-choice", "aria-label": "Lane to remove" });
  const addDrum = h("button.btn.small", { type: "button", id: "lane-add-drum", onclick: () => addLane("drum", Number(laneDrum.value)) },
                    BV.icon("plus"), "Drum");
  const addNote = h("button.btn.small", { type: "button", id: "lane-add-note", onclick: () => {
    const note = BV.parseNoteName(laneNote.value);
    if (note === null)
      BV.say(message, "\u201c" + laneNote.value + "\u201d is not a note: write it as C4, F#2 or Bb3.", "bad");
    else
      addLane("note", note);
  } }, BV.icon("plus"), "Note lane");
  const removeLaneButton = h("button.btn.small", { type: "button", id: "lane-remove", onclick: () => {
    removeLane(Number(laneChoice.value));
    laneChoice.focus();
  } }, BV.icon("trash"), "Remove lane");

  const smfFile = h("input", { type: "file", id: "smf-file", hidden: true, tabindex: "-1", accept: ".mid,.midi,.smf,audio/midi,audio/x-midi",
                               onchange: () => { importMidi(smfFile.files[0]); smfFile.value = ""; } });
  const smfBars = h("select.field", { id: "smf-bars", "aria-label": "Bars to take from a MIDI file" });
  BV.options(smfBars, [[1, "1 bar"], [2, "2 bars"], [4, "4 bars"], [8, "8 bars"]], 2);
  const smfGrid = h("select.field", { id: "smf-grid", "aria-label": "Grid for a MIDI file's notes" });
  BV.options(smfGrid, resolutions, 4);

  const message = BV.messageLine("editor-message");
  const title = h("h2.grow", { id: "editor-title", text: "Pattern" });
  const copyButton = h("button.btn.primary", { type: "button", id: "pattern-copy", onclick: copyCurrent }, BV.icon("copy"), "Copy to my patterns");
  const ownButtons = [
    h("button.btn.small", { type: "button", id: "pattern-duplicate", onclick: copyCurrent }, BV.icon("copy"), "Duplicate"),
    h("button.btn.small", { type: "button", id: "pattern-clear", onclick: () => {
      const p = current();
      BV.patterns.clear(p);
      grooves.changed(p);
      BV.say(message, "Cleared " + p.name + ".", "");
    } }, BV.icon("clear"), "Clear"),
    h("button.btn.small", { type: "button", id: "pattern-remove", onclick: (e) => removePattern(e.currentTarget) },
      BV.icon("trash"), h("span", { text: "Remove" }))
  ];
  const ownControls = [nameInput, stepsInput, resolution, laneDrum, laneNote, laneChoice, addDrum, addNote, removeLaneButton];

  container.appendChild(h("div.card.fill.editor", null,
    h("div.row", null, title, copyButton, ...ownButtons),
    h("div.row", null, nameInput),
    h("div.row", null,
      h("label.small", { for: "pattern-steps", text: "Steps" }), stepsInput,
      h("label.small", { for: "pattern-resolution", text: "Grid" }), resolution),
    brushGroup,
    h("div.scroll.grid-scroll", null, grid.node),
    h("div.row", null, laneDrum, addDrum),
    h("div.row", null, h("label.small", { for: "lane-note", text: "Note" }), laneNote, addNote),
    h("div.row", null, laneChoice, removeLaneButton),
    h("div.row", null,
      h("button.btn.small", { type: "button", id: "smf-import", onclick: () => smfFile.click() }, BV.icon("upload"), "Import MIDI file"),
      smfFile, smfBars, smfGrid,
      h("button.btn.small", { type: "button", id: "smf-export", onclick: exportMidi }, BV.icon("download"), "Export .mid")),
    message));

  function render() {
    const p = current();
    title.textContent = (p.preset ? "Preset: " : "Pattern: ") + p.name;
    nameInput.value = p.name;
    stepsInput.value = String(p.steps);
    resolution.value = String(p.stepsPerBeat);
    copyButton.hidden = !p.preset;
    ownButtons.forEach((b) => { b.hidden = !!p.preset; });
    BV.options(laneChoice, p.lanes.map((lane, i) => [i, BV.patterns.laneName(lane)]), Math.min(Number(laneChoice.value) || 0, p.lanes.length - 1));
    for (const control of ownControls)
      control.disabled = !!p.preset || (control === removeLaneButton && !p.lanes.length);
    grid.render(p);
  }

  function newId() {
    let n = settings().patterns.length + 1;
    while (grooves.grooveById("p" + n))
      ++n;
    return "p" + n;
  }

  function uniqueName(base) {
    const names = new Set(grooves.names());
    if (!names.has(base))
      return base;
    let n = 2;
    while (names.has(base + " " + n))
      ++n;
    return base + " " + n;
  }

  function addPattern(p, text, kind) {
    settings().patterns.push(p);
    settings().groove = p.id;
    studio.save();
    grooves.listed();
    render();
    BV.say(message, text, kind || "good");
  }

  function newPattern() {
    const p = { id: newId(), name: uniqueName("My pattern"), stepsPerBeat: 4, steps: 16,
                lanes: [42, 38, 36].map((note) => ({ kind: "drum", note, cells: BV.patterns.blankCells(16) })) };
    addPattern(p, "New pattern " + p.name + ": paint its steps below.");
    nameInput.focus();
  }

  function copyCurrent() {
    const from = current();
    const p = BV.patterns.copyOf(from, newId(), uniqueName(from.preset ? from.name : from.name + " copy"));
    addPattern(p, (from.preset ? "Copied the preset " : "Duplicated ") + from.name + " to " + p.name + ".");
    nameInput.focus();
  }

  function removePattern(button) {
    const p = current();
    if (p.preset || !BV.confirmed(button))
      return;
    const list = settings().patterns;
    const at = list.indexOf(p);
    list.splice(at, 1);
    settings().groove = (list[at] || list[at - 1] || { id: "" }).id;
    studio.save();
    grooves.removed(p);
    render();
    BV.say(message, "Removed the pattern " + p.name + ".", "");
  }

  function addLane(kind, note) {
    const p = current();
    if (p.preset)
      return;
    const name = BV.patterns.laneName({ kind, note });
    if (p.lanes.some((l) => l.kind === kind && l.note === note)) {
      BV.say(message, "The pattern has a lane for " + name + " already.", "");
      return;
    }
    p.lanes.push({ kind, note, cells: BV.patterns.blankCells(p.steps) });
    grooves.changed(p);
    BV.say(message, "Added the lane " + name + (kind === "drum" ? " (channel 10)." : " (keyboard channel)."), "");
  }

  function removeLane(at) {
    const p = current();
    if (p.preset || !(at >= 0 && at < p.lanes.length))
      return;
    const lane = p.lanes[at];
    p.lanes.splice(at, 1);
    grooves.changed(p);
    BV.say(message, "Removed the lane " + BV.patterns.laneName(lane) + ".", "");
  }

  function importMidi(file) {
    BV.readPicked(file, message, "bytes").then((bytes) => {
      if (bytes === null)
        return;
      const song = BV.smf.read(bytes);
      if (!song.ok || !song.notes.length) {
        BV.say(message, "Refused " + file.name + ": " + (song.ok ? "it holds no notes" : song.reason) + ".", "bad");
        return;
      }
      const spb = Number(smfGrid.value) || 4;
      const made = BV.smf.toPattern(song, Number(smfBars.value) || 2, spb, newId(), uniqueName(song.name || BV.baseName(file.name)));
      const r = made.report;
      if (r.tempo)
        grooves.setTempo(Math.round(r.tempo * 10) / 10);
      const left = [r.later ? BV.count(r.later, "later note") + " left out" : "",
                    r.merged ? BV.count(r.merged, "note") + " sharing a step with another merged" : "",
                    r.droppedLanes ? BV.count(r.droppedLanes, "rarely played note") + " left out (at most 24 lanes)" : ""].filter(Boolean);
      addPattern(made.pattern, "Imported " + file.name + " as " + made.pattern.name + ": " + BV.count(r.bars, "bar") + " of " + r.timeSignature
        + " from bar " + r.firstBar + ", " + BV.count(r.placed, "note") + " on a " + resolutions.find(([v]) => v === spb)[1] + " grid, "
        + BV.count(made.pattern.lanes.length, "lane") + "." + (left.length ? " " + left.join("; ") + "." : "")
        + (r.tempo ? " Tempo " + r.tempo.toFixed(1) + " BPM from the file, set for free-run." : ""), left.length ? "warn" : "good");
    });
  }

  function exportMidi() {
    const p = current();
    const file = BV.fileNameFor(p.name, ".mid");
    const tempo = grooves.tempo();
    const channel = settings().channel;
    BV.exportFile(message, file, BV.smf.write(p, channel, tempo), (path) => "Exported " + p.name + " to " + path + " ("
      + tempo.toFixed(1) + " BPM, drums on channel 10, notes on channel " + channel + ").");
  }

  return { render, newPattern, setPlayhead: grid.setPlayhead };
};
