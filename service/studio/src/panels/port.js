// The port panel: the keyboard's own MIDI port (listed, suggested, chosen),
// echo of what is played to that port, raw messages, and a log of what the
// studio sent and where it went.
import { icon } from "../icons/icons.js";
import { append, clear, h } from "../kit/dom.js";
import { keepFocus } from "../kit/focus.js";
import { messageLine, say } from "../kit/messages.js";
import { hexByte } from "../kit/notes.js";
import { parseHexMidi } from "../model/raw-midi.js";
import { destination, hostOutput, kind as routeKind } from "../model/route.js";

const sentLimit = 40;

export function portPanel(studio, panel) {
  let loaded = false;

  const portList = h("ul.ports", { id: "port-list" });
  const portMessage = messageLine("port-message");
  // What happened to the port by itself (lost, back, refused), with when.
  const portStatus = messageLine("port-status");
  const echo = h("input", { type: "checkbox", id: "echo", role: "switch", onchange: () => setEcho(echo.checked) });
  const echoHint = h("p.small", { id: "echo-hint" });
  const raw = h("input.field.grow", { id: "raw-midi", placeholder: "e.g. B0 07 64", spellcheck: "false", "aria-label": "Raw MIDI bytes in hex",
                                       onkeydown: (e) => { if (e.key === "Enter") sendRaw(); } });
  const rawMessage = messageLine("raw-message");
  const sentLog = h("ol.log.scroll", { id: "sent-log", "aria-label": "Sent from the studio" });

  append(panel, [
    h("div.col.main", null,
      h("div.card", null,
        h("h2", { text: "Keyboard port" }),
        h("p.small", { text: "Brelvon sends to your keyboard's own USB MIDI port as well as to the host. Pick it here (Auto finds it)." }),
        h("div.row", null,
          h("button.btn.primary", { type: "button", id: "port-auto", onclick: () => choosePort("auto") }, icon("auto"), "Auto"),
          h("button.btn", { type: "button", id: "port-off", onclick: () => choosePort("") }, icon("off"), "Off"),
          h("span.grow"),
          h("button.btn", { type: "button", id: "port-refresh", onclick: () => refresh().then(() => sayPort("Port list refreshed.", "")) },
            icon("refresh"), "Refresh")),
        portMessage,
        portStatus,
        portList),
      h("div.card", null,
        h("h2", { text: "Echo and raw MIDI" }),
        h("label.switch", null, echo, "Echo what you play to the port"),
        echoHint,
        h("div.row", null, raw, h("button.btn", { type: "button", id: "raw-send", onclick: sendRaw }, icon("send"), "Send")),
        rawMessage)),
    h("div.col.side", null,
      h("div.card.fill", null,
        h("div.row", null, h("h2.grow", { text: "Sent from the studio" }),
          h("button.btn.small", { type: "button", id: "sent-clear", onclick: () => { clear(sentLog); } }, icon("clear"), "Clear")),
        sentLog))
  ]);

  function sayPort(text, kind) {
    say(portMessage, text, kind);
  }

  function refresh() {
    loaded = true;
    return studio.link.midiOutputs().then((ports) => {
      ports = Array.isArray(ports) ? ports : [];
      const open = ports.find((p) => p && p.open);
      render(ports);
      studio.setRoute({ port: open ? String(open.name) : "" });
      return ports;
    });
  }

  function render(ports) {
    keepFocus(portList, () => {
      clear(portList);
      if (!ports.length) {
        portList.appendChild(h("li.empty", { text: "No MIDI outputs found. Connect your keyboard by USB and press Refresh." }));
        return;
      }
      for (const p of ports) {
        const name = String(p.name);
        portList.appendChild(h("li.port" + (p.open ? ".open" : "") + (p.suggested ? ".suggested" : ""), { "data-name": name },
          h("span.grow", { text: name }),
          p.suggested ? h("span.badge.amber", { text: "suggested" }) : null,
          h("button.btn.small", { type: "button", "data-focus": "use:" + name, "aria-disabled": p.open ? "true" : null,
                                  "aria-label": (p.open ? "In use: " : "Use ") + name,
                                  onclick: () => { if (!p.open) choosePort(name); } }, p.open ? "In use" : "Use")));
      }
    }, () => portList.querySelector("button") || document.getElementById("port-auto"));
  }

  function portError(result) {
    const reason = String(result.error || "it did not work");
    return reason.charAt(0).toUpperCase() + reason.slice(1) + (result.name ? ": \u201c" + result.name + "\u201d" : "");
  }

  function choosePort(name) {
    sayPort(name === "auto" ? "Looking for your keyboard\u2026" : name ? "Opening \u201c" + name + "\u201d\u2026" : "Switching the port off\u2026", "");
    return studio.link.setDirectOutput(name).then((result) => {
      result = result || {};
      return refresh().then(() => {
        const now = studio.live.port;
        if (result.ok)
          say(portStatus, "", "");
        if (result.ok && now)
          sayPort("Sending to \u201c" + now + "\u201d and " + hostOutput(studio.live.format) + ".", "good");
        else if (result.ok)
          sayPort("Keyboard port off: MIDI goes to " + hostOutput(studio.live.format) + " only.", "warn");
        else
          sayPort(portError(result) + ". " + (now ? "Still sending to \u201c" + now + "\u201d." : "MIDI goes to " + hostOutput(studio.live.format) + " only."), "bad");
        if (!now && studio.live.echo)
          setEcho(false);
        return result;
      });
    });
  }

  // Switches echo and shows what the processor answers, its real state.
  function setEcho(on) {
    return studio.link.setEcho(on && !!studio.live.port).then((state) => {
      studio.settings.echo = on;
      studio.save();
      studio.setRoute({ echo: state === true });
    });
  }

  function renderEcho() {
    echo.checked = studio.live.echo;
    echo.disabled = !studio.live.port;
    echoHint.textContent = !studio.live.port ? "Choose a keyboard port first: echo forwards what you play to that port."
      : studio.live.echo ? "On: everything you play goes straight to \u201c" + studio.live.port + "\u201d."
      : "Off: what you play reaches only the host.";
  }

  function sendRaw() {
    const parsed = parseHexMidi(raw.value);
    if (parsed.error) {
      say(rawMessage, "Nothing sent: " + parsed.error, "bad");
      return;
    }
    studio.link.sendMidi(parsed.bytes);
    studio.emit("sent", [parsed.bytes], "Raw message");
    say(rawMessage, "Sent " + parsed.bytes.map(hexByte).join(" ") + " to " + destination(studio.live) + ".", routeKind(studio.live));
  }

  function logSent(messages, what) {
    const where = studio.live.port ? "port and host" : "host only";
    const entry = h("li.sent", null, h("span.grow", { text: what }), h("span.mono", { text: messages.map((m) => m.map(hexByte).join(" ")).join(" \u00b7 ") }),
                    h("span.badge" + (studio.live.port ? ".ok" : ""), { text: where }));
    sentLog.insertBefore(entry, sentLog.firstChild);
    while (sentLog.children.length > sentLimit)
      sentLog.removeChild(sentLog.lastChild);
  }

  function clockTime(ms) {
    const t = new Date(ms);
    return [t.getHours(), t.getMinutes(), t.getSeconds()].map((n) => String(n).padStart(2, "0")).join(":");
  }

  // e: the plug-in's bvPort event {state: "lost", "reconnected" or
  // "failed", name, error (failed only), time}. The port list is read again,
  // so the status line says where MIDI goes now.
  function changed(e) {
    const name = "\u201c" + e.name + "\u201d";
    const at = " (" + clockTime(e.time) + ")";
    if (e.state === "lost")
      say(portStatus, "Lost the keyboard port " + name + at + "; it comes back by itself when the keyboard does.", "bad");
    else if (e.state === "reconnected")
      say(portStatus, "Reconnected to " + name + at + ".", "good");
    else
      say(portStatus, portError(e) + at + ".", "bad");
    refresh();
  }

  studio.on("route", renderEcho);
  studio.on("sent", logSent);
  studio.on("panel", (name) => { if (name === "port" && !loaded) refresh(); });

  return {
    // The port is read at start, so the status line is true on every panel;
    // echo is set to the saved choice and shown as the processor answers.
    restore() {
      renderEcho();
      refresh().then(() => setEcho(studio.settings.echo));
    },
    refresh,
    choosePort,
    setEcho,
    changed
  };
}

