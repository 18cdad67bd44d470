// The tones panel: the tone sent last, the keyboard channel, the search and
// the list to pick from (the catalogue, favourites, drum kits or one of the
// user's lists), and the card of the user's own lists (lists.js). This
// module changes the state and renders again; tones-view.js draws it.
import { icon } from "../icons/icons.js";
import { append, clear, options } from "../kit/dom.js";
import { handleEvents } from "../kit/events.js";
import { keepFocus } from "../kit/focus.js";
import { say } from "../kit/messages.js";
import { run as runSearch } from "../model/search.js";
import { drumChannel } from "../model/tones.js";
import { listsCard } from "./lists.js";
import { countText, currentText, emptyNote, moreButton, showChoices, tonesLayout, toneRows } from "./tones-view.js";

const shownAtOnce = 400;
// When the studio opens, the rows that can be on screen are built before the
// window's first picture and the rest right after it: laying out every row
// first held the whole picture back by about a tenth of a second. The list is
// aria-busy until it is complete.
const firstRows = 30;

export function tonesPanel(studio, panel) {
  const t = { studio, parts: tonesLayout(), limit: shownAtOnce, renders: 0, searchTimer: 0, scrollToSelected: false, shown: new Map() };
  append(panel, [t.parts.main, t.parts.side]);
  t.lists = listsCard(studio, t.parts.side, { shownTones: () => shownTones(t), shownName: () => shownName(t), showList: (id) => showList(t, id) });
  handleEvents(panel, {
    search: () => { clearTimeout(t.searchTimer); t.searchTimer = setTimeout(() => { t.limit = shownAtOnce; render(t); }, 120); },
    show: () => showChosen(t),
    channel: () => changeChannel(t),
    numbering: () => changeNumbering(t),
    pick: (button) => choose(t, t.shown.get(button.closest(".tone").dataset.id)),
    star: (button) => toggleFavourite(t, button),
    more: () => { t.limit = Infinity; render(t); }
  });
  studio.on("panel", (name) => { if (name === "tones") scrollToRestored(t); });
  studio.on("tone", () => { renderCurrent(t); markSelected(t); });
  studio.on("channel", () => { t.parts.channel.value = String(studio.settings.channel); });
  studio.on("lists", () => { renderShowChoices(t); render(t); renderCurrent(t); });
  return {
    restore() {
      t.parts.channel.value = String(studio.settings.channel);
      t.parts.numbering.value = String(studio.settings.numbering);
      renderShowChoices(t);
      t.lists.restore();
      render(t, firstRows);
      renderCurrent(t);
      t.scrollToSelected = true;
    },
    say(text, kind) { say(t.parts.message, text, kind); }
  };
}

function inShow(tone, settings) {
  const value = settings.show;
  if (value === "gm2") return tone.list === "gm2";
  if (value === "favourites") return settings.favourites.includes(tone.id);
  if (value === "drums") return tone.ch === drumChannel;
  if (value.startsWith("list:")) return tone.list === value.slice(5);
  return true;
}

function shownTones(t) {
  return t.studio.allTones().filter((tone) => inShow(tone, t.studio.settings));
}

function shownName(t) {
  const option = t.parts.show.selectedOptions[0];
  return option ? option.textContent.replace(/^\u2605\s*/, "") : "Tones";
}

function showChosen(t) {
  t.studio.settings.show = t.parts.show.value;
  t.studio.save();
  t.limit = shownAtOnce;
  render(t);
  t.lists.render();
}

function showList(t, id) {
  t.studio.settings.show = "list:" + id;
  t.studio.save();
  renderShowChoices(t);
  t.limit = shownAtOnce;
  render(t);
  t.lists.render();
}

function renderShowChoices(t) {
  const settings = t.studio.settings;
  const pairs = showChoices(settings.lists);
  if (!pairs.some(([value]) => value === settings.show))
    settings.show = "all";
  options(t.parts.show, pairs, settings.show);
}

// rowsNow: how many rows to build at once (more when the selected tone
// comes later, so that it can be scrolled to); the rest follow after the
// next frame is painted.
function render(t, rowsNow = Infinity) {
  const generation = ++t.renders;
  const { list, search } = t.parts;
  list.removeAttribute("aria-busy");
  const base = shownTones(t);
  const results = runSearch(base, search.value, t.studio.settings.numbering);
  const tones = results || base;
  const query = results ? search.value.trim() : null;
  t.shown = new Map(tones.map((tone) => [tone.id, tone]));
  keepFocus(list, () => {
    clear(list);
    if (!tones.length)
      list.appendChild(emptyNote(query, t.studio.settings.show));
    else
      buildRows(t, tones, rowsNow, generation, !!results);
  }, () => list.querySelector(".pick") || search);
  t.parts.count.textContent = countText(results ? results.length : null, base.length, query);
}

