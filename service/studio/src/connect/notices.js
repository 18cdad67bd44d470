// The page's own update notice, and the notice of the copy shown offline.
//
// The notice has the id "bv-update", the id of the bridge script's banner:
// the bridge adds its banner only to pages without such an element, so this
// page shows one notice, its own. A click opens the same address the
// bridge's banner opens: the download for this platform (Mac, Linux, else
// Windows) below the service root, else, for a platform the document names
// no download for, its whole address.
import { icon } from "../icons/icons.js";

const serviceRoot = "https://brelvon.studio";

export function showUpdate(host, u) {
  if (!u || !u.latest)
    return;
  const notice = document.getElementById("bv-update");
  notice.textContent = "Brelvon " + u.latest + " is ready" + (typeof u.notes === "string" && u.notes ? ": " + u.notes : "") + " \u00b7 get it";
  // A drawn icon rather than an emoji: many machines have no emoji font.
  notice.prepend(icon("download"));
  notice.hidden = false;
  notice.onclick = () => {
    const platform = navigator.platform || "";
    const path = /Mac/i.test(platform) ? u.mac : /Linux/i.test(platform) ? u.linux : u.windows;
    host.openExternal(typeof path === "string" && path ? serviceRoot + path : u.url);
  };
}

// Brelvon serves this page itself, from its own resource root, when the
// service cannot be reached: the copy built into Brelvon (its html element
// then says so) or the one it saved when last online. Either way the page
// says the musician is offline and offers to try again.
export function showOffline() {
  if (location.hostname !== "juce.backend")
    return;
  const builtIn = document.documentElement.getAttribute("data-brelvon-copy") === "built-in";
  document.getElementById("bv-offline-text").textContent = "You're offline right now. "
    + (builtIn ? "This is the studio built into Brelvon; tones, port, grooves and the monitor work as usual."
               : "This is the studio as Brelvon saved it when you were last online.");
  // A drawn icon rather than an emoji: many machines have no emoji font.
  const retry = document.getElementById("bv-offline-retry");
  if (!retry.querySelector("svg"))
    retry.prepend(icon("refresh"));
  document.getElementById("bv-offline").hidden = false;
}
