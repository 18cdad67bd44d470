#!/usr/bin/env python3
"""close-window.py WINDOW_ID: asks the X window to close as a window manager
does when its close button is pressed (a WM_DELETE_WINDOW message), so the
program can save what it keeps and quit normally.

close-window.py --prepare: makes the X server know the atoms of that message,
prints "ready" and stays connected until it is stopped. Start it before the
program: JUCE only takes the atoms that already exist (a window manager would
have made them) and otherwise ignores the message, and an X server without
clients (as xvfb-run starts it) forgets its atoms."""
import ctypes
import ctypes.util
import signal
import sys


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def main():
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("close-window: no display")
    if sys.argv[1] == "--prepare":
        for name in (b"WM_PROTOCOLS", b"WM_DELETE_WINDOW"):
            x.XInternAtom(display, name, 0)
        x.XFlush(display)
        print("ready", flush=True)
        signal.pause()
        return
    window = int(sys.argv[1], 0)
    event = Event()
    event.client.type = 33  # ClientMessage
    event.client.window = window
    event.client.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    if not x.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
        sys.exit("close-window: the message was not sent")
    x.XFlush(display)
    x.XCloseDisplay(display)


if __name__ == "__main__":
    main()