// Builds the rows up to the limit; those past the first rowsNow once the
// page has painted, unless a newer render came first.
function buildRows(t, tones, rowsNow, generation, withFamily) {
  const list = t.parts.list;
  const rows = tones.slice(0, t.limit);
  const current = t.studio.live.tone;
  const view = { selectedId: current ? current.tone.id : undefined, favourites: t.studio.settings.favourites,
                 numbering: t.studio.settings.numbering, withFamily };
  const build = (from, to) => {
    append(list, toneRows(rows, from, to, view, from ? rows[from - 1].family : null));
    if (to >= rows.length && tones.length > t.limit)
      list.appendChild(moreButton(tones.length));
  };
  const selectedAt = current ? rows.findIndex((tone) => tone.id === current.tone.id) : -1;
  const now = Math.max(rowsNow, selectedAt + firstRows);
  build(0, now);
  if (now >= rows.length)
    return;
  list.setAttribute("aria-busy", "true");
  // A page that is not shown gets no frames: the timer builds the rest
  // then. Whichever comes first builds it.
  const rest = () => {
    if (generation !== t.renders || !list.hasAttribute("aria-busy"))
      return;
    build(now, rows.length);
    list.removeAttribute("aria-busy");
  };
  requestAnimationFrame(() => setTimeout(rest, 0));
  setTimeout(rest, 250);
}

function renderCurrent(t) {
  const current = t.studio.live.tone;
  const settings = t.studio.settings;
  const listName = !current ? "" : current.tone.list === "gm2" ? "General MIDI 2"
    : (settings.lists.find((l) => l.id === current.tone.list) || {}).name;
  const text = currentText(current, settings.numbering, listName);
  t.parts.currentName.textContent = text.name;
  t.parts.currentNumbers.textContent = text.numbers;
}

function markSelected(t) {
  const current = t.studio.live.tone;
  const list = t.parts.list;
  for (const row of list.querySelectorAll(".tone.selected")) {
    row.classList.remove("selected");
    row.querySelector(".pick").removeAttribute("aria-current");
  }
  const row = current && list.querySelector(".tone[data-id=\"" + CSS.escape(current.tone.id || "") + "\"]");
  if (row) {
    row.classList.add("selected");
    row.querySelector(".pick").setAttribute("aria-current", "true");
  }
}

// A hidden panel cannot scroll: the restored tone is scrolled to when the
// panel is first shown.
function scrollToRestored(t) {
  if (!t.scrollToSelected)
    return;
  t.scrollToSelected = false;
  const mark = t.parts.list.querySelector(".tone.selected");
  if (mark)
    mark.scrollIntoView({ block: "center" });
}

function choose(t, tone) {
  const result = t.studio.sendTone(tone, t.studio.settings.channel);
  say(t.parts.message, result.text, result.kind);
}

function changeNumbering(t) {
  t.studio.settings.numbering = Number(t.parts.numbering.value);
  t.studio.save();
  renderCurrent(t);
  render(t);
}

function changeChannel(t) {
  const value = Number(t.parts.channel.value);
  t.studio.settings.channel = value;
  t.studio.save();
  const current = t.studio.live.tone;
  const result = t.studio.resendCurrent(value);
  if (result)
    say(t.parts.message, "Keyboard channel " + value + ": " + result.text, result.kind);
  else if (current)
    say(t.parts.message, String(current.sent.name || current.tone.name) + " stays on its own channel " + current.sent.ch
      + "; other tones now go on channel " + value + ".", "");
  else
    say(t.parts.message, "Tones now go on channel " + value + ".", "");
}

function toggleFavourite(t, button) {
  const id = button.closest(".tone").dataset.id;
  const favourites = t.studio.settings.favourites;
  const at = favourites.indexOf(id);
  if (at >= 0) favourites.splice(at, 1);
  else favourites.push(id);
  t.studio.save();
  if (t.studio.settings.show === "favourites") {
    const next = button.closest(".tone").nextElementSibling;
    const nextId = next && next.dataset.id;
    render(t);
    const list = t.parts.list;
    const again = (nextId && list.querySelector("[data-focus=\"star:" + CSS.escape(nextId) + "\"]")) || list.querySelector(".star") || t.parts.show;
    if (!button.isConnected)
      again.focus();
    return;
  }
  const on = at < 0;
  button.classList.toggle("on", on);
  button.setAttribute("aria-pressed", String(on));
  button.title = on ? "Remove from favourites" : "Add to favourites";
  button.replaceChild(icon("star", on), button.firstChild);
}
