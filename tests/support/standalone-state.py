"""standalone-state.py SETTINGS: prints the processor's state that the
standalone program keeps in its settings file ("filterState", in JUCE's own
base-64 form: the length, a dot, then 6 bits a character, lowest first), as
the JSON text it is. Exits 1 when the file or the state is not there."""
import sys
import xml.etree.ElementTree as tree

TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"

try:
    values = {v.get("name"): v.get("val") for v in tree.parse(sys.argv[1]).getroot().iter("VALUE")}
    size, encoded = values["filterState"].split(".", 1)
except (OSError, tree.ParseError, KeyError, ValueError):
    sys.exit(1)
bits = 0
for i, c in enumerate(encoded):
    bits |= TABLE.index(c) << (6 * i)
print((bits & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little").decode("utf-8"))
