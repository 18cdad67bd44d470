// Writing a tone list as a MIDNAM file in the form of the device files DAWs
// ship (the MMA's 1.0 document type): one ChannelNameSet for the keyboard
// channel's tones and one per fixed channel (a drum set on 10), each with a
// PatchBank per run of tones of one family and one bank select. The
// commands of a fixed channel's banks name that channel, so the file says
// so even when it holds no other set.
import { shown } from "./tones.js";

const doctype = "<!DOCTYPE MIDINameDocument PUBLIC \"-//MIDI Manufacturers Association//DTD MIDINameDocument 1.0//EN\" "
  + "\"http://www.midi.org/dtds/MIDINameDocument10.dtd\">";

// Characters XML 1.0 does not allow at all (most control characters, lone
// surrogates): a name cannot carry them.
const forbidden = /[^\t\n\r\x20-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/gu;

// Text for an attribute value or an element: markup escaped, and tab,
// newline and carriage return as character references, which a parser
// keeps as they are (written raw, it reads them as spaces). What XML cannot
// hold is left out, and the text as written goes into changed.
function escaper(changed) {
  return (value) => {
    const raw = String(value);
    const kept = raw.replace(forbidden, "");
    if (kept !== raw)
      changed.add(kept);
    return kept.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
      .replace(/\t/g, "&#9;").replace(/\n/g, "&#10;").replace(/\r/g, "&#13;");
  };
}

function banksOf(tones) {
  const banks = [];
  for (const tone of tones) {
    const last = banks[banks.length - 1];
    if (last && last.family === tone.family && last.msb === tone.msb && last.lsb === tone.lsb)
      last.tones.push(tone);
    else
      banks.push({ family: tone.family, msb: tone.msb, lsb: tone.lsb, tones: [tone] });
  }
  return banks;
}

// tones: the list's tones; about: {manufacturer, model}; numbering: how the
// Number attribute counts programs (it is only shown, ProgramChange is sent).
// -> {text, changed: the names that lost characters, as written}
export function write(tones, about, numbering) {
  const changed = new Set();
  const xml = escaper(changed);
  const groups = new Map();
  for (const tone of tones) {
    if (!groups.has(tone.ch))
      groups.set(tone.ch, []);
    groups.get(tone.ch).push(tone);
  }
  const setName = (ch) => (ch ? "Channel " + ch : "Tones");
  const fixed = [...groups.keys()].filter((ch) => ch);
  const lines = ["<?xml version=\"1.0\" encoding=\"UTF-8\"?>", doctype, "<MIDINameDocument>",
    "  <Author>Brelvon studio</Author>", "  <MasterDeviceNames>",
    "    <Manufacturer>" + xml(about.manufacturer || "Brelvon") + "</Manufacturer>",
    "    <Model>" + xml(about.model) + "</Model>",
    "    <CustomDeviceMode Name=\"Default\">", "      <ChannelNameSetAssignments>"];
  for (let ch = 1; ch <= 16; ++ch) {
    const set = fixed.includes(ch) ? ch : groups.has(0) ? 0 : null;
    if (set !== null)
      lines.push("        <ChannelNameSetAssign Channel=\"" + ch + "\" NameSet=\"" + setName(set) + "\"/>");
  }
  lines.push("      </ChannelNameSetAssignments>", "    </CustomDeviceMode>");
  for (const ch of [...groups.keys()].sort((a, b) => a - b)) {
    const channel = ch ? " Channel=\"" + ch + "\"" : "";
    lines.push("    <ChannelNameSet Name=\"" + setName(ch) + "\">", "      <AvailableForChannels>");
    for (let c = 1; c <= 16; ++c)
      lines.push("        <AvailableChannel Channel=\"" + c + "\" Available=\"" + (ch ? c === ch : !fixed.includes(c)) + "\"/>");
    lines.push("      </AvailableForChannels>");
    for (const bank of banksOf(groups.get(ch))) {
      const selected = bank.msb >= 0 || bank.lsb >= 0;
      lines.push("      <PatchBank Name=\"" + xml(bank.family || "Tones") + "\">");
      if (selected) {
        lines.push("        <MIDICommands>");
        if (bank.msb >= 0) lines.push("          <ControlChange" + channel + " Control=\"0\" Value=\"" + bank.msb + "\"/>");
        if (bank.lsb >= 0) lines.push("          <ControlChange" + channel + " Control=\"32\" Value=\"" + bank.lsb + "\"/>");
        lines.push("        </MIDICommands>");
      }
      lines.push("        <PatchNameList>");
      for (const t of bank.tones) {
        const patch = "          <Patch Number=\"" + shown(t.pc, numbering).padStart(3, "0") + "\" Name=\"" + xml(t.name)
          + "\" ProgramChange=\"" + t.pc + "\"";
        // A tone with no bank select names its channel in a command of its own.
        if (ch && !selected)
          lines.push(patch + ">", "            <PatchMIDICommands>", "              <ProgramChange" + channel + " Number=\"" + t.pc + "\"/>",
                     "            </PatchMIDICommands>", "          </Patch>");
        else
          lines.push(patch + "/>");
      }
      lines.push("        </PatchNameList>", "      </PatchBank>");
    }
    lines.push("    </ChannelNameSet>");
  }
  lines.push("  </MasterDeviceNames>", "</MIDINameDocument>", "");
  return { text: lines.join("\n"), changed: [...changed] };
}
