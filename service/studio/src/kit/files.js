// Files in and out: files the musician picks, and files saved through the
// desktop's save dialog.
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

// Saves a file through the desktop's save dialog (BrelvonHost.saveFile);
// content is text or a Uint8Array. Resolves with what became of it:
// {status: "saved", path}, {status: "cancelled"} or {status: "failed",
// reason}. There is no download to fall back on: the editor's web view
// would drop it without a word.
function saveFile(name, content) {
  const host = window.BrelvonHost;
  if (!host || typeof host.saveFile !== "function")
    return Promise.resolve({ status: "failed", reason: "this version of Brelvon cannot save files; update it to export" });
  return host.saveFile(name, content).then((outcome) => outcome || { status: "failed", reason: "Brelvon gave no answer" });
}

// Saves a file as saveFile does and says in the message line what became of
// it: while the dialog is open, that it waits there; then, for a saved file,
// the {text, kind} that saved(path) gives, else that nothing was saved and why.
export function saveWithDialog(node, name, content, saved) {
  say(node, "Saving " + name + ": choose where in the save dialog\u2026", "");
  return saveFile(name, content).then((outcome) => {
    const said = outcome.status === "saved" ? saved(outcome.path)
               : outcome.status === "cancelled" ? { text: "Nothing saved: the save dialog was cancelled.", kind: "" }
               : { text: "Nothing saved: " + outcome.reason + ".", kind: "bad" };
    say(node, said.text, said.kind);
    return outcome;
  });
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
