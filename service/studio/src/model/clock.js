// The page's count of beats, for the playhead and for switching grooves on
// the next bar. The plug-in tells the page the tempo and whether the host
// plays, not where it stands, so the count starts when the playing starts:
// when the host starts (taken to be on a bar line), or when a groove starts
// running free (the groove player's own clock starts at its beat 0 then).
// The tempi a groove may run at on its own, in BPM: the tempo box's range.
export const slowestTempo = 20;
export const fastestTempo = 300;

export class BeatClock {
  constructor(now) {
    this.now = now || (() => performance.now());
    this.running = false;
    this.bpm = 120;
    this.origin = 0;
    this.beatsAtOrigin = 0;
  }

  // from: the beat the count starts at, -4 for a bar of 4 beats counted in
  // before the groove's beat 0.
  start(bpm, from = 0) {
    this.running = true;
    this.bpm = bpm;
    this.origin = this.now();
    this.beatsAtOrigin = from;
  }

  stop() {
    this.running = false;
  }

  // A tempo change counts on from the beats reached so far.
  setTempo(bpm) {
    if (this.running) {
      this.beatsAtOrigin = this.beats();
      this.origin = this.now();
    }
    this.bpm = bpm;
  }

  beats() {
    return this.running ? this.beatsAtOrigin + (this.now() - this.origin) / 60000 * this.bpm : 0;
  }

  // Milliseconds until the count next reaches a multiple of `every` beats.
  untilNext(every) {
    if (!this.running || this.bpm <= 0)
      return 0;
    const beats = this.beats();
    const next = Math.floor(beats / every + 1e-6) * every + every;
    return (next - beats) / this.bpm * 60000;
  }
}
