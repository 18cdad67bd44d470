// The port panel drawn from its state: its frame, the list of ports, the
// echo switch's hint and an entry of the log of what was sent. Handlers are
// named by data-click, data-change and data-keydown (kit/events.js);
// panels/port.js holds them.
import { icon } from "../icons/icons.js";
import { h } from "../kit/dom.js";
import { messageArea, messageLine } from "../kit/messages.js";
import { hexByte } from "../kit/notes.js";

// The panel's frame; -> its parts by name.
export function portLayout() {
  const parts = {
    ports: h("ul.ports", { id: "port-list" }),
    // What the musician's choices did, and what happened to the port by
    // itself (lost, back, refused), with when.
    messages: messageArea("port-message", "port-status"),
    echo: h("input", { type: "checkbox", id: "echo", role: "switch", "data-change": "echo" }),
    echoHint: h("p.small", { id: "echo-hint" }),
    raw: h("input.field.grow", { id: "raw-midi", placeholder: "e.g. B0 07 64", spellcheck: "false", "aria-label": "Raw MIDI bytes in hex",
                                 "data-keydown": "rawKey" }),
    rawMessage: messageLine("raw-message"),
    sentLog: h("ol.log.scroll", { id: "sent-log", "aria-label": "Sent from the studio" }),
    // The standalone program's keyboard input; hidden in a plug-in, whose
    // host routes its input.
    inputs: h("div.inputs", { id: "input-card", role: "group", "aria-labelledby": "input-title", hidden: true }),
    inputNow: h("p.small", { id: "input-now" }),
    inputChoice: h("select.field.grow", { id: "input-choice", "data-change": "input" })
  };
  [parts.message, parts.status] = parts.messages.children;
  parts.inputs.append(h("h3", { id: "input-title", text: "Keyboard input" }), parts.inputNow,
    h("div.row", null, h("label.small", { for: "input-choice", text: "Listen to" }), parts.inputChoice));
  parts.columns = [
    h("div.col.main", null,
      h("div.card", null,
        h("h2", { text: "Keyboard port" }),
        h("p.small", { text: "Besides its MIDI output, Brelvon sends straight to your keyboard's own USB MIDI port. Pick it here (Auto finds it)." }),
        h("div.row", null,
          h("button.btn.primary", { type: "button", id: "port-auto", "data-click": "choose", "data-name": "auto" }, icon("auto"), "Auto"),
          h("button.btn", { type: "button", id: "port-off", "data-click": "choose", "data-name": "" }, icon("off"), "Off"),
          h("span.grow"),
          h("button.btn", { type: "button", id: "port-refresh", "data-click": "refresh" }, icon("refresh"), "Refresh")),
        parts.messages,
        parts.ports,
        parts.inputs),
      h("div.card", null,
        h("h2", { text: "Echo and raw MIDI" }),
        h("label.switch", null, parts.echo, "Echo what you play to the port"),
        parts.echoHint,
        h("div.row", null, parts.raw, h("button.btn", { type: "button", id: "raw-send", "data-click": "sendRaw" }, icon("send"), "Send")),
        parts.rawMessage)),
    h("div.col.side", null,
      h("div.card.fill", null,
        h("div.row", null, h("h2.grow", { text: "Sent from the studio" }),
          h("button.btn.small", { type: "button", id: "sent-clear", "data-click": "clearLog" }, icon("clear"), "Clear")),
        parts.sentLog))
  ];
  return parts;
}

// ports: the processor's list [{name, open, suggested}].
export function portRows(ports) {
  if (!ports.length)
    return [h("li.empty", { text: "No MIDI outputs found. Connect your keyboard by USB and press Refresh." })];
  return ports.map((p) => {
    const name = String(p.name);
    return h("li.port" + (p.open ? ".open" : "") + (p.suggested ? ".suggested" : ""), { "data-name": name },
      h("span.grow", { text: name }),
      p.suggested ? h("span.badge.amber", { text: "suggested" }) : null,
      h("button.btn.small", { type: "button", "data-focus": "use:" + name, "aria-disabled": p.open ? "true" : null,
                              "aria-label": (p.open ? "In use: " : "Use ") + name, "data-click": p.open ? null : "choose", "data-name": name },
        p.open ? "In use" : "Use"));
  });
}

// inputs: the processor's {choice, open, inputs: [{name, open, matches}]}
// -> the choices of the input select, [value, label] pairs.
export function inputChoices(inputs) {
  const matching = inputs.inputs.find((i) => i.matches);
  return [["auto", "Your keyboard's own input" + (matching ? " (" + matching.name + ")" : "")]]
    .concat(inputs.inputs.map((i) => [i.name, i.name]), [["", "None"]]);
}

// What the standalone program listens to, and what follows from it.
export function inputText(inputs, port) {
  if (inputs.open)
    return "Listening to \u201c" + inputs.open + "\u201d" + (inputs.choice === "auto" ? ", the input of your keyboard's port" : "")
      + ": what you play lights up in the monitor.";
  if (inputs.choice === "")
    return "Listening to no MIDI input: the monitor shows nothing you play.";
  if (inputs.choice === "auto")
    return port ? "No input of \u201c" + port + "\u201d was found: choose your keyboard's input here." : "Choose your keyboard's port, and Brelvon listens to its input; or choose an input here.";
  return "\u201c" + inputs.choice + "\u201d is not connected: it is listened to when it comes back.";
}

// live: the studio's live state {port, echo, input, format}. A keyboard that hears its
// own notes back plays each of them twice unless its Local Control is off.
export function echoHint(live) {
  if (!live.port)
    return "Choose a keyboard port first: echo forwards what you play to that port.";
  if (!live.echo)
    return live.format === "Standalone" ? "Off: what you play reaches only the monitor." : "Off: what you play reaches only the host.";
  const back = live.input && live.input.ofPort
    ? " Brelvon listens to that keyboard's own input too, so what you play on it comes back to it: switch its Local Control off, or each note sounds twice."
    : "";
  return "On: everything you play goes straight to \u201c" + live.port + "\u201d." + back;
}

// messages: the byte arrays sent; toPort: whether the keyboard's port got them.
export function sentEntry(messages, what, toPort) {
  return h("li.sent", null, h("span.grow", { text: what }), h("span.mono", { text: messages.map((m) => m.map(hexByte).join(" ")).join(" \u00b7 ") }),
           h("span.badge" + (toPort ? ".ok" : ""), { text: toPort ? "port and host" : "host only" }));
}

// A message of the processor's {error, name} as a sentence's start.
export function portError(result) {
  const reason = String(result.error || "it did not work");
  return reason.charAt(0).toUpperCase() + reason.slice(1) + (result.name ? ": \u201c" + result.name + "\u201d" : "");
}

export function clockTime(ms) {
  const t = new Date(ms);
  return [t.getHours(), t.getMinutes(), t.getSeconds()].map((n) => String(n).padStart(2, "0")).join(":");
}
