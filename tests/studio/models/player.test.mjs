// What a player reaches for, as data: the computer keyboard's letter rows,
// the keyboard part's mixer, the tones used last and tap tempo, and how the
// page keeps them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { letterNote, noteMessage, shiftedBase } from "../../../service/studio/src/model/playing.js";
import * as mixer from "../../../service/studio/src/model/mixer.js";
import { clean as cleanRecent, used } from "../../../service/studio/src/model/recent.js";
import { addTap, tappedTempo } from "../../../service/studio/src/model/tap-tempo.js";
import { restore } from "../../../service/studio/src/model/settings.js";

test("TheLetterRowsPlayAnOctaveAndAHalfFromTheLowestKeyShown", () => {
  const cases = [["KeyA", 48, 48], ["KeyW", 48, 49], ["KeyJ", 48, 59], ["KeyK", 48, 60], ["Quote", 48, 65], ["KeyQ", 48, null],
                 ["KeyR", 48, null], ["KeyA", 120, 120], ["Quote", 120, null], ["Digit1", 48, null]];
  for (const [code, base, note] of cases)
    assert.equal(letterNote(code, base), note, code + " from " + base);
  assert.deepEqual([shiftedBase(0, -12), shiftedBase(48, 12), shiftedBase(108, 12)], [0, 60, 108]);
  assert.deepEqual([noteMessage(true, 3, 60, 200), noteMessage(false, 16, 60, 90), noteMessage(true, 1, 61, 0)],
                   [[0x92, 60, 127], [0x8f, 60, 0], [0x90, 61, 1]]);
});

test("TheMixerSendsWhatIsSetInThePluginsOrder", () => {
  const set = mixer.clean({ pan: 20, volume: 100, chorus: 0, reverb: 128, expression: "9" });
  assert.deepEqual(set, { volume: 100, expression: -1, pan: 20, reverb: -1, chorus: 0 });
  assert.deepEqual(mixer.messages(set, 2), [[0xb1, 7, 100], [0xb1, 10, 20], [0xb1, 93, 0]]);
  assert.deepEqual(mixer.forTone(set), { volume: 100, pan: 20, chorus: 0 });
  assert.equal(mixer.forTone(mixer.unset()), null);
  assert.deepEqual([[ "pan", 20], ["pan", 64], ["pan", 127], ["volume", 0], ["reverb", -1]].map(([k, v]) => mixer.valueText(k, v)),
                   ["L 44", "C", "R 63", "0", "keyboard's"]);
});

test("RecentTonesAreTheLastTwelveNewestFirstEachOnce", () => {
  let recent = [];
  for (let pc = 0; pc < 14; ++pc)
    recent = used(recent, { id: "gm2:121:0:" + pc, name: "T" + pc, msb: 121, lsb: 0, pc, ch: 0, family: "dropped" });
  recent = used(recent, { id: "gm2:121:0:5", name: "T5", msb: 121, lsb: 0, pc: 5, ch: 0 });
  assert.deepEqual(recent.map((t) => t.pc), [5, 13, 12, 11, 10, 9, 8, 7, 6, 4, 3, 2]);
  assert.deepEqual(Object.keys(recent[0]), ["id", "name", "msb", "lsb", "pc", "ch"]);
  const noId = used(used([], { name: "A", msb: 0, lsb: 1, pc: 2, ch: 0 }), { name: "A again", msb: 0, lsb: 1, pc: 2, ch: 0 });
  assert.deepEqual(noId.map((t) => t.name), ["A again"], "without identifiers, the same numbers are the same tone");
  assert.deepEqual(cleanRecent([{ name: "ok", pc: 1, msb: -1, lsb: 0, ch: 10 }, { name: "bad", pc: 300 }, "x"]).map((t) => t.name), ["ok"]);
});

test("TapsGiveTheirTempoAndAPauseStartsAgain", () => {
  let taps = [];
  for (const at of [1000, 1500, 2000, 2500])
    taps = addTap(taps, at);
  assert.equal(tappedTempo(taps), 120);
  taps = addTap(taps, 5000);
  assert.deepEqual([taps, tappedTempo(taps)], [[5000], 0], "after a pause, one tap");
  for (let i = 1; i <= 12; ++i)
    taps = addTap(taps, 5000 + i * (i < 6 ? 1000 : 600));
  assert.equal(tappedTempo(taps), 100, "the last eight taps count");
  assert.equal(tappedTempo([0, 10]), 300, "within the tempo box's range");
});

test("ThePlayersSettingsComeBackOrTakeTheirDefaults", () => {
  const s = restore(JSON.stringify({ mixer: { volume: 80, pan: 300 }, keyboardModel: { maker: "Acme", model: "Stage 88", file: "Acme.midnam" },
                                     keysBase: 60, velocity: 0, presetSwing: { funk: 60, rock: 90 }, countIn: true, noticeFolded: 1,
                                     recent: [{ id: "a", name: "A", msb: 0, lsb: 0, pc: 0, ch: 0 }] }));
  assert.deepEqual([s.mixer.volume, s.mixer.pan, s.keyboardModel, s.keysBase, s.velocity, s.presetSwing, s.countIn, s.noticeFolded, s.recent.length],
                   [80, -1, { maker: "Acme", model: "Stage 88", file: "Acme.midnam" }, 60, 100, { funk: 60 }, true, false, 1]);
  assert.equal(restore(JSON.stringify({ keysBase: 50 })).keysBase, 48, "the lowest key shown is a C");
});
