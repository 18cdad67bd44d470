// Reading a Standard MIDI File (type 0 or 1, timed in beats or in SMPTE
// frames) and making a step pattern of it: its loop or its first bars,
// notes quantised to a grid of the chosen resolution, one lane per drum
// (channel 10) or keyboard note, velocity as accent, normal or soft, long
// notes held over the steps they last.
import { blankCells, isTimeSignature, maxSteps } from "./patterns.js";
import { drumChannel } from "./tones.js";

const maxLanes = 24;

// Running out of bytes: the file is cut short there.
class CutShort extends Error {}

function reader(bytes) {
  let at = 0;
  const need = (n) => {
    if (at + n > bytes.length)
      throw new CutShort("the file ends in the middle of an event");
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

// Text of a meta event: UTF-8 when it is valid UTF-8, else Latin-1 (as
// older files write names).
function metaText(data) {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(data);
  } catch (e) {
    return String.fromCharCode(...data);
  }
}

// Reads one track up to end (a file cut short ends it early: its notes so
// far count, still sounding ones until the last event); -> {tick: where it
// ends, ended: whether it reached its End of Track}.
function readTrack(r, end, found, trackIndex) {
  let tick = 0;
  let running = 0;
  let ended = false;
  const open = new Map();
  const close = (ch, note, at) => {
    const queue = open.get(ch * 128 + note);
    if (queue && queue.length) {
      const n = queue.shift();
      n.dur = Math.max(1, at - n.tick);
    }
  };
  try {
    while (r.at < end) {
      const delta = r.varLength();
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
        tick += delta;
        if (type === 0x51 && data.length === 3 && found.tempo === null)
          found.tempo = 60000000 / ((data[0] << 16) | (data[1] << 8) | data[2]);
        else if (type === 0x58 && data.length >= 2 && !found.timeSignature)
          found.timeSignature = [data[0], 2 ** data[1]];
        else if (type === 0x03 && !found.name)
          found.name = metaText(data).trim();
        else if (type === 0x2f) {
          ended = true;
          break;
        }
        continue;
      }
      if (status === 0xf0 || status === 0xf7) {
        r.bytes(r.varLength());
        tick += delta;
        continue;
      }
      if (status > 0xf0)
        throw new Error("track " + (trackIndex + 1) + " holds an event the format does not allow there");
      running = status;
      const kind = status & 0xf0;
      const ch = (status & 0x0f) + 1;
      const d1 = r.byte() & 0x7f;
      const d2 = kind === 0xc0 || kind === 0xd0 ? 0 : r.byte() & 0x7f;
      tick += delta;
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
  } catch (e) {
    if (!(e instanceof CutShort))
      throw e;
    found.cut = { track: trackIndex + 1, tick };
  }
  for (const queue of open.values())
    for (const n of queue)
      n.dur = Math.max(1, tick - n.tick);
  r.at = end;
  return { tick, ended };
}

// Frames a second of each SMPTE format the header may name.
const frameRates = { 24: 24, 25: 25, 29: 29.97, 30: 30 };

// -> {ok: true, format, ticksPerBeat, notes: [{tick, dur, ch, note, vel}],
// tempo (bpm or null), timeSignature ([4, 4] when absent; given: whether
// the file has one), name, length (the tick its longest track ends on),
// smpte ({framesPerSecond, ticksPerFrame, bpm} for a file timed in frames,
// read at its tempo or else 120 BPM, or null), cut ({track, beat}: where a
// file cut short ends, or null)} or {ok: false, reason}.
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
    const smpte = division & 0x8000 ? { framesPerSecond: frameRates[256 - (division >> 8)], ticksPerFrame: division & 0xff } : null;
    if (smpte && !(smpte.framesPerSecond && smpte.ticksPerFrame))
      return { ok: false, reason: "its header gives a frame rate the format does not have" };
    if (!division)
      return { ok: false, reason: "its header gives no beat length" };
    const found = { notes: [], tempo: null, timeSignature: null, name: "", cut: null };
    let length = 0;
    // Chunks of other kinds are skipped wherever they are, as the format asks.
    let t = 0;
    while (t < trackCount && r.at < bytes.length && !found.cut) {
      if (r.at + 8 > bytes.length) {
        found.cut = { track: t + 1, tick: 0 };
        break;
      }
      const kind = r.text(4);
      const chunkLength = r.u32();
      if (kind !== "MTrk") {
        r.at += chunkLength;
        continue;
      }
      const end = r.at + chunkLength;
      const track = readTrack(r, Math.min(bytes.length, end), found, t);
      length = Math.max(length, track.tick);
      if (!found.cut && end > bytes.length && !track.ended)
        found.cut = { track: t + 1, tick: track.tick };
      ++t;
    }
    if (!found.cut && t < trackCount)
      found.cut = { track: t + 1, tick: 0 };
    found.notes.sort((a, b) => a.tick - b.tick || a.note - b.note);
    let ticksPerBeat = division;
    if (smpte) {
      smpte.bpm = found.tempo || 120;
      ticksPerBeat = smpte.framesPerSecond * smpte.ticksPerFrame * 60 / smpte.bpm;
    }
    return { ok: true, format, ticksPerBeat, notes: found.notes, tempo: found.tempo, timeSignature: found.timeSignature || [4, 4],
             given: !!found.timeSignature, name: found.name, length, smpte,
             cut: found.cut ? { track: found.cut.track, beat: found.cut.tick / ticksPerBeat } : null };
  } catch (e) {
    return { ok: false, reason: e.message };
  }
}

