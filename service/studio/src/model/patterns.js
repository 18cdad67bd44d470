// Step patterns, the studio's grooves: {id, name, stepsPerBeat, steps (1-64),
// lanes: [{kind: "drum" (channel 10) or "note" (the keyboard channel), note,
// cells}]}. A lane's cells hold one character a step: "." rest, "a" accent,
// "n" normal, "s" soft, "-" holds the note before it one step longer.
// The presets (data/groove-presets.json) are patterns of the same form.
import drumMap from "../data/drum-map.json" with { type: "json" };
import { noteName } from "../kit/notes.js";
import { drumChannel, inMidiRange } from "./tones.js";

export const maxSteps = 64;
// Grid resolutions, as steps a beat with their names.
export const resolutions = [[2, "1/8"], [3, "1/8 triplets"], [4, "1/16"], [6, "1/16 triplets"], [8, "1/32"]];
export const levels = { a: { name: "accent", vel: 120 }, n: { name: "normal", vel: 96 }, s: { name: "soft", vel: 60 } };
const drumNames = new Map(drumMap.map(([note, name, short]) => [note, { name, short: short || name }]));

export function laneName(lane) {
  if (lane.kind === "drum")
    return (drumNames.get(lane.note) || { short: "Drum " + lane.note }).short;
  return noteName(lane.note);
}

export function drumKit() {
  return [...drumNames].map(([note, d]) => ({ note, name: d.name }));
}

export function cellWord(c) {
  return c === "-" ? "held" : levels[c] ? levels[c].name : "off";
}

// The groove player's pattern: {lengthBeats, freeRun, events}. scale
// stretches the beats, so a pattern plays on the player's clock at another
// tempo (the player runs free at the host's last tempo).
export function toGroove(pattern, keyboardChannel, freeRun, scale) {
  const stepBeats = 1 / pattern.stepsPerBeat;
  const k = scale || 1;
  const events = [];
  for (const lane of pattern.lanes) {
    const ch = lane.kind === "drum" ? drumChannel : keyboardChannel;
    for (let i = 0; i < pattern.steps; ++i) {
      const level = levels[lane.cells[i]];
      if (!level)
        continue;
      let held = 1;
      while (i + held < pattern.steps && lane.cells[i + held] === "-")
        ++held;
      const dur = lane.kind === "drum" ? stepBeats * 0.5 : held * stepBeats * 0.9;
      events.push({ beat: i * stepBeats * k, dur: dur * k, ch, note: lane.note, vel: level.vel });
    }
  }
  return { lengthBeats: pattern.steps * stepBeats * k, freeRun: !!freeRun, events };
}

export function blankCells(steps) {
  return ".".repeat(steps);
}

export function copyOf(pattern, id, name) {
  return { id, name, stepsPerBeat: pattern.stepsPerBeat, steps: pattern.steps,
           lanes: pattern.lanes.map((l) => ({ kind: l.kind, note: l.note, cells: l.cells })) };
}

// A new length keeps the steps it has and pads with rests.
export function resize(pattern, steps) {
  pattern.steps = Math.max(1, Math.min(maxSteps, Math.round(steps)));
  for (const lane of pattern.lanes)
    lane.cells = (lane.cells + blankCells(pattern.steps)).slice(0, pattern.steps);
}

// Another grid resolution keeps every note at its time (where it falls
// between the new steps, at the nearest one) and the pattern's length in beats.
export function regrid(pattern, stepsPerBeat) {
  const ratio = stepsPerBeat / pattern.stepsPerBeat;
  const steps = Math.max(1, Math.min(maxSteps, Math.round(pattern.steps * ratio)));
  for (const lane of pattern.lanes) {
    const cells = blankCells(steps).split("");
    for (let i = 0; i < pattern.steps; ++i) {
      const c = lane.cells[i];
      const at = Math.round(i * ratio);
      if (c === "-" || c === "." || at >= steps)
        continue;
      let held = 1;
      while (i + held < pattern.steps && lane.cells[i + held] === "-")
        ++held;
      cells[at] = c;
      for (let j = at + 1; j < Math.min(steps, Math.round((i + held) * ratio)); ++j)
        if (cells[j] === ".")
          cells[j] = "-";
    }
    lane.cells = cells.join("");
  }
  pattern.stepsPerBeat = stepsPerBeat;
  pattern.steps = steps;
}

export function clear(pattern) {
  for (const lane of pattern.lanes)
    lane.cells = blankCells(pattern.steps);
}

export function setCell(pattern, laneIndex, step, value) {
  const lane = pattern.lanes[laneIndex];
  lane.cells = lane.cells.slice(0, step) + value + lane.cells.slice(step + 1);
}

// A pattern read back from saved state or a setups file; null when unusable.
export function clean(raw) {
  if (!raw || typeof raw !== "object" || typeof raw.id !== "string" || !Array.isArray(raw.lanes))
    return null;
  const stepsPerBeat = [1, 2, 3, 4, 6, 8].includes(raw.stepsPerBeat) ? raw.stepsPerBeat : 4;
  const steps = Number.isInteger(raw.steps) && raw.steps >= 1 && raw.steps <= maxSteps ? raw.steps : 16;
  const lanes = raw.lanes.filter((l) => l && (l.kind === "drum" || l.kind === "note") && inMidiRange(l.note))
    .slice(0, 32)
    .map((l) => ({ kind: l.kind, note: l.note, cells: (String(l.cells || "").replace(/[^.ansa-]/g, ".") + blankCells(steps)).slice(0, steps) }));
  return { id: raw.id, name: String(raw.name || "My pattern").slice(0, 60), stepsPerBeat, steps, lanes };
}
