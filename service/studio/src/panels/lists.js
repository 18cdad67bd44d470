// The card of the user's tone lists: import a keyboard's MIDNAM file or a
// CSV list (each file becomes a named list; importing a file again replaces
// its list), a CSV template, renaming and removing lists, and exporting the
// shown list as MIDNAM (for DAWs that read patch names from it), as a
// REAPER .reabank or as CSV.
const skippedShown = 5;

BV.panels.lists = function (studio, container, view) {
  const h = BV.h;
  const settings = () => studio.settings;

  const fileInput = h("input", { type: "file", id: "list-file", hidden: true, multiple: true, tabindex: "-1",
    accept: ".midnam,.xml,.csv,.txt,text/csv,application/xml,text/xml", onchange: () => {
      importFiles([...fileInput.files]);
      fileInput.value = "";
    } });
  const importButton = h("button.btn.primary", { type: "button", id: "list-import", onclick: () => fileInput.click() },
                         BV.icon("upload"), "Import MIDNAM or CSV");
  const message = BV.messageLine("list-message");
  const listsNode = h("ul.lists", { id: "lists" });
  const exportMessage = BV.messageLine("export-message");
  const exportLabel = h("span.small.grow", { id: "export-what" });

  const summaryCount = h("span.small", { id: "lists-count" });
  const card = h("details.card.lists-card", { id: "lists-card" },
    h("summary", null, h("h2", { text: "Your tone lists" }), summaryCount),
    h("p.small", { text: "Bring your keyboard's own tones: import its MIDNAM file (the patch-name file DAWs use) or a CSV list (name, msb, lsb, program)." }),
    h("div.row", null, importButton, fileInput,
      h("button.btn", { type: "button", id: "csv-template", onclick: saveTemplate }, BV.icon("download"), "CSV template")),
    message,
    listsNode,
    h("h3", { text: "Export for your DAW" }),
    h("div.row", null, exportLabel),
    h("div.row", null,
      h("button.btn", { type: "button", id: "export-midnam", onclick: () => exportAs("midnam") }, BV.icon("download"), "MIDNAM"),
      h("button.btn", { type: "button", id: "export-reabank", onclick: () => exportAs("reabank") }, BV.icon("download"), ".reabank"),
      h("button.btn", { type: "button", id: "export-csv", onclick: () => exportAs("csv") }, BV.icon("download"), "CSV")),
    exportMessage);
  container.appendChild(card);

  function isMidnam(file, text) {
    return /\.(midnam|xml)$/i.test(file.name) || /^\s*(<\?xml|<!DOCTYPE\s+MIDINameDocument|<MIDINameDocument)/i.test(text);
  }

  function skippedText(skipped) {
    if (!skipped.length)
      return "";
    const shown = skipped.slice(0, skippedShown).map((s) => s.where + " (" + s.why + ")").join("; ");
    return " Skipped " + skipped.length + ": " + shown + (skipped.length > skippedShown ? "; and " + (skipped.length - skippedShown) + " more" : "") + ".";
  }

  // One file: -> {text, kind, list}
  function importText(file, text) {
    let read;
    if (isMidnam(file, text)) {
      read = BV.midnam.read(text);
      if (!read.ok)
        return { text: "Refused " + file.name + ": " + read.reason + ".", kind: "bad" };
      read.kind = "midnam";
    } else {
      const csv = BV.csv.parse(text);
      if (!csv.tones.length)
        return { text: "Refused " + file.name + ": no line holds a tone (name, msb, lsb, program)." + skippedText(csv.skipped), kind: "bad" };
      read = { ok: true, kind: "csv", name: BV.baseName(file.name), tones: csv.tones, skipped: csv.skipped, repeats: 0 };
    }
    const result = BV.lists.importInto(settings().lists, Object.assign(read, { source: file.name }));
    const counts = BV.count(result.added, "tone") + " added, " + BV.grouped(result.already) + " already there"
      + (result.gone ? ", " + BV.grouped(result.gone) + " no longer in the file" : "");
    const text2 = (result.replaced ? "Replaced \u201c" : "Imported \u201c") + result.list.name + "\u201d from " + file.name + ": " + counts + "."
      + skippedText(read.skipped);
    const kind = read.skipped.length ? "warn" : result.added || result.gone ? "good" : "";
    return { text: text2, kind, list: result.list };
  }

  function importFiles(files) {
    if (!files.length)
      return Promise.resolve();
    card.open = true;
    BV.say(message, "Reading " + files.map((f) => f.name).join(", ") + "\u2026", "");
    return Promise.all(files.map((file) => BV.tooBig(file, 4) ? { text: "Refused " + file.name + ": " + BV.tooBig(file, 4) + ".", kind: "bad" }
      : BV.readFileText(file).then((text) => importText(file, text), () => ({ text: "Refused " + file.name + ": it cannot be read.", kind: "bad" }))))
      .then((results) => {
        const order = ["bad", "warn", "", "good"];
        const kind = results.map((r) => r.kind).sort((a, b) => order.indexOf(a) - order.indexOf(b))[0];
        BV.say(message, results.map((r) => r.text).join(" "), kind);
        const imported = results.filter((r) => r.list).pop();
        studio.save();
        studio.listsChanged();
        if (imported)
          view.showList(imported.list.id);
        render();
      });
  }

  function saveTemplate() {
    const programs = settings().numbering === 0 ? "0\u2013127" : "1\u2013128";
    BV.exportFile(message, "brelvon-tones.csv", BV.csv.template(settings().numbering), (path) => "Saved the CSV template to " + path
      + ": one tone a line (name, msb, lsb, program " + programs + ", family); fill it in and import it.");
  }

  function exportAs(format) {
    const tones = view.shownTones();
    const name = view.shownName();
    if (!tones.length) {
      BV.say(exportMessage, "Nothing exported: the shown list (" + name + ") has no tones.", "bad");
      return;
    }
    const listId = settings().show.startsWith("list:") ? settings().show.slice(5) : "";
    const list = settings().lists.find((l) => l.id === listId);
    if (format === "midnam") {
      const about = { manufacturer: list && list.manufacturer ? list.manufacturer : "Brelvon",
                      model: list && list.model ? list.model : name };
      const file = BV.fileNameFor(name, ".midnam");
      BV.exportFile(exportMessage, file, BV.midnam.write(tones, about, settings().numbering), (path) => "Exported "
        + BV.count(tones.length, "tone") + " to " + path + " (device \u201c" + about.model
        + "\u201d); put it in your DAW's MIDNAM folder (Ardour: ~/.config/ardour7/patchfiles).");
    } else if (format === "reabank") {
      const file = BV.fileNameFor(name, ".reabank");
      const bank = BV.reabank.write(tones, name);
      const left = bank.noBank + bank.shared;
      BV.exportFile(exportMessage, file, bank.text, (path) => "Exported " + BV.count(tones.length - left, "tone") + " to " + path + "."
        + (bank.noBank ? " Left out " + BV.count(bank.noBank, "tone") + " without a bank select (every .reabank bank has one)." : "")
        + (bank.shared ? " Left out " + BV.count(bank.shared, "tone") + " sharing a bank and program with another." : ""), left ? "warn" : "");
    } else {
      const file = BV.fileNameFor(name, ".csv");
      BV.exportFile(exportMessage, file, BV.csv.write(tones, settings().numbering),
                    (path) => "Exported " + BV.count(tones.length, "tone") + " to " + path + ".");
    }
  }

  function rename(list, row) {
    const input = h("input.field.grow", { value: list.name, "aria-label": "New name for " + list.name, "data-focus": "rename-input:" + list.id });
    const done = (keep) => {
      const name = input.value.trim();
      if (keep && name && name !== list.name) {
        BV.say(message, "Renamed \u201c" + list.name + "\u201d to \u201c" + name + "\u201d.", "good");
        list.name = name;
        studio.save();
        studio.listsChanged();
      }
      render();
      const again = listsNode.querySelector("[data-focus=\"rename:" + CSS.escape(list.id) + "\"]");
      if (again) again.focus();
    };
    // The key is spent here, so it does not press the Rename button that
    // takes the focus back.
    input.addEventListener("keydown", (e) => {
      if (e.key !== "Enter" && e.key !== "Escape")
        return;
      e.preventDefault();
      done(e.key === "Enter");
    });
    BV.clear(row);
    BV.append(row, [input, h("button.btn.small", { type: "button", onclick: () => done(true) }, "Save"),
                    h("button.btn.small", { type: "button", onclick: () => done(false) }, "Cancel")]);
    input.focus();
    input.select();
  }

  function remove(list, button) {
    if (!BV.confirmed(button))
      return;
    const lists = settings().lists;
    const at = lists.indexOf(list);
    lists.splice(at, 1);
    const gone = new Set(BV.tones.listTones(list).map((t) => t.id));
    settings().favourites = settings().favourites.filter((id) => !gone.has(id));
    studio.save();
    studio.listsChanged();
    BV.say(message, "Removed \u201c" + list.name + "\u201d (" + BV.count(list.tones.length, "tone") + ").", "good");
    const next = lists[at] || lists[at - 1];
    (next ? listsNode.querySelector("[data-focus=\"remove:" + CSS.escape(next.id) + "\"]") : importButton).focus();
  }

  function render() {
    BV.keepFocus(listsNode, () => {
      BV.clear(listsNode);
      if (!settings().lists.length)
        listsNode.appendChild(h("li.empty", { text: "No lists yet." }));
      for (const list of settings().lists) {
        const row = h("li.list-row", { "data-list": list.id });
        BV.append(row, [
          h("button.list-name", { type: "button", "data-focus": "show:" + list.id, title: "Show this list", onclick: () => view.showList(list.id) },
            h("span.label", { text: list.name }),
            h("span.small", { text: BV.count(list.tones.length, "tone") + " \u00b7 " + (list.kind === "midnam" ? "MIDNAM" : "CSV") })),
          h("button.btn.small", { type: "button", "data-focus": "rename:" + list.id, "aria-label": "Rename " + list.name,
                                  onclick: () => rename(list, row) }, BV.icon("edit"), h("span", { text: "Rename" })),
          h("button.btn.small", { type: "button", "data-focus": "remove:" + list.id, "aria-label": "Remove " + list.name,
                                  onclick: (e) => remove(list, e.currentTarget) }, BV.icon("trash"), h("span", { text: "Remove" }))
        ]);
        listsNode.appendChild(row);
      }
    }, importButton);
    exportLabel.textContent = "The shown list: " + view.shownName() + " (" + BV.count(view.shownTones().length, "tone") + ")";
    summaryCount.textContent = settings().lists.length ? BV.count(settings().lists.length, "list") : "import MIDNAM or CSV";
  }

  studio.on("lists", render);
  return {
    render,
    importFiles,
    // Open beside the tone list where two columns fit; folded over it in one.
    restore() { card.open = document.body.classList.contains("wide"); render(); }
  };
};
