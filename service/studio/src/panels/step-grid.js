// The step grid of the pattern editor. It is one tab stop (ARIA grid): the
// arrow keys move, Home and End go to a lane's ends; Space or Enter paints
// the chosen level (or clears a step holding it), A, N and S set accent,
// normal, soft, H or "-" holds the note before, Delete clears. A click
// paints too. This module moves, paints and renders again; step-grid-view.js
// draws it.
//
// options: {editable(), brush() (the level painted), readOnly() (a preset was
// painted on), onCell(lane, step, value), removeLane(lane)}.
import { append, clear } from "../kit/dom.js";
import { handleEvents } from "../kit/events.js";
import { gridBlocks, gridNode, paintCell } from "./step-grid-view.js";

const keyLevels = { a: "a", n: "n", s: "s", h: "-", "-": "-", 1: "s", 2: "n", 3: "a", Delete: ".", Backspace: ".", 0: "." };

export function stepGrid(options) {
  const s = { options, node: gridNode(), pattern: null, active: { lane: 0, step: 0 }, cells: [], playhead: -1 };
  handleEvents(s.node, {
    cell: (cell) => {
      const lane = Number(cell.dataset.lane), step = Number(cell.dataset.step);
      moveTo(s, lane, step, true);
      set(s, lane, step, brushAt(s, lane, step));
    },
    removeLane: (button) => options.removeLane(Number(button.dataset.lane))
  });
  s.node.addEventListener("keydown", (e) => keydown(s, e));
  return {
    node: s.node,
    render: (pattern) => render(s, pattern),
    setPlayhead: (step) => setPlayhead(s, step),
    focus() { const c = cellAt(s, s.active.lane, s.active.step); if (c) c.focus(); }
  };
}

function cellAt(s, laneIndex, step) {
  return (s.cells[laneIndex] || [])[step] || null;
}

function repaint(s, laneIndex, step) {
  const cell = cellAt(s, laneIndex, step);
  if (cell)
    paintCell(cell, s.pattern, laneIndex, step, s.playhead);
}

function moveTo(s, laneIndex, step, focus) {
  const pattern = s.pattern;
  if (!pattern || !pattern.lanes.length)
    return;
  const old = cellAt(s, s.active.lane, s.active.step);
  if (old) old.tabIndex = -1;
  s.active = { lane: Math.max(0, Math.min(pattern.lanes.length - 1, laneIndex)), step: Math.max(0, Math.min(pattern.steps - 1, step)) };
  const cell = cellAt(s, s.active.lane, s.active.step);
  cell.tabIndex = 0;
  if (focus)
    cell.focus();
}

function set(s, laneIndex, step, value) {
  if (!s.options.editable()) {
    s.options.readOnly();
    return;
  }
  s.options.onCell(laneIndex, step, value);
  repaint(s, laneIndex, step);
}

function brushAt(s, laneIndex, step) {
  const brush = s.options.brush();
  return s.pattern.lanes[laneIndex].cells[step] === brush ? "." : brush;
}

function keydown(s, e) {
  if (!s.pattern || !e.target.classList.contains("cell"))
    return;
  const { lane, step } = s.active;
  const moves = { ArrowRight: [lane, step + 1], ArrowLeft: [lane, step - 1], ArrowDown: [lane + 1, step], ArrowUp: [lane - 1, step],
                  Home: [lane, 0], End: [lane, s.pattern.steps - 1] };
  const level = keyLevels[e.key.length === 1 ? e.key.toLowerCase() : e.key];
  if (moves[e.key]) {
    e.preventDefault();
    moveTo(s, moves[e.key][0], moves[e.key][1], true);
  } else if (e.key === " " || e.key === "Enter") {
    e.preventDefault();
    set(s, lane, step, brushAt(s, lane, step));
  } else if (level !== undefined && !e.ctrlKey && !e.metaKey && !e.altKey) {
    e.preventDefault();
    set(s, lane, step, level);
  }
}

function render(s, pattern) {
  const node = s.node;
  const hadFocus = node.contains(document.activeElement) && document.activeElement.classList.contains("cell");
  s.pattern = pattern;
  node.setAttribute("aria-label", "Steps of " + pattern.name);
  node.setAttribute("aria-readonly", String(!s.options.editable()));
  const drawn = gridBlocks(pattern, s.options.editable(), s.playhead);
  s.cells = drawn.cells;
  append(clear(node), drawn.blocks);
  if (pattern.lanes.length)
    moveTo(s, Math.min(s.active.lane, pattern.lanes.length - 1), Math.min(s.active.step, pattern.steps - 1), hadFocus);
}

function setPlayhead(s, step) {
  if (!s.pattern || step === s.playhead)
    return;
  const old = s.playhead;
  s.playhead = step;
  s.pattern.lanes.forEach((lane, laneIndex) => {
    repaint(s, laneIndex, old);
    repaint(s, laneIndex, step);
  });
}
