// The step grid of the pattern editor: lanes by steps, in blocks of up to 16
// steps a row. It is one tab stop (ARIA grid): the arrow keys move, Home and
// End go to a lane's ends; Space or Enter paints the chosen level (or clears
// a step holding it), A, N and S set accent, normal, soft, H or "-" holds the
// note before, Delete clears. A click paints too.
import { clear, h } from "../kit/dom.js";
import { cellWord, laneName } from "../model/patterns.js";

export function stepGrid(options) {
  const node = h("div.steps", { id: "steps", role: "grid", "aria-label": "Steps" });
  let pattern = null;
  let active = { lane: 0, step: 0 };
  let cells = [];
  let playhead = -1;

  const keyLevels = { a: "a", n: "n", s: "s", h: "-", "-": "-", 1: "s", 2: "n", 3: "a", Delete: ".", Backspace: ".", 0: "." };

  function label(laneIndex, step) {
    return laneName(pattern.lanes[laneIndex]) + ", step " + (step + 1) + " of " + pattern.steps + ": "
      + cellWord(pattern.lanes[laneIndex].cells[step]);
  }

  function paint(cell, laneIndex, step) {
    const c = pattern.lanes[laneIndex].cells[step];
    cell.className = "cell" + (c === "." ? "" : " c-" + (c === "-" ? "h" : c)) + (step % pattern.stepsPerBeat === 0 ? " beat" : "")
      + (step === playhead ? " now" : "");
    cell.setAttribute("aria-label", label(laneIndex, step));
  }

  function cellAt(laneIndex, step) {
    return (cells[laneIndex] || [])[step] || null;
  }

  function moveTo(laneIndex, step, focus) {
    if (!pattern || !pattern.lanes.length)
      return;
    const old = cellAt(active.lane, active.step);
    if (old) old.tabIndex = -1;
    active = { lane: Math.max(0, Math.min(pattern.lanes.length - 1, laneIndex)), step: Math.max(0, Math.min(pattern.steps - 1, step)) };
    const cell = cellAt(active.lane, active.step);
    cell.tabIndex = 0;
    if (focus)
      cell.focus();
  }

  function set(laneIndex, step, value) {
    if (!options.editable()) {
      options.readOnly();
      return;
    }
    options.onCell(laneIndex, step, value);
    paint(cellAt(laneIndex, step), laneIndex, step);
  }

  function brushAt(laneIndex, step) {
    const brush = options.brush();
    return pattern.lanes[laneIndex].cells[step] === brush ? "." : brush;
  }

  node.addEventListener("keydown", (e) => {
    if (!pattern || !e.target.classList.contains("cell"))
      return;
    const { lane, step } = active;
    const moves = { ArrowRight: [lane, step + 1], ArrowLeft: [lane, step - 1], ArrowDown: [lane + 1, step], ArrowUp: [lane - 1, step],
                    Home: [lane, 0], End: [lane, pattern.steps - 1] };
    if (moves[e.key]) {
      e.preventDefault();
      moveTo(moves[e.key][0], moves[e.key][1], true);
    } else if (e.key === " " || e.key === "Enter") {
      e.preventDefault();
      set(lane, step, brushAt(lane, step));
    } else if (keyLevels[e.key.length === 1 ? e.key.toLowerCase() : e.key] !== undefined && !e.ctrlKey && !e.metaKey && !e.altKey) {
      e.preventDefault();
      set(lane, step, keyLevels[e.key.length === 1 ? e.key.toLowerCase() : e.key]);
    }
  });

  function render(next) {
    const hadFocus = node.contains(document.activeElement) && document.activeElement.classList.contains("cell");
    pattern = next;
    clear(node);
    cells = pattern.lanes.map(() => []);
    node.setAttribute("aria-label", "Steps of " + pattern.name);
    node.setAttribute("aria-readonly", String(!options.editable()));
    if (!pattern.lanes.length) {
      node.appendChild(h("p.empty", { text: "No lanes yet: add a drum or a note below." }));
      return;
    }
    const perBlock = Math.min(16, pattern.stepsPerBeat * 4 <= 16 ? pattern.stepsPerBeat * 4 : pattern.stepsPerBeat * 2);
    for (let start = 0; start < pattern.steps; start += perBlock) {
      const block = h("div.block", { role: "rowgroup" });
      const width = Math.min(perBlock, pattern.steps - start);
      block.style.setProperty("--cols", String(perBlock));
      pattern.lanes.forEach((lane, laneIndex) => {
        const row = h("div.lane-row", { role: "row" },
          h("div.lane", { role: "rowheader" }, h("span", { text: laneName(lane) }),
            // For the mouse; the keyboard removes lanes below the grid, so
            // the grid stays one tab stop.
            start === 0 && options.editable() ? h("button.remove-lane", { type: "button", tabindex: "-1",
              "aria-label": "Remove the lane " + laneName(lane), title: "Remove this lane",
              onclick: () => options.removeLane(laneIndex) }, "\u00d7") : null));
        for (let step = start; step < start + width; ++step) {
          const cell = h("div", { role: "gridcell", tabindex: "-1", "data-lane": laneIndex, "data-step": step,
                                  onclick: () => { moveTo(laneIndex, step, true); set(laneIndex, step, brushAt(laneIndex, step)); } });
          paint(cell, laneIndex, step);
          cells[laneIndex][step] = cell;
          row.appendChild(cell);
        }
        block.appendChild(row);
      });
      node.appendChild(block);
    }
    moveTo(Math.min(active.lane, pattern.lanes.length - 1), Math.min(active.step, pattern.steps - 1), hadFocus);
  }

  function setPlayhead(step) {
    if (!pattern || step === playhead)
      return;
    const old = playhead;
    playhead = step;
    pattern.lanes.forEach((lane, laneIndex) => {
      if (cellAt(laneIndex, old)) paint(cellAt(laneIndex, old), laneIndex, old);
      if (cellAt(laneIndex, step)) paint(cellAt(laneIndex, step), laneIndex, step);
    });
  }

  return { node, render, setPlayhead, focus: () => { const c = cellAt(active.lane, active.step); if (c) c.focus(); } };
}
