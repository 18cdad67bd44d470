// The panel tabs, following the ARIA tabs pattern: one tab stop, the arrow
// keys (and Home, End) move between the tabs and show the panel at once.
import { icon } from "../icons/icons.js";
import { h } from "../kit/dom.js";

export function tabs(tablist, main, onShow) {
  const tabs = [];
  const panels = {};
  // The panels share one scrolling area; each comes back where it was left.
  const scrolled = {};
  let shown = "";

  function show(name, focus) {
    if (!panels[name])
      name = tabs[0].dataset.panel;
    if (shown)
      scrolled[shown] = main.scrollTop;
    tabs.forEach((tab) => {
      const on = tab.dataset.panel === name;
      tab.setAttribute("aria-selected", String(on));
      tab.tabIndex = on ? 0 : -1;
      panels[tab.dataset.panel].classList.toggle("shown", on);
      panels[tab.dataset.panel].hidden = !on;
      if (on && focus)
        tab.focus();
    });
    shown = name;
    main.scrollTop = scrolled[name] || 0;
    onShow(name);
  }

  tablist.addEventListener("keydown", (e) => {
    const at = tabs.indexOf(document.activeElement);
    if (at < 0)
      return;
    const next = { ArrowRight: at + 1, ArrowDown: at + 1, ArrowLeft: at - 1, ArrowUp: at - 1, Home: 0, End: tabs.length - 1 }[e.key];
    if (next === undefined)
      return;
    e.preventDefault();
    show(tabs[(next + tabs.length) % tabs.length].dataset.panel, true);
  });

  return {
    add(name, label) {
      const tab = h("button.tile", { type: "button", role: "tab", id: "tab-" + name, "data-panel": name, "aria-controls": "panel-" + name,
                                        "aria-selected": "false", tabindex: "-1", onclick: () => show(name, true) },
                       icon(name), h("span", { text: label }));
      const panel = h("section.panel", { id: "panel-" + name, role: "tabpanel", "aria-labelledby": "tab-" + name, hidden: true });
      tabs.push(tab);
      panels[name] = panel;
      tablist.appendChild(tab);
      main.appendChild(panel);
      return panel;
    },
    show
  };
}
