// Setups: named snapshots of what the musician plays with, recalled with one
// click: {name, tone (the tone object sent), channel, port (the port's name,
// "" for none), echo, groove (a groove's id), freeRun, tempo, mixer (the
// keyboard part's, mixer.js)}. A setups file carries the setups and the
// user's patterns they use.
import { fastestTempo, slowestTempo } from "./clock.js";
import { clean as cleanMixer } from "./mixer.js";
import { clean as cleanPattern } from "./patterns.js";
import { inMidiRange, isChannel } from "./tones.js";

export function clean(raw) {
  if (!raw || typeof raw !== "object" || typeof raw.name !== "string" || !raw.name.trim())
    return null;
  const t = raw.tone;
  const tone = t && typeof t === "object" && typeof t.name === "string" && inMidiRange(t.pc)
    ? { name: t.name, id: String(t.id || ""), msb: inMidiRange(t.msb) ? t.msb : -1, lsb: inMidiRange(t.lsb) ? t.lsb : -1,
        pc: t.pc, ch: isChannel(t.ch) ? t.ch : 1 }
    : null;
  return {
    name: raw.name.trim().slice(0, 60), tone,
    channel: isChannel(raw.channel) ? raw.channel : 1,
    port: typeof raw.port === "string" ? raw.port : "",
    echo: raw.echo === true,
    groove: typeof raw.groove === "string" ? raw.groove : "",
    freeRun: raw.freeRun === true,
    tempo: typeof raw.tempo === "number" && raw.tempo >= slowestTempo && raw.tempo <= fastestTempo ? raw.tempo : 0,
    mixer: cleanMixer(raw.mixer)
  };
}

export function toFile(setups, patterns) {
  const used = new Set(setups.map((s) => s.groove));
  return JSON.stringify({ brelvonSetups: 1, setups, patterns: patterns.filter((p) => used.has(p.id)) }, null, 1) + "\n";
}

// -> {ok, setups, patterns, skipped} or {ok: false, reason}
export function fromFile(text) {
  let data = null;
  try { data = JSON.parse(text); } catch (e) {
    return { ok: false, reason: "it is not JSON" };
  }
  if (!data || typeof data !== "object" || !Array.isArray(data.setups))
    return { ok: false, reason: "it holds no setups (a setups file has a \u201csetups\u201d list)" };
  const setups = data.setups.map(clean);
  const patterns = (Array.isArray(data.patterns) ? data.patterns : []).map(cleanPattern).filter(Boolean);
  return { ok: true, setups: setups.filter(Boolean), patterns, skipped: setups.filter((s) => !s).length };
}
