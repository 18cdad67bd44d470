/*
 * Checks a CLAP plug-in's gui extension against real Win32 windows. One test only asks which
 * window APIs are accepted; the other walks an editor through create, get_size, set_parent, show,
 * set_size, hide and destroy. After the steps that change the window it pumps the host, then asks
 * Windows itself for the child window's presence, visibility and client size.
 */
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <windows.h>

using clap_test::Plugin;
using clap_test::pluginId;

// Brelvon.clap's editor as a Windows host embeds it: a child of the host's
// own Win32 window, sized and shown through the gui extension, gone with it.
namespace
{
struct HostWindow
{
    HostWindow()
    {
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW (nullptr);
        windowClass.lpszClassName = L"BrelvonTestHostWindow";
        // The result is ignored: registering the same class name again in this process fails, but
        // CreateWindowExW still finds the first registration.
        RegisterClassW (&windowClass);
        handle = CreateWindowExW (0, windowClass.lpszClassName, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  0, 0, 1200, 1100, nullptr, nullptr, windowClass.hInstance, nullptr);
    }

    ~HostWindow() { DestroyWindow (handle); }

    // Null when the host window has no child, which is how the test tells that the editor's window
    // is gone.
    HWND child() const { return GetWindow (handle, GW_CHILD); }

    HWND handle = nullptr;
};

SIZE clientSize (HWND window)
{
    RECT area {};
    GetClientRect (window, &area);
    return { area.right - area.left, area.bottom - area.top };
}
}

TEST (ClapWin32Gui, OffersTheWin32WindowApiOnlyEmbedded)
{
    Plugin plugin (pluginId);
    const auto& p = plugin.get();
    const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);

    EXPECT_TRUE (gui->is_api_supported (&p, CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE (gui->is_api_supported (&p, CLAP_WINDOW_API_WIN32, true));
    EXPECT_FALSE (gui->is_api_supported (&p, CLAP_WINDOW_API_X11, false));

    // Both start at values the plug-in must overwrite, so an untouched output fails the checks
    // below.
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (&p, &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_WIN32);
    EXPECT_FALSE (floating);
    EXPECT_FALSE (gui->create (&p, CLAP_WINDOW_API_X11, false));
}

TEST (ClapWin32Gui, TheEditorLivesInTheHostsWindowFollowsItsSizeAndGoesWithIt)
{
    Plugin plugin (pluginId);
    const auto& p = plugin.get();
    const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);

    // Declared after the plug-in, so on an early exit from a failed ASSERT the window is destroyed
    // first, along with its children.
    HostWindow window;
    ASSERT_NE (window.handle, nullptr);
    ASSERT_TRUE (gui->create (&p, CLAP_WINDOW_API_WIN32, false));

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (&p, &width, &height));
    EXPECT_GE (width, 380u);
    EXPECT_GE (height, 420u);

    clap_window_t parent {};
    parent.api = CLAP_WINDOW_API_WIN32;
    parent.win32 = window.handle;
    ASSERT_TRUE (gui->set_parent (&p, &parent));
    ASSERT_TRUE (gui->show (&p));
    plugin.pump (300);

    const auto editorWindow = window.child();
    ASSERT_NE (editorWindow, nullptr) << "no editor window inside the host's";
    EXPECT_TRUE (IsWindowVisible (editorWindow));
    EXPECT_EQ (clientSize (editorWindow).cx, (LONG) width);
    EXPECT_EQ (clientSize (editorWindow).cy, (LONG) height);

    ASSERT_TRUE (gui->set_size (&p, 600, 800));
    plugin.pump (100);
    EXPECT_EQ (clientSize (editorWindow).cx, 600);
    EXPECT_EQ (clientSize (editorWindow).cy, 800);

    ASSERT_TRUE (gui->hide (&p));
    plugin.pump (100);
    EXPECT_FALSE (IsWindowVisible (editorWindow));

    gui->destroy (&p);
    plugin.pump (100);
    // Asks the host window again, since editorWindow is a stale handle once the editor is
    // destroyed.
    EXPECT_EQ (window.child(), nullptr) << "the editor's window outlived the editor";
}
