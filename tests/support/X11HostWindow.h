#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>

// A plug-in host's own top-level X11 window, for an editor to embed itself in.
class X11HostWindow
{
public:
    explicit X11HostWindow (Display* displayToUse) : display (displayToUse) {}
    ~X11HostWindow();

    X11HostWindow (const X11HostWindow&) = delete;
    X11HostWindow& operator= (const X11HostWindow&) = delete;

    // Creates and maps the window; false without a display.
    bool create (uint32_t width, uint32_t height);

    ::Window id() const { return window; }

    // How many X clients own windows inside ours: the editor's (JUCE in the
    // plug-in) and, once JUCE's message loop has handled the web-view
    // process's answer and embedded its window, that process's too.
    size_t numClientsInside() const;

    // Xlib's error handler is one for the whole process, and JUCE leaves it
    // to the host inside a plug-in. Like a real host, a test host reports
    // errors and lives on: JUCE's embedded web view may destroy a window the
    // server has already dropped with its parent.
    static void reportErrorsAndLiveOn();

private:
    Display* display;
    ::Window window = 0;
};
