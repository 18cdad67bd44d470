// The header: the plug-in's version and where it runs (the standalone
// program, or the format and the host), and the host's tempo.
import { append, clear, h } from "../kit/dom.js";

// format null: not known yet, so nothing is said about where Brelvon runs.
export function showAbout(version, host, format) {
  const known = host && host !== "Unknown" ? host : "";
  const where = format === null ? ""
    : format === "Standalone" ? "Standalone"
    : format === "VST3" || format === "LV2" ? format + (known ? " in " + known : "")
    : known || (format && format !== "Undefined" ? format : "plug-in");
  document.getElementById("bv-about").textContent = "v" + (version || "?") + (where ? " \u00b7 " + where : "");
}

export function showTempo(bpm, playing) {
  const node = document.getElementById("bv-tempo");
  node.hidden = false;
  clear(node);
  append(node, [Math.round(bpm * 10) / 10 + " BPM",
                h("span.state" + (playing ? ".playing" : ""), { text: playing ? "playing" : "stopped" })]);
}
