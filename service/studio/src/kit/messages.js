// Messages that say what really happened, coloured by it:
//   "good"  it reached the keyboard's port
//   "warn"  it went to the host's MIDI output only, or only part of it worked
//   "bad"   nothing was done, and the text says why
//   ""      plain information
// A message line keeps its place whether it says something or not, two
// lines high, so a message never moves the controls around it under the
// pointer; a longer message scrolls inside it, and the line then takes the
// keyboard focus too, so it can be scrolled from the keyboard.
import { h } from "./dom.js";

function fitScrolling(node) {
  if (node.scrollHeight > node.clientHeight + 1)
    node.tabIndex = 0;
  else
    node.removeAttribute("tabindex");
}

export function say(node, text, kind) {
  node.textContent = text;
  node.className = node.className.replace(/\s*\b(good|warn|bad)\b/g, "") + (kind ? " " + kind : "");
  const place = node.closest(".msg-area") || (node.classList.contains("msg") ? node : null);
  if (place)
    fitScrolling(place);
}

// A message line: role=status so screen readers hear each new message. Its
// size changes when its panel is first shown, and with the window's width.
export function messageLine(id) {
  const node = h("p.msg", { id, role: "status" });
  new ResizeObserver(() => fitScrolling(node)).observe(node);
  return node;
}

// Two message lines that share one place, for what the musician did and
// what happened by itself, which seldom say something at once.
export function messageArea(...ids) {
  const area = h("div.msg-area", null, ids.map((id) => h("p.msg.shared", { id, role: "status" })));
  new ResizeObserver(() => fitScrolling(area)).observe(area);
  return area;
}
