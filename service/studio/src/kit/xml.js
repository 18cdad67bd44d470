// XML text read with the web view's own parser. -> {root: the document's
// root element} or, for text that is not well-formed, {root: null, line: the
// line of the fault as the parser names it, or null}.
export function parseXml(text) {
  const doc = new DOMParser().parseFromString(String(text), "application/xml");
  const error = doc.getElementsByTagName("parsererror")[0];
  if (error) {
    const line = /line\s+(\d+)/i.exec(error.textContent);
    return { root: null, line: line ? Number(line[1]) : null };
  }
  return { root: doc.documentElement };
}
