#!/usr/bin/env python3
"""Reads MIDNAM files with Python's own XML parser (expat), as a reader that
is not the studio's, and prints what each names as JSON, one object a file:

    midnam_patches.py FILE...

{"sets": [set names], "assigned": [set names the device mode assigns],
 "patches": [[name, msb, lsb, program, channel, set]]}: msb and lsb from the
patch's own commands, else its bank's (-1 when not given), the program from
the ProgramChange attribute, else the patch's commands, the channel that
the commands name (0 when none does); a bank's patches inline or in the list
it uses by name.
"""
import json
import sys
import xml.etree.ElementTree as ET


def commands(node):
    found = {"msb": -1, "lsb": -1, "program": None, "channel": 0}
    if node is None:
        return found
    for command in node:
        channel = int(command.get("Channel", "0"))
        if command.tag == "ControlChange" and command.get("Control") in ("0", "32"):
            found["msb" if command.get("Control") == "0" else "lsb"] = int(command.get("Value"))
            found["channel"] = found["channel"] or channel
        elif command.tag == "ProgramChange":
            found["program"] = int(command.get("Number"))
            found["channel"] = found["channel"] or channel
    return found


def read(path):
    root = ET.parse(path).getroot()
    named = {}
    for patch_list in root.iter("PatchNameList"):
        named.setdefault(patch_list.get("Name"), patch_list)
    sets, patches = [], []
    for name_set in root.iter("ChannelNameSet"):
        sets.append(name_set.get("Name"))
        for bank in name_set.iter("PatchBank"):
            selected = commands(bank.find("MIDICommands"))
            lists = bank.findall("PatchNameList") + [named[u.get("Name")] for u in bank.findall("UsesPatchNameList") if u.get("Name") in named]
            for patch in (p for patch_list in lists for p in patch_list.iter("Patch")):
                own = commands(patch.find("PatchMIDICommands"))
                program = patch.get("ProgramChange")
                patches.append([patch.get("Name"),
                                own["msb"] if own["msb"] >= 0 else selected["msb"],
                                own["lsb"] if own["lsb"] >= 0 else selected["lsb"],
                                int(program) if program is not None else own["program"],
                                own["channel"] or selected["channel"], name_set.get("Name")])
    assigned = sorted({a.get("NameSet") for a in root.iter("ChannelNameSetAssign")})
    return {"sets": sets, "assigned": assigned, "patches": patches}


print(json.dumps([read(path) for path in sys.argv[1:]]))
