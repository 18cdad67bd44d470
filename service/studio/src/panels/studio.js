// The studio: the shared state (studio-state.js), the five panels behind
// their tabs and the status line. start hands back what connect.js routes
// the plug-in's events to.
import { destination, kind as routeKind, summary as routeSummary } from "../model/route.js";
import { groovesPanel } from "./grooves.js";
import { monitorPanel } from "./monitor.js";
import { portPanel } from "./port.js";
import { setupsPanel } from "./setups.js";
import { StudioState } from "./studio-state.js";
import { tabs } from "./tabs.js";
import { tonesPanel } from "./tones.js";

export function startStudio(link) {
  const studio = new StudioState(link);
  studio.on("route", () => { clearTimeout(studio.announceTimer); renderStatus(studio); });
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
    note(e) {
      panels.monitor.note(e);
      studio.emit("note", e);
    },
    port: (e) => panels.port.changed(e),
    midi: (e) => panels.monitor.midi(e),
    transport,
    info(info) {
      studio.setRoute({ format: String(info.format || ""), clock: info.grooveClock === "own" ? "own" : "host" });
      if (typeof info.bpm === "number")
        transport({ bpm: info.bpm, playing: info.playing });
    },
    // The header's panic, sent: the page's own notes end and the groove
    // stops. -> what it did, in words.
    panicked() {
      studio.emit("panic");
      const stopped = panels.grooves.isPlaying() ? panels.grooves.stop() : "";
      return { text: "Panic: sustain off, all sounds off and all notes off on all 16 channels, to " + destination(studio.live)
        + (stopped ? "; " + stopped + " stopped." : "."), kind: routeKind(studio.live) };
    },
    // Shows a message in the status line for a while, then where MIDI goes again.
    announce(said) {
      renderStatus(studio, said);
      clearTimeout(studio.announceTimer);
      studio.announceTimer = setTimeout(() => renderStatus(studio), 6000);
    },
    settings: () => studio.settings,
    save: () => studio.save()
  };
}

// said: a message in its place for a while, else where MIDI goes.
function renderStatus(studio, said) {
  const shown = said || routeSummary(studio.live);
  const node = document.getElementById("bv-status");
  node.hidden = false;
  node.textContent = shown.text;
  node.className = "status " + shown.kind;
}
