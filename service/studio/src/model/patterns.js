// Step patterns, the studio's grooves: {id, name, stepsPerBeat, steps (1-64),
// lanes: [{kind: "drum" (channel 10) or "note" (the keyboard channel), note,
// cells}], and, each optional: timeSignature ([top, bottom], 4/4 when
// missing), swing (50-75: how late the second step of each pair falls, in
// percent of the pair; 50 plays straight) and fill ({lanes}: one bar of
// lanes of the same form, played once in place of the loop on request)}.
// A lane's cells hold one character a step: "." rest, "a" accent, "n"
// normal, "s" soft, "-" holds the note before it one step longer. Beats are
// quarter notes, as hosts count them: a bar of 6/8 lasts 3 beats.
// The presets (data/groove-presets.json) are patterns of the same form.
import drumMap from "../data/drum-map.json" with { type: "json" };
import { noteName } from "../kit/notes.js";
import { drumChannel, inMidiRange } from "./tones.js";

export const maxSteps = 64;
// Grid resolutions, as steps a beat with their names.
export const resolutions = [[2, "1/8"], [3, "1/8 triplets"], [4, "1/16"], [6, "1/16 triplets"], [8, "1/32"]];
export const levels = { a: { name: "accent", vel: 120 }, n: { name: "normal", vel: 96 }, s: { name: "soft", vel: 60 } };
// The time signatures a new pattern may be given, with their names.
export const meters = [[[4, 4], "4/4"], [[3, 4], "3/4"], [[6, 8], "6/8"], [[12, 8], "12/8"]];
export const straight = 50;
export const mostSwing = 75;
const countInNote = 37;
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

export function timeSignatureOf(pattern) {
  return isTimeSignature(pattern.timeSignature) ? pattern.timeSignature : [4, 4];
}

export function meterName(pattern) {
  return timeSignatureOf(pattern).join("/");
}

// A time signature a pattern can keep: up to 64 over a whole, half,
// quarter ... or 32nd note.
export function isTimeSignature(signature) {
  return Array.isArray(signature) && Number.isInteger(signature[0]) && signature[0] >= 1 && signature[0] <= 64
    && [1, 2, 4, 8, 16, 32].includes(signature[1]);
}

// A bar in beats, and in steps of the pattern's grid.
export function barBeats(pattern) {
  const [top, bottom] = timeSignatureOf(pattern);
  return top * 4 / bottom;
}

export function barSteps(pattern) {
  return Math.max(1, Math.round(barBeats(pattern) * pattern.stepsPerBeat));
}

function compound(pattern) {
  const [top, bottom] = timeSignatureOf(pattern);
  return bottom === 8 && top % 3 === 0;
}

// The steps of a beat as a player counts it: a dotted quarter in 6/8 and 12/8.
export function countedBeatSteps(pattern) {
  return compound(pattern) ? Math.max(1, Math.round(pattern.stepsPerBeat * 1.5)) : pattern.stepsPerBeat;
}

// Swing pairs the steps of a grid of two, four or eight steps a beat;
// triplet grids swing already, and so do the eighths of 6/8 and 12/8.
export function swings(pattern) {
  return pattern.stepsPerBeat % 2 === 0 && !compound(pattern);
}

export function swingOf(pattern) {
  return cleanSwing(pattern.swing);
}

function cleanSwing(value) {
  return typeof value === "number" && value >= straight && value <= mostSwing ? Math.round(value) : straight;
}

// The beat of step i, its pair swung: the second step of each pair falls
// swing percent of the pair's length after the first.
function stepBeat(pattern, swing, i, steps) {
  const stepBeats = 1 / pattern.stepsPerBeat;
  if (i >= steps || i % 2 === 0 || !swings(pattern))
    return Math.min(i, steps) * stepBeats;
  return (i - 1) * stepBeats + 2 * stepBeats * swing / 100;
}

// The player's events of lanes over steps: drums short, never held; notes
// as long as their held steps.
function laneEvents(pattern, lanes, steps, keyboardChannel, swing, k) {
  const stepBeats = 1 / pattern.stepsPerBeat;
  const events = [];
  for (const lane of lanes) {
    const ch = lane.kind === "drum" ? drumChannel : keyboardChannel;
    for (let i = 0; i < steps; ++i) {
      const level = levels[lane.cells[i]];
      if (!level)
        continue;
      let held = 1;
      while (i + held < steps && lane.cells[i + held] === "-")
        ++held;
      const at = stepBeat(pattern, swing, i, steps);
      const dur = lane.kind === "drum" ? Math.min(stepBeats * 0.5, (stepBeat(pattern, swing, i + 1, steps) - at) * 0.9)
                                       : (stepBeat(pattern, swing, i + held, steps) - at) * 0.9;
      events.push({ beat: at * k, dur: dur * k, ch, note: lane.note, vel: level.vel });
    }
  }
  return events;
}

