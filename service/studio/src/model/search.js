// Tone search a musician can use: case-, accent- and spacing-insensitive
// ("grandpiano", "grand piano" and "GrandPiano" find the same tones), each
// typed word matching a word of the tone's name, the start of one, a run of
// its words written together, a part of a word written in capitals
// ("Piano" in "GrandPiano"), what a short form in the name stands for
// ("Pno", "Str"), its family or a tag its name or family earns ("rhodes"
// finds electric pianos). data/search-words.json holds the short forms and
// tags. Results come best first: whole words before starts of words, and
// those at the start of the name before the rest, so "piano" puts "Piano 1"
// and "Grand Piano" before "PianoStrings".
import searchWords from "../data/search-words.json" with { type: "json" };
import { shown } from "./tones.js";

function plain(text) {
  return String(text || "").normalize("NFKD").replace(/[\u0300-\u036f]/g, "");
}

function splitDigits(text) {
  return text.replace(/([A-Za-z])([0-9])|([0-9])([A-Za-z])/g, "$1$3 $2$4");
}

function lowerWords(text) {
  return text.toLowerCase().split(/[^a-z0-9]+/).filter(Boolean);
}

// The words as typed, also split where a capital follows a small letter:
// "GrandPno", "E.Piano2", "Cr\u00e8me" -> ["grand", "pno", "e", "piano", "2", "creme"]
export function words(text) {
  return lowerWords(splitDigits(plain(text).replace(/([a-z])([A-Z])/g, "$1 $2")));
}

// The words as written, split at spaces, marks and digits only.
function writtenWords(text) {
  return splitDigits(plain(text)).split(/[^A-Za-z0-9]+/).filter(Boolean);
}

function expand(word) {
  return [word].concat(searchWords.words[word] || []);
}

function holdsPhrase(list, wanted) {
  for (let i = 0; i + wanted.length <= list.length; ++i)
    if (wanted.every((w, j) => list[i + j] === w))
      return true;
  return false;
}

// The tags with their phrases as words, worked out once.
let tags = null;

function tagList() {
  return tags || (tags = searchWords.tags.map((t) => ({ tag: t.tag, families: t.families || [], phrases: (t.phrases || []).map(words) })));
}

// The words a tone is found by, worked out once per tone: its written words
// and the parts they split into at capitals (parts counted through the whole
// name: written word i starts at part starts[i]), and, weighing less, what
// short forms in it stand for, its family's words and its tags.
function indexOf(tone) {
  if (tone._search)
    return tone._search;
  const written = [], starts = [], parts = [];
  for (const w of writtenWords(tone.name)) {
    starts.push(parts.length);
    written.push(w.toLowerCase());
    parts.push(...words(w));
  }
  starts.push(parts.length);
  const family = words(tone.family);
  const other = new Set(parts.concat(written, family).flatMap(expand));
  const all = parts.concat(family);
  for (const tag of tagList()) {
    const byPhrase = tag.phrases.some((p) => holdsPhrase(all, p));
    const byFamily = tag.families.includes(tone.family);
    if (byPhrase || byFamily)
      tag.tag.forEach((t) => other.add(t));
  }
  parts.concat(written).forEach((w) => other.delete(w));
  tone._search = { written, starts, parts, other: [...other] };
  return tone._search;
}

const longestRun = 4;
const scores = { word: 6, wordStart: 4, part: 4, partStart: 3, other: 2, otherStart: 1, standsFor: 0.5 };

// How well one typed word fits a tone: {score, from, to}, the parts of the
// name it covers (from -1 for none): a whole written word, or a run of them
// written together, scores best, then the start of one, a whole part, the
// start of a part, a whole other word and the start of one; what the typed
// word stands for scores a little less than the word itself.
function fit(token, index) {
  let best = { score: 0, from: -1, to: -1 };
  const consider = (score, from, to) => {
    if (score > best.score)
      best = { score, from, to };
  };
  expand(token).forEach((form, k) => {
    const less = k ? scores.standsFor : 0;
    const { written, starts, parts } = index;
    for (let i = 0; i < written.length; ++i) {
      let run = "";
      for (let j = i; j < Math.min(written.length, i + longestRun); ++j) {
        run += written[j];
        if (!form.startsWith(run) && !run.startsWith(form))
          break;
        if (run === form)
          consider(scores.word - less, starts[i], starts[j + 1] - 1);
        else if (run.startsWith(form))
          consider(scores.wordStart - less, starts[i], starts[j]);
        if (run.length >= form.length)
          break;
      }
    }
    parts.forEach((p, at) => {
      if (p === form) consider(scores.part - less, at, at);
      else if (p.startsWith(form)) consider(scores.partStart - less, at, at);
    });
    for (const w of index.other) {
      if (w === form) consider(scores.other - less, -1, -1);
      else if (w.startsWith(form)) consider(scores.otherStart - less, -1, -1);
    }
  });
  return best;
}

// The score of typed words for one tone, or 0 when one of them does not fit:
// their fits, one more when the first is at the start of the name and one
// more when they follow each other there as typed.
function scoreOf(tokens, tone, index, numbering) {
  let score = 0;
  const fits = [];
  for (const token of tokens) {
    let f = fit(token, index);
    if (!f.score && /^\d+$/.test(token) && shown(tone.pc, numbering) === token)
      f = { score: scores.otherStart, from: -1, to: -1 };
    if (!f.score)
      return 0;
    score += f.score;
    fits.push(f);
  }
  if (fits[0].from === 0)
    score += 1;
  if (fits.length > 1 && fits.every((f, i) => f.from >= 0 && (i === 0 || f.from === fits[i - 1].to + 1)))
    score += 1;
  return score;
}

// The tones matching the query, best first; ties keep the list's order.
// Typed words are also tried written together ("grand piano" as
// "grandpiano"), each counting as one of them. A typed number also finds the
// program of that number as shown.
export function run(tones, query, numbering) {
  const tokens = words(query);
  if (!tokens.length)
    return null;
  const together = tokens.length > 1 ? [tokens.join("")] : null;
  const scored = [];
  tones.forEach((tone, order) => {
    const index = indexOf(tone);
    const score = Math.max(scoreOf(tokens, tone, index, numbering), together ? scoreOf(together, tone, index, numbering) * tokens.length : 0);
    if (score > 0)
      scored.push({ tone, score, order });
  });
  scored.sort((a, b) => b.score - a.score || a.order - b.order);
  return scored.map((s) => s.tone);
}
