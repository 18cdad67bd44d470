// Files in and out. The editor's web view admits data: addresses but no
// blob: ones, so a saved file travels as a data: address.
import { h } from "./dom.js";
import { say } from "./messages.js";

export function readFileText(file) {
  return file.text();
}

function readFileBytes(file) {
  return file.arrayBuffer().then((buffer) => new Uint8Array(buffer));
}

// A file far larger than any of its kind is refused before it is read, so a
// wrong pick cannot stall the page: "" when it is small enough, else the reason.
export function tooBig(file, megabytes) {
  return file.size > megabytes * 1024 * 1024 ? "it is larger than " + megabytes + " MB, far more than such a file holds" : "";
}

// A file the musician picked, as text or (as "bytes") a Uint8Array. A file
// too large or unreadable is refused in `message`, and the promise gives null.
export function readPicked(file, message, as) {
  if (!file)
    return Promise.resolve(null);
  const refuse = (why) => {
    say(message, "Refused " + file.name + ": " + why + ".", "bad");
    return null;
  };
  if (tooBig(file, 4))
    return Promise.resolve(refuse(tooBig(file, 4)));
  return (as === "bytes" ? readFileBytes(file) : readFileText(file)).catch(() => refuse("it cannot be read"));
}

export function saveFile(name, mime, content) {
  let href;
  if (typeof content === "string") {
    href = "data:" + mime + ";charset=utf-8," + encodeURIComponent(content);
  } else {
    let binary = "";
    for (let i = 0; i < content.length; i += 0x8000)
      binary += String.fromCharCode.apply(null, content.subarray(i, i + 0x8000));
    href = "data:" + mime + ";base64," + btoa(binary);
  }
  const link = h("a", { href, download: name, hidden: true });
  document.body.appendChild(link);
  link.click();
  link.remove();
}

// "Yamaha PSR-S900" -> "Yamaha_PSR-S900": a file name for any system.
export function fileNameFor(text, extension) {
  const base = String(text).normalize("NFKD").replace(/[\u0300-\u036f]/g, "")
    .replace(/[^A-Za-z0-9._-]+/g, "_").replace(/^_+|_+$/g, "") || "brelvon";
  return base.slice(0, 80) + extension;
}

// The file name without its extension, as a list's or pattern's name.
export function baseName(fileName) {
  return String(fileName || "").replace(/\.[^.]*$/, "").replace(/[_]+/g, " ").trim() || "Imported";
}
