// The page's own update notice, and the notice for the built-in copy.
//
// The notice has the id "bv-update", the id of the bridge script's banner:
// the bridge adds its banner only to pages without such an element, so this
// page shows one notice, its own. A click opens the same address the
// bridge's banner opens: the download for this platform below the service
// root, else the document's whole address.
const serviceRoot = "https://brelvon.studio";

BV.notices = {
  showUpdate(host, u) {
    if (!u || !u.latest)
      return;
    const notice = document.getElementById("bv-update");
    notice.textContent = "\u2728 Brelvon " + u.latest + " is ready" + (typeof u.notes === "string" && u.notes ? ": " + u.notes : "") + " \u00b7 get it";
    notice.hidden = false;
    notice.onclick = () => {
      const path = /Mac/i.test(navigator.platform || "") ? u.mac : u.windows;
      host.openExternal(typeof path === "string" && path ? serviceRoot + path : u.url);
    };
  },

  // The editor shows the copy of the studio it keeps for offline use from
  // its own resource root; that copy says so and offers to go online again.
  showOffline(host) {
    if (location.hostname !== "juce.backend")
      return;
    document.getElementById("bv-offline").hidden = false;
    document.getElementById("bv-retry").onclick = () => host.retryOnline();
  }
};
