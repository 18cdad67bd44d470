// Messages that say what really happened, coloured by it:
//   "good"  it reached the keyboard's port
//   "warn"  it went to the host's MIDI output only, or only part of it worked
//   "bad"   nothing was done, and the text says why
//   ""      plain information
import { h } from "./dom.js";

export function say(node, text, kind) {
  node.textContent = text;
  node.className = node.className.replace(/\s*\b(good|warn|bad)\b/g, "") + (kind ? " " + kind : "");
  node.hidden = !text;
}

// A message line: role=status so screen readers hear each new message.
export function messageLine(id) {
  return h("p.msg", { id, role: "status", hidden: true });
}
