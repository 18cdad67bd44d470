// The grooves panel: the presets and the user's own patterns, playing in
// time with the host or running free at a tempo of their own, switching on
// the next bar or at once; the pattern editor with its step grid, and
// Standard MIDI Files in and out.
const resolutions = [[2, "1/8"], [3, "1/8 triplets"], [4, "1/16"], [6, "1/16 triplets"], [8, "1/32"]];
const barBeats = 4;

BV.panels.grooves = function (studio, panel) {
  const h = BV.h;
  const settings = () => studio.settings;
  const presets = BV.data["groove-presets"].map((p) => Object.assign(BV.patterns.copyOf(p, p.id, p.name), { preset: true }));
  const clock = new BV.BeatClock();
  let playing = null;
  let switchTimer = 0;
  let frame = 0;
  let shown = false;

  // ---- the groove list and transport ----

  const grooveList = h("div.grooves", { id: "groove-list", role: "group", "aria-label": "Grooves" });
  const tempoNote = h("span.small", { id: "groove-tempo" });
  const freeRun = h("input", { type: "checkbox", id: "free-run", role: "switch", onchange: () => {
    const wasSounding = sounding();
    settings().freeRun = freeRun.checked;
    studio.save();
    syncClock(wasSounding);
    resend();
    renderStatus();
  } });
  const freeTempo = h("input.field.narrow", { type: "number", id: "free-tempo", min: "20", max: "300", step: "0.1", placeholder: "host",
    onchange: () => {
      const value = Number(freeTempo.value);
      settings().tempo = freeTempo.value === "" || !(value >= 20 && value <= 300) ? 0 : Math.round(value * 10) / 10;
      freeTempo.value = settings().tempo ? String(settings().tempo) : "";
      studio.save();
      syncClock(true);
      resend();
      renderStatus();
    } });
  const switchAt = h("select.field", { id: "switch-at", onchange: () => { settings().switchAt = switchAt.value; studio.save(); } },
    h("option", { value: "bar", text: "on the next bar" }), h("option", { value: "now", text: "at once" }));
  const grooveMessage = BV.messageLine("groove-message");

  // ---- the editor ----

  const nameInput = h("input.field.grow", { id: "pattern-name", "aria-label": "Pattern name", maxlength: "60", onchange: () => {
    const p = current();
    if (p.preset || !nameInput.value.trim()) { nameInput.value = p.name; return; }
    p.name = nameInput.value.trim();
    studio.save();
    renderGrooves();
  } });
  const stepsInput = h("input.field.narrow", { type: "number", id: "pattern-steps", min: "1", max: String(BV.patterns.maxSteps), onchange: () => {
    const p = current();
    if (p.preset) return;
    BV.patterns.resize(p, Number(stepsInput.value) || 1);
    edited(p);
  } });
  const resolution = h("select.field", { id: "pattern-resolution", onchange: () => {
    const p = current();
    if (p.preset) return;
    BV.patterns.regrid(p, Number(resolution.value));
    edited(p);
  } });
  BV.options(resolution, resolutions, 4);
  const brushes = [["a", "Accent"], ["n", "Normal"], ["s", "Soft"], ["-", "Hold"]];
  let brush = "n";
  const brushGroup = h("div.brushes", { role: "radiogroup", "aria-label": "Steps you paint" },
    brushes.map(([value, label]) => h("label.brush.c-" + (value === "-" ? "h" : value), null,
      h("input", { type: "radio", name: "brush", value, checked: value === brush, onchange: () => { brush = value; } }), label)));
  const grid = BV.stepGrid({
    editable: () => !current().preset,
    brush: () => brush,
    readOnly: () => BV.say(editorMessage, "Presets stay as they are: copy this one to your patterns to change it.", ""),
    onCell: (lane, step, value) => { BV.patterns.setCell(current(), lane, step, value); edited(current(), true); },
    removeLane: (laneIndex) => {
      const p = current();
      const lane = p.lanes[laneIndex];
      p.lanes.splice(laneIndex, 1);
      edited(p);
      BV.say(editorMessage, "Removed the lane " + BV.patterns.laneName(lane) + ".", "");
    }
  });
  const laneDrum = h("select.field.grow", { id: "lane-drum", "aria-label": "Drum to add" });
  BV.options(laneDrum, BV.patterns.drumKit().map((d) => [d.note, d.note + " " + d.name]), 38);
  const laneNote = h("input.field.narrow", { id: "lane-note", value: "C4", "aria-label": "Note to add, such as C4 or F#2" });
  const laneChoice = h("select.field.grow", { id: "lane-choice", "aria-label": "Lane to remove" });
  const smfFile = h("input", { type: "file", id: "smf-file", hidden: true, tabindex: "-1", accept: ".mid,.midi,.smf,audio/midi,audio/x-midi",
                               onchange: () => { importMidi(smfFile.files[0]); smfFile.value = ""; } });
  const smfBars = h("select.field", { id: "smf-bars", "aria-label": "Bars to take from a MIDI file" });
  BV.options(smfBars, [[1, "1 bar"], [2, "2 bars"], [4, "4 bars"], [8, "8 bars"]], 2);
  const smfGrid = h("select.field", { id: "smf-grid", "aria-label": "Grid for a MIDI file's notes" });
  BV.options(smfGrid, resolutions, 4);
  const editorMessage = BV.messageLine("editor-message");
  const editorTitle = h("h2.grow", { id: "editor-title", text: "Pattern" });
  const copyButton = h("button.btn.primary", { type: "button", id: "pattern-copy", onclick: copyCurrent }, BV.icon("copy"), "Copy to my patterns");
  const editButtons = [
    h("button.btn.small", { type: "button", id: "pattern-duplicate", onclick: copyCurrent }, BV.icon("copy"), "Duplicate"),
    h("button.btn.small", { type: "button", id: "pattern-clear", onclick: () => { const p = current(); BV.patterns.clear(p); edited(p); BV.say(editorMessage, "Cleared " + p.name + ".", ""); } },
      BV.icon("clear"), "Clear"),
    h("button.btn.small", { type: "button", id: "pattern-remove", onclick: (e) => removePattern(e.currentTarget) }, BV.icon("trash"), h("span", { text: "Remove" }))
  ];
  const editOnly = [nameInput, stepsInput, resolution, laneDrum, laneNote, laneChoice];

  BV.append(panel, [
    h("div.col.main", null,
      h("div.card", null,
        h("div.row", null, h("h2.grow", { text: "Grooves" }), tempoNote),
        grooveList,
        h("div.row", null,
          h("button.btn.primary", { type: "button", id: "groove-play", onclick: () => play(settings().groove) }, BV.icon("play"), "Play"),
          h("button.btn", { type: "button", id: "groove-stop", onclick: stop }, BV.icon("stop"), "Stop"),
          h("button.btn", { type: "button", id: "pattern-new", onclick: newPattern }, BV.icon("plus"), "New pattern")),
        h("div.row", null,
          h("label.switch", null, freeRun, "Free-run"),
          h("label.small", { for: "free-tempo", text: "at" }), freeTempo, h("span.small", { text: "BPM" })),
        h("div.row", null, h("label.small", { for: "switch-at", text: "Switch grooves while playing" }), switchAt),
        grooveMessage)),
    h("div.col.side", null,
      h("div.card.fill.editor", null,
        h("div.row", null, editorTitle, copyButton, ...editButtons),
        h("div.row", null, nameInput),
        h("div.row", null,
          h("label.small", { for: "pattern-steps", text: "Steps" }), stepsInput,
          h("label.small", { for: "pattern-resolution", text: "Grid" }), resolution),
        brushGroup,
        h("div.scroll.grid-scroll", null, grid.node),
        h("div.row", null,
          laneDrum, h("button.btn.small", { type: "button", id: "lane-add-drum", onclick: () => addLane("drum", Number(laneDrum.value)) }, BV.icon("plus"), "Drum")),
        h("div.row", null,
          h("label.small", { for: "lane-note", text: "Note" }), laneNote,
          h("button.btn.small", { type: "button", id: "lane-add-note", onclick: () => {
            const note = BV.parseNoteName(laneNote.value);
            if (note === null) BV.say(editorMessage, "\u201c" + laneNote.value + "\u201d is not a note: write it as C4, F#2 or Bb3.", "bad");
            else addLane("note", note);
          } }, BV.icon("plus"), "Note lane")),
        h("div.row", null,
          laneChoice, h("button.btn.small", { type: "button", id: "lane-remove", onclick: () => {
            const p = current();
            const at = Number(laneChoice.value);
            if (p.preset || !(at >= 0 && at < p.lanes.length)) return;
            const lane = p.lanes[at];
            p.lanes.splice(at, 1);
            edited(p);
            BV.say(editorMessage, "Removed the lane " + BV.patterns.laneName(lane) + ".", "");
            laneChoice.focus();
          } }, BV.icon("trash"), "Remove lane")),
        h("div.row", null,
          h("button.btn.small", { type: "button", id: "smf-import", onclick: () => smfFile.click() }, BV.icon("upload"), "Import MIDI file"),
          smfFile, smfBars, smfGrid,
          h("button.btn.small", { type: "button", id: "smf-export", onclick: exportMidi }, BV.icon("download"), "Export .mid")),
        editorMessage))
  ]);

  // ---- grooves ----

  function grooves() {
    return presets.concat(settings().patterns);
  }

  function grooveById(id) {
    return grooves().find((g) => g.id === id) || null;
  }

  function current() {
    return grooveById(settings().groove) || presets[0];
  }

  function hostPlays() {
    return studio.live.transport.playing;
  }

  // The tempo the groove plays at, and how much its beats are stretched so
  // the player, running free at the host's last tempo, plays it at that tempo.
  function tempo() {
    return !hostPlays() && settings().freeRun && settings().tempo ? settings().tempo : studio.live.transport.bpm;
  }

  function stretch() {
    const hostBpm = studio.live.transport.bpm;
    return !hostPlays() && settings().freeRun && settings().tempo && hostBpm > 0 ? hostBpm / settings().tempo : 1;
  }

  function patternFor(g) {
    return BV.patterns.toGroove(g, settings().channel, settings().freeRun, stretch());
  }

  function sounding() {
    return !!playing && (hostPlays() || settings().freeRun);
  }

  // The page's beat count follows the host while it plays; otherwise it
  // starts when a groove starts running free, as the player's clock does.
  function syncClock(wasSounding) {
    if (hostPlays())
      clock.setTempo(tempo());
    else if (!sounding())
      clock.stop();
    else if (!wasSounding)
      clock.start(tempo());
    else
      clock.setTempo(tempo());
  }

  function send(id) {
    const g = grooveById(id) || presets[0];
    const wasSounding = sounding();
    playing = g.id;
    studio.link.playGroove(patternFor(g));
    syncClock(wasSounding);
    renderGrooves();
    renderStatus();
    tick();
  }

  function resend() {
    if (playing)
      send(playing);
  }

  function play(id) {
    clearTimeout(switchTimer);
    switchTimer = 0;
    if (playing && playing !== id && sounding() && settings().switchAt === "bar" && clock.running) {
      const wait = clock.untilNext(barBeats);
      switchTimer = setTimeout(() => { switchTimer = 0; send(id); }, wait);
      BV.say(grooveMessage, "Switching to " + (grooveById(id) || presets[0]).name + " on the next bar\u2026", "");
      renderGrooves(id);
      return;
    }
    send(id);
  }

  function stop() {
    clearTimeout(switchTimer);
    switchTimer = 0;
    playing = null;
    studio.link.stopGroove();
    syncClock(false);
    renderGrooves();
    renderStatus();
  }

  function select(id) {
    settings().groove = id;
    studio.save();
    renderEditor();
    if (playing)
      play(id);
    else
      renderGrooves();
  }

  function renderGrooves(pending) {
    BV.keepFocus(grooveList, () => {
      BV.clear(grooveList);
      for (const g of grooves()) {
        const isCurrent = settings().groove === g.id;
        grooveList.appendChild(h("button.groove" + (isCurrent ? ".current" : "") + (playing === g.id ? ".playing" : ""),
          { type: "button", "data-groove": g.id, "data-focus": "groove:" + g.id, "aria-pressed": String(isCurrent), onclick: () => select(g.id) },
          h("b", { text: (playing === g.id ? "\u25b6 " : pending === g.id ? "\u23f5 " : "") + g.name }),
          h("span", { text: (g.preset ? "Preset" : "Mine") + " \u00b7 " + g.steps / g.stepsPerBeat + " beats \u00b7 "
            + (g.lanes.every((l) => l.kind === "drum") ? "drums, ch 10" : g.lanes.some((l) => l.kind === "drum") ? "drums and notes" : "keyboard channel") })));
      }
    }, () => grooveList.querySelector(".groove.current"));
  }

  function renderStatus() {
    const name = playing ? (grooveById(playing) || presets[0]).name : "";
    const where = BV.route.destination(studio.live);
    tempoNote.textContent = "Host " + studio.live.transport.bpm.toFixed(1) + " BPM \u00b7 " + (hostPlays() ? "playing" : "stopped");
    if (!playing)
      BV.say(grooveMessage, "Stopped.", "");
    else if (hostPlays())
      BV.say(grooveMessage, name + " plays in time with the host at " + studio.live.transport.bpm.toFixed(1) + " BPM, to " + where + ".", BV.route.kind(studio.live));
    else if (settings().freeRun)
      BV.say(grooveMessage, name + " runs free at " + tempo().toFixed(1) + " BPM" + (settings().tempo ? "" : " (the host's last tempo)") + ", to " + where + ".",
             BV.route.kind(studio.live));
    else
      BV.say(grooveMessage, name + " waits for the host to play (switch on Free-run to play now).", "");
  }

  // ---- the playhead ----

  function tick() {
    cancelAnimationFrame(frame);
    const p = current();
    if (!shown || !sounding() || playing !== p.id || !clock.running) {
      grid.setPlayhead(-1);
      return;
    }
    const beats = clock.beats() % (p.steps / p.stepsPerBeat);
    grid.setPlayhead(Math.floor(beats * p.stepsPerBeat + 1e-6) % p.steps);
    frame = requestAnimationFrame(tick);
  }

  // ---- editing ----

  function renderEditor() {
    const p = current();
    editorTitle.textContent = p.preset ? "Preset: " + p.name : "Pattern: " + p.name;
    nameInput.value = p.name;
    stepsInput.value = String(p.steps);
    resolution.value = String(p.stepsPerBeat);
    copyButton.hidden = !p.preset;
    for (const b of editButtons)
      b.hidden = !!p.preset && b.id !== "pattern-duplicate";
    editButtons[0].hidden = !!p.preset;
    for (const control of editOnly)
      control.disabled = !!p.preset;
    BV.options(laneChoice, p.lanes.map((lane, i) => [i, BV.patterns.laneName(lane)]), Math.min(Number(laneChoice.value) || 0, p.lanes.length - 1));
    for (const b of panel.querySelectorAll("#lane-add-drum, #lane-add-note, #lane-remove"))
      b.disabled = !!p.preset || (b.id === "lane-remove" && !p.lanes.length);
    grid.render(p);
    tick();
  }

  function edited(p, cellOnly) {
    studio.save();
    if (!cellOnly) {
      renderEditor();
      renderGrooves();
    }
    if (playing === p.id)
      send(p.id);
  }

  function newId() {
    let n = settings().patterns.length + 1;
    while (grooveById("p" + n))
      ++n;
    return "p" + n;
  }

  function uniqueName(base) {
    const names = new Set(grooves().map((g) => g.name));
    if (!names.has(base))
      return base;
    let n = 2;
    while (names.has(base + " " + n))
      ++n;
    return base + " " + n;
  }

  function addPattern(p, text) {
    settings().patterns.push(p);
    settings().groove = p.id;
    studio.save();
    renderGrooves();
    renderEditor();
    BV.say(editorMessage, text, "good");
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
    if (p.preset)
      return;
    if (button.dataset.armed !== "yes") {
      button.dataset.armed = "yes";
      button.lastChild.textContent = "Remove?";
      setTimeout(() => { if (button.isConnected) { button.dataset.armed = ""; button.lastChild.textContent = "Remove"; } }, 4000);
      return;
    }
    button.dataset.armed = "";
    button.lastChild.textContent = "Remove";
    const list = settings().patterns;
    const at = list.indexOf(p);
    list.splice(at, 1);
    if (playing === p.id)
      stop();
    const next = list[at] || list[at - 1] || presets[0];
    settings().groove = next.id;
    studio.save();
    renderGrooves();
    renderEditor();
    BV.say(editorMessage, "Removed the pattern " + p.name + ".", "");
    const focus = grooveList.querySelector(".groove.current");
    if (focus) focus.focus();
  }

  function addLane(kind, note) {
    const p = current();
    if (p.preset)
      return;
    if (p.lanes.some((l) => l.kind === kind && l.note === note)) {
      BV.say(editorMessage, "The pattern has a lane for " + BV.patterns.laneName({ kind, note }) + " already.", "");
      return;
    }
    p.lanes.push({ kind, note, cells: BV.patterns.blankCells(p.steps) });
    edited(p);
    BV.say(editorMessage, "Added the lane " + BV.patterns.laneName({ kind, note }) + (kind === "drum" ? " (channel 10)." : " (keyboard channel)."), "");
  }

  function importMidi(file) {
    if (!file)
      return;
    BV.readFileBytes(file).then((bytes) => {
      const song = BV.smf.read(bytes);
      if (!song.ok) {
        BV.say(editorMessage, "Refused " + file.name + ": " + song.reason + ".", "bad");
        return;
      }
      if (!song.notes.length) {
        BV.say(editorMessage, "Refused " + file.name + ": it holds no notes.", "bad");
        return;
      }
      const spb = Number(smfGrid.value) || 4;
      const made = BV.smf.toPattern(song, Number(smfBars.value) || 2, spb, newId(), uniqueName(song.name || BV.baseName(file.name)));
      const r = made.report;
      const tempoText = r.tempo ? " Tempo " + r.tempo.toFixed(1) + " BPM from the file, set for free-run." : "";
      if (r.tempo) {
        settings().tempo = Math.round(r.tempo * 10) / 10;
        freeTempo.value = String(settings().tempo);
      }
      const left = [r.later ? BV.count(r.later, "later note") + " left out" : "", r.merged ? BV.count(r.merged, "note") + " sharing a step with another merged" : "",
                    r.droppedLanes ? BV.count(r.droppedLanes, "rarely played note") + " left out (at most 24 lanes)" : ""].filter(Boolean);
      addPattern(made.pattern, "Imported " + file.name + " as " + made.pattern.name + ": " + BV.count(r.bars, "bar") + " of " + r.timeSignature
        + " from bar " + r.firstBar + ", " + BV.count(r.placed, "note") + " on a " + resolutions.find(([v]) => v === spb)[1] + " grid, "
        + BV.count(made.pattern.lanes.length, "lane") + "." + (left.length ? " " + left.join("; ") + "." : "") + tempoText);
      if (left.length)
        BV.say(editorMessage, editorMessage.textContent, "warn");
      resend();
      renderStatus();
    });
  }

  function exportMidi() {
    const p = current();
    const file = BV.fileNameFor(p.name, ".mid");
    BV.saveFile(file, "audio/midi", BV.smf.write(p, settings().channel, tempo()));
    BV.say(editorMessage, "Exported " + p.name + " as " + file + " (" + tempo().toFixed(1) + " BPM, drums on channel 10, notes on channel "
      + settings().channel + ").", "");
  }

  // ---- the host ----

  let hostWasPlaying = false;
  studio.on("transport", () => {
    const t = studio.live.transport;
    const started = t.playing && !hostWasPlaying;
    const stopped = !t.playing && hostWasPlaying;
    hostWasPlaying = t.playing;
    if (started)
      clock.start(t.bpm);
    else if (stopped)
      syncClock(false);
    else
      clock.setTempo(tempo());
    // A groove running free at its own tempo is stretched by the host's
    // tempo; while the host plays it is not stretched at all.
    if (playing && settings().freeRun && settings().tempo && (started || stopped || !t.playing))
      send(playing);
    renderStatus();
    tick();
  });
  studio.on("route", renderStatus);
  studio.on("panel", (name) => { shown = name === "grooves"; tick(); });

  return {
    restore() {
      freeRun.checked = settings().freeRun;
      freeTempo.value = settings().tempo ? String(settings().tempo) : "";
      switchAt.value = settings().switchAt;
      if (!grooveById(settings().groove))
        settings().groove = presets[0].id;
      renderGrooves();
      renderEditor();
      renderStatus();
    },
    grooveById,
    playById(id) { select(id); if (!playing) play(id); },
    isPlaying: () => !!playing,
    setFreeRun(on, bpm) {
      settings().freeRun = on;
      settings().tempo = bpm || 0;
      freeRun.checked = on;
      freeTempo.value = bpm ? String(bpm) : "";
    },
    select
  };
};
