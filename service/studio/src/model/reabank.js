// Writing a tone list as a REAPER bank file (.reabank): a "Bank MSB LSB name"
// line opens each bank, then one "program name" line per tone, programs
// counted 0-127. Every bank in the format has both numbers and each program
// one name, so tones that send no bank select, or share their bank and
// program with an earlier tone, are left out (and counted).
export function write(tones, listName) {
  const banks = new Map();
  let noBank = 0;
  let shared = 0;
  for (const tone of tones) {
    if (tone.msb < 0 || tone.lsb < 0) {
      ++noBank;
      continue;
    }
    const key = tone.msb + " " + tone.lsb;
    if (!banks.has(key))
      banks.set(key, { families: new Set(), programs: new Map() });
    const bank = banks.get(key);
    bank.families.add(tone.family);
    if (!bank.programs.has(tone.pc))
      bank.programs.set(tone.pc, tone.name);
    else
      ++shared;
  }
  const lines = ["// " + listName + ", written by the Brelvon studio", ""];
  for (const [key, bank] of banks) {
    const families = [...bank.families].filter(Boolean);
    lines.push("Bank " + key + " " + (families.length === 1 ? families[0] : listName + " " + key.replace(" ", "/")));
    for (const [pc, name] of [...bank.programs].sort((a, b) => a[0] - b[0]))
      lines.push(pc + " " + name.replace(/[\r\n]+/g, " "));
    lines.push("");
  }
  return { text: lines.join("\n"), noBank, shared };
}
