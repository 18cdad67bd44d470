// XML text read with the web view's own parser. -> {root: the document's
// root element} or, for text that is not well-formed, {root: null, line: the
// line of the fault as the parser names it, or null}, or, for text refused
// before it is parsed, {root: null, refused: why}.
export function parseXml(text) {
  const why = refusedXml(String(text));
  if (why)
    return { root: null, refused: why };
  const doc = new DOMParser().parseFromString(String(text), "application/xml");
  const error = doc.getElementsByTagName("parsererror")[0];
  if (error) {
    const line = /line\s+(\d+)/i.exec(error.textContent);
    return { root: null, line: line ? Number(line[1]) : null };
  }
  return { root: doc.documentElement };
}

// Why a text is not handed to the parser, or "". WebKitGTK's parser expands
// entities declared in the document itself without any limit (a file under
// 1 KB of nested entities takes minutes and gigabytes), so a document type
// with an internal subset and any entity declaration are refused; the files
// the studio reads never need them.
export function refusedXml(text) {
  const body = text.replace(/<!--[\s\S]*?(-->|$)/g, "");
  if (/<!ENTITY/i.test(body))
    return "it declares XML entities of its own, which the studio does not read";
  const doctype = /<!DOCTYPE\s+[^\s>[]+(\s+(SYSTEM\s+("[^"]*"|'[^']*')|PUBLIC\s+("[^"]*"|'[^']*')\s+("[^"]*"|'[^']*')))?\s*([[>])/i.exec(body);
  if (doctype && doctype[6] === "[")
    return "its document type declares content of its own (an internal subset), which the studio does not read";
  if (!doctype && /<!DOCTYPE/i.test(body))
    return "its document type declaration is not one the studio reads";
  return "";
}
