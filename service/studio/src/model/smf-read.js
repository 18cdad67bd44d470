// Reading a Standard MIDI File (type 0 or 1) and making a step pattern of
// its first bars: notes quantised to a grid of the chosen resolution, one
// lane per drum (channel 10) or keyboard note, velocity as accent, normal or
// soft, long notes held over the steps they last.
import { blankCells, maxSteps } from "./patterns.js";
import { drumChannel } from "./tones.js";

const maxLanes = 24;

function reader(bytes) {
  let at = 0;
  const need = (n) => {
    if (at + n > bytes.length)
      throw new Error("the file ends in the middle of an event");
  };
  return {
    get at() { return at; },
    set at(value) { at = value; },
    byte() { need(1); return bytes[at++]; },
    bytes(n) { need(n); const part = bytes.subarray(at, at + n); at += n; return part; },
    u16() { need(2); const v = (bytes[at] << 8) | bytes[at + 1]; at += 2; return v; },
    u32() { need(4); const v = ((bytes[at] << 24) >>> 0) + (bytes[at + 1] << 16) + (bytes[at + 2] << 8) + bytes[at + 3]; at += 4; return v; },
    text(n) { return String.fromCharCode(...this.bytes(n)); },
    varLength() {
      let value = 0;
      for (let i = 0; i < 4; ++i) {
        const b = this.byte();
        value = value * 128 + (b & 0x7f);
        if (!(b & 0x80))
          return value;
      }
      throw new Error("a length or time in the file is longer than four bytes");
    }
  };
}

function readTrack(r, end, found, trackIndex) {
  let tick = 0;
  let running = 0;
  const open = new Map();
  const close = (ch, note, at) => {
    const queue = open.get(ch * 128 + note);
    if (queue && queue.length) {
      const n = queue.shift();
      n.dur = Math.max(1, at - n.tick);
    }
  };
  while (r.at < end) {
    tick += r.varLength();
    let status = r.byte();
    if (status < 0x80) {
      if (!running)
        throw new Error("track " + (trackIndex + 1) + " has data without a status byte");
      status = running;
      r.at -= 1;
    }
    if (status === 0xff) {
      const type = r.byte();
      const data = r.bytes(r.varLength());
      if (type === 0x51 && data.length === 3 && found.tempo === null)
        found.tempo = 60000000 / ((data[0] << 16) | (data[1] << 8) | data[2]);
      else if (type === 0x58 && data.length >= 2 && !found.timeSignature)
        found.timeSignature = [data[0], 2 ** data[1]];
      else if (type === 0x03 && !found.name)
        found.name = String.fromCharCode(...data).trim();
      else if (type === 0x2f)
        break;
      continue;
    }
    if (status === 0xf0 || status === 0xf7) {
      r.bytes(r.varLength());
      continue;
    }
    if (status > 0xf0)
      throw new Error("track " + (trackIndex + 1) + " holds an event the format does not allow there");
    running = status;
    const kind = status & 0xf0;
    const ch = (status & 0x0f) + 1;
    const d1 = r.byte() & 0x7f;
    const d2 = kind === 0xc0 || kind === 0xd0 ? 0 : r.byte() & 0x7f;
    if (kind === 0x90 && d2 > 0) {
      const n = { tick, dur: 0, ch, note: d1, vel: d2 };
      found.notes.push(n);
      const key = ch * 128 + d1;
      if (!open.has(key))
        open.set(key, []);
      open.get(key).push(n);
    } else if (kind === 0x80 || kind === 0x90) {
      close(ch, d1, tick);
    }
  }
  for (const queue of open.values())
    for (const n of queue)
      n.dur = Math.max(1, tick - n.tick);
  r.at = end;
}

