// The studio: the shared state (studio-state.js), the five panels behind
// their tabs and the status line. start hands back what connect.js routes
// the plug-in's events to.
import { summary as routeSummary } from "../model/route.js";
import { groovesPanel } from "./grooves.js";
import { monitorPanel } from "./monitor.js";
import { portPanel } from "./port.js";
import { setupsPanel } from "./setups.js";
import { StudioState } from "./studio-state.js";
import { tabs } from "./tabs.js";
import { tonesPanel } from "./tones.js";

export function startStudio(link) {
  const studio = new StudioState(link);
  studio.on("route", () => renderStatus(studio));
  const tabList = tabs(document.getElementById("bv-tiles"), document.getElementById("bv-main"), (name) => {
    if (studio.settings.panel !== name) {
      studio.settings.panel = name;
      studio.save();
    }
    studio.emit("panel", name);
  });
  const panels = studio.panels;
  panels.tones = tonesPanel(studio, tabList.add("tones", "Tones"));
  panels.port = portPanel(studio, tabList.add("port", "Port"));
  panels.monitor = monitorPanel(studio, tabList.add("monitor", "Monitor"));
  panels.grooves = groovesPanel(studio, tabList.add("grooves", "Grooves"));
  panels.setups = setupsPanel(studio, tabList.add("setups", "Setups"));
  const transport = (t) => {
    studio.live.transport = { bpm: Number(t.bpm) || 0, playing: !!t.playing };
    studio.emit("transport");
  };
  return {
    restore(stored) {
      studio.restore(stored);
      Object.values(panels).forEach((p) => p.restore());
      tabList.show(studio.settings.panel, false);
      renderStatus(studio);
    },
    note: (e) => panels.monitor.note(e),
    port: (e) => panels.port.changed(e),
    midi: (e) => panels.monitor.midi(e),
    transport,
    info(info) {
      studio.setRoute({ format: String(info.format || "") });
      if (typeof info.bpm === "number")
        transport({ bpm: info.bpm, playing: info.playing });
    }
  };
}

function renderStatus(studio) {
  const summary = routeSummary(studio.live);
  const node = document.getElementById("bv-status");
  node.hidden = false;
  node.textContent = summary.text;
  node.className = "status " + summary.kind;
}
