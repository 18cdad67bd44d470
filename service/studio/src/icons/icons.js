// Line icons of the tabs and buttons, drawn inline so the page needs no image
// files (also when it is shown from the offline cache).
const svgNs = "http://www.w3.org/2000/svg";

const paths = {
  tones: "M9 18V5l11-2v13M9 18a3 3 0 1 1-6 0 3 3 0 0 1 6 0zm11-2a3 3 0 1 1-6 0 3 3 0 0 1 6 0z",
  port: "M8 3v5M16 3v5M6 8h12v4a6 6 0 0 1-12 0zM12 18v3",
  monitor: "M2 6h20v12H2zM7 6v7M12 6v7M17 6v7M5 13h4M10 13h4M15 13h4",
  grooves: "M4 20V10M10 20V4M16 20v-7M22 20H2",
  setups: "M4 6h16M4 12h16M4 18h10M18 16v4M16 18h4",
  star: "M12 3l2.7 5.6 6.1.9-4.4 4.3 1 6.1L12 17l-5.4 2.9 1-6.1L3.2 9.5l6.1-.9z",
  refresh: "M20 11a8 8 0 0 0-14.3-4.9L4 8M4 4v4h4M4 13a8 8 0 0 0 14.3 4.9L20 16M20 20v-4h-4",
  play: "M7 4l13 8-13 8z",
  stop: "M6 6h12v12H6z",
  upload: "M12 16V4M7 9l5-5 5 5M4 16v4h16v-4",
  download: "M12 4v12M7 11l5 5 5-5M4 16v4h16v-4",
  off: "M12 3v8M6.3 6.3a8 8 0 1 0 11.4 0",
  auto: "M12 3l1.8 4.7L18 9l-4.2 1.3L12 15l-1.8-4.7L6 9l4.2-1.3zM18 15l.9 2.1L21 18l-2.1.9L18 21l-.9-2.1L15 18l2.1-.9z",
  send: "M3 11l18-8-8 18-2-8z",
  clear: "M5 5l14 14M19 5L5 19",
  edit: "M4 20h4L19 9l-4-4L4 16zM14 6l4 4",
  trash: "M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13",
  plus: "M12 5v14M5 12h14",
  copy: "M8 8h12v12H8zM4 16V4h12",
  save: "M5 4h11l3 3v13H5zM8 4v5h7M8 20v-6h8v6",
  recall: "M4 12a8 8 0 1 0 2.3-5.7L4 8.6M4 4v4.6h4.6",
  minus: "M5 12h14",
  fold: "M6 15l6-6 6 6",
  unfold: "M6 9l6 6 6-6",
  fill: "M3 17l4-9 4 6 4-10 3 7h3",
  tap: "M12 3v4M5.6 5.6l2.8 2.8M18.4 5.6l-2.8 2.8M8 21l-1.5-6.5a2 2 0 0 1 3.5-1.7L11 14V10a2 2 0 0 1 4 0v4h2a3 3 0 0 1 3 3v4",
  panic: "M12 3l10 18H2zM12 10v5M12 18v.5"
}

// icon("star", true) gives a filled star; every other icon is a line drawing.
export function icon(name, filled) {
  const svg = document.createElementNS(svgNs, "svg");
  svg.setAttribute("viewBox", "0 0 24 24");
  svg.setAttribute("aria-hidden", "true");
  svg.setAttribute("focusable", "false");
  const path = document.createElementNS(svgNs, "path");
  path.setAttribute("d", paths[name] || paths.star);
  path.setAttribute("fill", filled ? "currentColor" : "none");
  path.setAttribute("stroke", "currentColor");
  path.setAttribute("stroke-width", "2");
  path.setAttribute("stroke-linecap", "round");
  path.setAttribute("stroke-linejoin", "round");
  svg.appendChild(path);
  return svg;
}
