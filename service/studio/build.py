#!/usr/bin/env python3
"""Builds the studio root from the modules in src/: the app page, its four
scripts and the manifest that names them.

    build.py OUT_DIR

The page: src/page.html with web/palette.css and src/styles/ inlined at
<!-- stylesheet -->, a script tag per script, in their load order, at
<!-- scripts -->, and its Content-Security-Policy at
<!-- content security policy: POLICY -->, where 'inline-handlers' stands for
'unsafe-hashes' and the hash of each inline event handler and
'inline-styles' for the hash of each style element: the only inline script
and style the policy lets in (the pages of web/ have theirs the same way,
cmake/PageSecurity.cmake).

How the modules are laid out: kit/ and icons/ are the toolkit (elements,
messages, files, XML, focus, events); data/ is JSON; model/ holds plain
functions of their inputs with no window, document or page (node's test
runner tests them, tests/studio/models); a panel is panels/NAME-view.js,
which draws its state and holds no handlers (its elements name them in
data-click, data-change, data-input, data-keydown: kit/events.js), and
panels/NAME.js, whose handlers change the state and draw again;
panels/studio-state.js is what the panels share; connect/ links the page to
BrelvonHost.

The scripts: every file of src/kit, icons, data, model, panels and connect is
a module, and its folder names the script it goes into (SCRIPT_OF). Modules
say what they import, in this subset of ES modules, each statement on one
line of its own at the start of the line:

    import { a, b as c } from "./x.js";
    import * as x from "../model/x.js";
    import name from "../data/x.json" with { type: "json" };
    export function f(...) {      export class C {      export const c = ...;
    export { a, b as c };

Anything else that starts a line with import or export is refused, naming the
file and line; so is an import of a name the other module does not export.
Exports are constants (no export let, no default export, no re-export), one
name per export const. A module's modules come before it in its script (ties
in path order), and a script loads after the scripts it imports from (ties in
the file list's order); a cycle is refused, naming it. The delivered scripts
are classic scripts: each module runs in a function of its own, its imports
become constants read from window.BV, the registry of every module's exports
keyed by its path below src/ ("model/tones.js"), where its own exports go
when it has run. A JSON module is its data.

The file list, service/studio-files.txt (address path, file below the studio
root, MIME type), is read here only: it must name exactly the files made
here, and it goes into the studio root as studio-files.json ({"files": [{path,
file, type}]}, in the list's order), which the build (cmake/StudioFiles.cmake),
serve.py and the tests read.

A file is only rewritten when its content changes.
"""
import base64
import hashlib
import html
import json
import os
import posixpath
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, "src")
LIST = os.path.join(os.path.dirname(HERE), "studio-files.txt")
# The colours every page of the product shares, as CSS variables.
PALETTE = os.path.join(os.path.dirname(os.path.dirname(HERE)), "web", "palette.css")

PAGE = "studio/plugin/app/index.html"
MANIFEST = "studio-files.json"
STYLES = ["base.css", "layout.css", "tones.css", "play.css", "port.css", "monitor.css", "grooves.css", "setups.css"]
STYLESHEET_MARK = "<!-- stylesheet -->"
SCRIPTS_MARK = "<!-- scripts -->"
POLICY_MARK = re.compile(r"<!-- content security policy: ([^>]*) -->")

# The script each folder's modules go into.
SCRIPT_OF = {
    "kit": "studio/bv-theme.js",
    "icons": "studio/bv-menu-icons.js",
    "data": "studio/bv-menu-tiles.js",
    "model": "studio/bv-menu-tiles.js",
    "panels": "studio/bv-menu-tiles.js",
    "connect": "studio/plugin/connect.js",
}

NAME = r"[A-Za-z_$][\w$]*"
END = r"\s*;\s*(//.*)?$"
IMPORT_NAMED = re.compile(r'^import\s*\{([^}]*)\}\s*from\s*"([^"]+)"' + END)
IMPORT_ALL = re.compile(r'^import\s*\*\s*as\s+(' + NAME + r')\s+from\s*"([^"]+)"' + END)
IMPORT_JSON = re.compile(r'^import\s+(' + NAME + r')\s+from\s*"([^"]+\.json)"\s+with\s*\{\s*type\s*:\s*"json"\s*\}' + END)
EXPORT_DECLARED = re.compile(r"^export\s+(function|class|const)\s+(" + NAME + r")\b")
EXPORT_LIST = re.compile(r"^export\s*\{([^}]*)\}" + END)
STATEMENT = re.compile(r"^\s*(import|export)\b(?!\s*:)|\bimport\s*(\(|\.\s*meta)")
NAME_PAIR = re.compile(r"^(" + NAME + r")(?:\s+as\s+(" + NAME + r"))?$")
REGISTRY = re.compile(r"\bBV\b")


def refuse(where, why):
    raise SystemExit("build.py: %s: %s" % (where, why))


def read(name):
    with open(os.path.join(SRC, name), encoding="utf-8") as f:
        return f.read()


