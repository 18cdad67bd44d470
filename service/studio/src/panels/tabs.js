// The panel tabs, following the ARIA tabs pattern: one tab stop, the arrow
// keys (and Home, End) move between the tabs and show the panel at once.
// The panels share one scrolling area; each comes back where it was left.
import { icon } from "../icons/icons.js";
import { h } from "../kit/dom.js";
import { handleEvents } from "../kit/events.js";

function tabButton(name, label) {
  return h("button.tile", { type: "button", role: "tab", id: "tab-" + name, "data-panel": name, "aria-controls": "panel-" + name,
                            "aria-selected": "false", tabindex: "-1", "data-click": "tab" },
           icon(name), h("span", { text: label }));
}

function tabPanel(name) {
  return h("section.panel", { id: "panel-" + name, role: "tabpanel", "aria-labelledby": "tab-" + name, hidden: true });
}

// onShow(name): a panel was shown.
export function tabs(tablist, main, onShow) {
  const t = { tablist, main, onShow, tabs: [], panels: {}, scrolled: {}, shown: "" };
  handleEvents(tablist, { tab: (tab) => show(t, tab.dataset.panel, true) });
  tablist.addEventListener("keydown", (e) => arrowKey(t, e));
  return {
    add(name, label) {
      const tab = tabButton(name, label);
      const panel = tabPanel(name);
      t.tabs.push(tab);
      t.panels[name] = panel;
      tablist.appendChild(tab);
      main.appendChild(panel);
      return panel;
    },
    show: (name, focus) => show(t, name, focus)
  };
}

function show(t, name, focus) {
  if (!t.panels[name])
    name = t.tabs[0].dataset.panel;
  if (t.shown)
    t.scrolled[t.shown] = t.main.scrollTop;
  for (const tab of t.tabs) {
    const on = tab.dataset.panel === name;
    tab.setAttribute("aria-selected", String(on));
    tab.tabIndex = on ? 0 : -1;
    t.panels[tab.dataset.panel].classList.toggle("shown", on);
    t.panels[tab.dataset.panel].hidden = !on;
    if (on && focus)
      tab.focus();
  }
  t.shown = name;
  t.main.scrollTop = t.scrolled[name] || 0;
  t.onShow(name);
}

function arrowKey(t, e) {
  const at = t.tabs.indexOf(document.activeElement);
  if (at < 0)
    return;
  const next = { ArrowRight: at + 1, ArrowDown: at + 1, ArrowLeft: at - 1, ArrowUp: at - 1, Home: 0, End: t.tabs.length - 1 }[e.key];
  if (next === undefined)
    return;
  e.preventDefault();
  show(t, t.tabs[(next + t.tabs.length) % t.tabs.length].dataset.panel, true);
}
