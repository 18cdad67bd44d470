#!/usr/bin/env python3
"""Builds the studio root: the app page and its four scripts, made from the
modules in src/ by plain concatenation.

    build.py OUT_DIR

OUT_DIR receives studio/plugin/app/index.html (the page, with the
product's palette, web/palette.css, and the stylesheets of src/styles/
inlined) and studio/bv-theme.js,
studio/bv-menu-icons.js, studio/bv-menu-tiles.js, studio/plugin/connect.js.
Each module runs in a function of its own that receives the one namespace,
window.BV; each JSON file of src/data/ becomes BV.data[its name]. A file is
only rewritten when its content changes.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, "src")
LIST = os.path.join(os.path.dirname(HERE), "studio-files.txt")
# The colours every page of the product shares, as CSS variables.
PALETTE = os.path.join(os.path.dirname(os.path.dirname(HERE)), "web", "palette.css")

PAGE = "studio/plugin/app/index.html"
STYLES = ["base.css", "layout.css", "tones.css", "port.css", "monitor.css", "grooves.css", "setups.css"]

# The four scripts and their modules, in the order they run. The page loads
# the scripts in this order too.
SCRIPTS = [
    ("studio/bv-theme.js", "The studio's kit: elements, messages, note names, focus, confirming, files, layout.",
     ["kit/dom.js", "kit/messages.js", "kit/notes.js", "kit/focus.js", "kit/confirm.js", "kit/files.js", "kit/layout.js"]),
    ("studio/bv-menu-icons.js", "The studio's icons.",
     ["icons/icons.js"]),
    ("studio/bv-menu-tiles.js", "The studio: its data, models and panels.",
     ["data/catalogue.json", "data/drum-map.json", "data/search-words.json", "data/groove-presets.json",
      "model/tones.js", "model/search.js", "model/csv.js", "model/midnam-read.js", "model/midnam-write.js",
      "model/reabank.js", "model/lists.js", "model/patterns.js", "model/smf-read.js", "model/smf-write.js",
      "model/clock.js", "model/route.js", "model/settings.js", "model/setups.js",
      "panels/tabs.js", "panels/tones.js", "panels/lists.js", "panels/port.js", "panels/monitor.js",
      "panels/step-grid.js", "panels/pattern-editor.js", "panels/grooves.js", "panels/setups.js", "panels/studio.js"]),
    ("studio/plugin/connect.js", "The studio's connection to BrelvonHost.",
     ["connect/header.js", "connect/notices.js", "connect/connect.js"]),
]

STYLESHEET_MARK = "<!-- stylesheet -->"


def read(name):
    with open(os.path.join(SRC, name), encoding="utf-8") as f:
        return f.read()


def module(name):
    text = read(name)
    if name.endswith(".json"):
        data = json.loads(text)
        key = os.path.splitext(os.path.basename(name))[0]
        return "// src/%s\nBV.data[%s] = %s;\n" % (name, json.dumps(key), json.dumps(data, ensure_ascii=False, separators=(",", ":")))
    return "// src/%s\n(function (BV) {\n\"use strict\";\n%s})(window.BV);\n" % (name, text if text.endswith("\n") else text + "\n")


def script(about, modules):
    parts = ["// Brelvon studio: %s Built from service/studio/src; edit the modules there.\n" % about,
             "window.BV = window.BV || {};\nwindow.BV.data = window.BV.data || {};\n"]
    parts += [module(m) for m in modules]
    return "\n".join(parts)


def page():
    html = read("page.html")
    if html.count(STYLESHEET_MARK) != 1:
        raise SystemExit("build.py: src/page.html needs the mark %s once" % STYLESHEET_MARK)
    with open(PALETTE, encoding="utf-8") as f:
        palette = "/* web/palette.css */\n" + f.read()
    css = "\n".join([palette] + ["/* src/styles/%s */\n%s" % (name, read("styles/" + name)) for name in STYLES])
    return html.replace(STYLESHEET_MARK, "<style>\n" + css + "</style>")


# The editor's offline cache keeps a page only when it holds "<html" and is
# longer than 1000 characters, a script only when it holds no "<html" and is
# longer than 200.
def check(path, text):
    if path.endswith(".html"):
        ok = "<html" in text and len(text) > 1000
    else:
        ok = "<html" not in text and len(text) > 200
    if not ok:
        raise SystemExit("build.py: %s would not be kept by the editor's offline cache" % path)


def write(out, path, text):
    check(path, text)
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


# The studio's file list names what the service, the embedding and the
# offline cache use; this step must make exactly those files.
def listed_files():
    with open(LIST, encoding="utf-8") as f:
        return sorted(line.split()[1] for line in f if line.strip() and not line.startswith("#"))


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: build.py OUT_DIR")
    out = sys.argv[1]
    made = [PAGE] + [path for path, _, _ in SCRIPTS]
    if sorted(made) != listed_files():
        raise SystemExit("build.py: it makes %s, but service/studio-files.txt lists %s" % (sorted(made), listed_files()))
    write(out, PAGE, page())
    for path, about, modules in SCRIPTS:
        write(out, path, script(about, modules))
    return 0


if __name__ == "__main__":
    sys.exit(main())
