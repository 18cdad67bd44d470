// The tones panel: the tone sent last, the keyboard channel, the search and
// the list to pick from (the tones used last, then the catalogue,
// favourites, drum kits or one of the user's lists), the card to play and
// mix the tone (play.js) and the card of the user's keyboard and lists
// (lists.js, keyboard-models.js). This module changes the state and renders
// again; tones-view.js draws it.
import { append, clear, options } from "../kit/dom.js";
import { handleEvents } from "../kit/events.js";
import { say } from "../kit/messages.js";
import { run as runSearch } from "../model/search.js";
import { drumChannel } from "../model/tones.js";
import { keyboardModels } from "./keyboard-models.js";
import { listsCard } from "./lists.js";
import { playCard } from "./play.js";
import { appendRows, countText, currentText, emptyText, moreButton, paintFavourite, recentGroup, showChoices, tonesLayout } from "./tones-view.js";

const shownAtOnce = 400;
// When the studio opens, the rows that can be on screen are built before the
// window's first picture and the rest right after it: laying out every row
// first held the whole picture back by about a tenth of a second. The list is
// aria-busy until it is complete.
const firstRows = 30;
const pageRows = 10;

export function tonesPanel(studio, panel) {
  // serial: the number of the next option and group, so that their
  // identifiers are never given twice.
  const t = { studio, parts: tonesLayout(), limit: shownAtOnce, renders: 0, serial: 0, searchTimer: 0, scrollToSelected: false, shown: new Map() };
  append(panel, [t.parts.main, t.parts.side]);
  t.play = playCard(studio, t.parts.folds);
  t.lists = listsCard(studio, t.parts.folds, { shownTones: () => shownTones(t), shownName: () => shownName(t), showList: (id) => showList(t, id) });
  t.models = keyboardModels(studio, t.lists);
  handleEvents(panel, {
    search: () => { clearTimeout(t.searchTimer); t.searchTimer = setTimeout(() => { t.limit = shownAtOnce; render(t); }, 120); },
    show: () => showChosen(t),
    channel: () => changeChannel(t),
    numbering: () => changeNumbering(t),
    pick: (row) => { mark(t, row); choose(t, t.shown.get(row.dataset.id)); },
    star: (star) => { mark(t, star.closest(".tone")); toggleFavourite(t, star.closest(".tone")); },
    listKey: (list, e) => listKey(t, e),
    more: () => { t.limit = Infinity; render(t); t.parts.list.focus(); }
  });
  // Focus from the keyboard marks a row to start from; a click marks the row
  // it lands on.
  t.parts.list.addEventListener("focus", () => {
    if (!active(t) && t.parts.list.matches(":focus-visible"))
      mark(t, selectedRow(t) || t.parts.list.querySelector("[role=option]"));
  });
  studio.on("panel", (name) => { if (name === "tones") scrollToRestored(t); });
  studio.on("tone", () => { renderCurrent(t); markSelected(t); renderRecent(t); });
  studio.on("channel", () => { t.parts.channel.value = String(studio.settings.channel); });
  studio.on("lists", () => { renderShowChoices(t); render(t); renderCurrent(t); });
  return {
    restore() {
      t.parts.channel.value = String(studio.settings.channel);
      t.parts.numbering.value = String(studio.settings.numbering);
      renderShowChoices(t);
      t.play.restore();
      t.lists.restore();
      t.models.restore();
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
  return option ? option.textContent : "Tones";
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

// The tones used last that the studio still offers (or, for a tone of a list
// since removed, as it was sent), for the top of the whole list.
function recentTones(t) {
  return t.studio.settings.recent.map((r) => t.studio.matchTone(r) || Object.assign({ family: "" }, r, { list: "" }));
}

// rowsNow: how many rows to build at once (more when the selected tone
// comes later, so that it can be scrolled to); the rest follow after the
// next frame is painted.
function render(t, rowsNow = Infinity) {
  const generation = ++t.renders;
  const { list, search, empty, more } = t.parts;
  const activeId = active(t) ? active(t).dataset.id : null;
  list.removeAttribute("aria-busy");
  list.removeAttribute("aria-activedescendant");
  const base = shownTones(t);
  const results = runSearch(base, search.value, t.studio.settings.numbering);
  const tones = results || base;
  const query = results ? search.value.trim() : null;
  const recent = !results && t.studio.settings.show === "all" ? recentTones(t) : [];
  t.shown = new Map(recent.concat(tones).map((tone) => [tone.id, tone]));
  clear(list);
  clear(more);
  list.hidden = !tones.length;
  empty.hidden = !!tones.length;
  empty.textContent = emptyText(query, t.studio.settings.show);
  if (tones.length)
    buildRows(t, tones, recent, rowsNow, generation, !!results);
  if (tones.length > t.limit)
    more.appendChild(moreButton(tones.length));
  if (activeId)
    mark(t, list.querySelector(".tone[data-id=\"" + CSS.escape(activeId) + "\"]") || (document.activeElement === list ? list.querySelector("[role=option]") : null));
  // An empty list is hidden: the focus it had goes to the search.
  if (!tones.length && (document.activeElement === list || document.activeElement === document.body))
    search.focus();
  t.parts.count.textContent = countText(results ? results.length : null, base.length, query);
}

// Builds the rows up to the limit; those past the first rowsNow once the
// page has painted, unless a newer render came first.
function buildRows(t, tones, recent, rowsNow, generation, withFamily) {
  const list = t.parts.list;
  const rows = tones.slice(0, t.limit);
  const current = t.studio.live.tone;
  const view = rowView(t, withFamily);
  if (recent.length) {
    list.appendChild(recentGroup(recent, view, t.serial));
    t.serial += recent.length + 1;
  }
  const selectedAt = current ? rows.findIndex((tone) => tone.id === current.tone.id) : -1;
  const now = Math.max(rowsNow, selectedAt + firstRows);
  t.serial = appendRows(list, rows, 0, now, view, t.serial);
  if (now >= rows.length)
    return;
  list.setAttribute("aria-busy", "true");
  // A page that is not shown gets no frames: the timer builds the rest
  // then. Whichever comes first builds it.
  const rest = () => {
    if (generation !== t.renders || !list.hasAttribute("aria-busy"))
      return;
    t.serial = appendRows(list, rows, now, rows.length, view, t.serial);
    list.removeAttribute("aria-busy");
  };
  requestAnimationFrame(() => setTimeout(rest, 0));
  setTimeout(rest, 250);
}

function rowView(t, withFamily) {
  const current = t.studio.live.tone;
  return { selectedId: current ? current.tone.id : undefined, favourites: t.studio.settings.favourites,
           numbering: t.studio.settings.numbering, withFamily };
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

function selectedRow(t) {
  const current = t.studio.live.tone;
  return current ? t.parts.list.querySelector(".tone:not(.recent .tone)[data-id=\"" + CSS.escape(current.tone.id || "") + "\"]") : null;
}

function markSelected(t) {
  const current = t.studio.live.tone;
  for (const row of t.parts.list.querySelectorAll(".tone.selected")) {
    row.classList.remove("selected");
    row.removeAttribute("aria-current");
  }
  if (!current)
    return;
  const row = selectedRow(t);
  if (row) {
    row.classList.add("selected");
    row.setAttribute("aria-current", "true");
  }
}

// The option the list box's keys act on.
function active(t) {
  const id = t.parts.list.getAttribute("aria-activedescendant");
  return id ? document.getElementById(id) : null;
}

function mark(t, row) {
  const list = t.parts.list;
  const before = active(t);
  if (before) {
    before.classList.remove("active");
    before.setAttribute("aria-selected", "false");
  }
  if (!row) {
    list.removeAttribute("aria-activedescendant");
    return;
  }
  row.classList.add("active");
  row.setAttribute("aria-selected", "true");
  list.setAttribute("aria-activedescendant", row.id);
  row.scrollIntoView({ block: "nearest" });
}

function listKey(t, e) {
  const rows = [...t.parts.list.querySelectorAll("[role=option]")];
  if (!rows.length)
    return;
  const at = rows.indexOf(active(t));
  const moves = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: rows.length - 1, PageDown: at + pageRows, PageUp: at - pageRows };
  if (moves[e.key] !== undefined) {
    e.preventDefault();
    mark(t, rows[Math.max(0, Math.min(rows.length - 1, at < 0 ? 0 : moves[e.key]))]);
  } else if ((e.key === "Enter" || e.key === " ") && at >= 0) {
    e.preventDefault();
    choose(t, t.shown.get(rows[at].dataset.id));
  } else if (e.key.toLowerCase() === "f" && at >= 0 && !e.ctrlKey && !e.metaKey && !e.altKey) {
    e.preventDefault();
    toggleFavourite(t, rows[at]);
  }
}

// A hidden panel cannot scroll: the restored tone is scrolled to when the
// panel is first shown.
function scrollToRestored(t) {
  if (!t.scrollToSelected)
    return;
  t.scrollToSelected = false;
  const mark = selectedRow(t);
  if (mark)
    mark.scrollIntoView({ block: "center" });
}

function choose(t, tone) {
  if (!tone)
    return;
  const result = t.studio.sendTone(tone, t.studio.settings.channel);
  say(t.parts.message, result.text, result.kind);
}

// The tones used last, at the top of the whole list, after each tone sent;
// not while the musician is among them, where a row would move from under
// the pointer or the keys.
function renderRecent(t) {
  const list = t.parts.list;
  const old = list.querySelector(".tone-group.recent");
  if (t.studio.settings.show !== "all" || t.parts.search.value.trim() || (active(t) && active(t).closest(".recent")) || list.hidden)
    return;
  const recent = recentTones(t);
  recent.forEach((tone) => t.shown.set(tone.id, tone));
  const group = recentGroup(recent, rowView(t, false), t.serial);
  t.serial += recent.length + 1;
  if (old)
    list.replaceChild(group, old);
  else
    list.insertBefore(group, list.firstChild);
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
  t.studio.emit("channel");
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

function toggleFavourite(t, row) {
  const id = row.dataset.id;
  const favourites = t.studio.settings.favourites;
  const at = favourites.indexOf(id);
  if (at >= 0) favourites.splice(at, 1);
  else favourites.push(id);
  t.studio.save();
  if (t.studio.settings.show === "favourites") {
    const rows = [...t.parts.list.querySelectorAll("[role=option]")];
    const next = rows[rows.indexOf(row) + 1];
    const nextId = next && next.dataset.id;
    render(t);
    mark(t, (nextId && t.parts.list.querySelector(".tone[data-id=\"" + CSS.escape(nextId) + "\"]")) || t.parts.list.querySelector("[role=option]"));
    if (t.parts.list.hidden)
      t.parts.show.focus();
    return;
  }
  for (const same of t.parts.list.querySelectorAll(".tone[data-id=\"" + CSS.escape(id) + "\"]"))
    paintFavourite(same, at < 0);
}
