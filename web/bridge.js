// Injected into every page of the web view: turns the framework's page backend
// into the page API window.BrelvonHost. ES5 plus Promise, no other globals.
(function () {
  "use strict";

  if (window.BrelvonHost || !window.__JUCE__ || !window.__JUCE__.backend)
    return;

  var backend = window.__JUCE__.backend;

  // JUCE's own page library counts its calls up from 0 and listens to the same
  // completion event; starting far above keeps the two apart.
  var nextId = 900000000;
  var pending = {};

  backend.addEventListener("__juce__complete", function (d) {
    if (Object.prototype.hasOwnProperty.call(pending, d.promiseId)) {
      pending[d.promiseId](d.result);
      delete pending[d.promiseId];
    }
  });

  function call(name) {
    var params = Array.prototype.slice.call(arguments, 1);
    var id = nextId++;
    var promise = new Promise(function (resolve) { pending[id] = resolve; });
    backend.emitEvent("__juce__invoke", { name: name, params: params, resultId: id });
    return promise;
  }

  function on(eventId) {
    return function (callback) { return backend.addEventListener(eventId, callback); };
  }

  // Saving a file through the desktop's save dialog. "bvSaveFile" answers at
  // once: with the outcome when no dialog opened, else with {status: "open",
  // id}, and that dialog's outcome comes later as the event bvSaveFileDone
  // {id, status, path or reason}, once. Each saveFile promise resolves with
  // exactly one outcome.
  var openSaves = {};

  backend.addEventListener("bvSaveFileDone", function (d) {
    if (d && Object.prototype.hasOwnProperty.call(openSaves, d.id)) {
      var resolve = openSaves[d.id];
      delete openSaves[d.id];
      delete d.id;
      resolve(d);
    }
  });

  function base64Of(bytes) {
    var binary = "";
    for (var i = 0; i < bytes.length; i += 0x8000)
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }

  function saveFile(name, content) {
    var file = typeof content === "string" ? { name: String(name), text: content }
                                           : { name: String(name), base64: base64Of(new Uint8Array(content)) };
    return call("bvSaveFile", file).then(function (answer) {
      if (!answer || answer.status !== "open")
        return answer;
      return new Promise(function (resolve) { openSaves[answer.id] = resolve; });
    });
  }

  function initialValue(key) {
    var data = window.__JUCE__.initialisationData;
    var values = data ? data[key] : undefined;
    return values && values.length > 0 ? values[0] : "";
  }

  // The editor's own service root, which is where downloads are: "mac",
  // "linux" and "windows" of a version document are paths below it to each
  // platform's download, "url" a whole address, the download page for a
  // platform without an entry of its own.
  var serviceRoot = initialValue("serviceRoot");

  function openUpdate(u) {
    var platform = navigator.platform || "";
    var path = /Mac/i.test(platform) ? u.mac : /Linux/i.test(platform) ? u.linux : u.windows;
    if (typeof path === "string" && path.length > 0)
      return host.openExternal(serviceRoot + path);
    return host.openExternal(u.url);
  }

  var host = window.BrelvonHost = {
    isPlugin: true,
    version: initialValue("brelvonVersion"),
    host: initialValue("hostName"),
    // tone = {name, id, msb, lsb, pc, ch, mixer?}: sends Bank Select and
    // Program Change and keeps the tone in the host's project. The optional
    // mixer = {volume, expression, pan, reverb, chorus}, each 0..127 (a key
    // left out is not sent), is the keyboard part's: its controllers (7, 11,
    // 10, 91, 93, in that order) follow the Program Change on the tone's
    // channel whenever the tone is sent, also after a project load and to a
    // port that comes back.
    selectTone: function (tone) { return call("bvSelectTone", tone); },
    // Keeps the tone in the host's project without sending it; its mixer is
    // what the tone is sent with from then on. Move a mixer control live with
    // sendMidi, then remember the tone with its new mixer.
    rememberTone: function (tone) { return call("bvRememberTone", tone); },
    // Resolves with [{name, open, suggested}].
    midiOutputs: function () { return call("bvMidiOutputs"); },
    // "" switches the direct output off, "auto" picks the best matching port;
    // resolves with {ok, name, error?}.
    setDirectOutput: function (name) { return call("bvSetDirectOutput", name || ""); },
    // Forwards every incoming MIDI message (notes, pedal, bank and program)
    // straight to the direct output port; needs a direct output.
    setEcho: function (on) { return call("bvSetEcho", !!on); },
    // bytes = [status, data1, data2]
    sendMidi: function (bytes) { return call("bvSendMidi", bytes); },
    // pattern = {lengthBeats, freeRun, events: [{beat, note, vel, dur, ch}],
    // barBeats, fill}; follows the host's tempo. "fill", events in the same
    // form, is one bar (barBeats long, default 4) played once in place of the
    // loop from the next bar line; sent with a groove that starts on the
    // player's own clock, it plays first, as a count-in. A pattern sent
    // without "fill" leaves a fill that waits or plays as it is.
    playGroove: function (pattern) { return call("bvPlayGroove", pattern); },
    stopGroove: function () { return call("bvStopGroove"); },
    // Any string, kept inside the host's project.
    saveState: function (s) { return call("bvSaveState", typeof s === "string" ? s : JSON.stringify(s)); },
    // Resolves with {ui, tone}.
    loadState: function () { return call("bvLoadState"); },
    // Resolves with {version, host, format, bpm, playing, update,
    // grooveClock}: grooveClock "host" where grooves follow the host's
    // transport (and run free on request while it is stopped), "own" in the
    // standalone program, where every groove runs on its own clock.
    info: function () { return call("bvInfo"); },
    // Opens an https address in the system's browser.
    openExternal: function (url) { return call("bvOpenExternal", url); },
    // Opens the download an update announcement (onUpdate's u) names for
    // this platform in the system's browser.
    openUpdate: openUpdate,
    // Leaves the offline page and loads the web application again.
    retryOnline: function () { return call("bvRetryOnline"); },
    // Sustain off, All Sound Off and All Notes Off on every channel, to the
    // keyboard and the host, and the groove's sounding notes ended.
    sendPanic: function () { return call("bvSendPanic"); },
    // The keyboard's MIDI input, in the standalone program (plug-ins get
    // theirs from the host: "available" false). Resolves with {available,
    // choice, open, inputs: [{name, open, matches}]}: the choice ("auto", the
    // input of the direct output's device, which follows it and is the
    // default; "" for none; or an input's name), the input listened to ("" when
    // none), and every input, "matches" marking the direct output's own.
    // setDirectOutput then also answers "input", the input listened to.
    midiInputs: function () { return call("bvMidiInputs"); },
    // "auto", "" for none, or an input's name; remembered like the direct
    // output. Resolves with {ok, choice, open, error?}.
    setMidiInput: function (choice) { return call("bvSetMidiInput", typeof choice === "string" ? choice : ""); },
    // The MIDNAM files found on this computer (Ardour's library and the user's
    // own, in userFolder): resolves with {makers: [{name, files: [{id,
    // models, file, extends}]}], userFolder}; "extends" marks a file that
    // only adds to devices described in another.
    keyboardModels: function () { return call("bvKeyboardModels"); },
    // One of them by its id; resolves with {ok, id, text} or {ok: false, id, error}.
    readKeyboardModel: function (id) { return call("bvReadKeyboardModel", id); },
    // Saves a file through the desktop's save dialog, which proposes the name
    // and asks before it replaces a file. content: a string (written as
    // UTF-8) or the file's bytes (a Uint8Array or ArrayBuffer, sent in base
    // 64). Resolves once the dialog is done, with {status: "saved", path},
    // {status: "cancelled"} or {status: "failed", reason}.
    saveFile: saveFile,
    // {ch, note, vel, on}
    onNote: on("bvNote"),
    // {kind: "note", "cc" or "pc", ch, d1, d2}: notes, controllers (Bank
    // Select is controllers 0 and 32) and program changes from the keyboard.
    onMidi: on("bvMidi"),
    // {bpm, playing}
    onTransport: on("bvTransport"),
    // {latest, url, mac, linux, windows, notes}
    onUpdate: on("bvUpdate"),
    // {state: "lost", "reconnected" or "failed", name, error?, time}: the
    // direct output port went away or came back by itself.
    onPort: on("bvPort")
  };

  document.documentElement.classList.add("in-plugin");

  // Every page shows the update notice, even one that ignores the event; a
  // page with a notice of its own gives it the id bv-update and keeps just that.
  host.onUpdate(function (u) {
    if (u === null || u === undefined || document.getElementById("bv-update"))
      return;

    var banner = document.createElement("button");
    banner.id = "bv-update";
    banner.textContent = "\u2728 Brelvon " + u.latest + " is ready \u00b7 click to update";
    // The build writes in each colour of web/palette.css named here: the
    // banner also shows on pages that do not define the palette.
    banner.setAttribute("style",
      "position:fixed;right:12px;bottom:12px;z-index:2147483647;padding:10px 14px;border-radius:10px;"
      + "border:1px solid var(--edge);background:var(--soft);color:var(--ink);font:600 13px system-ui;box-shadow:0 2px 0 var(--edge);cursor:pointer");
    banner.onclick = function () { openUpdate(u); };
    (document.body || document.documentElement).appendChild(banner);
  });

  window.dispatchEvent(new Event("brelvon-host-ready"));
})();
