// The user's named tone lists, kept in the page's saved state:
// {id, name, source, kind ("midnam", "reabank" or "csv"), manufacturer,
// model, models, tones, slots}. A list is known again by the file it came
// from, so importing that file again replaces the list (keeping its name,
// identifier and favourites). slots are a MIDNAM device's empty banks
// ({name, uses, msb, lsb, ch, filled}, midnam-read.js), which the patch lists
// of a file extending that device fill: filled names the list put there.
import { inMidiRange, isChannel } from "./tones.js";

function rowKey(row) {
  return row.slice(0, 4).concat(row[5] || 0).join("\u0000");
}

function newId(lists) {
  let n = lists.length + 1;
  while (lists.some((l) => l.id === "l" + n))
    ++n;
  return "l" + n;
}

// imported: {name, source, kind, manufacturer, model, models, tones, repeats,
// slots} -> {list, replaced, added, already (tones the list had before),
// repeats (tones the file names more than once, kept once), gone}
export function importInto(lists, imported) {
  const source = String(imported.source || imported.name).toLowerCase();
  const existing = lists.find((l) => l.source === source);
  const before = new Set(existing ? existing.tones.map(rowKey) : []);
  const after = new Set(imported.tones.map(rowKey));
  const added = imported.tones.filter((row) => !before.has(rowKey(row))).length;
  const already = imported.tones.length - added;
  const gone = [...before].filter((key) => !after.has(key)).length;
  const list = existing || { id: newId(lists), name: imported.name, source };
  Object.assign(list, { kind: imported.kind, manufacturer: imported.manufacturer || "", model: imported.model || "",
                        models: imported.models || (imported.model ? [imported.model] : []), tones: imported.tones,
                        slots: (imported.slots || []).map((s) => Object.assign({}, s, { filled: "" })) });
  if (!existing)
    lists.push(list);
  return { list, replaced: !!existing, added, already, repeats: imported.repeats || 0, gone };
}

// The lists of the device a MIDNAM extension file adds patch lists to:
// device files of the same manufacturer and one of its models.
function mastersOf(lists, extension) {
  return lists.filter((l) => l.kind === "midnam" && l.manufacturer === extension.manufacturer
                             && l.models.some((m) => extension.models.includes(m)));
}

// Puts an extension's patch list into a slot of its device's list, in place
// of what an earlier import put there. -> {added, already}
export function fill(list, slot, patches, listName) {
  const isOld = (row) => slot.filled && row[4] === slot.filled && row[1] === slot.msb && row[2] === slot.lsb && (row[5] || 0) === slot.ch;
  const before = new Set(list.tones.filter(isOld).map(rowKey));
  const seen = new Set();
  const rows = [];
  for (const [name, pc] of patches) {
    const row = [name, slot.msb, slot.lsb, pc, listName, slot.ch];
    if (!seen.has(rowKey(row))) {
      seen.add(rowKey(row));
      rows.push(row);
    }
  }
  list.tones = list.tones.filter((row) => !isOld(row)).concat(rows);
  slot.filled = listName;
  const already = rows.filter((row) => before.has(rowKey(row))).length;
  return { added: rows.length - already, already };
}

// An extension file's lists put into the empty banks of its device's lists
// whose name (or the list name the bank refers to) is the list's, or where
// the same list went before. -> {masters, filled: [{list, slot, name, added,
// already}], open: [extension lists no slot takes]}; no masters when the
// device's file was not imported.
export function extend(lists, extension) {
  const masters = mastersOf(lists, extension);
  const filled = [];
  const open = [];
  for (const extra of extension.lists) {
    let placed = false;
    for (const list of masters) {
      const slot = list.slots.find((s) => s.filled === extra.name)
        || list.slots.find((s) => !s.filled && (s.name === extra.name || s.uses === extra.name));
      if (!slot)
        continue;
      placed = true;
      filled.push(Object.assign({ list, slot, name: extra.name }, fill(list, slot, extra.patches, extra.name)));
    }
    if (!placed && masters.length)
      open.push(extra);
  }
  return { masters, filled, open };
}

function cleanSlot(raw) {
  if (!raw || typeof raw !== "object" || typeof raw.name !== "string" || ![raw.msb, raw.lsb].every((n) => n === -1 || inMidiRange(n)))
    return null;
  return { name: raw.name, uses: String(raw.uses || ""), msb: raw.msb, lsb: raw.lsb, ch: isChannel(raw.ch) ? raw.ch : 0,
           filled: String(raw.filled || "") };
}

// A list read back from saved state; null when it is not one.
export function clean(raw) {
  if (!raw || typeof raw !== "object" || typeof raw.id !== "string" || !Array.isArray(raw.tones))
    return null;
  const tones = raw.tones.filter((r) => Array.isArray(r) && typeof r[0] === "string"
    && [r[1], r[2]].every((n) => n === -1 || inMidiRange(n)) && inMidiRange(r[3]))
    .map((r) => [r[0], r[1], r[2], r[3], typeof r[4] === "string" ? r[4] : "", isChannel(r[5]) ? r[5] : 0]);
  const model = String(raw.model || "");
  const models = Array.isArray(raw.models) ? raw.models.filter((m) => typeof m === "string") : model ? [model] : [];
  return { id: raw.id, name: String(raw.name || "My tones"), source: String(raw.source || raw.id),
           kind: ["midnam", "reabank"].includes(raw.kind) ? raw.kind : "csv", manufacturer: String(raw.manufacturer || ""), model, models,
           tones, slots: Array.isArray(raw.slots) ? raw.slots.map(cleanSlot).filter(Boolean) : [] };
}
