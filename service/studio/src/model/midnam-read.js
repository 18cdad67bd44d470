// Reading a MIDI Name Document (MIDNAM, the MMA's XML format DAWs use for a
// device's patch names). Each ChannelNameSet holds PatchBanks; a bank selects
// itself with ControlChange 0 and 32 in its MIDICommands and lists its
// patches inline (PatchNameList) or by reference (UsesPatchNameList, a named
// PatchNameList elsewhere in the file). A Patch gives its program as the
// ProgramChange attribute or in its own PatchMIDICommands, which may also
// carry a bank select of its own. A file of ExtendingDeviceNames only adds
// named patch lists to another device, for that device's empty banks.
//
// read(parsed) -> {ok: false, reason} for a file the studio cannot use at
// all, else what it holds, with skipped: [{where, why}] and cut (how many
// names were longer than tones.js's maxName and cut):
//   a device: {ok: true, kind: "device", manufacturer, model, models, name,
//     tones: [[name, msb, lsb, pc, family, ch]], repeats (patches named twice
//     with the same numbers), slots (its empty banks, below), stopped (true
//     when it named more than maxPatches patches and the rest was not read)}
//   an extension: {ok: true, kind: "extension", manufacturer, models,
//     lists: [{name, patches: [[name, pc]]}], stopped}
// A slot: {name, uses, msb, lsb, ch}: a bank with a bank select whose
// patches are in no list of the file (uses: the list it names, or "").
// parsed is the XML as kit/xml.js reads it: {root} (any element with the
// DOM's localName, children, getAttribute, hasAttribute, textContent and
// getElementsByTagName), or {root: null, line} when it is not well-formed,
// or {root: null, refused} when it was refused before parsing.
import { count } from "../kit/counts.js";
import { cutName } from "./tones.js";

// No keyboard holds this many patches.
export const maxPatches = 20000;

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

function channelOf(command) {
  const channel = integer(command.getAttribute("Channel"));
  return channel >= 1 && channel <= 16 ? channel : 0;
}