def names(where, text):
    """"a, b as c" -> [("a", "a"), ("b", "c")]: (the name given, the name taken)."""
    pairs = []
    for part in text.split(","):
        match = NAME_PAIR.match(part.strip())
        if not match:
            refuse(where, "%r is not a name or \"name as other\"" % part.strip())
        pairs.append((match.group(1), match.group(2) or match.group(1)))
    return pairs


class Module:
    """One module: its imports ({path: [(name, local)] or "*" local or
    "json" local}), its exports and its code with the statements rewritten."""

    def __init__(self, path):
        self.path = path
        self.script = SCRIPT_OF[path.split("/")[0]]
        self.imports = []  # (line, path, kind, value)
        self.exports = []  # (exported name, local name)
        self.lines = []
        if path.endswith(".json"):
            self.data = json.loads(read(path))
            return
        for number, line in enumerate(read(path).splitlines(), 1):
            self.lines.append(self.statement("src/%s:%d" % (path, number), line))
            if REGISTRY.search(line):
                refuse("src/%s:%d" % (path, number), "modules reach each other through imports, not through BV")

    def target(self, where, specifier):
        if not specifier.startswith(("./", "../")):
            refuse(where, "imports must name a module by its relative path, not %r" % specifier)
        path = posixpath.normpath(posixpath.join(posixpath.dirname(self.path), specifier))
        if path.split("/")[0] not in SCRIPT_OF or not os.path.isfile(os.path.join(SRC, path)):
            refuse(where, "%s is not a module of src/" % specifier)
        return path

    def statement(self, where, line):
        if not STATEMENT.search(line):
            return line
        match = IMPORT_NAMED.match(line)
        if match:
            path = self.target(where, match.group(2))
            if path.endswith(".json"):
                refuse(where, "a JSON module is imported as: import name from \"%s\" with { type: \"json\" };" % match.group(2))
            pairs = names(where, match.group(1))
            self.imports.append((where, path, "names", pairs))
            return "const { %s } = BV[%s];" % (", ".join(a if a == b else "%s: %s" % (a, b) for a, b in pairs), json.dumps(path))
        match = IMPORT_ALL.match(line)
        if match:
            path = self.target(where, match.group(2))
            self.imports.append((where, path, "all", match.group(1)))
            return "const %s = BV[%s];" % (match.group(1), json.dumps(path))
        match = IMPORT_JSON.match(line)
        if match:
            path = self.target(where, match.group(2))
            self.imports.append((where, path, "json", match.group(1)))
            return "const %s = BV[%s];" % (match.group(1), json.dumps(path))
        match = EXPORT_DECLARED.match(line)
        if match:
            self.exports.append((match.group(2), match.group(2)))
            return line[len("export "):]
        match = EXPORT_LIST.match(line)
        if match:
            self.exports += [(b, a) for a, b in names(where, match.group(1))]
            return None
        refuse(where, "not in the import and export forms build.py reads (see its description): " + line.strip())

    def needs(self):
        return {path for _, path, _, _ in self.imports}

    def code(self):
        header = "// src/%s\n" % self.path
        key = json.dumps(self.path)
        if self.path.endswith(".json"):
            return header + "BV[%s] = %s;\n" % (key, json.dumps(self.data, ensure_ascii=False, separators=(",", ":")))
        exports = ", ".join(a if a == b else "%s: %s" % (a, b) for a, b in self.exports)
        body = "\n".join(line for line in self.lines if line is not None)
        return "%s(function (BV) {\n\"use strict\";\n%s\nBV[%s] = Object.freeze({%s});\n})(window.BV);\n" % (
            header, body, key, " %s " % exports if exports else "")


def load_modules():
    modules = {}
    for folder in sorted(SCRIPT_OF):
        for name in sorted(os.listdir(os.path.join(SRC, folder))):
            if name.endswith((".js", ".json")):
                modules[folder + "/" + name] = Module(folder + "/" + name)
    for module in modules.values():
        exported = [a for a, _ in module.exports]
        if len(set(exported)) != len(exported):
            refuse("src/" + module.path, "exports a name twice")
        for where, path, kind, value in module.imports:
            if (kind == "json") != path.endswith(".json"):
                refuse(where, "only JSON modules are imported with { type: \"json\" }, as their default")
            given = {a for a, _ in modules[path].exports}
            for name, _ in value if kind == "names" else []:
                if name not in given:
                    refuse(where, "imports %s, which %s does not export" % (name, path))
    return modules


def ordered(items, needs, what):
    """items in their base order, each after what it needs (ties in the base
    order); a cycle is refused."""
    placed, result = set(), []
    while len(result) < len(items):
        ready = [i for i in items if i not in placed and needs[i] <= placed]
        if not ready:
            left = [i for i in items if i not in placed]
            path = [left[0]]
            while path.count(path[-1]) < 2:
                path.append(sorted(needs[path[-1]] - placed, key=items.index)[0])
            raise SystemExit("build.py: %s import each other: %s" % (what, " -> ".join(path[path.index(path[-1]):])))
        result.append(ready[0])
        placed.add(ready[0])
    return result


