// Brelvon studio connection: finds BrelvonHost (injected by the plug-in before
// any page script, announced by "brelvon-host-ready"), restores the page's
// state, saves it back and routes the plug-in's events to the panels.
(function () {
  "use strict";

  var BV = window.BV;
  var connected = false;

  function showOutside() {
    document.getElementById("bv-outside").hidden = false;
    document.getElementById("bv-tiles").hidden = true;
    document.getElementById("bv-main").hidden = true;
    document.getElementById("bv-about").textContent = "Studio \u00b7 not connected";
  }

  function showUpdate(u) {
    if (!u || !u.latest)
      return;
    var notice = document.getElementById("bv-notice");
    notice.textContent = "\u2728 Brelvon " + u.latest + " is ready" + (u.notes ? ": " + u.notes : "");
    notice.classList.add("shown");
    notice.onclick = function () {
      if (typeof u.url === "string" && u.url)
        window.BrelvonHost.openExternal(u.url);
    };
  }

  function connect() {
    var host = window.BrelvonHost;
    if (connected || !host)
      return;
    connected = true;

    document.getElementById("bv-outside").hidden = true;
    document.getElementById("bv-tiles").hidden = false;
    document.getElementById("bv-main").hidden = false;
    document.getElementById("bv-led").classList.add("on");
    var about = document.getElementById("bv-about");
    about.textContent = "Studio \u00b7 v" + (host.version || "?") + (host.host ? " \u00b7 " + host.host : "");

    var studio = BV.studio.start({
      selectTone: function (tone) { return host.selectTone(tone); },
      midiOutputs: function () { return host.midiOutputs(); },
      setDirectOutput: function (name) { return host.setDirectOutput(name); },
      setEcho: function (on) { return host.setEcho(on); },
      sendMidi: function (bytes) { return host.sendMidi(bytes); },
      playGroove: function (pattern) { return host.playGroove(pattern); },
      stopGroove: function () { return host.stopGroove(); },
      save: function (ui) { return host.saveState(ui); }
    });

    host.onNote(studio.note);
    host.onMidi(studio.midi);
    host.onTransport(studio.transport);
    host.onUpdate(showUpdate);
    host.onPort(studio.port);

    // Silences the keyboard and the host on every channel, from any panel.
    var panic = document.createElement("button");
    panic.type = "button";
    panic.id = "bv-panic";
    panic.className = "btn";
    panic.textContent = "Panic";
    panic.title = "All notes and sounds off on every channel";
    panic.onclick = function () { host.sendPanic(); };
    var tempo = document.getElementById("bv-tempo");
    tempo.parentNode.insertBefore(panic, tempo);

    host.loadState().then(function (stored) {
      studio.restore(stored);
      return host.info();
    }).then(function (info) {
      info = info || {};
      if (info.format)
        about.textContent += " \u00b7 " + info.format;
      if (typeof info.bpm === "number")
        studio.transport({ bpm: info.bpm, playing: info.playing });
      showUpdate(info.update);
    });
  }

  if (window.BrelvonHost) {
    connect();
  } else {
    showOutside();
    window.addEventListener("brelvon-host-ready", connect);
  }
})();
