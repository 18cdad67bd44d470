// Finds BrelvonHost (injected by the plug-in before any page script,
// announced by "brelvon-host-ready"), starts the studio with a link to it,
// restores the page's saved state and routes the plug-in's events.
import { showAbout, showTempo } from "./header.js";
import { showOffline, showUpdate } from "./notices.js";
import { startStudio } from "../panels/studio.js";

let connected = false;

function showOutside() {
  document.getElementById("bv-outside").hidden = false;
  document.getElementById("bv-tiles").hidden = true;
  document.getElementById("bv-main").hidden = true;
  document.getElementById("bv-about").textContent = "Studio \u00b7 not connected";
}

function connect() {
  const host = window.BrelvonHost;
  if (connected || !host)
    return;
  connected = true;

  document.getElementById("bv-outside").hidden = true;
  document.getElementById("bv-tiles").hidden = false;
  document.getElementById("bv-main").hidden = false;
  document.getElementById("bv-led").classList.add("on");
  showAbout(host.version, host.host, "");

  const studio = startStudio({
    selectTone: (tone) => host.selectTone(tone),
    midiOutputs: () => host.midiOutputs(),
    setDirectOutput: (name) => host.setDirectOutput(name),
    setEcho: (on) => host.setEcho(on),
    sendMidi: (bytes) => host.sendMidi(bytes),
    playGroove: (pattern) => host.playGroove(pattern),
    stopGroove: () => host.stopGroove(),
    save: (ui) => host.saveState(ui)
  });

  // Silences the keyboard and the host on every channel, from any panel.
  const panic = document.getElementById("bv-panic");
  panic.hidden = false;
  panic.onclick = () => host.sendPanic();

  host.onNote(studio.note);
  host.onMidi(studio.midi);
  host.onTransport((t) => {
    studio.transport(t);
    showTempo(Number(t.bpm) || 0, !!t.playing);
  });
  host.onUpdate((u) => showUpdate(host, u));
  host.onPort(studio.port);

  host.loadState().then((stored) => {
    studio.restore(stored);
    return host.info();
  }).then((info) => {
    info = info || {};
    showAbout(info.version || host.version, info.host || host.host, String(info.format || ""));
    studio.info(info);
    if (typeof info.bpm === "number")
      showTempo(info.bpm, !!info.playing);
    showUpdate(host, info.update);
  });
}

showOffline();
if (window.BrelvonHost) {
  connect();
} else {
  showOutside();
  window.addEventListener("brelvon-host-ready", connect);
}
