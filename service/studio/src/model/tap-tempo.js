// Tap tempo: the tempo of the taps the musician gives, from the times
// between them. A pause of two seconds starts a new count, and the last
// eight taps are kept, so the tempo follows a player who speeds up.
import { fastestTempo, slowestTempo } from "./clock.js";

const pause = 2000;
const kept = 8;

// taps: the earlier taps' times in ms, oldest first -> the taps with this one.
export function addTap(taps, time) {
  const last = taps[taps.length - 1];
  const counted = last !== undefined && time - last <= pause && time > last ? taps : [];
  return counted.concat(time).slice(-kept);
}

// -> the taps' tempo in BPM to a tenth, within the tempo box's range, or 0
// for fewer than two taps.
export function tappedTempo(taps) {
  if (taps.length < 2)
    return 0;
  const beat = (taps[taps.length - 1] - taps[0]) / (taps.length - 1);
  return Math.round(Math.max(slowestTempo, Math.min(fastestTempo, 60000 / beat)) * 10) / 10;
}