// Bank select of a MIDICommands or PatchMIDICommands element:
// {msb, lsb, sysex, program, channel, bad} (msb, lsb undefined when not
// given; program: a Program Change among them; channel: the one the
// commands name, else 0).
function bankSelect(commands) {
  const found = { sysex: false, program: false, channel: 0, bad: null };
  if (!commands)
    return found;
  for (const command of commands.children) {
    if (command.localName === "SysEx")
      found.sysex = true;
    if (command.localName === "ProgramChange") {
      found.program = true;
      found.channel = found.channel || channelOf(command);
    }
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
    found.channel = found.channel || channelOf(command);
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

// Why a document is no MIDNAM file, or null when it is one.
function notMidnam(root) {
  if (root.localName !== "MIDINameDocument")
    return "it is not a MIDNAM file (its first element is " + quoted(root.localName) + ", not MIDINameDocument)";
  if (!kids(root, "MasterDeviceNames").length && !kids(root, "ExtendingDeviceNames").length)
    return "it describes no device (it has no MasterDeviceNames)";
  return null;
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
  if (select.msb !== undefined || select.lsb !== undefined)
    return null;
  if (select.program)
    return "it is selected by a program change, which the studio does not send";
  if (select.sysex)
    return "it is selected by System Exclusive, which the studio does not send";
  return null;
}

// A name as a keyboard could show it; a longer one is cut and counted.
function nameOf(raw, found) {
  const name = String(raw || "").trim();
  const kept = cutName(name);
  found.cut += kept === name ? 0 : 1;
  return kept;
}

// Counts a patch read; false once the file has named more than any device holds.
function another(found) {
  found.stopped = found.stopped || ++found.patchCount > maxPatches;
  return !found.stopped;
}

// A bank's patches: its own lists and those it uses by name; -> {patches,
// uses: the first list it names that the file does not hold}.
function patchesOf(bank, where, found) {
  const patches = kids(bank, "PatchNameList").flatMap((list) => kids(list, "Patch"));
  let uses = "";
  for (const reference of kids(bank, "UsesPatchNameList")) {
    const name = reference.getAttribute("Name") || "";
    if (found.named[name]) {
      patches.push(...kids(found.named[name], "Patch"));
    } else {
      uses = uses || nameOf(name, found);
      found.skipped.push({ where, why: "it uses the patch list " + quoted(name) + ", which is not in this file" });
    }
  }
  return { patches, uses };
}

// A patch's program, as written in its attribute or its own commands.
function programOf(patch) {
  const commands = kid(patch, "PatchMIDICommands");
  const command = commands ? kid(commands, "ProgramChange") : null;
  return patch.hasAttribute("ProgramChange") ? patch.getAttribute("ProgramChange") : command ? command.getAttribute("Number") : null;
}

// One patch of a bank into found's rows, or its reason into found.skipped.
function readPatch(patch, bank, found) {
  const name = nameOf(patch.getAttribute("Name"), found);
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
  const ch = own.channel || bank.ch;
  const key = [name, msb, lsb, pc, ch].join("\u0000");
  if (found.seen.has(key)) {
    ++found.repeats;
    return;
  }
  found.seen.add(key);
  found.rows.push([name, msb, lsb, pc, bank.name, ch]);
}

// One bank of a set: fixed is the channel the set's tones keep (0: the
// keyboard's); commands naming a channel keep that one. A bank with a bank
// select and no patches of its own is a slot an extension file may fill.
function readBank(element, index, fixed, found) {
  if (found.stopped)
    return;
  const name = nameOf(element.getAttribute("Name"), found) || "Bank " + (index + 1);
  const select = bankSelect(kid(element, "MIDICommands"));
  const refused = bankRefusal(select);
  if (refused) {
    found.skipped.push({ where: "bank " + quoted(name), why: refused });
    return;
  }
  const ch = select.channel || fixed;
  const { patches, uses } = patchesOf(element, "bank " + quoted(name), found);
  if (!patches.length && (select.msb !== undefined || select.lsb !== undefined))
    found.slots.push({ name, uses, msb: select.msb !== undefined ? select.msb : -1, lsb: select.lsb !== undefined ? select.lsb : -1, ch });
  for (const patch of patches)
    if (another(found))
      readPatch(patch, { name, select, ch }, found);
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

// The named patch lists of a file that extends another device.
function readExtension(extending, found) {
  const lists = [];
  for (const list of extending.flatMap((e) => kids(e, "PatchNameList"))) {
    const listName = nameOf(list.getAttribute("Name"), found) || "List " + (lists.length + 1);
    const patches = [];
    for (const patch of kids(list, "Patch")) {
      if (!another(found))
        break;
      const name = nameOf(patch.getAttribute("Name"), found);
      const pc = integer(patch.getAttribute("ProgramChange"));
      const where = "patch " + quoted(name || patch.getAttribute("Number") || "?") + " in list " + quoted(listName);
      if (!name)
        found.skipped.push({ where, why: "it has no name" });
      else if (pc === null || pc > 127)
        found.skipped.push({ where, why: patch.hasAttribute("ProgramChange") ? "its program change " + quoted(patch.getAttribute("ProgramChange"))
                                                                               + " is not 0\u2013127" : "it has no program change" });
      else
        patches.push([name, pc]);
    }
    if (patches.length)
      lists.push({ name: listName, patches });
  }
  if (!lists.length)
    return { ok: false, reason: "it only adds patch lists to another device's file, and none of them names a patch the studio can use" };
  return { ok: true, kind: "extension", manufacturer: text(kid(extending[0], "Manufacturer")),
           models: extending.flatMap((e) => kids(e, "Model").map(text)).filter(Boolean), lists, skipped: found.skipped, cut: found.cut,
           stopped: found.stopped };
}

export function read(parsed) {
  if (parsed.refused)
    return { ok: false, reason: parsed.refused };
  if (!parsed.root)
    return { ok: false, reason: "it is not well-formed XML" + (parsed.line ? " (the fault is on line " + parsed.line + ")" : "") };
  const refused = notMidnam(parsed.root);
  if (refused)
    return { ok: false, reason: refused };
  const found = { named: namedLists(parsed.root), rows: [], skipped: [], slots: [], seen: new Set(), repeats: 0, patchCount: 0, cut: 0,
                  stopped: false };
  const masters = kids(parsed.root, "MasterDeviceNames");
  if (!masters.length)
    return readExtension(kids(parsed.root, "ExtendingDeviceNames"), found);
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
  const models = kids(masters[0], "Model").map(text).filter(Boolean);
  const model = models[0] || "";
  const name = [manufacturer, model].filter(Boolean).join(" ") || "MIDNAM tones";
  return { ok: true, kind: "device", manufacturer, model, models, name, tones: found.rows, repeats: found.repeats, skipped: found.skipped,
           slots: found.slots, cut: found.cut, stopped: found.stopped };
}
