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
    stored: stored,
    // Sends a page event as the editor's timer does.
    emit: function (eventId, payload) {
      Object.keys(listeners[eventId] || {}).forEach(function (id) { listeners[eventId][id](payload); });
    },
    callsOf: function (name) {
      return standIn.calls.filter(function (c) { return c.name === name; }).map(function (c) { return c.params; });
    }
  };

  var natives = {
    bvSelectTone: function (p) { if (p[0] && typeof p[0] === "object") stored.tone = p[0]; return true; },
    bvRememberTone: function (p) { if (p[0] && typeof p[0] === "object") stored.tone = p[0]; return true; },
    bvMidiOutputs: function () { return setup.ports || []; },
    bvSetDirectOutput: function (p) {
      var answers = setup.portAnswers || {};
      return answers[p[0]] || { ok: true, name: p[0] };
    },
    bvSetEcho: function (p) { return !!p[0]; },
    bvSendMidi: function () { return true; },
    bvPlayGroove: function () { return true; },
    bvStopGroove: function () { return true; },
    bvSaveState: function (p) { if (p.length) stored.ui = String(p[0]); return true; },
    bvLoadState: function () { return { ui: stored.ui, tone: stored.tone }; },
    bvInfo: function () {
      return { version: "0.3.9", host: "Stand-in", format: "Standalone", bpm: setup.bpm || 120,
               playing: false, update: setup.update || null };
    },
    bvOpenExternal: function () { return true; },
    bvRetryOnline: function () { return true; },
    bvSendPanic: function () { return true; }
  };

  window.__JUCE__ = {
    initialisationData: { brelvonVersion: ["0.3.9"], hostName: ["Stand-in"] },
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
        standIn.calls.push({ name: call.name, params: call.params });
        var fn = natives[call.name];
        var result = fn ? fn(call.params) : null;
        setTimeout(function () {
          standIn.emit("__juce__complete", JSON.parse(JSON.stringify({ promiseId: call.resultId, result: result })));
        }, 0);
      }
    }
  };
})();
