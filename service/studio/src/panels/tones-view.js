// The tones panel drawn from its state: the card of the tone sent last, the
// search and filters, and the rows of the list. Handlers are named by
// data-click, data-change and data-input (kit/events.js); panels/tones.js
// holds them.
import { icon } from "../icons/icons.js";
import { count, grouped } from "../kit/counts.js";
import { h } from "../kit/dom.js";
import { messageLine } from "../kit/messages.js";
import { describe } from "../model/tones.js";

// The panel's frame; -> its parts by name.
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
                                   title: "Programs and banks counted from 1, as most keyboard manuals list them, or from 0, as sent in MIDI" },
                 h("option", { value: "1", text: "1\u2013128" }), h("option", { value: "0", text: "0\u2013127" })),
    count: h("p.small.count", { id: "tone-count", "aria-live": "polite" }),
    list: h("div.tone-list.scroll", { id: "tone-list" }),
    side: h("div.col.side")
  };
  parts.main = h("div.col.main", null,
    h("div.card.now", null, h("h2", { text: "Tone" }), parts.currentName, parts.currentNumbers, parts.message),
    h("div.card.fill", null,
      h("div.row", null, parts.search, parts.show),
      h("div.row", null,
        h("label.small", { for: "tone-channel", text: "Keyboard channel" }), parts.channel,
        h("label.small", { for: "numbering", text: "Numbers" }), parts.numbering),
      parts.count,
      parts.list));
  return parts;
}

// The choices of what to show: [value, label] pairs.
export function showChoices(lists) {
  return [["all", "All tones"], ["gm2", "General MIDI 2"], ["favourites", "\u2605 Favourites"], ["drums", "Drum kits"]]
    .concat(lists.map((l) => ["list:" + l.id, l.name]));
}

// view: {selectedId, favourites, numbering, withFamily}
function toneRow(tone, view) {
  const selected = view.selectedId === tone.id;
  const favourite = view.favourites.includes(tone.id);
  return h("div.tone" + (selected ? ".selected" : ""), { "data-id": tone.id },
    h("button.pick", { type: "button", "data-focus": "pick:" + tone.id, "aria-current": selected ? "true" : null, "data-click": "pick" },
      h("span.label", { text: tone.name }),
      view.withFamily ? h("span.fam", { text: tone.family }) : null,
      h("span.nums", { text: describe(tone, view.numbering, true) })),
    starButton(tone, favourite));
}

function starButton(tone, favourite) {
  return h("button.star" + (favourite ? ".on" : ""), { type: "button", "data-focus": "star:" + tone.id, "aria-pressed": String(favourite),
    "aria-label": "Favourite: " + tone.name, title: favourite ? "Remove from favourites" : "Add to favourites", "data-click": "star" },
    icon("star", favourite));
}

// Rows from..to of the shown tones, each family under its heading (not for
// search results, which come best first); previous: the family of the row
// before from. -> the nodes.
export function toneRows(rows, from, to, view, previous) {
  const nodes = [];
  let family = previous;
  for (const tone of rows.slice(from, to)) {
    if (!view.withFamily && tone.family !== family) {
      family = tone.family;
      nodes.push(h("h3.family", { text: family }));
    }
    nodes.push(toneRow(tone, view));
  }
  return nodes;
}

export function moreButton(total) {
  return h("button.btn.more", { type: "button", "data-focus": "more", "data-click": "more" }, "Show all " + count(total, "tone"));
}

// What an empty list says: for a search, for favourites, for a list.
export function emptyNote(query, show) {
  return h("p.empty", { text: query !== null ? "No tone matches \u201c" + query + "\u201d here."
    : show === "favourites" ? "No favourites yet: tap the star of a tone."
    : show.startsWith("list:") ? "This list is empty." : "No tones here." });
}

export function countText(found, shown, query) {
  return found === null ? count(shown, "tone") : count(found, "tone") + " of " + grouped(shown) + " match \u201c" + query + "\u201d";
}

// The card of the tone sent last: current is the studio's live tone
// ({sent, tone}) or null; listName the name of the list it came from.
export function currentText(current, numbering, listName) {
  if (!current)
    return { name: "No tone selected", numbers: "Pick a tone below: it is sent to your keyboard at once." };
  const sent = current.sent;
  const n = (v) => (Number.isInteger(v) ? v : -1);
  const numbers = describe({ msb: n(sent.msb), lsb: n(sent.lsb), pc: n(sent.pc) }, numbering) + " \u00b7 channel " + (sent.ch || 1)
    + (current.tone.ch ? " (its own)" : "") + (listName ? " \u00b7 " + listName : "");
  return { name: String(sent.name || current.tone.name), numbers };
}
