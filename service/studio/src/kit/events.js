// Views name their handlers instead of holding them: an element with
// data-click="pick" sends its clicks to handlers.pick(element, event), and
// so do data-change, data-input and data-keydown for those events. One
// listener per kind of event on a part of the page serves every element in
// it, also those rendered later; an element belongs to the nearest part. The
// listeners take events on their way down, so an event that does not bubble
// (a change a script dispatches) reaches them too.
const kinds = ["click", "change", "input", "keydown"];

export function handleEvents(root, handlers) {
  root.setAttribute("data-events", "");
  for (const kind of kinds)
    root.addEventListener(kind, (event) => {
      const element = event.target.closest && event.target.closest("[data-" + kind + "]");
      if (!element || element.closest("[data-events]") !== root)
        return;
      const handler = handlers[element.getAttribute("data-" + kind)];
      if (!handler)
        throw new Error("no handler for " + kind + " " + element.getAttribute("data-" + kind));
      handler(element, event);
    }, true);
}
