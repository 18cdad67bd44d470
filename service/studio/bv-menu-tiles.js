// Brelvon studio menu tiles: the four panels (tones, keyboard port, live
// monitor, grooves) and what they keep. They reach the plug-in only through
// the link that connect.js hands to BV.studio.start.
(function () {
  "use strict";

  var BV = window.BV = window.BV || {};
  var h = BV.h;

  var melodicMsb = 121;
  var drumMsb = 120;
  var drumChannel = 10;
  var stepCount = 16;
  var logLimit = 60;

  var drumLanes = [
    { note: 36, name: "Kick" },
    { note: 38, name: "Snare" },
    { note: 39, name: "Clap" },
    { note: 42, name: "Hi-hat" },
    { note: 46, name: "Open hat" }
  ];

  var controllerNames = {
    0: "Bank MSB", 1: "Modulation", 7: "Volume", 10: "Pan", 11: "Expression",
    32: "Bank LSB", 64: "Sustain", 66: "Sostenuto", 67: "Soft", 91: "Reverb", 93: "Chorus"
  };

  // ---- tones -------------------------------------------------------------

  function toneId(set, msb, lsb, pc) {
    return set + ":" + msb + ":" + lsb + ":" + pc;
  }

  function readCatalogue() {
    var node = document.getElementById("bv-catalogue");
    var data = JSON.parse(node.textContent);
    var tones = data.melodic.map(function (row) {
      return { name: row[2], id: toneId("gm2", melodicMsb, row[1], row[0]), msb: melodicMsb,
               lsb: row[1], pc: row[0], family: data.families[Math.floor(row[0] / 8)], drums: false };
    });
    data.drums.forEach(function (row) {
      tones.push({ name: row[1], id: toneId("gm2", drumMsb, 0, row[0]), msb: drumMsb, lsb: 0,
                   pc: row[0], family: "Drum Kits", drums: true });
    });
    return tones;
  }

  function inRange(n, low, high) {
    return Number.isInteger(n) && n >= low && n <= high;
  }

  // A user's own tone list: one tone per line, "name,msb,lsb,pc" with pc 0-127
  // as sent; a header line and blank lines are skipped, names may be quoted.
  BV.parseToneCsv = function (text) {
    var tones = [];
    var rejected = [];
    text.split(/\r\n|\n|\r/).forEach(function (line, index) {
      if (!line.trim())
        return;
      var cells = splitCsvLine(line);
      var numbers = cells.slice(1, 4).map(function (cell) { return Number(cell.trim()); });
      var name = (cells[0] || "").trim();
      var valid = cells.length >= 4 && name && numbers.every(function (n) { return inRange(n, 0, 127); });
      if (valid)
        tones.push({ name: name, id: toneId("user", numbers[0], numbers[1], numbers[2]),
                     msb: numbers[0], lsb: numbers[1], pc: numbers[2] });
      else if (!(index === 0 && isNaN(numbers[2])))
        rejected.push(index + 1);
    });
    return { tones: tones, rejected: rejected };
  };

  function splitCsvLine(line) {
    var cells = [];
    var cell = "";
    var quoted = false;
    for (var i = 0; i < line.length; ++i) {
      var c = line[i];
      if (quoted && c === "\"" && line[i + 1] === "\"") { cell += "\""; ++i; }
      else if (c === "\"") quoted = !quoted;
      else if ((c === "," || c === ";") && !quoted) { cells.push(cell); cell = ""; }
      else cell += c;
    }
    cells.push(cell);
    return cells;
  }

  // ---- grooves -----------------------------------------------------------

  function note(beat, dur, ch, n, vel) {
    return { beat: beat, dur: dur, ch: ch, note: n, vel: vel };
  }

  function rockBeat() {
    var events = [];
    for (var i = 0; i < 8; ++i)
      events.push(note(i * 0.5, 0.25, drumChannel, 42, i % 2 ? 70 : 96));
    [0, 1.75, 2, 2.5].forEach(function (b) { events.push(note(b, 0.25, drumChannel, 36, 110)); });
    [1, 3].forEach(function (b) { events.push(note(b, 0.25, drumChannel, 38, 105)); });
    return { lengthBeats: 4, events: events };
  }

  function bassLine(ch) {
    var line = [[0, 0.75, 36], [1, 0.4, 43], [1.5, 0.4, 48], [2, 0.75, 46], [3, 0.4, 43], [3.5, 0.4, 41]];
    return { lengthBeats: 4, events: line.map(function (s) { return note(s[0], s[1], ch, s[2], 100); }) };
  }

  function arpeggio(ch) {
    var notes = [60, 64, 67, 71, 72, 71, 67, 64];
    return { lengthBeats: 2, events: notes.map(function (n, i) { return note(i * 0.25, 0.22, ch, n, i % 4 ? 84 : 104); }) };
  }

  function emptySteps() {
    var steps = {};
    drumLanes.forEach(function (lane) { steps[lane.note] = new Array(stepCount + 1).join("."); });
    return steps;
  }

  BV.stepPattern = function (steps) {
    var events = [];
    drumLanes.forEach(function (lane) {
      var row = steps[lane.note] || "";
      for (var i = 0; i < stepCount; ++i)
        if (row[i] === "x")
          events.push(note(i * 0.25, 0.2, drumChannel, lane.note, i % 4 === 0 ? 112 : 92));
    });
    return { lengthBeats: 4, events: events };
  };

  var grooves = [
    { id: "rock", name: "Rock beat", about: "Drums, channel 10", make: rockBeat },
    { id: "bass", name: "Bass line", about: "Keyboard channel", make: bassLine },
    { id: "arp", name: "Arpeggio", about: "Keyboard channel", make: arpeggio },
    { id: "steps", name: "My pattern", about: "Step editor below", make: null }
  ];

  // ---- the studio --------------------------------------------------------

  BV.studio = {};

  // link: {selectTone, midiOutputs, setDirectOutput, setEcho, sendMidi,
  // playGroove, stopGroove, save(uiText)}. Answers the handlers
  // connect.js routes the plug-in's events to.
  BV.studio.start = function (link) {
    var catalogue = readCatalogue();
    var settings = {
      favourites: [], channel: 1, groove: "rock", panel: "tones", freeRun: false,
      echo: false, steps: emptySteps(), userTones: []
    };
    var selected = null;
    var playing = null;
    var transport = { bpm: 120, playing: false };
    var held = {};
    var saveTimer = 0;
    var portsLoaded = false;

    function save() {
      clearTimeout(saveTimer);
      saveTimer = setTimeout(function () { link.save(JSON.stringify(settings)); }, 150);
    }

    function allTones() {
      return catalogue.concat(settings.userTones.map(function (t) {
        return { name: t.name, id: t.id, msb: t.msb, lsb: t.lsb, pc: t.pc, family: "My Tones", drums: false };
      }));
    }

    // ---- tiles and panels ----

    var tilesNode = document.getElementById("bv-tiles");
    var mainNode = document.getElementById("bv-main");
    var panels = {};
    var tiles = {};
    [["tones", "Tones"], ["port", "Port"], ["monitor", "Monitor"], ["grooves", "Grooves"]].forEach(function (entry) {
      tiles[entry[0]] = h("button.tile", { type: "button", role: "tab", "data-panel": entry[0],
                                            onclick: function () { showPanel(entry[0]); } },
                          BV.icon(entry[0]), h("span", { text: entry[1] }));
      panels[entry[0]] = h("section.panel", { id: "panel-" + entry[0], role: "tabpanel" });
      tilesNode.appendChild(tiles[entry[0]]);
      mainNode.appendChild(panels[entry[0]]);
    });

    function showPanel(name) {
      if (!panels[name])
        name = "tones";
      Object.keys(panels).forEach(function (key) {
        panels[key].classList.toggle("shown", key === name);
        tiles[key].setAttribute("aria-selected", String(key === name));
      });
      if (settings.panel !== name) {
        settings.panel = name;
        save();
      }
      if (name === "port" && !portsLoaded)
        refreshPorts();
    }

    // ---- tones panel ----

    var currentName = h("span.name.grow", { id: "current-tone", text: "No tone selected" });
    var currentNums = h("span.nums.small");
    var search = h("input.field.grow", { type: "search", id: "tone-search", placeholder: "Search tones",
                                         "aria-label": "Search tones", oninput: renderTones });
    var show = h("select.field", { id: "tone-filter", "aria-label": "Show", onchange: renderTones },
                 h("option", { value: "all", text: "All tones" }),
                 h("option", { value: "favourites", text: "\u2605 Favourites" }),
                 h("option", { value: "drums", text: "Drum kits" }),
                 h("option", { value: "user", text: "My tones" }));
    var channel = h("select.field", { id: "tone-channel", "aria-label": "Keyboard channel", onchange: function () {
      settings.channel = Number(channel.value);
      save();
    } });
    for (var c = 1; c <= 16; ++c)
      channel.appendChild(h("option", { value: c, text: "Ch " + c }));
    var csvInput = h("input", { type: "file", accept: ".csv,text/csv,text/plain", id: "tone-csv", hidden: true,
                                onchange: importCsv });
    var csvMessage = h("div.msg", { id: "csv-message" });
    var list = h("div", { id: "tone-list" });

    BV.append(panels.tones, [
      h("div.card.now", null, currentName, currentNums),
      h("div.card", null,
        h("div.row", null, search, show),
        h("div.row", { style: "margin-top:6px" },
          h("label.small", { for: "tone-channel", text: "Keyboard channel" }), channel,
          h("span.grow"),
          h("button.btn", { type: "button", id: "tone-import", onclick: function () { csvInput.click(); } },
            BV.icon("upload"), "Import CSV"), csvInput),
        csvMessage,
        list)
    ]);

    function toneNumbers(t) {
      return "MSB " + t.msb + " \u00b7 LSB " + t.lsb + " \u00b7 PC " + t.pc;
    }

    function renderCurrent() {
      currentName.textContent = selected ? selected.name : "No tone selected";
      currentNums.textContent = selected ? toneNumbers(selected) + " \u00b7 ch " + selected.ch : "";
    }

    function renderTones() {
      var words = search.value.toLowerCase().split(/\s+/).filter(Boolean);
      var filter = show.value;
      var groups = [];
      var byFamily = {};
      allTones().forEach(function (t) {
        if (filter === "favourites" && settings.favourites.indexOf(t.id) < 0) return;
        if (filter === "drums" && !t.drums) return;
        if (filter === "user" && t.family !== "My Tones") return;
        var text = (t.name + " " + t.family).toLowerCase();
        if (!words.every(function (w) { return text.indexOf(w) >= 0; })) return;
        if (!byFamily[t.family]) {
          byFamily[t.family] = [];
          groups.push(t.family);
        }
        byFamily[t.family].push(t);
      });
      BV.clear(list);
      if (!groups.length) {
        var hint = filter === "favourites" ? "No favourites yet: tap the star of a tone."
                 : filter === "user" ? "No tones of your own yet: import a CSV file (name, msb, lsb, pc)."
                 : "No tone matches your search.";
        list.appendChild(h("div.empty", { text: hint }));
        return;
      }
      groups.forEach(function (family) {
        list.appendChild(h("div.family", { text: family }));
        byFamily[family].forEach(function (t) { list.appendChild(toneRow(t)); });
      });
    }

    function toneRow(t) {
      var favourite = settings.favourites.indexOf(t.id) >= 0;
      var isSelected = selected && selected.id === t.id;
      return h("div.tone" + (isSelected ? ".selected" : ""), { "data-id": t.id, "aria-current": isSelected ? "true" : null },
        h("button.pick", { type: "button", title: "Select " + t.name, onclick: function () { chooseTone(t); } },
          h("span.label", { text: t.name }), h("span.nums", { text: toneNumbers(t) })),
        h("button.star" + (favourite ? ".on" : ""), { type: "button", "aria-pressed": String(favourite),
          title: favourite ? "Remove from favourites" : "Add to favourites",
          onclick: function () { toggleFavourite(t.id); } }, BV.icon("star", favourite)));
    }

    function chooseTone(t) {
      selected = { name: t.name, id: t.id, msb: t.msb, lsb: t.lsb, pc: t.pc,
                   ch: t.drums ? drumChannel : settings.channel };
      link.selectTone(selected);
      renderCurrent();
      renderTones();
    }

    function toggleFavourite(id) {
      var at = settings.favourites.indexOf(id);
      if (at >= 0)
        settings.favourites.splice(at, 1);
      else
        settings.favourites.push(id);
      save();
      renderTones();
    }

    function importCsv() {
      var file = csvInput.files && csvInput.files[0];
      if (!file)
        return;
      file.text().then(function (text) {
        var result = BV.parseToneCsv(text);
        var known = {};
        settings.userTones.forEach(function (t) { known[t.id + t.name] = true; });
        result.tones.forEach(function (t) {
          if (!known[t.id + t.name])
            settings.userTones.push(t);
        });
        var words = "Imported " + result.tones.length + " tone" + (result.tones.length === 1 ? "" : "s") + " from " + file.name;
        if (result.rejected.length)
          words += "; skipped line " + result.rejected.join(", ") + " (needs name, msb, lsb, pc, each 0\u2013127)";
        BV.say(csvMessage, words + ".", result.tones.length ? "good" : "bad");
        save();
        show.value = "user";
        renderTones();
        csvInput.value = "";
      });
    }

    // ---- port panel ----

    var portList = h("ul.ports", { id: "port-list" });
    var portMessage = h("div.msg", { id: "port-message" });
    // What happened to the port by itself (lost, back, refused), with when.
    var portStatus = h("div.msg", { id: "port-status", hidden: true });
    var echo = h("input", { type: "checkbox", id: "echo", onchange: function () {
      link.setEcho(echo.checked).then(function (on) {
        echo.checked = !!on;
        settings.echo = !!on;
        save();
      });
    } });
    var raw = h("input.field.grow", { id: "raw-midi", placeholder: "e.g. B0 07 64", spellcheck: "false",
                                      "aria-label": "Raw MIDI bytes in hex",
                                      onkeydown: function (e) { if (e.key === "Enter") sendRaw(); } });
    var rawMessage = h("div.msg", { id: "raw-message" });

    BV.append(panels.port, [
      h("div.card", null,
        h("h2", { text: "Keyboard port" }),
        h("div.row", null,
          h("button.btn.primary", { type: "button", id: "port-auto", onclick: function () { choosePort("auto"); } }, BV.icon("auto"), "Auto"),
          h("button.btn", { type: "button", id: "port-off", onclick: function () { choosePort(""); } }, BV.icon("off"), "Off"),
          h("span.grow"),
          h("button.btn", { type: "button", id: "port-refresh", onclick: refreshPorts }, BV.icon("refresh"), "Refresh")),
        portMessage,
        portStatus,
        portList),
      h("div.card", null,
        h("h2", { text: "Echo and raw MIDI" }),
        h("label.switch", null, echo, "Echo the keyboard's input to the port"),
        h("p.small", { text: "Forwards everything you play straight to the direct port; needs a port chosen above." }),
        h("div.row", null, raw,
          h("button.btn", { type: "button", id: "raw-send", onclick: sendRaw }, BV.icon("send"), "Send")),
        rawMessage)
    ]);

    function refreshPorts() {
      portsLoaded = true;
      return link.midiOutputs().then(renderPorts);
    }

    function renderPorts(ports) {
      BV.clear(portList);
      if (!Array.isArray(ports) || !ports.length) {
        portList.appendChild(h("li.empty", { text: "No MIDI outputs found. Connect your keyboard by USB and press Refresh." }));
        return;
      }
      ports.forEach(function (p) {
        portList.appendChild(h("li.port" + (p.open ? ".open" : "") + (p.suggested ? ".suggested" : ""), { "data-name": p.name },
          h("span.grow", { text: p.name }),
          p.suggested ? h("span.badge.amber", { text: "suggested" }) : null,
          p.open ? h("span.badge.ok", { text: "in use" }) : null,
          h("button.btn", { type: "button", disabled: !!p.open, onclick: function () { choosePort(p.name); } },
            p.open ? "Chosen" : "Use")));
      });
    }

    function choosePort(name) {
      BV.say(portMessage, name === "auto" ? "Looking for your keyboard\u2026" : "Switching\u2026", "");
      return link.setDirectOutput(name).then(function (result) {
        result = result || {};
        if (result.ok) {
          BV.say(portMessage, result.name ? "Sending to \u201c" + result.name + "\u201d." : "Direct output is off.", "good");
          portStatus.hidden = true;
        } else
          BV.say(portMessage, portError(result), "bad");
        return refreshPorts();
      });
    }

    function clockTime(ms) {
      var t = new Date(ms);
      return [t.getHours(), t.getMinutes(), t.getSeconds()].map(function (n) { return (n < 10 ? "0" : "") + n; }).join(":");
    }

    // e: the plug-in's bvPort event {state, name, error?, time}.
    function portChanged(e) {
      var name = "\u201c" + e.name + "\u201d";
      var at = " (" + clockTime(e.time) + ")";
      portStatus.hidden = false;
      if (e.state === "lost")
        BV.say(portStatus, "Lost the keyboard port " + name + at + "; it comes back by itself when the keyboard does.", "bad");
      else if (e.state === "reconnected")
        BV.say(portStatus, "Reconnected to " + name + at + ".", "good");
      else
        BV.say(portStatus, portError(e).replace(/\.$/, at + "."), "bad");
      if (portsLoaded)
        refreshPorts();
    }

    function portError(result) {
      var reason = result.error || "unknown error";
      reason = reason.charAt(0).toUpperCase() + reason.slice(1);
      return result.name ? reason + ": \u201c" + result.name + "\u201d." : reason + ".";
    }

    function sendRaw() {
      var parsed = BV.parseHexMidi(raw.value);
      if (parsed.error) {
        BV.say(rawMessage, parsed.error, "bad");
        return;
      }
      link.sendMidi(parsed.bytes);
      BV.say(rawMessage, "Sent " + parsed.bytes.map(hex).join(" ") + ".", "good");
    }

    // ---- monitor panel ----

    var keysNode = h("div.keys", { id: "keys" });
    var heldNode = h("div.held", { id: "held" });
    var logNode = h("ul.log", { id: "midi-log" });
    var keyNodes = {};

    BV.append(panels.monitor, [
      h("div.card", null,
        h("h2", { text: "Your keyboard" }),
        keysNode,
        heldNode),
      h("div.card", null,
        h("div.row", null, h("h2.grow", { text: "Controllers and programs" }),
          h("button.btn", { type: "button", id: "log-clear", onclick: function () { BV.clear(logNode); } }, BV.icon("clear"), "Clear")),
        logNode)
    ]);

    (function buildKeys() {
      var lowest = 21, highest = 108, whites = 52;
      var width = 100 / whites;
      var white = 0;
      for (var n = lowest; n <= highest; ++n) {
        var key;
        if (BV.isBlackKey(n)) {
          key = h("div.key.black", { style: "left:" + (white * width - width * 0.3) + "%;width:" + (width * 0.6) + "%" });
        } else {
          key = h("div.key.white", { style: "left:" + (white * width) + "%;width:" + width + "%" },
                  n % 12 === 0 && (n - 12) % 24 === 0 ? h("span.c", { text: BV.noteName(n) }) : null);
          ++white;
        }
        key.setAttribute("data-note", n);
        keyNodes[n] = key;
        keysNode.appendChild(key);
      }
    })();

    function renderHeld() {
      var notes = {};
      Object.keys(held).forEach(function (k) { notes[held[k]] = true; });
      Object.keys(keyNodes).forEach(function (n) { keyNodes[n].classList.toggle("lit", !!notes[n]); });
      var names = Object.keys(notes).map(Number).sort(function (a, b) { return a - b; }).map(BV.noteName);
      heldNode.textContent = names.length ? "Holding " + names.join(" ") : "Play your keyboard: held keys light up here.";
    }

    function logEntry(e) {
      var what;
      if (e.kind === "cc")
        what = "CC " + e.d1 + (controllerNames[e.d1] ? " " + controllerNames[e.d1] : "") + " = " + e.d2;
      else
        what = "Program " + e.d1;
      var entry = h("li" + (e.via === "program" ? ".host" : ""), null,
        h("span.grow", { text: what }), h("span.small", { text: "ch " + e.ch }),
        e.via === "program" ? h("span.badge.amber", { text: "host program" }) : null);
      logNode.insertBefore(entry, logNode.firstChild);
      while (logNode.children.length > logLimit)
        logNode.removeChild(logNode.lastChild);
    }

    // ---- grooves panel ----

    var grooveTiles = h("div.grooves", { id: "groove-list" });
    var freeRun = h("input", { type: "checkbox", id: "free-run", onchange: function () {
      settings.freeRun = freeRun.checked;
      save();
      if (playing)
        playGroove(playing);
    } });
    var grooveTempo = h("span.tempo", { id: "groove-tempo" });
    var grooveMessage = h("div.msg", { id: "groove-message" });
    var stepsNode = h("div.steps", { id: "steps" });

    BV.append(panels.grooves, [
      h("div.card", null,
        h("div.row", null, h("h2.grow", { text: "Grooves" }), grooveTempo),
        grooveTiles,
        h("div.row", { style: "margin-top:8px" },
          h("button.btn.primary", { type: "button", id: "groove-play", onclick: function () { playGroove(settings.groove); } }, BV.icon("play"), "Play"),
          h("button.btn", { type: "button", id: "groove-stop", onclick: stopGroove }, BV.icon("stop"), "Stop"),
          h("span.grow"),
          h("label.switch", null, freeRun, "Free-run")),
        grooveMessage),
      h("div.card", null,
        h("h2", { text: "Step editor \u00b7 drums, channel 10" }),
        stepsNode)
    ]);

    function renderGrooves() {
      BV.clear(grooveTiles);
      grooves.forEach(function (g) {
        grooveTiles.appendChild(h("button.groove" + (settings.groove === g.id ? ".current" : ""),
          { type: "button", "data-groove": g.id, onclick: function () { settings.groove = g.id; save(); renderGrooves(); } },
          h("b", { text: (playing === g.id ? "\u25b6 " : "") + g.name }), h("span", { text: g.about })));
      });
    }

    function renderSteps() {
      BV.clear(stepsNode);
      drumLanes.forEach(function (lane) {
        stepsNode.appendChild(h("span.lane", { text: lane.name }));
        var row = settings.steps[lane.note] || "";
        for (var i = 0; i < stepCount; ++i)
          stepsNode.appendChild(stepButton(lane, i, row[i] === "x"));
      });
    }

    function stepButton(lane, i, on) {
      return h("button.step" + (i % 4 === 0 ? ".beat" : "") + (on ? ".on" : ""),
        { type: "button", "aria-pressed": String(on), "aria-label": lane.name + " step " + (i + 1),
          onclick: function () {
            var row = (settings.steps[lane.note] || emptySteps()[lane.note]).split("");
            row[i] = row[i] === "x" ? "." : "x";
            settings.steps[lane.note] = row.join("");
            save();
            renderSteps();
            if (playing === "steps")
              playGroove("steps");
          } });
    }

    function patternFor(id) {
      var pattern = id === "steps" ? BV.stepPattern(settings.steps)
        : grooves.filter(function (g) { return g.id === id; })[0].make(settings.channel);
      pattern.freeRun = settings.freeRun;
      return pattern;
    }

    function playGroove(id) {
      if (!grooves.some(function (g) { return g.id === id; }))
        id = "rock";
      playing = id;
      link.playGroove(patternFor(id));
      renderGrooves();
      renderGrooveStatus();
    }

    function stopGroove() {
      playing = null;
      link.stopGroove();
      renderGrooves();
      renderGrooveStatus();
    }

    function renderGrooveStatus() {
      if (!playing)
        BV.say(grooveMessage, "Stopped.", "");
      else if (transport.playing)
        BV.say(grooveMessage, "Playing in time with the host.", "good");
      else if (settings.freeRun)
        BV.say(grooveMessage, "Playing on its own clock at " + transport.bpm.toFixed(1) + " BPM.", "good");
      else
        BV.say(grooveMessage, "Waiting for the host to play (switch on Free-run to play now).", "");
    }

    // ---- header ----

    var tempoNode = document.getElementById("bv-tempo");

    function renderTransport() {
      tempoNode.hidden = false;
      BV.clear(tempoNode);
      BV.append(tempoNode, [transport.bpm.toFixed(1) + " BPM",
        h("span.state" + (transport.playing ? ".playing" : ""), { text: transport.playing ? "playing" : "stopped" })]);
      grooveTempo.textContent = "Tempo " + transport.bpm.toFixed(1) + " BPM";
      renderGrooveStatus();
    }

    // ---- restoring and events ----

    function restore(stored) {
      stored = stored || {};
      var ui = null;
      try { ui = stored.ui ? JSON.parse(stored.ui) : null; } catch (e) { ui = null; }
      if (ui && typeof ui === "object") {
        if (Array.isArray(ui.favourites)) settings.favourites = ui.favourites.filter(function (f) { return typeof f === "string"; });
        if (inRange(ui.channel, 1, 16)) settings.channel = ui.channel;
        if (typeof ui.groove === "string") settings.groove = ui.groove;
        if (typeof ui.panel === "string") settings.panel = ui.panel;
        settings.freeRun = ui.freeRun === true;
        if (ui.steps && typeof ui.steps === "object") settings.steps = ui.steps;
        if (Array.isArray(ui.userTones)) settings.userTones = ui.userTones;
        if (ui.echo === true)
          link.setEcho(true).then(function (on) { echo.checked = !!on; });
      }
      var tone = stored.tone;
      if (tone && typeof tone === "object") {
        // A tone stored under another identifier (an older page, another
        // studio) is still marked when its numbers are in the catalogue.
        var same = allTones().filter(function (t) {
          return t.id === tone.id || (t.msb === tone.msb && t.lsb === tone.lsb && t.pc === tone.pc);
        });
        var match = same.filter(function (t) { return t.id === tone.id; })[0] || same[0];
        selected = { name: String(tone.name || (match ? match.name : "Tone")), id: match ? match.id : tone.id,
                     msb: tone.msb, lsb: tone.lsb, pc: tone.pc, ch: tone.ch };
      }
      channel.value = String(settings.channel);
      freeRun.checked = settings.freeRun;
      renderCurrent();
      renderTones();
      renderGrooves();
      renderSteps();
      renderHeld();
      renderTransport();
      var panel = settings.panel;
      settings.panel = "";
      showPanel(panel);
      settings.panel = panel;
      var mark = list.querySelector(".tone.selected");
      if (mark)
        mark.scrollIntoView({ block: "center" });
    }

    return {
      restore: restore,
      note: function (e) {
        var key = e.ch + ":" + e.note;
        if (e.on) held[key] = e.note;
        else delete held[key];
        renderHeld();
      },
      midi: function (e) {
        if (e.kind === "cc" || e.kind === "pc")
          logEntry(e);
      },
      transport: function (t) {
        transport = { bpm: Number(t.bpm) || 0, playing: !!t.playing };
        renderTransport();
      },
      port: portChanged
    };
  };

  function hex(b) {
    return (b < 16 ? "0" : "") + b.toString(16).toUpperCase();
  }

  // "B0 07 64", "0xC0,5": one to three bytes, a status byte first.
  BV.parseHexMidi = function (text) {
    var parts = text.trim().split(/[\s,]+/).filter(Boolean);
    if (!parts.length)
      return { error: "Type one to three bytes in hex, for example B0 07 64." };
    if (parts.length > 3)
      return { error: "A message has at most three bytes; this has " + parts.length + "." };
    var bytes = [];
    for (var i = 0; i < parts.length; ++i) {
      var digits = parts[i].replace(/^0x/i, "");
      if (!/^[0-9a-f]{1,2}$/i.test(digits))
        return { error: "\u201c" + parts[i] + "\u201d is not a hex byte (00 to FF)." };
      bytes.push(parseInt(digits, 16));
    }
    if (bytes[0] < 0x80)
      return { error: "The first byte must be a status byte (80 to FF)." };
    for (var j = 1; j < bytes.length; ++j)
      if (bytes[j] > 0x7f)
        return { error: "Data bytes go from 00 to 7F; " + hex(bytes[j]) + " is too big." };
    return { bytes: bytes };
  };
})();
