// Writing a tone list as a MIDNAM file in the form of the device files DAWs
// ship (the MMA's 1.0 document type): one ChannelNameSet for the keyboard
// channel's tones and one per fixed channel (a drum set on 10), each with a
// PatchBank per run of tones of one family and one bank select.
import { shown } from "./tones.js";

const doctype = "<!DOCTYPE MIDINameDocument PUBLIC \"-//MIDI Manufacturers Association//DTD MIDINameDocument 1.0//EN\" "
  + "\"http://www.midi.org/dtds/MIDINameDocument10.dtd\">";

function xml(text) {
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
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
export function write(tones, about, numbering) {
  const groups = new Map([[0, []]]);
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
  for (let ch = 1; ch <= 16; ++ch)
    lines.push("        <ChannelNameSetAssign Channel=\"" + ch + "\" NameSet=\"" + setName(fixed.includes(ch) ? ch : 0) + "\"/>");
  lines.push("      </ChannelNameSetAssignments>", "    </CustomDeviceMode>");
  for (const [ch, members] of groups) {
    if (!members.length && ch === 0 && fixed.length)
      continue;
    lines.push("    <ChannelNameSet Name=\"" + setName(ch) + "\">", "      <AvailableForChannels>");
    for (let c = 1; c <= 16; ++c)
      lines.push("        <AvailableChannel Channel=\"" + c + "\" Available=\"" + (ch ? c === ch : !fixed.includes(c)) + "\"/>");
    lines.push("      </AvailableForChannels>");
    for (const bank of banksOf(members)) {
      lines.push("      <PatchBank Name=\"" + xml(bank.family || "Tones") + "\">");
      if (bank.msb >= 0 || bank.lsb >= 0) {
        lines.push("        <MIDICommands>");
        if (bank.msb >= 0) lines.push("          <ControlChange Control=\"0\" Value=\"" + bank.msb + "\"/>");
        if (bank.lsb >= 0) lines.push("          <ControlChange Control=\"32\" Value=\"" + bank.lsb + "\"/>");
        lines.push("        </MIDICommands>");
      }
      lines.push("        <PatchNameList>");
      for (const t of bank.tones)
        lines.push("          <Patch Number=\"" + shown(t.pc, numbering).padStart(3, "0") + "\" Name=\"" + xml(t.name)
          + "\" ProgramChange=\"" + t.pc + "\"/>");
      lines.push("        </PatchNameList>", "      </PatchBank>");
    }
    lines.push("    </ChannelNameSet>");
  }
  lines.push("  </MasterDeviceNames>", "</MIDINameDocument>", "");
  return lines.join("\n");
}
