// The setups panel: named snapshots of the tone, the keyboard channel, the
// port, echo and the groove, recalled with one click; kept in the page's
// saved state (so they travel with the host's project) and exported or
// imported as a JSON file.
BV.panels.setups = function (studio, panel, more) {
  const h = BV.h;
  const settings = () => studio.settings;

  const listNode = h("ul.setups.scroll", { id: "setup-list" });
  const nameInput = h("input.field.grow", { id: "setup-name", placeholder: "e.g. Ballad, Set 2 opener", "aria-label": "Name of the new setup", maxlength: "60",
                                            onkeydown: (e) => { if (e.key === "Enter") saveCurrent(); } });
  const message = BV.messageLine("setup-message");
  const fileInput = h("input", { type: "file", id: "setups-file", hidden: true, tabindex: "-1", accept: ".json,application/json",
                                 onchange: () => { importFile(fileInput.files[0]); fileInput.value = ""; } });
  const saveButton = h("button.btn.primary", { type: "button", id: "setup-save", onclick: saveCurrent }, BV.icon("save"), "Save current");

  BV.append(panel, [
    h("div.col.main", null,
      h("div.card.fill", null, h("h2", { text: "Setups" }),
        h("p.small", { text: "One click brings back a tone, its channel, your keyboard port, echo and a groove." }),
        listNode)),
    h("div.col.side", null,
      h("div.card", null, h("h2", { text: "Save what you have now" }),
        h("p.small", { id: "setup-now" }),
        h("div.row", null, nameInput, saveButton),
        message),
      h("div.card", null, h("h2", { text: "Setups file" }),
        h("p.small", { text: "Take your setups to another project or computer as a JSON file." }),
        h("div.row", null,
          h("button.btn", { type: "button", id: "setups-export", onclick: exportFile }, BV.icon("download"), "Export"),
          h("button.btn", { type: "button", id: "setups-import", onclick: () => fileInput.click() }, BV.icon("upload"), "Import"), fileInput)))
  ]);

  function grooves() {
    return studio.panels.grooves;
  }

  function snapshot(name) {
    const current = studio.live.tone;
    return BV.setups.clean({
      name, tone: current ? current.sent : null, channel: settings().channel, port: studio.live.port, echo: studio.live.echo,
      groove: settings().groove, freeRun: settings().freeRun, tempo: settings().tempo
    });
  }

  function describe(s) {
    const groove = grooves().grooveById(s.groove);
    return [s.tone ? s.tone.name + " (ch " + s.tone.ch + ")" : "no tone", "keyboard ch " + s.channel,
            s.port ? "port " + s.port : "no port", "echo " + (s.echo ? "on" : "off"),
            groove ? "groove " + groove.name + (s.freeRun ? ", free-run" + (s.tempo ? " " + s.tempo + " BPM" : "") : "") : "no groove"].join(" \u00b7 ");
  }

  function renderNow() {
    document.getElementById("setup-now").textContent = "Now: " + describe(snapshot("now"));
  }

  function render() {
    BV.keepFocus(listNode, () => {
      BV.clear(listNode);
      if (!settings().setups.length)
        listNode.appendChild(h("li.empty", { text: "No setups yet: save what you have now, on the right." }));
      settings().setups.forEach((s, i) => {
        listNode.appendChild(h("li.setup", { "data-setup": s.name },
          h("button.recall", { type: "button", "data-focus": "recall:" + s.name, onclick: () => recall(s) },
            h("span.label", { text: s.name }), h("span.small", { text: describe(s) })),
          h("button.btn.small", { type: "button", "data-focus": "update:" + s.name, "aria-label": "Save what you have now into " + s.name,
                                  onclick: () => update(i) }, BV.icon("save"), h("span", { text: "Update" })),
          h("button.btn.small", { type: "button", "data-focus": "remove:" + s.name, "aria-label": "Remove " + s.name,
                                  onclick: (e) => remove(i, e.currentTarget) }, BV.icon("trash"), h("span", { text: "Remove" }))));
      });
    }, () => listNode.querySelector(".recall") || nameInput);
    renderNow();
  }

  function saveCurrent() {
    const name = nameInput.value.trim() || "Setup " + (settings().setups.length + 1);
    const at = settings().setups.findIndex((s) => s.name === name);
    const s = snapshot(name);
    if (at >= 0)
      settings().setups[at] = s;
    else
      settings().setups.push(s);
    studio.save();
    render();
    nameInput.value = "";
    BV.say(message, (at >= 0 ? "Updated " : "Saved ") + "\u201c" + name + "\u201d: " + describe(s) + ".", "good");
  }

  function update(i) {
    const s = snapshot(settings().setups[i].name);
    settings().setups[i] = s;
    studio.save();
    render();
    BV.say(message, "Updated \u201c" + s.name + "\u201d: " + describe(s) + ".", "good");
  }

  function remove(i, button) {
    const s = settings().setups[i];
    if (!BV.confirmed(button))
      return;
    settings().setups.splice(i, 1);
    studio.save();
    const next = settings().setups[i] || settings().setups[i - 1];
    BV.keepFocus(listNode, render, () => (next ? listNode.querySelector("[data-focus=\"recall:" + CSS.escape(next.name) + "\"]") : nameInput));
    BV.say(message, "Removed \u201c" + s.name + "\u201d.", "");
  }

  // Brings a setup back and says what each part did.
  function recall(s) {
    const parts = [];
    let kind = "good";
    settings().channel = s.channel;
    studio.emit("channel");
    const portStep = s.port === studio.live.port ? Promise.resolve(null) : studio.panels.port.choosePort(s.port);
    return portStep.then((result) => {
      if (result && !result.ok) {
        parts.push("the port \u201c" + s.port + "\u201d could not be opened (" + (result.error || "unknown") + ")");
        kind = "bad";
      }
      return studio.panels.port.setEcho(s.echo);
    }).then(() => {
      if (s.tone) {
        const tone = studio.matchTone(s.tone) || { name: s.tone.name, id: s.tone.id, msb: s.tone.msb, lsb: s.tone.lsb, pc: s.tone.pc, ch: 0 };
        const sent = studio.sendTone(Object.assign({}, tone, { ch: tone.ch || 0 }), s.tone.ch);
        parts.unshift(sent.text.replace(/\.$/, ""));
        if (kind === "good") kind = sent.kind;
      }
      parts.push("echo " + (studio.live.echo ? "on" : "off") + (s.echo && !studio.live.echo ? " (no port to echo to)" : ""));
      const groove = grooves().grooveById(s.groove);
      if (groove) {
        grooves().setFreeRun(s.freeRun, s.tempo);
        grooves().select(groove.id);
        parts.push("groove " + groove.name + (grooves().isPlaying() ? " playing" : " ready"));
      } else if (s.groove) {
        parts.push("its groove is no longer there");
        if (kind === "good") kind = "warn";
      }
      studio.save();
      renderNow();
      BV.say(message, "Recalled \u201c" + s.name + "\u201d: " + parts.join(" \u00b7 ") + ".", kind);
    });
  }

  function exportFile() {
    const count = settings().setups.length;
    BV.exportFile(message, "brelvon-setups.json", BV.setups.toFile(settings().setups, settings().patterns),
                  (path) => "Exported " + BV.count(count, "setup") + " to " + path + ".");
  }

  function importFile(file) {
    BV.readPicked(file, message, "text").then((text) => {
      if (text === null)
        return;
      const read = BV.setups.fromFile(text);
      if (!read.ok) {
        BV.say(message, "Refused " + file.name + ": " + read.reason + ".", "bad");
        return;
      }
      let added = 0, replaced = 0, patterns = 0;
      for (const p of read.patterns)
        if (!settings().patterns.some((q) => q.id === p.id)) { settings().patterns.push(p); ++patterns; }
      for (const s of read.setups) {
        const at = settings().setups.findIndex((q) => q.name === s.name);
        if (at >= 0) { settings().setups[at] = s; ++replaced; } else { settings().setups.push(s); ++added; }
      }
      studio.save();
      render();
      studio.panels.grooves.restore();
      BV.say(message, "Imported " + file.name + ": " + BV.count(added, "setup") + " added, " + replaced + " replaced"
        + (patterns ? ", " + BV.count(patterns, "pattern") + " added" : "") + (read.skipped ? "; skipped " + read.skipped + " that are not setups" : "") + ".",
        read.skipped ? "warn" : "good");
    });
  }

  studio.on("tone", renderNow);
  studio.on("route", renderNow);
  studio.on("panel", (name) => { if (name === "setups") renderNow(); });

  return { restore: render };
};
