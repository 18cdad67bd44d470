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

export function read(parsed) {
  if (!parsed.root)
    return { ok: false, reason: "it is not well-formed XML" + (parsed.line ? " (the fault is on line " + parsed.line + ")" : "") };
  const root = parsed.root;
  if (!root || root.localName !== "MIDINameDocument")
    return { ok: false, reason: "it is not a MIDNAM file (its first element is " + quoted(root ? root.localName : "") + ", not MIDINameDocument)" };

  const masters = kids(root, "MasterDeviceNames");
  if (!masters.length) {
    const extending = kids(root, "ExtendingDeviceNames");
    if (extending.length) {
      const models = extending.flatMap((e) => kids(e, "Model").map(text)).filter(Boolean);
      const maker = text(kid(extending[0], "Manufacturer"));
      return { ok: false, reason: "it only adds patch lists to another device's file (" + (maker ? maker + " " : "")
        + models.slice(0, 3).join(", ") + (models.length > 3 ? " \u2026" : "") + ") and gives no bank numbers of its own" };
    }
    return { ok: false, reason: "it describes no device (it has no MasterDeviceNames)" };
  }

  const named = {};
  for (const list of root.getElementsByTagName("PatchNameList")) {
    const name = list.getAttribute("Name");
    if (name && !named[name])
      named[name] = list;
  }

  const rows = [];
  const skipped = [];
  const seen = new Set();
  let repeats = 0;
  let patchCount = 0;

  const master = masters[0];
  const manufacturer = text(kid(master, "Manufacturer"));
  const model = kids(master, "Model").map(text).filter(Boolean)[0] || "";

  const assignments = {};
  for (const mode of kids(master, "CustomDeviceMode").slice(0, 1)) {
    const block = kid(mode, "ChannelNameSetAssignments");
    for (const assign of block ? kids(block, "ChannelNameSetAssign") : []) {
      const set = assign.getAttribute("NameSet") || "";
      const channel = integer(assign.getAttribute("Channel"));
      if (channel >= 1 && channel <= 16)
        (assignments[set] = assignments[set] || new Set()).add(channel);
    }
  }

  // With one set the tones follow the keyboard channel; with several, a set
  // used on one channel only (drums on 10) keeps it.
  const sets = masters.flatMap((m) => kids(m, "ChannelNameSet"));
  for (const set of sets) {
    const channels = channelsOf(set, assignments);
    const fixed = sets.length > 1 && channels.size === 1 ? [...channels][0] : 0;
    kids(set, "PatchBank").forEach((bank, bankIndex) => {
      const bankName = (bank.getAttribute("Name") || "").trim() || "Bank " + (bankIndex + 1);
      const select = bankSelect(kid(bank, "MIDICommands"));
      if (select.bad) {
        skipped.push({ where: "bank " + quoted(bankName), why: select.bad });
        return;
      }
      if (select.sysex && select.msb === undefined && select.lsb === undefined) {
        skipped.push({ where: "bank " + quoted(bankName), why: "it is selected by System Exclusive, which the studio does not send" });
        return;
      }
      const patches = [];
      for (const list of kids(bank, "PatchNameList"))
        patches.push(...kids(list, "Patch"));
      for (const uses of kids(bank, "UsesPatchNameList")) {
        const name = uses.getAttribute("Name") || "";
        if (named[name])
          patches.push(...kids(named[name], "Patch"));
        else
          skipped.push({ where: "bank " + quoted(bankName), why: "it uses the patch list " + quoted(name) + ", which is not in this file" });
      }
      for (const patch of patches) {
        ++patchCount;
        const name = (patch.getAttribute("Name") || "").trim();
        const own = bankSelect(kid(patch, "PatchMIDICommands"));
        const commands = kid(patch, "PatchMIDICommands");
        const programCommand = commands ? kid(commands, "ProgramChange") : null;
        const programText = patch.hasAttribute("ProgramChange") ? patch.getAttribute("ProgramChange")
                          : programCommand ? programCommand.getAttribute("Number") : null;
        const pc = integer(programText);
        const where = "patch " + quoted(name || patch.getAttribute("Number") || "?") + " in bank " + quoted(bankName);
        let why = null;
        if (!name)
          why = "it has no name";
        else if (programText === null)
          why = "it has no program change";
        else if (pc === null || pc > 127)
          why = "its program change " + quoted(programText) + " is not 0\u2013127";
        else if (own.bad)
          why = own.bad;
        if (why) {
          skipped.push({ where, why });
          continue;
        }
        const msb = own.msb !== undefined ? own.msb : select.msb !== undefined ? select.msb : -1;
        const lsb = own.lsb !== undefined ? own.lsb : select.lsb !== undefined ? select.lsb : -1;
        const key = [name, msb, lsb, pc, fixed].join("\u0000");
        if (seen.has(key)) {
          ++repeats;
          continue;
        }
        seen.add(key);
        rows.push([name, msb, lsb, pc, bankName, fixed]);
      }
    });
  }

  const name = [manufacturer, model].filter(Boolean).join(" ") || "MIDNAM tones";
  if (!rows.length) {
    const why = skipped.slice(0, 2).map((s) => s.where + ": " + s.why).join("; ");
    if (patchCount)
      return { ok: false, reason: "none of its " + count(patchCount, "patch", "patches") + " can be selected: " + why };
    if (skipped.length)
      return { ok: false, reason: "none of its banks can be selected: " + why };
    return { ok: false, reason: "it names no patches (only controllers or note names)" };
  }
  return { ok: true, manufacturer, model, name, tones: rows, repeats, skipped };
}
