// The user's named tone lists, kept in the page's saved state:
// {id, name, source, kind ("midnam" or "csv"), manufacturer, model, tones}.
// A list is known again by the file it came from, so importing that file
// again replaces the list (keeping its name, identifier and favourites).
import { inMidiRange } from "./tones.js";

function rowKey(row) {
  return row.slice(0, 4).concat(row[5] || 0).join("\u0000");
}

function newId(lists) {
  let n = lists.length + 1;
  while (lists.some((l) => l.id === "l" + n))
    ++n;
  return "l" + n;
}

// imported: {name, source, kind, manufacturer, model, tones, repeats}
// -> {list, replaced, added, already, gone}
export function importInto(lists, imported) {
  const source = String(imported.source || imported.name).toLowerCase();
  const existing = lists.find((l) => l.source === source);
  const before = new Set(existing ? existing.tones.map(rowKey) : []);
  const after = new Set(imported.tones.map(rowKey));
  const added = imported.tones.filter((row) => !before.has(rowKey(row))).length;
  const already = imported.tones.length - added + (imported.repeats || 0);
  const gone = [...before].filter((key) => !after.has(key)).length;
  const list = existing || { id: newId(lists), name: imported.name, source };
  Object.assign(list, { kind: imported.kind, manufacturer: imported.manufacturer || "", model: imported.model || "", tones: imported.tones });
  if (!existing)
    lists.push(list);
  return { list, replaced: !!existing, added, already, gone };
}

// A list read back from saved state; null when it is not one.
export function clean(raw) {
  if (!raw || typeof raw !== "object" || typeof raw.id !== "string" || !Array.isArray(raw.tones))
    return null;
  const tones = raw.tones.filter((r) => Array.isArray(r) && typeof r[0] === "string"
    && [r[1], r[2]].every((n) => n === -1 || inMidiRange(n)) && inMidiRange(r[3]))
    .map((r) => [r[0], r[1], r[2], r[3], typeof r[4] === "string" ? r[4] : "", Number.isInteger(r[5]) && r[5] >= 1 && r[5] <= 16 ? r[5] : 0]);
  return { id: raw.id, name: String(raw.name || "My tones"), source: String(raw.source || raw.id), kind: raw.kind === "midnam" ? "midnam" : "csv",
           manufacturer: String(raw.manufacturer || ""), model: String(raw.model || ""), tones };
}
