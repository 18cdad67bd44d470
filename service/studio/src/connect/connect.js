// Finds BrelvonHost (injected by the plug-in before any page script,
// announced by "brelvon-host-ready"), starts the studio with a link to it,
// restores the page's saved state and routes the plug-in's events.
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
  BV.header.about(host.version, host.host, "");

  const studio = BV.studio.start({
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
    BV.header.tempo(Number(t.bpm) || 0, !!t.playing);
  });
  host.onUpdate((u) => BV.notices.showUpdate(host, u));
  host.onPort(studio.port);

  host.loadState().then((stored) => {
    studio.restore(stored);
    return host.info();
  }).then((info) => {
    info = info || {};
    BV.header.about(info.version || host.version, info.host || host.host, String(info.format || ""));
    studio.info(info);
    if (typeof info.bpm === "number")
      BV.header.tempo(info.bpm, !!info.playing);
    BV.notices.showUpdate(host, info.update);
  });
}

BV.notices.showOffline();
if (window.BrelvonHost) {
  connect();
} else {
  showOutside();
  window.addEventListener("brelvon-host-ready", connect);
}
