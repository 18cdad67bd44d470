/*
 * Finds the plug-in's X11 UI through lilv, loads its binary and instantiates it inside a window
 * the caller provides. The constructor settles the descriptor, the UI handle and the idle
 * interface in that order, and throws if one is missing, so the other methods use them unchecked.
 * After that the UI advances only while the caller sits in one of the idle methods, on the calling
 * thread.
 */
#include "Lv2UiHost.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>

#include <chrono>
#include <cstdint>
#include <dlfcn.h>
#include <stdexcept>
#include <string>
#include <thread>

namespace lv2_test
{
namespace
{
// The parsed path is allocated by lilv, so it is copied and freed here; a URI that can't be parsed
// gives an empty string.
std::string pathOf (const LilvNode* fileUri)
{
    auto* path = lilv_file_uri_parse (lilv_node_as_uri (fileUri), nullptr);
    std::string result (path != nullptr ? path : "");
    lilv_free (path);
    return result;
}
}

UiHost::UiHost (Instance& plugin, ::Window parent)
{
    auto* uis = lilv_plugin_get_uis (World::plugin());
    auto* x11Class = World::uri (LV2_UI__X11UI);
    const LilvUI* ui = nullptr;

    // There is no break, so the last of several X11 UIs wins.
    LILV_FOREACH (uis, i, uis)
        if (lilv_ui_is_a (lilv_uis_get (uis, i), x11Class))
            ui = lilv_uis_get (uis, i);

    lilv_node_free (x11Class);

    if (ui == nullptr)
    {
        lilv_uis_free (uis);
        throw std::runtime_error ("the plug-in has no X11 UI");
    }

    // Copy all three strings before the collection is freed, since the UI and its nodes belong to
    // it.
    const auto binary = pathOf (lilv_ui_get_binary_uri (ui));
    const auto bundle = pathOf (lilv_ui_get_bundle_uri (ui));
    const std::string uiUri = lilv_node_as_uri (lilv_ui_get_uri (ui));
    lilv_uis_free (uis);

    library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
        throw std::runtime_error ("dlopen of the UI binary failed: " + std::string (dlerror()));

    const auto getDescriptor = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));

    // Indices run from 0 until the binary returns null. A missing entry point skips the loop and
    // ends in the same error as an unknown URI.
    for (uint32_t index = 0; getDescriptor != nullptr && getDescriptor (index) != nullptr; ++index)
        if (uiUri == getDescriptor (index)->URI)
            descriptor = getDescriptor (index);

    if (descriptor == nullptr)
        throw std::runtime_error ("the UI binary has no descriptor for " + uiUri);

    // A member rather than a local, so the pointer handed to the UI stays valid as long as this
    // host does.
    hostResize.handle = this;
    hostResize.ui_resize = [] (LV2UI_Feature_Handle h, int width, int height)
    {
        static_cast<UiHost*> (h)->resizeRequests.emplace_back (width, height);
        return 0;
    };

    static const LV2_Options_Option noOptions[] { { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    // The parent's window ID itself travels in the data pointer, not the address of a variable
    // holding it.
    const LV2_Feature map { LV2_URID__map, World::urids().mapFeatureData() },
                      parentWindow { LV2_UI__parent, reinterpret_cast<void*> ((uintptr_t) parent) },
                      instanceAccess { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (plugin.get()) },
                      idleFeature { LV2_UI__idleInterface, nullptr },
                      resizeFeature { LV2_UI__resize, &hostResize },
                      options { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (noOptions) };
    const LV2_Feature* const features[] { &map, &parentWindow, &instanceAccess, &idleFeature, &resizeFeature, &options, nullptr };

    LV2UI_Widget widgetHandle = nullptr;
    handle = descriptor->instantiate (descriptor, pluginUri, bundle.c_str(),
                                      [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
                                      this, &widgetHandle, features);

    if (handle == nullptr)
        throw std::runtime_error ("the UI's instantiate failed");

    widgetWindow = (::Window) reinterpret_cast<uintptr_t> (widgetHandle);

    if (descriptor->extension_data != nullptr)
    {
        idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        uiResize = static_cast<const LV2UI_Resize*> (descriptor->extension_data (LV2_UI__resize));
    }

    if (idle == nullptr)
        throw std::runtime_error ("the UI offers no idle interface");
}

// Cleanup is code inside the library, so it must run before dlclose.
UiHost::~UiHost()
{
    if (handle != nullptr)
        descriptor->cleanup (handle);

    if (library != nullptr)
        dlclose (library);
}

void UiHost::idleFor (int milliseconds)
{
    idleUntil ([] { return false; }, milliseconds);
}

// Idles and tests done before looking at the clock, so even a timeout of 0 gives one full pass.
// With 20 ms and 5 ms sleeps there are roughly five.
bool UiHost::idleUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        idle->idle (handle);

        if (done())
            return true;

        if (std::chrono::steady_clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

void UiHost::resize (int width, int height)
{
    if (uiResize != nullptr)
        uiResize->ui_resize (handle, width, height);
}
}
