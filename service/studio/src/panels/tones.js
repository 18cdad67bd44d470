// The tones panel: the tone sent last, the keyboard channel, the search and
// the list to pick from (the catalogue, favourites, drum kits or one of the
// user's lists), and the card of the user's own lists (lists.js).
import { icon } from "../icons/icons.js";
import { count, grouped } from "../kit/counts.js";
import { append, clear, h, options } from "../kit/dom.js";
import { keepFocus } from "../kit/focus.js";
import { messageLine, say } from "../kit/messages.js";
import { run as runSearch } from "../model/search.js";
import { describe, drumChannel } from "../model/tones.js";
import { listsCard } from "./lists.js";

const shownAtOnce = 400;
// When the studio opens, the rows that can be on screen are built before the
// window's first picture and the rest right after it: laying out every row
// first held the whole picture back by about a tenth of a second. The list is
// aria-busy until it is complete.
const firstRows = 30;

export function tonesPanel(studio, panel) {
  const settings = () => studio.settings;
  let limit = shownAtOnce;
  let searchTimer = 0;
  let renders = 0;
  let scrollToSelected = false;

  const currentName = h("p.now-name", { id: "current-tone", text: "No tone selected" });
  const currentNumbers = h("p.now-numbers", { id: "current-numbers" });
  const toneMessage = messageLine("tone-message");

  const search = h("input.field.grow", { type: "search", id: "tone-search", placeholder: "Search: rhodes, strings, pad\u2026",
    "aria-label": "Search tones", oninput: () => { clearTimeout(searchTimer); searchTimer = setTimeout(() => { limit = shownAtOnce; render(); }, 120); } });
  const show = h("select.field", { id: "tone-filter", "aria-label": "Show", onchange: () => {
    settings().show = show.value;
    studio.save();
    limit = shownAtOnce;
    render();
    lists.render();
  } });
  const channel = h("select.field", { id: "tone-channel", onchange: changeChannel });
  for (let c = 1; c <= 16; ++c)
    channel.appendChild(h("option", { value: c, text: "Ch " + c }));
  const numbering = h("select.field", { id: "numbering", title: "Programs and banks counted from 1, as most keyboard manuals list them, or from 0, as sent in MIDI",
                                        onchange: () => {
    settings().numbering = Number(numbering.value);
    studio.save();
    renderCurrent();
    render();
  } }, h("option", { value: "1", text: "1\u2013128" }), h("option", { value: "0", text: "0\u2013127" }));
  const countNode = h("p.small.count", { id: "tone-count", "aria-live": "polite" });
  const list = h("div.tone-list.scroll", { id: "tone-list" });

  const main = h("div.col.main", null,
    h("div.card.now", null, h("h2", { text: "Tone" }), currentName, currentNumbers, toneMessage),
    h("div.card.fill", null,
      h("div.row", null, search, show),
      h("div.row", null,
        h("label.small", { for: "tone-channel", text: "Keyboard channel" }), channel,
        h("label.small", { for: "numbering", text: "Numbers" }), numbering),
      countNode,
      list));
  const side = h("div.col.side");
  append(panel, [main, side]);
  const lists = listsCard(studio, side, { shownTones, shownName, showList });

  function inShow(tone) {
    const value = settings().show;
    if (value === "gm2") return tone.list === "gm2";
    if (value === "favourites") return settings().favourites.includes(tone.id);
    if (value === "drums") return tone.ch === drumChannel;
    if (value.startsWith("list:")) return tone.list === value.slice(5);
    return true;
  }

  function shownTones() {
    return studio.allTones().filter(inShow);
  }

  function shownName() {
    const option = show.selectedOptions[0];
    return option ? option.textContent.replace(/^\u2605\s*/, "") : "Tones";
  }

  function showList(id) {
    settings().show = "list:" + id;
    studio.save();
    renderShowOptions();
    limit = shownAtOnce;
    render();
    lists.render();
  }

  function renderShowOptions() {
    const pairs = [["all", "All tones"], ["gm2", "General MIDI 2"], ["favourites", "\u2605 Favourites"], ["drums", "Drum kits"]]
      .concat(settings().lists.map((l) => ["list:" + l.id, l.name]));
    if (!pairs.some(([value]) => value === settings().show))
      settings().show = "all";
    options(show, pairs, settings().show);
  }

  function numbers(tone) {
    return describe(tone, settings().numbering, true);
  }

  function toneRow(tone, withFamily) {
    const current = studio.live.tone;
    const selected = !!current && current.tone.id === tone.id;
    const favourite = settings().favourites.includes(tone.id);
    return h("div.tone" + (selected ? ".selected" : ""), { "data-id": tone.id },
      h("button.pick", { type: "button", "data-focus": "pick:" + tone.id, "aria-current": selected ? "true" : null,
                         onclick: () => choose(tone) },
        h("span.label", { text: tone.name }),
        withFamily ? h("span.fam", { text: tone.family }) : null,
        h("span.nums", { text: numbers(tone) })),
      h("button.star" + (favourite ? ".on" : ""), { type: "button", "data-focus": "star:" + tone.id, "aria-pressed": String(favourite),
        "aria-label": "Favourite: " + tone.name, title: favourite ? "Remove from favourites" : "Add to favourites",
        onclick: (e) => toggleFavourite(tone, e.currentTarget) }, icon("star", favourite)));
  }

  // rowsNow: how many rows to build at once (more when the selected tone
  // comes later, so that it can be scrolled to); the rest follow after the
  // next frame is painted.
  function render(rowsNow = Infinity) {
    const generation = ++renders;
    list.removeAttribute("aria-busy");
    const base = shownTones();
    const results = runSearch(base, search.value, settings().numbering);
    const tones = results || base;
    keepFocus(list, () => {
      clear(list);
      if (!tones.length) {
        const value = settings().show;
        list.appendChild(h("p.empty", { text: results ? "No tone matches \u201c" + search.value.trim() + "\u201d here."
          : value === "favourites" ? "No favourites yet: tap the star of a tone."
          : value.startsWith("list:") ? "This list is empty." : "No tones here." }));
        return;
      }
      const rows = tones.slice(0, limit);
      let family = null;
      const build = (from, to) => {
        for (const tone of rows.slice(from, to)) {
          if (!results && tone.family !== family) {
            family = tone.family;
            list.appendChild(h("h3.family", { text: family }));
          }
          list.appendChild(toneRow(tone, !!results));
        }
        if (to >= rows.length && tones.length > limit)
          list.appendChild(h("button.btn.more", { type: "button", "data-focus": "more", onclick: () => { limit = Infinity; render(); } },
                             "Show all " + count(tones.length, "tone")));
      };
      const current = studio.live.tone;
      const selectedAt = current ? rows.findIndex((t) => t.id === current.tone.id) : -1;
      const now = Math.max(rowsNow, selectedAt + firstRows);
      build(0, now);
      if (now >= rows.length)
        return;
      list.setAttribute("aria-busy", "true");
      // A page that is not shown gets no frames: the timer builds the rest
      // then. Whichever comes first builds it, unless a newer render came.
      const rest = () => {
        if (generation !== renders || !list.hasAttribute("aria-busy"))
          return;
        build(now, rows.length);
        list.removeAttribute("aria-busy");
      };
      requestAnimationFrame(() => setTimeout(rest, 0));
      setTimeout(rest, 250);
    }, () => list.querySelector(".pick") || search);
    countNode.textContent = results ? count(results.length, "tone") + " of " + grouped(base.length) + " match \u201c" + search.value.trim() + "\u201d"
                                : count(base.length, "tone");
  }

  function renderCurrent() {
    const current = studio.live.tone;
    if (!current) {
      currentName.textContent = "No tone selected";
      currentNumbers.textContent = "Pick a tone below: it is sent to your keyboard at once.";
      return;
    }
    const sent = current.sent;
    const n = (v) => (Number.isInteger(v) ? v : -1);
    const tone = { msb: n(sent.msb), lsb: n(sent.lsb), pc: n(sent.pc) };
    const list = current.tone.list === "gm2" ? "General MIDI 2" : (settings().lists.find((l) => l.id === current.tone.list) || {}).name;
    currentName.textContent = String(sent.name || current.tone.name);
    currentNumbers.textContent = describe(tone, settings().numbering) + " \u00b7 channel " + (sent.ch || 1)
      + (current.tone.ch ? " (its own)" : "") + (list ? " \u00b7 " + list : "");
  }

  function markSelected() {
    const current = studio.live.tone;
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

  function choose(tone) {
    const result = studio.sendTone(tone, settings().channel);
    say(toneMessage, result.text, result.kind);
  }

  function changeChannel() {
    const value = Number(channel.value);
    settings().channel = value;
    studio.save();
    const current = studio.live.tone;
    const result = studio.resendCurrent(value);
    if (result)
      say(toneMessage, "Keyboard channel " + value + ": " + result.text, result.kind);
    else if (current)
      say(toneMessage, String(current.sent.name || current.tone.name) + " stays on its own channel " + current.sent.ch
        + "; other tones now go on channel " + value + ".", "");
    else
      say(toneMessage, "Tones now go on channel " + value + ".", "");
  }

  function toggleFavourite(tone, button) {
    const favourites = settings().favourites;
    const at = favourites.indexOf(tone.id);
    if (at >= 0) favourites.splice(at, 1);
    else favourites.push(tone.id);
    studio.save();
    if (settings().show === "favourites") {
      const next = button.closest(".tone").nextElementSibling;
      const nextId = next && next.dataset.id;
      render();
      const again = (nextId && list.querySelector("[data-focus=\"star:" + CSS.escape(nextId) + "\"]")) || list.querySelector(".star") || show;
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

  // A hidden panel cannot scroll: the restored tone is scrolled to when the
  // panel is first shown.
  studio.on("panel", (name) => {
    if (name !== "tones" || !scrollToSelected)
      return;
    scrollToSelected = false;
    const mark = list.querySelector(".tone.selected");
    if (mark)
      mark.scrollIntoView({ block: "center" });
  });
  studio.on("tone", () => { renderCurrent(); markSelected(); });
  studio.on("channel", () => { channel.value = String(settings().channel); });
  studio.on("lists", () => { renderShowOptions(); render(); renderCurrent(); });

  return {
    restore() {
      channel.value = String(settings().channel);
      numbering.value = String(settings().numbering);
      renderShowOptions();
      lists.restore();
      render(firstRows);
      renderCurrent();
      scrollToSelected = true;
    },
    say(text, kind) { say(toneMessage, text, kind); }
  };
}
