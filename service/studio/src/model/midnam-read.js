// Reading a MIDI Name Document (MIDNAM, the MMA's XML format DAWs use for a
// device's patch names). Each ChannelNameSet holds PatchBanks; a bank selects
// itself with ControlChange 0 and 32 in its MIDICommands and lists its
// patches inline (PatchNameList) or by reference (UsesPatchNameList, a named
// PatchNameList elsewhere in the file). A Patch gives its program as the
// ProgramChange attribute or in its own PatchMIDICommands, which may also
// carry a bank select of its own.
//
// read(parsed) -> {ok: true, manufacturer, model, name, tones: [[name, msb,
// lsb, pc, family, ch]], repeats, skipped: [{where, why}]}, or {ok: false,
// reason} for a file the studio cannot use at all. parsed is the XML as
// kit/xml.js reads it: {root} (any element with the DOM's localName,
// children, getAttribute, hasAttribute, textContent and
// getElementsByTagName), or {root: null, line} when it is not well-formed.
import { count } from "../kit/counts.js";

function kids(element, name) {
  const found = [];
  for (const child of element.children)
    if (child.localName === name)
      found.push(child);
  return found;
}

function kid(element, name) {
  return kids(element, name)[0] || null;
}

function text(element) {
  return element ? element.textContent.replace(/\s+/g, " ").trim() : "";
}

function integer(value) {
  return /^\s*\d+\s*$/.test(value || "") ? Number(value) : null;
}

function quoted(name) {
  return "\u201c" + name + "\u201d";
}

// Bank select of a MIDICommands or PatchMIDICommands element:
// {msb, lsb, sysex, bad} (msb, lsb undefined when not given).
function bankSelect(commands) {
  const found = { sysex: false, bad: null };
  if (!commands)
    return found;
  for (const command of commands.children) {
    if (command.localName === "SysEx")
      found.sysex = true;
    if (command.localName !== "ControlChange")
      continue;
    const control = integer(command.getAttribute("Control"));
    const value = integer(command.getAttribute("Value"));
    if (control !== 0 && control !== 32)
      continue;
    if (value === null || value > 127) {
      found.bad = "its bank select value " + quoted(command.getAttribute("Value") || "") + " is not 0\u2013127";
      continue;
    }
    if (control === 0 && found.msb === undefined) found.msb = value;
    if (control === 32 && found.lsb === undefined) found.lsb = value;
  }
  return found;
}

// The channels a set is used on: those the device modes assign to it, else
// those it says it is available for, else all.
function channelsOf(set, assignments) {
  const assigned = assignments[set.getAttribute("Name") || ""];
  if (assigned && assigned.size)
    return assigned;
  const available = new Set();
  const list = kid(set, "AvailableForChannels");
  for (const entry of list ? kids(list, "AvailableChannel") : []) {
    const channel = integer(entry.getAttribute("Channel"));
    if (channel >= 1 && channel <= 16 && String(entry.getAttribute("Available")).toLowerCase() === "true")
      available.add(channel);
  }
  return available;
}

// Why a document names no device of its own, or null when it does.
function notADevice(root) {
  if (root.localName !== "MIDINameDocument")
    return "it is not a MIDNAM file (its first element is " + quoted(root.localName) + ", not MIDINameDocument)";
  if (kids(root, "MasterDeviceNames").length)
    return null;
  const extending = kids(root, "ExtendingDeviceNames");
  if (!extending.length)
    return "it describes no device (it has no MasterDeviceNames)";
  const models = extending.flatMap((e) => kids(e, "Model").map(text)).filter(Boolean);
  const maker = text(kid(extending[0], "Manufacturer"));
  return "it only adds patch lists to another device's file (" + (maker ? maker + " " : "")
    + models.slice(0, 3).join(", ") + (models.length > 3 ? " \u2026" : "") + ") and gives no bank numbers of its own";
}

// The patch lists a bank may use by name: the first of each name.
function namedLists(root) {
  const named = {};
  for (const list of root.getElementsByTagName("PatchNameList")) {
    const name = list.getAttribute("Name");
    if (name && !named[name])
      named[name] = list;
  }
  return named;
}

// The channels the first device mode assigns to each set: {set name: Set}.
function assignmentsOf(master) {
  const assignments = {};
  const mode = kid(master, "CustomDeviceMode");
  const block = mode ? kid(mode, "ChannelNameSetAssignments") : null;
  for (const assign of block ? kids(block, "ChannelNameSetAssign") : []) {
    const set = assign.getAttribute("NameSet") || "";
    const channel = integer(assign.getAttribute("Channel"));
    if (channel >= 1 && channel <= 16)
      (assignments[set] = assignments[set] || new Set()).add(channel);
  }
  return assignments;
}

