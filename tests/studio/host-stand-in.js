// A scripted stand-in for the plug-in's side of the page: a framework backend
// (window.__JUCE__) whose native functions record their calls and answer as
// the plug-in does. The real bridge script runs on top of it and makes
// window.BrelvonHost. Configured by the test through window.__standInSetup.
(function () {
  "use strict";

  var setup = window.__standInSetup || {};
  var listeners = {};
  var nextListener = 0;
  var stored = { ui: setup.ui || "", tone: setup.tone === undefined ? null : setup.tone };

  var standIn = window.__standIn = {
    calls: [],
    // Saves whose outcome the page has been sent.
    savesDone: 0,
    stored: stored,
    // Sends a page event as the editor's timer does.
    emit: function (eventId, payload) {
      Object.keys(listeners[eventId] || {}).forEach(function (id) { listeners[eventId][id](payload); });
    },
    callsOf: function (name) {
      return standIn.calls.filter(function (c) { return c.name === name; }).map(function (c) { return c.params; });
    },
    // When (the page's clock, in ms) each call of that name was made.
    timesOf: function (name) {
      return standIn.calls.filter(function (c) { return c.name === name; }).map(function (c) { return c.at; });
    }
  };

  // The ports as the processor keeps them: choosing one marks it open.
  var ports = (setup.ports || []).map(function (p) { return { name: p.name, open: !!p.open, suggested: !!p.suggested }; });

  var inputs = setup.inputs || { available: (setup.format || "Standalone") === "Standalone", choice: "auto", open: "", inputs: [] };

  function openPort(name) {
    ports.forEach(function (p) { p.open = p.name === name; });
  }

  var natives = {
    bvSelectTone: function (p) { if (p[0] && typeof p[0] === "object") stored.tone = p[0]; return true; },
    bvRememberTone: function (p) { if (p[0] && typeof p[0] === "object") stored.tone = p[0]; return true; },
    bvMidiOutputs: function () { return ports; },
    bvSetDirectOutput: function (p) {
      var name = p[0];
      var answer = (setup.portAnswers || {})[name];
      if (answer) {
        if (answer.ok) openPort(answer.name);
        return answer;
      }
      if (name === "") { openPort(""); return { ok: true, name: "" }; }
      if (name === "auto") {
        var suggested = ports.filter(function (q) { return q.suggested; })[0];
        if (!suggested) return { ok: false, error: "no keyboard port found" };
        openPort(suggested.name);
        return { ok: true, name: suggested.name };
      }
      if (!ports.some(function (q) { return q.name === name; })) return { ok: false, name: name, error: "port not found" };
      openPort(name);
      return { ok: true, name: name };
    },
    // The processor answers with its echo flag read back; a test may make
    // it answer otherwise.
    bvSetEcho: function (p) { return setup.echoStuck === undefined ? !!p[0] : setup.echoStuck; },
    bvSendMidi: function () { return true; },
    bvPlayGroove: function () { return true; },
    bvStopGroove: function () { return true; },
    bvSaveState: function (p) { if (p.length) stored.ui = String(p[0]); return true; },
    bvLoadState: function () { return { ui: stored.ui, tone: stored.tone }; },
    bvInfo: function () {
      return { version: setup.version, host: setup.host || "Stand-in", format: setup.format || "Standalone", bpm: setup.bpm || 120,
               playing: false, update: setup.update || null,
               grooveClock: setup.grooveClock || ((setup.format || "Standalone") === "Standalone" ? "own" : "host") };
    },
    bvOpenExternal: function () { return true; },
    bvRetryOnline: function () { return true; },
    bvSendPanic: function () { return true; },
    // The standalone's keyboard input, as setup.inputs gives it: {available,
    // choice, open, inputs: [{name, open, matches}]}; choosing one answers
    // as the processor does, without following the port.
    bvMidiInputs: function () { return inputs; },
    bvSetMidiInput: function (p) {
      var choice = typeof p[0] === "string" ? p[0] : "";
      if (!inputs.available) return { ok: false, choice: "", open: "", error: "the host routes the plug-in's MIDI input" };
      var wanted = /^auto$/i.test(choice) ? inputs.inputs.filter(function (i) { return i.matches; })[0] : null;
      var named = inputs.inputs.filter(function (i) { return i.name === choice; })[0];
      if (choice !== "" && !/^auto$/i.test(choice) && !named)
        return { ok: false, choice: inputs.choice, open: inputs.open, error: "input not found" };
      var open = choice === "" ? "" : ((wanted || named || {}).name || "");
      inputs.choice = /^auto$/i.test(choice) ? "auto" : choice;
      inputs.open = open;
      inputs.inputs.forEach(function (i) { i.open = i.name === open; });
      return { ok: true, choice: inputs.choice, open: open };
    },
    // The MIDNAM files of setup.keyboardModels ({makers, userFolder}), each
    // file's text in setup.keyboardModelTexts by its id.
    bvKeyboardModels: function () { return setup.keyboardModels || { makers: [], userFolder: "~/.config/Brelvon/midnam" }; },
    bvReadKeyboardModel: function (p) {
      var texts = setup.keyboardModelTexts || {};
      var id = typeof p[0] === "string" ? p[0] : String(p[0]);
      return Object.prototype.hasOwnProperty.call(texts, id) ? { ok: true, id: id, text: texts[id] }
                                                             : { ok: false, id: id, error: "no keyboard model has this id" };
    },
    // The save dialog: it opens and its outcome arrives after the answer, as
    // the plug-in sends it; with setup.holdSave, only once the test calls
    // __standIn.finishSave(). setup.saveOutcome makes it answer otherwise:
    // "cancelled", "failed" (the disk is full) or "busy" (answered at once).
    bvSaveFile: function (p) {
      var id = standIn.calls.length;
      var file = p[0] || {};
      if (setup.saveOutcome === "busy")
        return { status: "failed", reason: "another save dialog is still open" };
      var done = setup.saveOutcome === "cancelled" ? { id: id, status: "cancelled" }
               : setup.saveOutcome === "failed" ? { id: id, status: "failed", reason: "writing /home/musician/Downloads/" + file.name + " failed: No space left on device" }
               : { id: id, status: "saved", path: "/home/musician/Downloads/" + file.name };
      // On a turn after the answer, which leaves on the next turn from here.
      standIn.finishSave = function () {
        setTimeout(function () { standIn.emit("bvSaveFileDone", done); ++standIn.savesDone; }, 0);
      };
      if (!setup.holdSave)
        setTimeout(standIn.finishSave, 0);
      return { status: "open", id: id };
    }
  };

  window.__JUCE__ = {
    initialisationData: { brelvonVersion: [setup.version], hostName: [setup.host || "Stand-in"], serviceRoot: ["https://brelvon.studio"] },
    backend: {
      addEventListener: function (eventId, fn) {
        var id = ++nextListener;
        (listeners[eventId] = listeners[eventId] || {})[id] = fn;
        return [eventId, id];
      },
      removeEventListener: function (handle) {
        if (listeners[handle[0]])
          delete listeners[handle[0]][handle[1]];
      },
      // The framework carries the payload as JSON and answers on a later turn.
      emitEvent: function (eventId, payload) {
        if (eventId !== "__juce__invoke")
          return;
        var call = JSON.parse(JSON.stringify(payload));
        standIn.calls.push({ name: call.name, params: call.params, at: performance.now() });
        var fn = natives[call.name];
        var result = fn ? fn(call.params) : null;
        setTimeout(function () {
          standIn.emit("__juce__complete", JSON.parse(JSON.stringify({ promiseId: call.resultId, result: result })));
        }, 0);
      }
    }
  };
})();
