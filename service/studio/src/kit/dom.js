// Building elements: h("div.card", {onclick: f, title: "x"}, child, "text", [children]...).
// Properties starting with "on" and holding a function become listeners,
// "text" the text content; true, false and null set or leave out an attribute.
BV.h = function (tag, props, ...children) {
  const parts = tag.split(".");
  const node = document.createElement(parts[0]);
  if (parts.length > 1)
    node.className = parts.slice(1).join(" ");
  for (const [key, value] of Object.entries(props || {})) {
    if (key.startsWith("on") && typeof value === "function")
      node.addEventListener(key.slice(2), value);
    else if (key === "text")
      node.textContent = value;
    else if (value === true)
      node.setAttribute(key, "");
    else if (value !== false && value !== null && value !== undefined)
      node.setAttribute(key, String(value));
  }
  BV.append(node, children);
  return node;
};

BV.append = function (node, children) {
  for (const child of children) {
    if (Array.isArray(child))
      BV.append(node, child);
    else if (child !== null && child !== undefined && child !== false)
      node.appendChild(typeof child === "object" ? child : document.createTextNode(String(child)));
  }
  return node;
};

BV.clear = function (node) {
  while (node.firstChild)
    node.removeChild(node.firstChild);
  return node;
};

// A select's options from [value, label] pairs.
BV.options = function (select, pairs, chosen) {
  BV.clear(select);
  for (const [value, label] of pairs)
    select.appendChild(BV.h("option", { value, text: label, selected: String(value) === String(chosen) }));
  return select;
};

// "1234" -> "1,234", for counts. Written out rather than through
// toLocaleString, whose first call loads the locale data while the page starts.
BV.grouped = function (n) {
  return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
};

// "1,234 tones" for counts in messages.
BV.count = function (n, one, many) {
  return BV.grouped(n) + " " + (n === 1 ? one : (many || one + "s"));
};
