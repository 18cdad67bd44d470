// Your keyboard, in the card of the user's lists: the MIDNAM files found on
// this computer (Ardour's library and the user's own, which the plug-in
// lists and reads by an id, never by a path), grouped by maker and searched
// by model. Choosing one imports it as a manual import does (lists.js), with
// the same report, and remembers the model in the page's state. The files
// are looked for each time the card opens, and on request. This module changes the state and
// renders again; keyboard-models-view.js draws it.
import { append, clear } from "../kit/dom.js";
import { handleEvents } from "../kit/events.js";
import { keepFocus } from "../kit/focus.js";
import { say } from "../kit/messages.js";
import { countFiles, findModels, modelName } from "../model/keyboard-models.js";
import { foundText, modelRows, modelsLayout, nowText } from "./keyboard-models-view.js";

// lists: the card of the user's lists: {slot (where this goes), card,
// importFiles(files, line) -> what it said in line}.
export function keyboardModels(studio, lists) {
  const k = { studio, lists, parts: modelsLayout(), makers: [], userFolder: "", timer: 0 };
  lists.slot.appendChild(k.parts.section);
  handleEvents(k.parts.section, {
    find: () => { clearTimeout(k.timer); k.timer = setTimeout(() => renderList(k), 120); },
    choose: (button) => choose(k, button.dataset.id),
    refresh: () => load(k)
  });
  lists.card.addEventListener("toggle", () => { if (lists.card.open) load(k); });
  studio.on("lists", () => renderNow(k));
  return {
    // The card, opened as the studio starts, reads the files as it opens.
    restore: () => renderNow(k)
  };
}

function load(k) {
  say(k.parts.found, "Looking for MIDNAM files\u2026", "");
  return k.studio.link.keyboardModels().then((answer) => {
    answer = answer || {};
    k.makers = Array.isArray(answer.makers) ? answer.makers : [];
    k.userFolder = String(answer.userFolder || "~/.config/Brelvon/midnam");
    renderList(k);
  });
}

function fileOf(k, id) {
  for (const maker of findModels(k.makers, ""))
    for (const file of maker.files)
      if (file.id === id)
        return { maker: maker.name, file };
  return null;
}

function chosenList(k) {
  const chosen = k.studio.settings.keyboardModel;
  return chosen ? k.studio.settings.lists.find((l) => l.source === chosen.file.toLowerCase()) : null;
}

function renderNow(k) {
  const list = chosenList(k);
  k.parts.now.textContent = nowText(k.studio.settings.keyboardModel, list ? list.name : "");
}

function renderList(k) {
  const query = k.parts.search.value.trim();
  const found = findModels(k.makers, query);
  const chosen = k.studio.settings.keyboardModel;
  const list = k.parts.list;
  keepFocus(list, () => append(clear(list), modelRows(found, chosen ? chosen.file : "")), k.parts.search);
  const total = countFiles(findModels(k.makers, ""));
  list.hidden = !found.length;
  k.parts.searchRow.hidden = !total;
  say(k.parts.found, foundText(total, countFiles(found), query, k.userFolder), "");
}

function choose(k, id) {
  const found = fileOf(k, id);
  if (!found)
    return Promise.resolve();
  const name = found.file.file;
  say(k.parts.message, "Reading " + name + "\u2026", "");
  return k.studio.link.readKeyboardModel(id).then((answer) => {
    if (!answer || !answer.ok || typeof answer.text !== "string") {
      say(k.parts.message, "Could not read " + name + ": " + String((answer && answer.error) || "no answer") + ". Nothing was imported.", "bad");
      return;
    }
    return k.lists.importFiles([new File([answer.text], name, { type: "application/xml" })], k.parts.message).then((said) => {
      if (said.kind !== "bad") {
        k.studio.settings.keyboardModel = { maker: found.maker, model: modelName(found.file), file: name };
        k.studio.save();
      }
      renderNow(k);
      renderList(k);
    });
  });
}
