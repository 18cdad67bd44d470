// Tone search a musician can use: case- and accent-insensitive, each typed
// word matching the start of a word of the tone's name or family, of what a
// short form in the name stands for ("Pno", "Str") or of a tag its name or
// family earns ("rhodes" finds electric pianos). data/search-words.json holds
// the short forms and tags. Results come best first.
// "GrandPno", "E.Piano 2", "Cr\u00e8me" -> ["grand", "pno", "e", "piano", "2", "creme"]
import searchWords from "../data/search-words.json" with { type: "json" };
import { shown } from "./tones.js";

export function words(text) {
  return String(text || "")
    .replace(/([a-z])([A-Z])/g, "$1 $2")
    .replace(/([A-Za-z])([0-9])|([0-9])([A-Za-z])/g, "$1$3 $2$4")
    .normalize("NFKD").replace(/[\u0300-\u036f]/g, "")
    .toLowerCase().split(/[^a-z0-9]+/).filter(Boolean);
}

function expand(word) {
  return [word].concat(searchWords.words[word] || []);
}

function holdsPhrase(list, phrase) {
  const wanted = words(phrase);
  for (let i = 0; i + wanted.length <= list.length; ++i)
    if (wanted.every((w, j) => list[i + j] === w))
      return true;
  return false;
}

// The words a tone is found by, worked out once per tone: its name's words,
// and (weighing less) what short forms in it stand for, its family's words
// and its tags.
function indexOf(tone) {
  if (tone._search)
    return tone._search;
  const name = words(tone.name);
  const family = words(tone.family);
  const other = new Set(name.concat(family).flatMap(expand));
  const all = name.concat(family);
  for (const tag of searchWords.tags) {
    const byPhrase = (tag.phrases || []).some((p) => holdsPhrase(all, p));
    const byFamily = (tag.families || []).includes(tone.family);
    if (byPhrase || byFamily)
      tag.tag.forEach((t) => other.add(t));
  }
  name.forEach((w) => other.delete(w));
  tone._search = { name, other: [...other] };
  return tone._search;
}

// How well one typed word fits a tone: {score, at}: 4 a whole word of its
// name, 3 the start of one (at: that word's place), 2 a whole other word,
// 1 the start of one, 0 not at all; a half less for what the typed word
// stands for rather than the word itself.
function fit(token, index) {
  let best = { score: 0, at: -1 };
  expand(token).forEach((form, k) => {
    const less = k ? 0.5 : 0;
    index.name.forEach((w, at) => {
      const score = w === form ? 4 - less : w.startsWith(form) ? 3 - less : 0;
      if (score > best.score) best = { score, at };
    });
    for (const w of index.other) {
      const score = w === form ? 2 - less : w.startsWith(form) ? 1 - less : 0;
      if (score > best.score) best = { score, at: -1 };
    }
  });
  return best;
}

// The tones matching the query, best first: more and closer fits, the name
// starting with the first word typed, the typed words following each other
// in the name; ties keep the list's order. A typed number also finds the
// program of that number as shown.
export function run(tones, query, numbering) {
  const tokens = words(query);
  if (!tokens.length)
    return null;
  const scored = [];
  tones.forEach((tone, order) => {
    const index = indexOf(tone);
    let score = 0;
    const places = [];
    for (const token of tokens) {
      let f = fit(token, index);
      if (!f.score && /^\d+$/.test(token) && shown(tone.pc, numbering) === token)
        f = { score: 1, at: -1 };
      if (!f.score)
        return;
      score += f.score;
      places.push(f.at);
    }
    if (places[0] === 0)
      score += 2;
    if (places.length > 1 && places.every((at, i) => at >= 0 && (i === 0 || at === places[i - 1] + 1)))
      score += 2;
    scored.push({ tone, score, order });
  });
  scored.sort((a, b) => b.score - a.score || a.order - b.order);
  return scored.map((s) => s.tone);
}
