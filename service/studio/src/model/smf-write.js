// Writing a step pattern as a Standard MIDI File (type 0, 480 ticks a beat):
// its name, tempo and time signature, then its notes over one loop. Held
// notes last their steps less an eighth of a step, so the file reads back
// into the same pattern.
import { levels } from "./patterns.js";
import { drumChannel } from "./tones.js";

const ticksPerBeat = 480;

function varLength(value) {
  const out = [value & 0x7f];
  while ((value >>= 7) > 0)
    out.unshift((value & 0x7f) | 0x80);
  return out;
}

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

  const beats = pattern.steps / pattern.stepsPerBeat;
  const top = Number.isInteger(beats) && beats <= 4 ? beats : 4;
  const microseconds = Math.round(60000000 / (bpm > 0 ? bpm : 120));
  const name = Array.from(new TextEncoder().encode(pattern.name));
  const track = [0x00, 0xff, 0x03, ...varLength(name.length), ...name,
                 0x00, 0xff, 0x51, 0x03, (microseconds >> 16) & 0xff, (microseconds >> 8) & 0xff, microseconds & 0xff,
                 0x00, 0xff, 0x58, 0x04, top, 2, 24, 8];
  let last = 0;
  for (const e of events) {
    track.push(...varLength(e.tick - last), ...e.bytes);
    last = e.tick;
  }
  track.push(...varLength(loopTicks - last), 0xff, 0x2f, 0x00);

  const length = track.length;
  return new Uint8Array([0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, ticksPerBeat >> 8, ticksPerBeat & 0xff,
                         0x4d, 0x54, 0x72, 0x6b, (length >>> 24) & 0xff, (length >> 16) & 0xff, (length >> 8) & 0xff, length & 0xff,
                         ...track]);
}