// One bar of side stick on the beats a player counts in: each quarter of 3/4
// and 4/4, each dotted quarter of 6/8 and 12/8, the first accented.
function countInEvents(pattern, scale) {
  const [top, bottom] = timeSignatureOf(pattern);
  const beat = compound(pattern) ? 1.5 : 4 / bottom;
  const k = scale || 1;
  return Array.from({ length: compound(pattern) ? top / 3 : top }, (_, i) =>
    ({ beat: i * beat * k, dur: 0.1 * k, ch: drumChannel, note: countInNote, vel: i ? levels.n.vel : levels.a.vel }));
}

// The groove player's pattern: {lengthBeats, freeRun, barBeats, events,
// fill}. scale stretches the beats, so a pattern plays on the player's clock
// at another tempo (the player runs free at the host's last tempo, or at 120
// BPM on its own clock). play: {swing (the pattern's when missing), fill
// (send its fill, for the next bar), countIn (send a bar of count-in as the
// fill)}.
export function toGroove(pattern, keyboardChannel, freeRun, scale, play = {}) {
  const k = scale || 1;
  const swing = play.swing === undefined ? swingOf(pattern) : cleanSwing(play.swing);
  const groove = { lengthBeats: pattern.steps / pattern.stepsPerBeat * k, freeRun: !!freeRun, barBeats: barBeats(pattern) * k,
                   events: laneEvents(pattern, pattern.lanes, pattern.steps, keyboardChannel, swing, k) };
  if (play.countIn)
    groove.fill = countInEvents(pattern, k);
  else if (play.fill && pattern.fill)
    groove.fill = laneEvents(pattern, pattern.fill.lanes, barSteps(pattern), keyboardChannel, swing, k);
  return groove;
}

// The fill seen as a pattern of its own, for the step grid: one bar, the
// pattern's grid, the fill's lanes.
export function fillPart(pattern) {
  return { id: pattern.id, name: pattern.name + " fill", stepsPerBeat: pattern.stepsPerBeat, steps: barSteps(pattern),
           timeSignature: timeSignatureOf(pattern), lanes: pattern.fill ? pattern.fill.lanes : [], preset: pattern.preset };
}

export function blankCells(steps) {
  return ".".repeat(steps);
}

function copyLanes(lanes) {
  return lanes.map((l) => ({ kind: l.kind, note: l.note, cells: l.cells }));
}

export function copyOf(pattern, id, name) {
  const copy = { id, name, stepsPerBeat: pattern.stepsPerBeat, steps: pattern.steps, lanes: copyLanes(pattern.lanes) };
  if (isTimeSignature(pattern.timeSignature))
    copy.timeSignature = pattern.timeSignature.slice();
  if (pattern.swing !== undefined)
    copy.swing = swingOf(pattern);
  if (pattern.fill)
    copy.fill = { lanes: copyLanes(pattern.fill.lanes) };
  return copy;
}

// Another time signature keeps the loop and fits the fill to the new bar.
export function setMeter(pattern, signature) {
  pattern.timeSignature = signature.slice();
  if (pattern.fill)
    for (const lane of pattern.fill.lanes)
      lane.cells = (lane.cells + blankCells(barSteps(pattern))).slice(0, barSteps(pattern));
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
  if (pattern.fill) {
    const fill = { stepsPerBeat: pattern.stepsPerBeat, steps: barSteps(pattern), lanes: pattern.fill.lanes };
    regridLanes(fill, stepsPerBeat, Math.round(barBeats(pattern) * stepsPerBeat));
  }
  regridLanes(pattern, stepsPerBeat, Math.max(1, Math.min(maxSteps, Math.round(pattern.steps * stepsPerBeat / pattern.stepsPerBeat))));
  pattern.stepsPerBeat = stepsPerBeat;
}

function regridLanes(pattern, stepsPerBeat, steps) {
  const ratio = stepsPerBeat / pattern.stepsPerBeat;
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

function cleanLanes(raw, steps) {
  return raw.filter((l) => l && (l.kind === "drum" || l.kind === "note") && inMidiRange(l.note))
    .slice(0, 32)
    .map((l) => ({ kind: l.kind, note: l.note, cells: (String(l.cells || "").replace(/[^.ansa-]/g, ".") + blankCells(steps)).slice(0, steps) }));
}

// A pattern read back from saved state or a setups file; null when unusable.
export function clean(raw) {
  if (!raw || typeof raw !== "object" || typeof raw.id !== "string" || !Array.isArray(raw.lanes))
    return null;
  const stepsPerBeat = [1, 2, 3, 4, 6, 8].includes(raw.stepsPerBeat) ? raw.stepsPerBeat : 4;
  const steps = Number.isInteger(raw.steps) && raw.steps >= 1 && raw.steps <= maxSteps ? raw.steps : 16;
  const pattern = { id: raw.id, name: String(raw.name || "My pattern").slice(0, 60), stepsPerBeat, steps, lanes: cleanLanes(raw.lanes, steps) };
  if (isTimeSignature(raw.timeSignature))
    pattern.timeSignature = raw.timeSignature.slice(0, 2);
  if (raw.swing !== undefined && cleanSwing(raw.swing) !== straight)
    pattern.swing = cleanSwing(raw.swing);
  if (raw.fill && typeof raw.fill === "object" && Array.isArray(raw.fill.lanes))
    pattern.fill = { lanes: cleanLanes(raw.fill.lanes, barSteps(pattern)) };
  return pattern;
}
