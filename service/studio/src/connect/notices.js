// The page's own update notice, and the notice of the copy shown offline.
//
// The notice has the id "bv-update", the id of the bridge script's banner:
// the bridge adds its banner only to pages without such an element, so this
// page shows one notice, its own. A click opens what the bridge's banner
// opens, by the bridge's own openUpdate; a bridge older than openUpdate
// (an earlier Brelvon showing this page from the service) opens the
// document's download page.
import { icon } from "../icons/icons.js";

export function showUpdate(host, u) {
  if (!u || !u.latest)
    return;
  const notice = document.getElementById("bv-update");
  notice.textContent = "Brelvon " + u.latest + " is ready" + (typeof u.notes === "string" && u.notes ? ": " + u.notes : "") + " \u00b7 get it";
  // A drawn icon rather than an emoji: many machines have no emoji font.
  notice.prepend(icon("download"));
  notice.hidden = false;
  notice.onclick = () => (host.openUpdate ? host.openUpdate(u) : host.openExternal(u.url));
}

// Brelvon serves this page itself, from its own resource root, when the
// service cannot be reached: the copy built into Brelvon (its html element
// then says so) or the one it saved when last online. Either way the page
// says the musician is offline and offers to try again.
function isOffline() {
  return location.hostname === "juce.backend";
}

function builtIn() {
  return document.documentElement.getAttribute("data-brelvon-copy") === "built-in";
}

export function showOffline() {
  if (!isOffline())
    return;
  document.getElementById("bv-offline-text").textContent = offlineText("");
  // A drawn icon rather than an emoji: many machines have no emoji font.
  const retry = document.getElementById("bv-offline-retry");
  if (!retry.querySelector("svg"))
    retry.prepend(icon("refresh"));
  document.getElementById("bv-offline").hidden = false;
}

// tried: what the last "Try again" found, "" for none.
function offlineText(tried) {
  return (tried || "You're offline right now. ")
    + (builtIn() ? "This is the studio built into Brelvon; tones, port, grooves and the monitor work as usual."
                 : "This is the studio as Brelvon saved it when you were last online.");
}

const triedLately = 60000;
const retryAnswer = 15000;

function clockTime(ms) {
  const t = new Date(ms);
  return [t.getHours(), t.getMinutes(), t.getSeconds()].map((n) => String(n).padStart(2, "0")).join(":");
}

// The notice's buttons, once the page's state is read: it folds to a line
// and stays so, and "Try again" says it is trying. A try that finds the
// service leaves this page for the studio online; one that does not brings
// this page back, which then says when it tried. studio: {settings(),
// save()}.
export function offlineNotice(host, studio) {
  const settings = studio.settings();
  const retriedAt = settings.retriedAt;
  if (retriedAt) {
    settings.retriedAt = 0;
    studio.save();
  }
  if (!isOffline())
    return;
  const notice = document.getElementById("bv-offline");
  const text = document.getElementById("bv-offline-text");
  const retry = document.getElementById("bv-offline-retry");
  const fold = document.getElementById("bv-offline-fold");
  if (retriedAt && Date.now() - retriedAt < triedLately)
    text.textContent = offlineText("Tried again at " + clockTime(retriedAt) + ": the studio service still cannot be reached. ");
  const folded = (on) => {
    notice.classList.toggle("folded", on);
    fold.setAttribute("aria-expanded", String(!on));
    fold.setAttribute("aria-label", on ? "Show the whole notice" : "Fold the notice to a line");
    fold.replaceChildren(icon(on ? "unfold" : "fold"));
  };
  folded(settings.noticeFolded);
  fold.onclick = () => {
    settings.noticeFolded = !settings.noticeFolded;
    studio.save();
    folded(settings.noticeFolded);
  };
  retry.onclick = () => {
    retry.disabled = true;
    retry.setAttribute("aria-busy", "true");
    retry.lastChild.textContent = "Trying\u2026";
    text.textContent = "Trying to reach the studio service\u2026";
    settings.retriedAt = Date.now();
    host.saveState(JSON.stringify(settings)).then(() => host.retryOnline());
    setTimeout(() => {
      retry.disabled = false;
      retry.removeAttribute("aria-busy");
      retry.lastChild.textContent = "Try again";
      text.textContent = offlineText("No answer from the studio service yet. ");
    }, retryAnswer);
  };
}
