// The tones panel drawn from its state: the card of the tone sent last, the
// search and filters, and the list to pick from, a list box (one tab stop:
// the arrow keys move through it and Enter sends the tone marked). Handlers
// are named by data-click, data-change, data-input and data-keydown
// (kit/events.js); panels/tones.js holds them.
import { icon } from "../icons/icons.js";
import { count, grouped } from "../kit/counts.js";
import { h } from "../kit/dom.js";
import { messageLine } from "../kit/messages.js";
import { describe } from "../model/tones.js";

// The panel's frame; -> its parts by name. The cards of the play card and
// the user's lists go into side.
export function tonesLayout() {
  const parts = {
    currentName: h("p.now-name", { id: "current-tone", text: "No tone selected" }),
    currentNumbers: h("p.now-numbers", { id: "current-numbers" }),
    message: messageLine("tone-message"),
    search: h("input.field.grow", { type: "search", id: "tone-search", placeholder: "Search: rhodes, strings, pad\u2026",
                                    "aria-label": "Search tones", "data-input": "search" }),
    show: h("select.field", { id: "tone-filter", "aria-label": "Show", "data-change": "show" }),
    channel: h("select.field", { id: "tone-channel", "data-change": "channel" },
               Array.from({ length: 16 }, (_, i) => h("option", { value: i + 1, text: "Ch " + (i + 1) }))),
    numbering: h("select.field", { id: "numbering", "data-change": "numbering",
                                   title: "Programs counted from 1, as most keyboard manuals list them, or from 0, as sent in MIDI (banks always count from 0)" },
                 h("option", { value: "1", text: "1\u2013128" }), h("option", { value: "0", text: "0\u2013127" })),
    count: h("p.small.count", { id: "tone-count", "aria-live": "polite" }),
    list: h("div.tone-list.scroll", { id: "tone-list", role: "listbox", tabindex: "0", "aria-label": "Tones", "aria-describedby": "tone-list-keys",
                                      "data-keydown": "listKey" }),
    empty: h("p.empty", { id: "tone-empty", hidden: true }),
    more: h("div.more-row"),
    side: h("div.col.side"),
    // The cards of the side, folded to a line each where there is no room
    // beside the list, side by side while both are folded.
    folds: h("div.folds")
  };
  parts.side.appendChild(parts.folds);
  parts.main = h("div.col.main", null,
    h("div.card.now", null, h("h2", { text: "Tone" }), parts.currentName, parts.currentNumbers, parts.message),
    h("div.card.fill", null,
      h("div.row.tone-filters", null, parts.search, parts.show,
        h("span.row", null, h("label.small", { for: "tone-channel", text: "Keyboard channel" }), parts.channel,
          h("label.small", { for: "numbering", text: "Numbers" }), parts.numbering)),
      parts.count,
      h("p.hint", { id: "tone-list-keys", text: "Arrow keys move through the tones, Enter sends the one marked, F marks it as a favourite or not." }),
      parts.list, parts.empty, parts.more));
  return parts;
}

// The choices of what to show: [value, label] pairs.
export function showChoices(lists) {
  return [["all", "All tones"], ["gm2", "General MIDI 2"], ["favourites", "Favourites"], ["drums", "Drum kits"]]
    .concat(lists.map((l) => ["list:" + l.id, l.name]));
}

// view: {selectedId, favourites, numbering, withFamily}; n numbers the
// option's identifier, unique in the list.
function toneRow(tone, view, n) {
  const selected = view.selectedId === tone.id;
  const favourite = view.favourites.includes(tone.id);
  return h("div.tone" + (selected ? ".selected" : ""), { role: "option", id: "tone-option-" + n, "data-id": tone.id, "aria-selected": "false",
                                                          "aria-current": selected ? "true" : null, "data-click": "pick" },
    h("span.pick", null,
      h("span.label", { text: tone.name }),
      view.withFamily ? h("span.fam", { text: tone.family }) : null,
      h("span.nums", { text: describe(tone, view.numbering, true) }),
      h("span.hint.favourite", { text: favourite ? ", favourite" : "" })),
    starMark(favourite));
}

// The star is for the pointer: the list box's F key does the same.
function starMark(favourite) {
  return h("span.star" + (favourite ? ".on" : ""), { "aria-hidden": "true", title: favourite ? "Remove from favourites" : "Add to favourites",
                                                    "data-click": "star" }, icon("star", favourite));
}

// A row's star and what it says, after the favourites changed.
export function paintFavourite(row, favourite) {
  row.replaceChild(starMark(favourite), row.querySelector(".star"));
  row.querySelector(".favourite").textContent = favourite ? ", favourite" : "";
}

// A group of rows under a heading (a family, or the tones used last).
function rowGroup(label, n) {
  return h("div.tone-group", { role: "group", "aria-labelledby": "tone-group-" + n },
    h("div.family", { id: "tone-group-" + n, text: label }));
}

// Rows from..to of the shown tones, each family in a group of its own (not
// for search results, which come best first), into the list box; a family
// that goes on from the rows built before continues their last group.
// first: the number of the first option and group.
export function appendRows(list, rows, from, to, view, first) {
  let n = first;
  let group = view.withFamily ? null : list.lastElementChild;
  for (const tone of rows.slice(from, to)) {
    if (!view.withFamily && (!group || group.dataset.family !== tone.family)) {
      group = rowGroup(tone.family, n);
      group.dataset.family = tone.family;
      list.appendChild(group);
    }
    (group || list).appendChild(toneRow(tone, view, n++));
  }
  return n;
}

// The tones used last, in a group of their own at the top of the list (the
// one sent last first; the list below marks it).
export function recentGroup(tones, view, first) {
  const group = rowGroup("Used last", first);
  group.classList.add("recent");
  const unmarked = Object.assign({}, view, { selectedId: undefined });
  tones.forEach((tone, i) => group.appendChild(toneRow(tone, unmarked, first + 1 + i)));
  return group;
}

export function moreButton(total) {
  return h("button.btn.more", { type: "button", id: "tone-more", "data-click": "more" }, "Show all " + count(total, "tone"));
}

// What an empty list says: for a search, for favourites, for a list.
export function emptyText(query, show) {
  return query !== null ? "No tone matches \u201c" + query + "\u201d here."
    : show === "favourites" ? "No favourites yet: tap the star of a tone."
    : show.startsWith("list:") ? "This list is empty." : "No tones here.";
}

export function countText(found, shown, query) {
  return found === null ? count(shown, "tone") : count(found, "tone") + " of " + grouped(shown) + " match \u201c" + query + "\u201d";
}

// The card of the tone sent last: current is the studio's live tone
// ({sent, tone}) or null; listName the name of the list it came from.
export function currentText(current, numbering, listName) {
  if (!current)
    return { name: "No tone selected", numbers: "Pick a tone: it goes to your keyboard at once." };
  const sent = current.sent;
  const n = (v) => (Number.isInteger(v) ? v : -1);
  const numbers = describe({ msb: n(sent.msb), lsb: n(sent.lsb), pc: n(sent.pc) }, numbering) + " \u00b7 channel " + (sent.ch || 1)
    + (current.tone.ch ? " (its own)" : "") + (listName ? " \u00b7 " + listName : "");
  return { name: String(sent.name || current.tone.name), numbers };
}
