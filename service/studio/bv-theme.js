// Brelvon studio theme: the small kit every panel is built with (elements,
// note names, messages) and the compact layout for small editor windows.
(function () {
  "use strict";

  var BV = window.BV = window.BV || {};

  // h("div.card", {onclick: f, title: "x"}, child, "text", [children]...)
  BV.h = function (tag, props) {
    var parts = tag.split(".");
    var node = document.createElement(parts[0]);
    if (parts.length > 1)
      node.className = parts.slice(1).join(" ");
    var children = Array.prototype.slice.call(arguments, 2);
    if (props) {
      Object.keys(props).forEach(function (key) {
        var value = props[key];
        if (key.indexOf("on") === 0 && typeof value === "function")
          node.addEventListener(key.slice(2), value);
        else if (key === "text")
          node.textContent = value;
        else if (value === true)
          node.setAttribute(key, "");
        else if (value !== false && value !== null && value !== undefined)
          node.setAttribute(key, String(value));
      });
    }
    BV.append(node, children);
    return node;
  };

  BV.append = function (node, children) {
    children.forEach(function (child) {
      if (Array.isArray(child))
        BV.append(node, child);
      else if (child !== null && child !== undefined && child !== false)
        node.appendChild(typeof child === "object" ? child : document.createTextNode(String(child)));
    });
    return node;
  };

  BV.clear = function (node) {
    while (node.firstChild)
      node.removeChild(node.firstChild);
    return node;
  };

  // A status line that says what happened in words; kind is "good", "bad" or "".
  BV.say = function (node, text, kind) {
    node.textContent = text;
    node.className = "msg" + (kind ? " " + kind : "");
  };

  var noteNames = ["C", "C\u266f", "D", "D\u266f", "E", "F", "F\u266f", "G", "G\u266f", "A", "A\u266f", "B"];

  // Middle C (60) is C4.
  BV.noteName = function (note) {
    return noteNames[note % 12] + (Math.floor(note / 12) - 1);
  };

  BV.isBlackKey = function (note) {
    return [1, 3, 6, 8, 10].indexOf(note % 12) >= 0;
  };

  // Below this width or height the editor is near its minimum (380 x 420):
  // tighter spacing and one-line tiles keep the panels readable.
  function fitLayout() {
    document.body.classList.toggle("compact", window.innerWidth < 460 || window.innerHeight < 560);
  }

  window.addEventListener("resize", fitLayout);
  if (document.body)
    fitLayout();
  else
    document.addEventListener("DOMContentLoaded", fitLayout);
})();