def read_list():
    """The file list: [(address path, file below the root, MIME type)]."""
    files = []
    with open(LIST, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split()
            where = "service/studio-files.txt:%d" % number
            if len(fields) != 3 or not fields[0].startswith("/"):
                refuse(where, "a line is: an address path starting with /, a file, a MIME type")
            if fields[2] not in ("text/html", "text/javascript"):
                refuse(where, "the type %s is neither text/html nor text/javascript" % fields[2])
            files.append(tuple(fields))
    if [f[2] for f in files].count("text/html") != 1:
        refuse("service/studio-files.txt", "it must list one page (text/html)")
    return files


def scripts_in_order(modules, listed):
    """{script: [modules in order]}, the scripts in their load order."""
    scripts = [f[1] for f in listed if f[2] == "text/javascript"]
    made = sorted(set(SCRIPT_OF.values()))
    if sorted(scripts) != made:
        refuse("service/studio-files.txt", "it lists the scripts %s, but the build makes %s" % (sorted(scripts), made))
    needs = {s: set() for s in scripts}
    for module in modules.values():
        needs[module.script] |= {modules[p].script for p in module.needs()} - {module.script}
    joined = {}
    for script in ordered(scripts, needs, "the scripts"):
        members = [p for p in modules if modules[p].script == script]
        inside = {p: modules[p].needs() & set(members) for p in members}
        joined[script] = ordered(members, inside, "modules of " + script)
    return joined


def script(path, members, modules):
    folders = sorted({m.split("/")[0] for m in members}, key=list(SCRIPT_OF).index)
    parts = ["// Brelvon studio: %s, from src/%s. Built from service/studio/src; edit the modules there.\n"
             % (path, ", src/".join(folders)),
             "window.BV = window.BV || {};\n"]
    parts += [modules[m].code() for m in members]
    return "\n".join(parts)


def source_hash(text):
    return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode("ascii")


def with_policy(text):
    mark = POLICY_MARK.search(text)
    if mark is None:
        refuse("src/page.html", "it needs the mark <!-- content security policy: ... -->")
    handlers = [html.unescape(h) for h in re.findall(r' on[a-z]+="([^"]*)"', text)]
    styles = re.findall(r"<style>(.*?)</style>", text, re.S)
    policy = (mark.group(1)
              .replace("'inline-handlers'", " ".join(["'unsafe-hashes'"] + [source_hash(h) for h in handlers]))
              .replace("'inline-styles'", " ".join(source_hash(s) for s in styles)))
    return text[:mark.start()] + '<meta http-equiv="Content-Security-Policy" content="%s">' % policy + text[mark.end():]


def page(script_paths):
    text = read("page.html")
    for mark in (STYLESHEET_MARK, SCRIPTS_MARK):
        if text.count(mark) != 1:
            refuse("src/page.html", "it needs the mark %s once" % mark)
    with open(PALETTE, encoding="utf-8") as f:
        palette = "/* web/palette.css */\n" + f.read()
    css = "\n".join([palette] + ["/* src/styles/%s */\n%s" % (name, read("styles/" + name)) for name in STYLES])
    tags = "\n".join('<script src="%s"></script>' % path for path in script_paths)
    return with_policy(text.replace(STYLESHEET_MARK, "<style>\n" + css + "</style>").replace(SCRIPTS_MARK, tags))


# The editor's rule for what its offline cache keeps and serves, written in
# editor/OfflineResources.cpp (isUsablePage, isUsableScript): a page holds
# "<html" and is longer than 1000 characters, a script holds no "<html" and
# is longer than 200.
def check(path, text):
    if path.endswith(".html"):
        ok = "<html" in text and len(text) > 1000
    else:
        ok = "<html" not in text and len(text) > 200
    if not ok:
        raise SystemExit("build.py: %s would not be kept by the editor's offline cache" % path)


def write(out, path, text):
    target = os.path.join(out, path)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    try:
        with open(target, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    temporary = target + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temporary, target)


def main():
    # An option is never a folder to build into (--help made one).
    if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
        raise SystemExit("usage: build.py OUT_DIR")
    out = sys.argv[1]
    listed = read_list()
    modules = load_modules()
    joined = scripts_in_order(modules, listed)
    page_file = next(f[1] for f in listed if f[2] == "text/html")
    if page_file != PAGE:
        refuse("service/studio-files.txt", "its page is %s, but the build makes %s" % (page_file, PAGE))
    address = {file: path for path, file, _ in listed}
    made = {PAGE: page([address[s] for s in joined])}
    for path, members in joined.items():
        made[path] = script(path, members, modules)
    for path, text in made.items():
        check(path, text)
        write(out, path, text)
    manifest = {"files": [{"path": path, "file": file, "type": mime} for path, file, mime in listed]}
    write(out, MANIFEST, json.dumps(manifest, indent=1) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
