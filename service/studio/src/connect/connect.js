// Finds BrelvonHost (injected by the plug-in before any page script,
// announced by "brelvon-host-ready"), starts the studio with a link to it,
// restores the page's saved state and routes the plug-in's events.
import { showAbout, showTempo } from "./header.js";
import { offlineNotice, showOffline, showUpdate } from "./notices.js";
import { startStudio } from "../panels/studio.js";

let connected = false;

// Whether the page is inside Brelvon is the html element's in-plugin class,
// which the stylesheet follows from the first paint on.
function showOutside() {
  document.getElementById("bv-about").textContent = "Studio \u00b7 not connected";
}

function connect() {
  const host = window.BrelvonHost;
  if (connected || !host)
    return;
  connected = true;

  document.documentElement.classList.add("in-plugin");
  document.getElementById("bv-led").classList.add("on");
  showAbout(host.version, host.host, null);

  const studio = startStudio({
    selectTone: (tone) => host.selectTone(tone),
    rememberTone: (tone) => host.rememberTone(tone),
    midiOutputs: () => host.midiOutputs(),
    setDirectOutput: (name) => host.setDirectOutput(name),
    setEcho: (on) => host.setEcho(on),
    sendMidi: (bytes) => host.sendMidi(bytes),
    playGroove: (pattern) => host.playGroove(pattern),
    stopGroove: () => host.stopGroove(),
    midiInputs: () => host.midiInputs(),
    setMidiInput: (choice) => host.setMidiInput(choice),
    keyboardModels: () => host.keyboardModels(),
    readKeyboardModel: (id) => host.readKeyboardModel(id),
    save: (ui) => host.saveState(ui)
  });

  // Silences the keyboard and the host on every channel, from any panel,
  // stops the groove and says so in the status line.
  const panic = document.getElementById("bv-panic");
  panic.hidden = false;
  panic.onclick = () => {
    host.sendPanic();
    studio.announce(studio.panicked());
  };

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
    offlineNotice(host, studio);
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