function levelOf(vel) {
  return vel >= 108 ? "a" : vel < 78 ? "s" : "n";
}

// song: read()'s result; bars: how many bars to take; stepsPerBeat: the
// grid. A file that ends after its last note, on a step of the grid and
// within the longest pattern, is a loop: it is taken from its start, with
// its empty bars and its own length (at most the bars asked for). Any other
// file is taken from the first bar holding a note to the last one asked for
// that holds one. -> {pattern, report} where report says what was taken and
// what was left out.
export function toPattern(song, bars, stepsPerBeat, id, name) {
  const [top, bottom] = song.timeSignature;
  const beatsPerBar = top * 4 / bottom;
  const stepsPerBar = Math.max(1, Math.round(beatsPerBar * stepsPerBeat));
  const barTicks = beatsPerBar * song.ticksPerBeat;
  const stepTicks = song.ticksPerBeat / stepsPerBeat;
  const lastEnd = song.notes.reduce((end, n) => Math.max(end, n.tick + n.dur), 0);
  const loopSteps = Math.round(song.length / stepTicks);
  const loop = song.notes.length > 0 && song.length > lastEnd && loopSteps >= 1 && loopSteps <= maxSteps
    && Math.abs(song.length / stepTicks - loopSteps) < 1e-6;
  let firstBar = 0;
  let steps;
  if (loop) {
    steps = Math.min(loopSteps, Math.max(1, bars) * stepsPerBar);
  } else {
    firstBar = song.notes.length ? Math.floor(song.notes[0].tick / barTicks + 1e-9) : 0;
    const lastBar = song.notes.length ? Math.floor(song.notes[song.notes.length - 1].tick / barTicks + 1e-9) : 0;
    const fitBars = Math.max(1, Math.floor(maxSteps / stepsPerBar));
    steps = Math.min(maxSteps, Math.max(1, Math.min(bars, fitBars, lastBar - firstBar + 1)) * stepsPerBar);
  }
  const startTick = firstBar * barTicks;

  const lanes = new Map();
  let later = 0;
  for (const n of song.notes) {
    const step = Math.round((n.tick - startTick) / stepTicks);
    if (step >= steps) { ++later; continue; }
    const drum = n.ch === drumChannel;
    const key = (drum ? "d" : "n") + n.note;
    if (!lanes.has(key))
      lanes.set(key, { kind: drum ? "drum" : "note", note: n.note, cells: blankCells(steps).split(""), placed: 0, merged: 0 });
    const lane = lanes.get(key);
    const level = levelOf(n.vel);
    if (lane.cells[step] !== "." && lane.cells[step] !== "-") {
      // Two notes on one step of a lane: the louder stays.
      ++lane.merged;
      if ("san".indexOf(level) <= "san".indexOf(lane.cells[step]))
        continue;
    } else {
      ++lane.placed;
    }
    lane.cells[step] = level;
    if (!drum)
      for (let s = step + 1; s < Math.min(steps, step + Math.round(n.dur / stepTicks)); ++s)
        if (lane.cells[s] === ".")
          lane.cells[s] = "-";
  }
  let kept = [...lanes.values()];
  let dropped = [];
  if (kept.length > maxLanes) {
    const sorted = kept.slice().sort((a, b) => b.placed + b.merged - a.placed - a.merged);
    dropped = sorted.slice(maxLanes);
    kept = kept.filter((l) => !dropped.includes(l));
  }
  kept.sort((a, b) => (a.kind === b.kind ? b.note - a.note : a.kind === "drum" ? -1 : 1));
  const sum = (list, f) => list.reduce((n, l) => n + f(l), 0);
  const pattern = { id, name: name || song.name || "Imported groove", stepsPerBeat, steps,
                    lanes: kept.map((l) => ({ kind: l.kind, note: l.note, cells: l.cells.join("") })) };
  if (song.given && isTimeSignature(song.timeSignature) && steps % stepsPerBar === 0)
    pattern.timeSignature = [top, bottom];
  return { pattern, report: { loop, loopSteps: loop ? loopSteps : 0, firstBar: firstBar + 1, bars: steps / stepsPerBar, steps, timeSignature: top + "/" + bottom,
                              placed: sum(kept, (l) => l.placed), later, merged: sum(kept, (l) => l.merged), droppedLanes: dropped.length,
                              droppedNotes: sum(dropped, (l) => l.placed + l.merged), tempo: song.tempo, smpte: song.smpte, cut: song.cut } };
}
