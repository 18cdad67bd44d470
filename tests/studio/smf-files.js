// Standard MIDI Files for the tests, written and read here without the
// page's code: write({format, division, tracks: [[{tick, bytes}]]}) and
// notes(bytes) -> {division, tempo, notes: [{tick, ch, note, vel, off}]}.
"use strict";

function varLength(value) {
  const out = [value & 0x7f];
  while ((value >>= 7) > 0) out.unshift((value & 0x7f) | 0x80);
  return out;
}

function u32(n) {
  return [(n >>> 24) & 0xff, (n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff];
}

function write({ format = 1, division = 96, tracks }) {
  const bytes = [0x4d, 0x54, 0x68, 0x64, ...u32(6), 0, format, 0, tracks.length, division >> 8, division & 0xff];
  for (const events of tracks) {
    const body = [];
    let last = 0;
    for (const e of events.slice().sort((a, b) => a.tick - b.tick)) {
      body.push(...varLength(e.tick - last), ...e.bytes);
      last = e.tick;
    }
    body.push(0, 0xff, 0x2f, 0);
    bytes.push(0x4d, 0x54, 0x72, 0x6b, ...u32(body.length), ...body);
  }
  return Buffer.from(bytes);
}

const tempo = (bpm) => { const us = Math.round(60000000 / bpm); return [0xff, 0x51, 3, (us >> 16) & 0xff, (us >> 8) & 0xff, us & 0xff]; };
const timeSignature = (top, bottom) => [0xff, 0x58, 4, top, Math.log2(bottom), 24, 8];
const note = (tick, ch, n, vel, length) => [{ tick, bytes: [0x90 | (ch - 1), n, vel] }, { tick: tick + length, bytes: [0x80 | (ch - 1), n, 0] }];

function notes(buffer) {
  const b = buffer;
  let at = 14;
  const division = (b[12] << 8) | b[13];
  const tracks = (b[10] << 8) | b[11];
  const found = { division, tempo: null, notes: [] };
  for (let t = 0; t < tracks; ++t) {
    const length = (b[at + 4] << 24) | (b[at + 5] << 16) | (b[at + 6] << 8) | b[at + 7];
    const end = at + 8 + length;
    at += 8;
    let tick = 0;
    let running = 0;
    while (at < end) {
      let delta = 0, c;
      do { c = b[at++]; delta = delta * 128 + (c & 0x7f); } while (c & 0x80);
      tick += delta;
      let status = b[at];
      if (status & 0x80) ++at; else status = running;
      if (status === 0xff) {
        const type = b[at++];
        const len = b[at++];
        if (type === 0x51) found.tempo = 60000000 / ((b[at] << 16) | (b[at + 1] << 8) | b[at + 2]);
        at += len;
        continue;
      }
      running = status;
      const kind = status & 0xf0;
      const d1 = b[at++];
      const d2 = kind === 0xc0 || kind === 0xd0 ? 0 : b[at++];
      if (kind === 0x90 || kind === 0x80)
        found.notes.push({ tick, ch: (status & 15) + 1, note: d1, vel: d2, off: kind === 0x80 || d2 === 0 });
    }
    at = end;
  }
  return found;
}

module.exports = { write, tempo, timeSignature, note, notes };