// -> {ok: true, format, ticksPerBeat, notes: [{tick, dur, ch, note, vel}],
// tempo (bpm or null), timeSignature ([4, 4] when absent), name} or {ok: false, reason}.
export function read(bytes) {
  try {
    const r = reader(bytes);
    if (bytes.length < 14 || r.text(4) !== "MThd")
      return { ok: false, reason: "it is not a Standard MIDI File (it does not start with MThd)" };
    const headerLength = r.u32();
    const format = r.u16();
    const trackCount = r.u16();
    const division = r.u16();
    r.at = 8 + headerLength;
    if (format > 1)
      return { ok: false, reason: "it is a type " + format + " file (separate songs); type 0 and 1 files can be imported" };
    if (division & 0x8000)
      return { ok: false, reason: "it counts time in SMPTE frames, not in beats" };
    if (!division)
      return { ok: false, reason: "its header gives no beat length" };
    const found = { notes: [], tempo: null, timeSignature: null, name: "" };
    for (let t = 0; t < trackCount && r.at < bytes.length; ++t) {
      if (r.text(4) !== "MTrk")
        return { ok: false, reason: "track " + (t + 1) + " does not start with MTrk" };
      const length = r.u32();
      if (r.at + length > bytes.length)
        return { ok: false, reason: "track " + (t + 1) + " is cut short" };
      readTrack(r, r.at + length, found, t);
    }
    found.notes.sort((a, b) => a.tick - b.tick || a.note - b.note);
    return { ok: true, format, ticksPerBeat: division, notes: found.notes, tempo: found.tempo,
             timeSignature: found.timeSignature || [4, 4], name: found.name };
  } catch (e) {
    return { ok: false, reason: e.message };
  }
}

function levelOf(vel) {
  return vel >= 108 ? "a" : vel < 78 ? "s" : "n";
}

// song: read()'s result; bars: how many bars to take (from the first bar
// holding a note); stepsPerBeat: the grid. -> {pattern, report} where report
// says what was taken and what was left out.
export function toPattern(song, bars, stepsPerBeat, id, name) {
  const [top, bottom] = song.timeSignature;
  const beatsPerBar = top * 4 / bottom;
  const stepsPerBar = Math.max(1, Math.round(beatsPerBar * stepsPerBeat));
  const barTicks = beatsPerBar * song.ticksPerBeat;
  const stepTicks = song.ticksPerBeat / stepsPerBeat;
  const firstBar = song.notes.length ? Math.floor(song.notes[0].tick / barTicks + 1e-9) : 0;
  const lastBar = song.notes.length ? Math.floor(song.notes[song.notes.length - 1].tick / barTicks + 1e-9) : 0;
  const fitBars = Math.max(1, Math.floor(maxSteps / stepsPerBar));
  const takenBars = Math.max(1, Math.min(bars, fitBars, lastBar - firstBar + 1));
  const steps = Math.min(maxSteps, takenBars * stepsPerBar);
  const startTick = firstBar * barTicks;

  const lanes = new Map();
  let placed = 0, later = 0, merged = 0;
  for (const n of song.notes) {
    const step = Math.round((n.tick - startTick) / stepTicks);
    if (step >= steps) { ++later; continue; }
    const drum = n.ch === drumChannel;
    const key = (drum ? "d" : "n") + n.note;
    if (!lanes.has(key))
      lanes.set(key, { kind: drum ? "drum" : "note", note: n.note, cells: blankCells(steps).split(""), used: 0 });
    const lane = lanes.get(key);
    const level = levelOf(n.vel);
    if (lane.cells[step] !== "." && lane.cells[step] !== "-") {
      // Two notes on one step of a lane: the louder stays.
      ++merged;
      if ("san".indexOf(level) <= "san".indexOf(lane.cells[step]))
        continue;
    } else {
      ++placed;
    }
    lane.cells[step] = level;
    ++lane.used;
    if (!drum)
      for (let s = step + 1; s < Math.min(steps, step + Math.round(n.dur / stepTicks)); ++s)
        if (lane.cells[s] === ".")
          lane.cells[s] = "-";
  }
  let kept = [...lanes.values()];
  let droppedLanes = 0;
  if (kept.length > maxLanes) {
    const sorted = kept.slice().sort((a, b) => b.used - a.used);
    const keep = new Set(sorted.slice(0, maxLanes));
    droppedLanes = kept.length - maxLanes;
    kept = kept.filter((l) => keep.has(l));
  }
  kept.sort((a, b) => (a.kind === b.kind ? b.note - a.note : a.kind === "drum" ? -1 : 1));
  const pattern = { id, name: name || song.name || "Imported groove", stepsPerBeat, steps,
                    lanes: kept.map((l) => ({ kind: l.kind, note: l.note, cells: l.cells.join("") })) };
  return { pattern, report: { firstBar: firstBar + 1, bars: takenBars, timeSignature: top + "/" + bottom, placed, later, merged,
                              droppedLanes, tempo: song.tempo } };
}
