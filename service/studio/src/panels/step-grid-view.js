// The step grid drawn from its pattern: lanes by steps, in blocks of up to 16
// steps a row, and each cell's look and name. Handlers are named by
// data-click (kit/events.js); panels/step-grid.js holds them.
import { icon } from "../icons/icons.js";
import { h } from "../kit/dom.js";
import { barSteps, cellWord, countedBeatSteps, laneName } from "../model/patterns.js";

export function gridNode() {
  return h("div.steps", { id: "steps", role: "grid", "aria-label": "Steps" });
}

// Steps a row: a bar, or two beats of finer grids.
function stepsPerBlock(pattern) {
  const bar = barSteps(pattern);
  return bar <= 16 ? bar : Math.min(16, pattern.stepsPerBeat * 2);
}

// A cell's class and label: playhead is the step the playhead is on.
export function paintCell(cell, pattern, laneIndex, step, playhead) {
  const lane = pattern.lanes[laneIndex];
  const c = lane.cells[step];
  cell.className = "cell" + (c === "." ? "" : " c-" + (c === "-" ? "h" : c)) + (step % countedBeatSteps(pattern) === 0 ? " beat" : "")
    + (step === playhead ? " now" : "");
  cell.setAttribute("aria-label", laneName(lane) + ", step " + (step + 1) + " of " + pattern.steps + ": " + cellWord(c));
}

// -> {blocks: the grid's rows in blocks (or the note that it has no lanes),
// cells: the cell nodes by lane and step}. editable: whether a lane can be
// removed from the grid.
export function gridBlocks(pattern, editable, playhead) {
  const cells = pattern.lanes.map(() => []);
  if (!pattern.lanes.length)
    return { blocks: [h("p.empty", { text: "No lanes yet: add a drum or a note below." })], cells };
  const perBlock = stepsPerBlock(pattern);
  const blocks = [];
  for (let start = 0; start < pattern.steps; start += perBlock) {
    const block = h("div.block", { role: "rowgroup" });
    block.style.setProperty("--cols", String(perBlock));
    pattern.lanes.forEach((lane, laneIndex) => {
      const row = h("div.lane-row", { role: "row" }, laneHeader(lane, laneIndex, start === 0 && editable));
      for (let step = start; step < Math.min(start + perBlock, pattern.steps); ++step) {
        const cell = h("div", { role: "gridcell", tabindex: "-1", "data-lane": laneIndex, "data-step": step, "data-click": "cell" });
        paintCell(cell, pattern, laneIndex, step, playhead);
        cells[laneIndex][step] = cell;
        row.appendChild(cell);
      }
      block.appendChild(row);
    });
    blocks.push(block);
  }
  return { blocks, cells };
}

function laneHeader(lane, laneIndex, removable) {
  // For the mouse; the keyboard removes lanes below the grid, so the grid
  // stays one tab stop.
  return h("div.lane", { role: "rowheader" }, h("span", { text: laneName(lane) }),
    removable ? h("button.remove-lane", { type: "button", tabindex: "-1", "aria-label": "Remove the lane " + laneName(lane),
                                         title: "Remove this lane", "data-click": "removeLane", "data-lane": laneIndex }, icon("clear")) : null);
}
