#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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
}

TEST (ClapGui, EditorOpensInTheHostsWindowAndClosesWithoutLeavingProcesses)
{
    ASSERT_EQ (::prctl (PR_SET_CHILD_SUBREAPER, 1), 0);
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "needs an X server (the test runs under Xvfb)";

    {
        Plugin plugin (clap_test::pluginId);
        const auto& p = plugin.get();
        const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);
        EXPECT_TRUE (gui->is_api_supported (&p, CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE (gui->is_api_supported (&p, CLAP_WINDOW_API_X11, true));
        EXPECT_FALSE (gui->is_api_supported (&p, CLAP_WINDOW_API_WAYLAND, false));

        ASSERT_TRUE (gui->create (&p, CLAP_WINDOW_API_X11, false));
        uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->get_size (&p, &width, &height));
        EXPECT_GT (width, 0u);
        EXPECT_GT (height, 0u);

        const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, width, height, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);

        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        ASSERT_TRUE (gui->set_parent (&p, &window));
        ASSERT_TRUE (gui->show (&p));

        const auto embeddedWindows = [&]
        {
            ::Window root = 0, parentOfParent = 0, *children = nullptr;
            unsigned int count = 0;
            XQueryTree (display, parent, &root, &parentOfParent, &children, &count);
            XFree (children);
            return count;
        };

        EXPECT_TRUE (plugin.pumpUntil ([&] { return embeddedWindows() > 0 && ! liveChildren().empty(); }, 15000))
            << "no editor window in ours, or no web-view process";

        // The host drags the window: the editor follows within its limits.
        EXPECT_TRUE (gui->can_resize (&p));
        uint32_t tiny = 1, flat = 1;
        ASSERT_TRUE (gui->adjust_size (&p, &tiny, &flat));
        EXPECT_GT (tiny, 1u);
        EXPECT_GT (flat, 1u);

        uint32_t wider = width + 100, taller = height + 50;
        ASSERT_TRUE (gui->adjust_size (&p, &wider, &taller));
        ASSERT_TRUE (gui->set_size (&p, wider, taller));
        uint32_t nowWidth = 0, nowHeight = 0;
        gui->get_size (&p, &nowWidth, &nowHeight);
        EXPECT_EQ (nowWidth, wider);
        EXPECT_EQ (nowHeight, taller);

        plugin.pump (500);
        EXPECT_TRUE (gui->hide (&p));
        gui->destroy (&p);

        EXPECT_TRUE (plugin.pumpUntil ([] { reapExitedChildren(); return liveChildren().empty(); }, 15000));

        for (const auto& child : liveChildren())
            ADD_FAILURE() << "left behind: " << child;

        XDestroyWindow (display, parent);
    }

    XCloseDisplay (display);
}