// Why a bank's own bank select cannot be used, or null.
function bankRefusal(select) {
  if (select.bad)
    return select.bad;
  if (select.sysex && select.msb === undefined && select.lsb === undefined)
    return "it is selected by System Exclusive, which the studio does not send";
  return null;
}

// A bank's patches: its own lists and those it uses by name.
function patchesOf(bank, where, found) {
  const patches = kids(bank, "PatchNameList").flatMap((list) => kids(list, "Patch"));
  for (const uses of kids(bank, "UsesPatchNameList")) {
    const name = uses.getAttribute("Name") || "";
    if (found.named[name])
      patches.push(...kids(found.named[name], "Patch"));
    else
      found.skipped.push({ where, why: "it uses the patch list " + quoted(name) + ", which is not in this file" });
  }
  return patches;
}

// A patch's program, as written in its attribute or its own commands.
function programOf(patch) {
  const commands = kid(patch, "PatchMIDICommands");
  const command = commands ? kid(commands, "ProgramChange") : null;
  return patch.hasAttribute("ProgramChange") ? patch.getAttribute("ProgramChange") : command ? command.getAttribute("Number") : null;
}

// One patch of a bank into found's rows, or its reason into found.skipped.
function readPatch(patch, bank, found) {
  ++found.patchCount;
  const name = (patch.getAttribute("Name") || "").trim();
  const own = bankSelect(kid(patch, "PatchMIDICommands"));
  const programText = programOf(patch);
  const pc = integer(programText);
  const why = !name ? "it has no name" : programText === null ? "it has no program change"
    : pc === null || pc > 127 ? "its program change " + quoted(programText) + " is not 0\u2013127" : own.bad;
  if (why) {
    found.skipped.push({ where: "patch " + quoted(name || patch.getAttribute("Number") || "?") + " in bank " + quoted(bank.name), why });
    return;
  }
  const msb = own.msb !== undefined ? own.msb : bank.select.msb !== undefined ? bank.select.msb : -1;
  const lsb = own.lsb !== undefined ? own.lsb : bank.select.lsb !== undefined ? bank.select.lsb : -1;
  const key = [name, msb, lsb, pc, bank.fixed].join("\u0000");
  if (found.seen.has(key)) {
    ++found.repeats;
    return;
  }
  found.seen.add(key);
  found.rows.push([name, msb, lsb, pc, bank.name, bank.fixed]);
}

// One bank of a set: fixed is the channel its tones keep (0: the keyboard's).
function readBank(element, index, fixed, found) {
  const name = (element.getAttribute("Name") || "").trim() || "Bank " + (index + 1);
  const select = bankSelect(kid(element, "MIDICommands"));
  const refused = bankRefusal(select);
  if (refused) {
    found.skipped.push({ where: "bank " + quoted(name), why: refused });
    return;
  }
  for (const patch of patchesOf(element, "bank " + quoted(name), found))
    readPatch(patch, { name, select, fixed }, found);
}

// Why a file that gave no tones is refused.
function nothingFound(found) {
  const why = found.skipped.slice(0, 2).map((s) => s.where + ": " + s.why).join("; ");
  if (found.patchCount)
    return "none of its " + count(found.patchCount, "patch", "patches") + " can be selected: " + why;
  if (found.skipped.length)
    return "none of its banks can be selected: " + why;
  return "it names no patches (only controllers or note names)";
}

export function read(parsed) {
  if (!parsed.root)
    return { ok: false, reason: "it is not well-formed XML" + (parsed.line ? " (the fault is on line " + parsed.line + ")" : "") };
  const refused = notADevice(parsed.root);
  if (refused)
    return { ok: false, reason: refused };
  const masters = kids(parsed.root, "MasterDeviceNames");
  const found = { named: namedLists(parsed.root), rows: [], skipped: [], seen: new Set(), repeats: 0, patchCount: 0 };
  const assignments = assignmentsOf(masters[0]);
  // With one set the tones follow the keyboard channel; with several, a set
  // used on one channel only (drums on 10) keeps it.
  const sets = masters.flatMap((m) => kids(m, "ChannelNameSet"));
  for (const set of sets) {
    const channels = channelsOf(set, assignments);
    const fixed = sets.length > 1 && channels.size === 1 ? [...channels][0] : 0;
    kids(set, "PatchBank").forEach((bank, index) => readBank(bank, index, fixed, found));
  }
  if (!found.rows.length)
    return { ok: false, reason: nothingFound(found) };
  const manufacturer = text(kid(masters[0], "Manufacturer"));
  const model = kids(masters[0], "Model").map(text).filter(Boolean)[0] || "";
  const name = [manufacturer, model].filter(Boolean).join(" ") || "MIDNAM tones";
  return { ok: true, manufacturer, model, name, tones: found.rows, repeats: found.repeats, skipped: found.skipped };
}
