#pragma once

#include "Lv2TestHost.h"

#include <lv2/ui/ui.h>

#include <X11/Xlib.h>

#include <functional>
#include <utility>
#include <vector>

// The plug-in's X11 UI, hosted as an LV2 host does: found through lilv,
// instantiated from the UI binary with the host's window as its parent and
// direct access to the plug-in instance, and driven by the UI's idle
// interface, which runs JUCE's message loop on the calling thread.
namespace lv2_test
{
class UiHost
{
public:
    // Instantiates the UI inside parent; throws when that fails.
    UiHost (Instance& plugin, ::Window parent);
    // Cleans the UI up (the editor closes).
    ~UiHost();

    UiHost (const UiHost&) = delete;
    UiHost& operator= (const UiHost&) = delete;

    // The UI's own window, inside the parent.
    ::Window widget() const { return widgetWindow; }

    // Runs the UI's idle callback for this long, or until done() says so.
    void idleFor (int milliseconds);
    bool idleUntil (const std::function<bool()>& done, int timeoutMs);

    // The host resizes the UI through its resize interface.
    void resize (int width, int height);

    // Sizes the UI asked the host for (the ui:resize feature).
    std::vector<std::pair<int, int>> resizeRequests;

private:
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    const LV2UI_Resize* uiResize = nullptr;
    ::Window widgetWindow = 0;
    LV2UI_Resize hostResize {};
};
}
