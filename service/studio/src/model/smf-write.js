// Writing a step pattern as a Standard MIDI File (type 0, 480 ticks a beat):
// its name (UTF-8), tempo and time signature, then its notes over one loop,
// which ends where the pattern ends, after its last note. Held notes last
// their steps less an eighth of a step, so the file reads back into the
// same pattern.
import { fastestTempo, slowestTempo } from "./clock.js";
import { levels } from "./patterns.js";
import { drumChannel } from "./tones.js";

const ticksPerBeat = 480;

function varLength(value) {
  const out = [value & 0x7f];
  while ((value >>= 7) > 0)
    out.unshift((value & 0x7f) | 0x80);
  return out;
}

// The time signature of a loop of that many beats: the pattern's own when
// the loop is whole bars of it (one read from a file: 6/8 stays 6/8), else
// bars of 4/4 when the beats fill them, else one bar of the whole loop over
// the smallest note value that counts it (5/4, 7/8, 1/16). null when no
// signature can (a loop of 4 triplet eighths).
function timeSignatureOf(pattern) {
  const beats = pattern.steps / pattern.stepsPerBeat;
  const own = pattern.timeSignature;
  if (own) {
    const bars = beats / (own[0] * 4 / own[1]);
    if (Math.abs(bars - Math.round(bars)) < 1e-9 && bars >= 1)
      return own;
  }
  if (beats % 4 === 0)
    return [4, 4];
  for (const bottom of [4, 8, 16, 32]) {
    const top = beats * bottom / 4;
    if (Math.abs(top - Math.round(top)) < 1e-9)
      return [Math.round(top), bottom];
  }
  return null;
}

// -> {bytes, bpm (as written), clamped (the tempo asked for was outside
// what the studio's tempo box accepts), timeSignature ("6/8", or "" when
// none fits)}
export function write(pattern, keyboardChannel, bpm) {
  const stepTicks = ticksPerBeat / pattern.stepsPerBeat;
  const loopTicks = Math.round(pattern.steps * stepTicks);
  const events = [];
  for (const lane of pattern.lanes) {
    const ch = (lane.kind === "drum" ? drumChannel : keyboardChannel) - 1;
    for (let i = 0; i < pattern.steps; ++i) {
      const level = levels[lane.cells[i]];
      if (!level)
        continue;
      let held = 1;
      while (lane.kind === "note" && i + held < pattern.steps && lane.cells[i + held] === "-")
        ++held;
      const on = Math.round(i * stepTicks);
      const length = lane.kind === "drum" ? stepTicks / 2 : held * stepTicks - stepTicks / 8;
      events.push({ tick: on, order: 1, bytes: [0x90 | ch, lane.note, level.vel] });
      events.push({ tick: Math.min(loopTicks, Math.round(on + length)), order: 0, bytes: [0x80 | ch, lane.note, 0] });
    }
  }
  events.sort((a, b) => a.tick - b.tick || a.order - b.order);

  const tempo = Math.min(fastestTempo, Math.max(slowestTempo, bpm > 0 ? bpm : 0));
  const microseconds = Math.round(60000000 / tempo);
  const name = Array.from(new TextEncoder().encode(pattern.name));
  const track = [0x00, 0xff, 0x03, ...varLength(name.length), ...name,
                 0x00, 0xff, 0x51, 0x03, (microseconds >> 16) & 0xff, (microseconds >> 8) & 0xff, microseconds & 0xff];
  const signature = timeSignatureOf(pattern);
  if (signature) {
    const [top, bottom] = signature;
    // MIDI clocks (24 a quarter note) a metronome click: the dotted quarter
    // of a compound metre (6/8, 9/8, 12/8), else the note counted.
    const compound = bottom === 8 && top % 3 === 0 && top > 3;
    track.push(0x00, 0xff, 0x58, 0x04, top, Math.log2(bottom), compound ? 36 : 96 / bottom, 8);
  }
  let last = 0;
  for (const e of events) {
    track.push(...varLength(e.tick - last), ...e.bytes);
    last = e.tick;
  }
  track.push(...varLength(loopTicks - last), 0xff, 0x2f, 0x00);

  const length = track.length;
  const bytes = new Uint8Array([0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, ticksPerBeat >> 8, ticksPerBeat & 0xff,
                                0x4d, 0x54, 0x72, 0x6b, (length >>> 24) & 0xff, (length >> 16) & 0xff, (length >> 8) & 0xff, length & 0xff,
                                ...track]);
  return { bytes, bpm: tempo, clamped: tempo !== bpm, timeSignature: signature ? signature.join("/") : "" };
}
