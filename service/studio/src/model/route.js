// Where the MIDI the studio sends goes now: to the keyboard's port (when one
// is open) and always to the host's MIDI output (the standalone program's
// own MIDI output, chosen under its Options). Every message the studio shows
// after sending says this, and is coloured by it.
export function hostOutput(format) {
  return format === "Standalone" ? "the program's MIDI output" : "the host's MIDI output";
}

// live: {port: the open port's name or "", echo, format}
export function destination(live) {
  return live.port ? "\u201c" + live.port + "\u201d and " + hostOutput(live.format) : hostOutput(live.format) + " only";
}

export function kind(live) {
  return live.port ? "good" : "warn";
}

export function summary(live) {
  const echo = !live.echo ? "echo off" : live.port ? "echo on" : "echo on, but nothing is echoed without a port";
  const text = live.port ? "MIDI goes to \u201c" + live.port + "\u201d and " + hostOutput(live.format) + " \u00b7 " + echo
                         : "No keyboard port: MIDI goes to " + hostOutput(live.format) + " only \u00b7 " + echo;
  return { text, kind: kind(live) };
}
