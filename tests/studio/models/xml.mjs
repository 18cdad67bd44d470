// Well-formed XML read into elements with the part of the DOM the studio's
// MIDNAM reader uses (localName, children, getAttribute, hasAttribute,
// textContent, getElementsByTagName), so that reader runs under node. The
// page uses the web view's own parser; this one knows only what the test
// files hold: a declaration, a document type without an internal subset,
// comments, elements, attributes, text and the five named and numeric
// character references. As any XML parser, it reads a tab, newline or
// carriage return written raw in an attribute as a space (a character
// reference keeps it). It stops on anything else, and on characters XML
// does not allow.
const names = { amp: "&", lt: "<", gt: ">", quot: "\"", apos: "'" };

function decode(text) {
  return String(text).replace(/&(#x[0-9a-f]+|#\d+|\w+);/gi, (whole, ref) => {
    if (ref[0] === "#")
      return String.fromCodePoint(ref[1] === "x" || ref[1] === "X" ? parseInt(ref.slice(2), 16) : Number(ref.slice(1)));
    if (!(ref in names))
      throw new Error("unknown entity " + whole);
    return names[ref];
  });
}

class Element {
  constructor(name, attributes, parent) {
    this.localName = name.replace(/^.*:/, "");
    this.attributes = attributes;
    this.parent = parent;
    this.children = [];
    this.parts = [];
  }

  getAttribute(name) {
    return this.hasAttribute(name) ? this.attributes[name] : null;
  }

  hasAttribute(name) {
    return Object.prototype.hasOwnProperty.call(this.attributes, name);
  }

  get textContent() {
    return this.parts.map((p) => (typeof p === "string" ? p : p.textContent)).join("");
  }

  getElementsByTagName(name) {
    return this.children.flatMap((c) => (c.localName === name ? [c] : []).concat(c.getElementsByTagName(name)));
  }
}

const token = /<!--[\s\S]*?-->|<\?[\s\S]*?\?>|<!DOCTYPE[^[>]*>|<\/([\w:.-]+)\s*>|<([\w:.-]+)((?:\s+[\w:.-]+\s*=\s*(?:"[^"]*"|'[^']*'))*)\s*(\/?)>|[^<]+/gy;
const attribute = /([\w:.-]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;

// -> {root} as kit/xml.js gives it.
export function parseXml(text) {
  const bad = /[^\t\n\r\x20-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/u.exec(text);
  if (bad)
    throw new Error("the test XML holds U+" + bad[0].codePointAt(0).toString(16).padStart(4, "0") + ", which XML does not allow");
  const top = new Element("#document", {}, null);
  let open = top;
  token.lastIndex = 0;
  let match;
  while (token.lastIndex < text.length) {
    const at = token.lastIndex;
    if (!(match = token.exec(text)))
      throw new Error("the test reader cannot read the XML at " + at + ": " + text.slice(at, at + 40));
    const [whole, closing, name, attributes, empty] = match;
    if (closing) {
      if (closing !== open.name)
        throw new Error("</" + closing + "> closes <" + open.name + ">");
      open = open.parent;
    } else if (name) {
      const values = {};
      for (const a of attributes.matchAll(attribute))
        values[a[1]] = decode((a[2] !== undefined ? a[2] : a[3]).replace(/\r\n?/g, "\n").replace(/[\t\n]/g, " "));
      const element = new Element(name, values, open);
      element.name = name;
      open.children.push(element);
      open.parts.push(element);
      if (!empty)
        open = element;
    } else if (!whole.startsWith("<")) {
      open.parts.push(decode(whole));
    }
  }
  if (open !== top || top.children.length !== 1)
    throw new Error("the test XML is not one whole element");
  return { root: top.children[0] };
}
