// A button that removes something asks first: its first press turns its
// label into "Remove?" (and says so to screen readers) for four seconds, and
// a second press within them confirms. The button's last child holds its label.
const wait = 4000;

function disarm(button, label, name) {
  button.dataset.armed = "";
  button.lastChild.textContent = label;
  button.setAttribute("aria-label", name);
}

// -> true when this press confirms.
export function confirmed(button) {
  if (button.dataset.armed === "yes") {
    disarm(button, button.dataset.label, button.dataset.name);
    return true;
  }
  const label = button.lastChild.textContent;
  const name = button.getAttribute("aria-label") || label;
  Object.assign(button.dataset, { armed: "yes", label, name });
  button.lastChild.textContent = label + "?";
  button.setAttribute("aria-label", "Press again: " + name);
  setTimeout(() => { if (button.dataset.armed === "yes") disarm(button, label, name); }, wait);
  return false;
}
