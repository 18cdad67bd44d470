#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using clap_test::Module;
using clap_test::Plugin;

namespace
{
// Our live (not yet reaped) children. The test process is a subreaper, so
// orphaned grandchildren (web-view processes whose parent died) count too.
std::vector<std::string> liveChildren()
{
    std::vector<std::string> found;
    auto* proc = ::opendir ("/proc");

    while (auto* entry = ::readdir (proc))
    {
        std::ifstream stat (std::string ("/proc/") + entry->d_name + "/stat");
        std::string line;

        if (! std::getline (stat, line))
            continue;

        const auto afterName = line.rfind (')');

        if (afterName == std::string::npos)
            continue;

        std::istringstream rest (line.substr (afterName + 1));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;

        if (parent == ::getpid() && state != 'Z')
            found.push_back (line.substr (0, afterName + 1));
    }

    ::closedir (proc);
    return found;
}

void reapExitedChildren()
{
    while (::waitpid (-1, nullptr, WNOHANG) > 0) {}
}

bool noChildrenLeft()
{
    reapExitedChildren();
    return liveChildren().empty();
}

// The host's own top-level window, for the editor to embed itself in.
class HostWindow
{
public:
    explicit HostWindow (Display* displayToUse) : display (displayToUse) {}

    ~HostWindow()
    {
        if (window != 0)
        {
            XDestroyWindow (display, window);
            XSync (display, False);
        }
    }

    bool create (uint32_t width, uint32_t height)
    {
        if (display == nullptr)
            return false;

        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, width, height, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
        return true;
    }

    unsigned int numChildWindows() const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree (display, window, &root, &parent, &children, &count);
        XFree (children);
        return count;
    }

    clap_window_t clapWindow() const
    {
        clap_window_t w {};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = window;
        return w;
    }

private:
    Display* display;
    ::Window window = 0;
};

// Creates the editor, embeds and shows it, and waits for its web view.
void openEditor (Plugin& plugin, const clap_plugin_gui_t& gui, HostWindow& window)
{
    const auto& p = plugin.get();
    ASSERT_TRUE (gui.create (&p, CLAP_WINDOW_API_X11, false));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui.get_size (&p, &width, &height));
    EXPECT_GT (width, 0u);
    EXPECT_GT (height, 0u);

    ASSERT_TRUE (window.create (width, height)) << "needs an X server (the test runs under Xvfb)";
    const auto w = window.clapWindow();
    ASSERT_TRUE (gui.set_parent (&p, &w));
    ASSERT_TRUE (gui.show (&p));

    EXPECT_TRUE (plugin.pumpUntil ([&] { return window.numChildWindows() > 0 && ! liveChildren().empty(); }, 15000))
        << "no editor window in ours, or no web-view process";
}

// Xlib's error handler is one for the whole process, and JUCE leaves it to
// the host inside a plug-in. Like a real host, ours reports errors and lives
// on: JUCE's embedded web view may destroy a window the server has already
// dropped with its parent.
int reportXError (Display* display, XErrorEvent* error)
{
    char text[256] = {};
    XGetErrorText (display, error->error_code, text, sizeof (text));
    std::fprintf (stderr, "X error (ignored): %s, request %d, resource 0x%lx\n", text, (int) error->request_code, error->resourceid);
    return 0;
}

// One connection to the X server for all tests, made before any web view
// runs.
class ClapGui : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ (::prctl (PR_SET_CHILD_SUBREAPER, 1), 0);
        XSetErrorHandler (reportXError);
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
    HostWindow window (display);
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

TEST_F (ClapGui, TheModuleUnloadsAndLoadsAgainAfterItsEditorWasOpen)
{
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);

        {
            HostWindow window (display);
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
