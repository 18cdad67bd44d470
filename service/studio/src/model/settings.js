// What the page keeps in the host's project through BrelvonHost.saveState:
// one JSON text (below), read back with defaults for anything missing or
// wrong. Pages before this one kept "userTones" and one 16-step "steps"
// pattern; those become a list and a pattern.
import { fastestTempo, slowestTempo } from "./clock.js";
import { clean as cleanList } from "./lists.js";
import { clean as cleanMixer, unset as unsetMixer } from "./mixer.js";
import { clean as cleanPattern, mostSwing, straight } from "./patterns.js";
import { lowestBase, highestBase } from "./playing.js";
import { clean as cleanRecent } from "./recent.js";
import { clean as cleanSetup } from "./setups.js";
import { inMidiRange, isChannel } from "./tones.js";

export function defaults() {
  return {
    v: 2, panel: "tones", channel: 1, numbering: 1, favourites: [], lists: [], show: "all",
    groove: "rock", patterns: [], editing: "", freeRun: false, tempo: 0, switchAt: "bar", echo: false,
    setups: [], monitor: { note: true, cc: true, pc: true },
    // The keyboard part's mixer, the tones used last, the model chosen in
    // Your keyboard ({maker, model, file} or null), the on-screen keys'
    // lowest C and velocity, swing chosen for presets by their id, the
    // count-in, the offline notice folded to a line, and the play card open
    // or folded (null: as the layout suits).
    mixer: unsetMixer(), recent: [], keyboardModel: null, keysBase: 48, velocity: 100, presetSwing: {}, countIn: false,
    noticeFolded: false, playOpen: null,
    // When "Try again" was pressed offline, for the page that comes after it.
    retriedAt: 0
  };
}

function migrate(ui, settings) {
  if (Array.isArray(ui.userTones) && ui.userTones.length && !Array.isArray(ui.lists)) {
    const tones = ui.userTones.filter((t) => t && typeof t.name === "string" && inMidiRange(t.pc))
      .map((t) => [t.name, inMidiRange(t.msb) ? t.msb : -1, inMidiRange(t.lsb) ? t.lsb : -1, t.pc, "", 0]);
    settings.lists.push({ id: "user", name: "My tones", source: "my tones", kind: "csv", manufacturer: "", model: "", tones });
  }
  if (ui.steps && typeof ui.steps === "object" && !Array.isArray(ui.patterns)) {
    const lanes = [[36, "Kick"], [38, "Snare"], [39, "Clap"], [42, "Hi-hat"], [46, "Open hat"]].map(([note]) => ({
      kind: "drum", note, cells: String(ui.steps[note] || "").slice(0, 16).padEnd(16, ".").replace(/x/g, "n").replace(/[^n]/g, ".")
    }));
    settings.patterns.push({ id: "steps", name: "My pattern", stepsPerBeat: 4, steps: 16, lanes });
    settings.editing = "steps";
  }
}

export function restore(text) {
  const settings = defaults();
  let ui = null;
  try { ui = text ? JSON.parse(text) : null; } catch (e) { ui = null; }
  if (!ui || typeof ui !== "object" || Array.isArray(ui))
    return settings;
  if (typeof ui.panel === "string") settings.panel = ui.panel;
  if (isChannel(ui.channel)) settings.channel = ui.channel;
  if (ui.numbering === 0) settings.numbering = 0;
  if (Array.isArray(ui.favourites)) settings.favourites = ui.favourites.filter((f) => typeof f === "string");
  if (Array.isArray(ui.lists)) settings.lists = ui.lists.map(cleanList).filter(Boolean);
  if (typeof ui.show === "string") settings.show = ui.show;
  if (typeof ui.groove === "string") settings.groove = ui.groove;
  if (Array.isArray(ui.patterns)) settings.patterns = ui.patterns.map(cleanPattern).filter(Boolean);
  if (typeof ui.editing === "string") settings.editing = ui.editing;
  settings.freeRun = ui.freeRun === true;
  if (typeof ui.tempo === "number" && ui.tempo >= slowestTempo && ui.tempo <= fastestTempo) settings.tempo = ui.tempo;
  if (ui.switchAt === "now") settings.switchAt = "now";
  settings.echo = ui.echo === true;
  if (Array.isArray(ui.setups)) settings.setups = ui.setups.map(cleanSetup).filter(Boolean);
  if (ui.monitor && typeof ui.monitor === "object")
    for (const key of ["note", "cc", "pc"])
      settings.monitor[key] = ui.monitor[key] !== false;
  settings.mixer = cleanMixer(ui.mixer);
  settings.recent = cleanRecent(ui.recent);
  const model = ui.keyboardModel;
  if (model && typeof model === "object" && typeof model.model === "string")
    settings.keyboardModel = { maker: String(model.maker || ""), model: model.model, file: String(model.file || "") };
  if (Number.isInteger(ui.keysBase) && ui.keysBase >= lowestBase && ui.keysBase <= highestBase && ui.keysBase % 12 === 0)
    settings.keysBase = ui.keysBase;
  if (Number.isInteger(ui.velocity) && ui.velocity >= 1 && ui.velocity <= 127) settings.velocity = ui.velocity;
  if (ui.presetSwing && typeof ui.presetSwing === "object")
    for (const [id, value] of Object.entries(ui.presetSwing))
      if (Number.isInteger(value) && value >= straight && value <= mostSwing)
        settings.presetSwing[id] = value;
  settings.countIn = ui.countIn === true;
  settings.noticeFolded = ui.noticeFolded === true;
  if (typeof ui.playOpen === "boolean") settings.playOpen = ui.playOpen;
  if (typeof ui.retriedAt === "number" && ui.retriedAt > 0) settings.retriedAt = ui.retriedAt;
  migrate(ui, settings);
  return settings;
}
