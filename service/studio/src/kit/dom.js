// Building elements: h("div.card", {onclick: f, title: "x"}, child, "text", [children]...).
// Properties starting with "on" and holding a function become listeners,
// "text" the text content, "style" the inline style (set through the style
// object: the page's policy refuses style attributes); true, false and null
// set or leave out an attribute.
export function h(tag, props, ...children) {
  const parts = tag.split(".");
  const node = document.createElement(parts[0]);
  if (parts.length > 1)
    node.className = parts.slice(1).join(" ");
  for (const [key, value] of Object.entries(props || {})) {
    if (key.startsWith("on") && typeof value === "function")
      node.addEventListener(key.slice(2), value);
    else if (key === "text")
      node.textContent = value;
    else if (key === "style")
      node.style.cssText = value;
    else if (value === true)
      node.setAttribute(key, "");
    else if (value !== false && value !== null && value !== undefined)
      node.setAttribute(key, String(value));
  }
  append(node, children);
  return node;
}

export function append(node, children) {
  for (const child of children) {
    if (Array.isArray(child))
      append(node, child);
    else if (child !== null && child !== undefined && child !== false)
      node.appendChild(typeof child === "object" ? child : document.createTextNode(String(child)));
  }
  return node;
}

export function clear(node) {
  while (node.firstChild)
    node.removeChild(node.firstChild);
  return node;
}

// A select's options from [value, label] pairs.
export function options(select, pairs, chosen) {
  clear(select);
  for (const [value, label] of pairs)
    select.appendChild(h("option", { value, text: label, selected: String(value) === String(chosen) }));
  return select;
}
