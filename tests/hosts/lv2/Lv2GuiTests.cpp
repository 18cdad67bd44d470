// The editor as Brelvon.lv2's X11 UI, in the host's own window, under a real
// X server: its web view with the page from "BRELVON_URL", the sizes it
// agrees with the host, and what it leaves behind when it closes.

#include <gtest/gtest.h>

// Xlib's macros (None among them) must come after GoogleTest's headers.
#include "Lv2TestMain.h"
#include "Lv2UiHost.h"
#include "tests/support/LiveChildren.h"
#include "tests/support/X11HostWindow.h"

#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/prctl.h>
#include <thread>

using lv2_test::Instance;
using lv2_test::MidiEvent;
using lv2_test::UiHost;

namespace
{
// The size file every editor reads when its processor holds no size.
void writeWindowSizeFile (const char* text)
{
    const auto folder = std::filesystem::path (std::getenv ("HOME")) / ".config" / "Brelvon";
    std::filesystem::create_directories (folder);
    std::ofstream (folder / "window-size.txt") << text;
}

// Once the UI is gone, JUCE's own message thread in the plug-in finishes
// closing the web view.
bool waitForNoChildren (int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! noChildrenLeft())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    return true;
}

// The programs our children run, by the files their processes execute.
std::vector<std::string> childExecutables()
{
    std::vector<std::string> found;

    for (const auto& child : liveChildren())
    {
        std::error_code gone;
        found.push_back (std::filesystem::read_symlink ("/proc/" + child.substr (0, child.find (' ')) + "/exe", gone).string());
    }

    return found;
}

std::pair<int, int> sizeOf (Display* display, ::Window window)
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, window, &attributes);
    return { attributes.width, attributes.height };
}

// How many of the window's pixels have exactly this colour (0xRRGGBB).
size_t pixelsOfColour (Display* display, ::Window window, unsigned long colour)
{
    const auto [width, height] = sizeOf (display, window);
    auto* image = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return 0;

    size_t count = 0;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            count += (XGetPixel (image, x, y) & 0xffffff) == colour ? 1 : 0;

    XDestroyImage (image);
    return count;
}

// One connection to the X server for all tests, made before any web view
// runs; web-view processes orphaned by their parent come back to us.
class X11Test : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ (::prctl (PR_SET_CHILD_SUBREAPER, 1), 0);
        X11HostWindow::reportErrorsAndLiveOn();
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr) << "needs an X server (the test runs under Xvfb)";
    }

    static void TearDownTestSuite()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    static inline Display* display = nullptr;
};

using Lv2Gui = X11Test;
using Lv2Fallback = X11Test;
}

TEST_F (Lv2Gui, EditorShowsThePageInTheHostsWindowFollowsItsSizeAndLeavesNothingBehind)
{
    writeWindowSizeFile ("800 600");
    Instance plugin;
    X11HostWindow window (display);
    ASSERT_TRUE (window.create (1000, 800));

    {
        UiHost ui (plugin, window.id());
        ASSERT_FALSE (ui.resizeRequests.empty());
        EXPECT_EQ (ui.resizeRequests.front(), std::make_pair (800, 600)) << "the editor opens at the size in window-size.txt";

        EXPECT_TRUE (ui.idleUntil ([&] { return window.numClientsInside() >= 2 && ! liveChildren().empty(); }, 15000))
            << "the web view's window never came into ours";
        EXPECT_TRUE (ui.idleUntil ([] { return reportPageServer().sawRequestStartingWith ("GET /seen?format=LV2&version=" BRELVON_TEST_VERSION "&grooveClock=host&inputs=false "); }, 15000))
            << "the page never reported format LV2 through the bridge";

        // The web view runs through the helper program the bundle carries.
        const auto helper = std::filesystem::canonical (lv2_test::World::bundlePath() + "/brelvon-webview-helper").string();
        EXPECT_EQ (childExecutables(), std::vector<std::string> { helper });

        ui.resize (900, 700);
        ui.idleFor (300);
        EXPECT_EQ (sizeOf (display, ui.widget()), std::make_pair (900, 700));

        // The host's audio keeps running on its own while the editor is open.
        EXPECT_EQ (plugin.run ({ { 0, { 0x90, 64, 90 } } }), std::vector<MidiEvent> {});
    }

    EXPECT_TRUE (waitForNoChildren (15000));

    for (const auto& child : liveChildren())
        ADD_FAILURE() << "left behind: " << child;

    // A second editor of the same instance opens at the first one's size.
    {
        UiHost ui (plugin, window.id());
        ASSERT_FALSE (ui.resizeRequests.empty());
        EXPECT_EQ (ui.resizeRequests.front(), std::make_pair (900, 700));
        ui.idleUntil ([&] { return window.numClientsInside() >= 2; }, 15000);
    }

    EXPECT_TRUE (waitForNoChildren (15000));
}

// Run only where the WebKitGTK libraries are hidden (without-webkit.sh).
TEST_F (Lv2Fallback, EditorShowsTheFallbackCardAndStartsNoWebViewProcess)
{
    constexpr unsigned long cardColour = 0xfbf5e8, ledColour = 0xe0a33a;
    writeWindowSizeFile ("800 600");
    Instance plugin;
    X11HostWindow window (display);
    ASSERT_TRUE (window.create (800, 600));

    {
        UiHost ui (plugin, window.id());
        EXPECT_TRUE (ui.idleUntil ([&]
        {
            return pixelsOfColour (display, ui.widget(), cardColour) > 50000
                && pixelsOfColour (display, ui.widget(), ledColour) >= 20;
        }, 15000)) << "the fallback card never showed";

        EXPECT_EQ (liveChildren(), std::vector<std::string> {});
    }

    EXPECT_TRUE (waitForNoChildren (5000));
}
