#include "ClapTestHost.h"

#include <gtest/gtest.h>

// Xlib's macros (None among them) must come after GoogleTest's headers.
#include "tests/support/LiveChildren.h"
#include "tests/support/PageServer.h"
#include "tests/support/X11HostWindow.h"

#include <cstdlib>
#include <sys/prctl.h>

using clap_test::Module;
using clap_test::Plugin;

namespace
{
clap_window_t clapWindowOf (const X11HostWindow& window)
{
    clap_window_t w {};
    w.api = CLAP_WINDOW_API_X11;
    w.x11 = window.id();
    return w;
}

// Creates the editor, embeds and shows it, and waits for its web view.
void openEditor (Plugin& plugin, const clap_plugin_gui_t& gui, X11HostWindow& window)
{
    const auto& p = plugin.get();
    ASSERT_TRUE (gui.create (&p, CLAP_WINDOW_API_X11, false));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui.get_size (&p, &width, &height));
    EXPECT_GT (width, 0u);
    EXPECT_GT (height, 0u);

    ASSERT_TRUE (window.create (width, height)) << "needs an X server (the test runs under Xvfb)";
    const auto w = clapWindowOf (window);
    ASSERT_TRUE (gui.set_parent (&p, &w));
    ASSERT_TRUE (gui.show (&p));

    EXPECT_TRUE (plugin.pumpUntil ([&] { return window.numClientsInside() >= 2 && ! liveChildren().empty(); }, 15000))
        << "the web view's window never came into ours";
}

// One connection to the X server for all tests, made before any web view
// runs.
class ClapGui : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ (::prctl (PR_SET_CHILD_SUBREAPER, 1), 0);
        X11HostWindow::reportErrorsAndLiveOn();
        display = XOpenDisplay (nullptr);
    }

    static void TearDownTestSuite()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    static inline Display* display = nullptr;
};
}

TEST_F (ClapGui, EditorOpensInTheHostsWindowAndClosesWithoutLeavingProcesses)
{
    X11HostWindow window (display);
    Plugin plugin (clap_test::pluginId);
    const auto& p = plugin.get();
    const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (&p, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (&p, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (gui->is_api_supported (&p, CLAP_WINDOW_API_WAYLAND, false));

    openEditor (plugin, *gui, window);

    // The host drags the window: the editor follows within its limits.
    EXPECT_TRUE (gui->can_resize (&p));
    uint32_t tiny = 1, flat = 1;
    ASSERT_TRUE (gui->adjust_size (&p, &tiny, &flat));
    EXPECT_GT (tiny, 1u);
    EXPECT_GT (flat, 1u);

    uint32_t width = 0, height = 0;
    gui->get_size (&p, &width, &height);
    uint32_t wider = width + 100, taller = height + 50;
    ASSERT_TRUE (gui->adjust_size (&p, &wider, &taller));
    ASSERT_TRUE (gui->set_size (&p, wider, taller));
    gui->get_size (&p, &width, &height);
    EXPECT_EQ (width, wider);
    EXPECT_EQ (height, taller);

    plugin.pump (500);
    EXPECT_TRUE (gui->hide (&p));
    gui->destroy (&p);

    EXPECT_TRUE (plugin.pumpUntil (noChildrenLeft, 15000));

    for (const auto& child : liveChildren())
        ADD_FAILURE() << "left behind: " << child;
}

// The web view asks the editor's side whether it may load a page and waits
// for the answer, which only JUCE's message loop gives: a request reaching
// the page server shows the loop runs on the host's reactor.
TEST_F (ClapGui, JucesMessageLoopRunsOnTheHostsTimersAndDescriptors)
{
    PageServer server;
    ::setenv ("BRELVON_URL", server.root().c_str(), 1);
    Module::reload();   // the module reads the address when it loads

    for (const auto offerFdSupport : { true, false })
    {
        SCOPED_TRACE (offerFdSupport ? "timers and descriptors" : "timers only");
        const auto requestsBefore = server.numPageRequests();

        X11HostWindow window (display);
        clap_test::Offers offers;
        offers.fdSupport = offerFdSupport;
        Plugin plugin (clap_test::pluginId, offers);
        EXPECT_EQ (plugin.registeredDescriptors() > 0, offerFdSupport);
        const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);

        openEditor (plugin, *gui, window);
        EXPECT_TRUE (plugin.pumpUntil ([&] { return server.numPageRequests() > requestsBefore; }, 15000))
            << "the web view never asked for " << server.root();

        gui->destroy (&plugin.get());
        EXPECT_TRUE (plugin.pumpUntil (noChildrenLeft, 15000));
    }

    ::unsetenv ("BRELVON_URL");
    Module::reload();
}

TEST_F (ClapGui, TheModuleUnloadsAndLoadsAgainAfterItsEditorWasOpen)
{
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);

        {
            X11HostWindow window (display);
            Plugin plugin (clap_test::pluginId);
            const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
            ASSERT_NE (gui, nullptr);
            openEditor (plugin, *gui, window);
            gui->destroy (&plugin.get());
            plugin.pumpUntil (noChildrenLeft, 15000);
        }

        EXPECT_TRUE (Module::reload()) << "Brelvon.clap stayed loaded after dlclose";
    }

    Plugin plugin (clap_test::pluginId);
    plugin.activate();
    EXPECT_TRUE (plugin.process().empty());
}
