// Keeping the keyboard focus where the musician acted.

// Re-renders part of the page and gives the focus back to the element that
// had it, found again by its data-focus key; when that element is gone (a
// removed row), to the fallback (an element, or a function giving one).
export function keepFocus(container, render, fallback) {
  const active = document.activeElement;
  const key = active && active !== document.body && container.contains(active) ? active.getAttribute("data-focus") : null;
  const hadFocus = !!active && active !== document.body && container.contains(active);
  render();
  if (!hadFocus || (active.isConnected && container.contains(active)))
    return;
  const again = key !== null ? container.querySelector(`[data-focus="${CSS.escape(key)}"]`) : null;
  const target = again || (typeof fallback === "function" ? fallback() : fallback);
  if (target)
    target.focus();
}
