#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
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

    // How many X clients own windows inside ours: the editor's (JUCE in the
    // plug-in) and, once JUCE's message loop has handled the web-view
    // process's answer and embedded its window, that process's too.
    size_t numClientsInside() const
    {
        std::set<unsigned long> clients;
        addClientsBelow (window, clients);
        return clients.size();
    }

    clap_window_t clapWindow() const
    {
        clap_window_t w {};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = window;
        return w;
    }

private:
    // The server's default split of a resource id: client bits above 21 bits of resource.
    static constexpr int resourceBits = 21;

    void addClientsBelow (::Window w, std::set<unsigned long>& clients) const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return;

        for (unsigned int i = 0; i < count; ++i)
        {
            clients.insert (children[i] >> resourceBits);
            addClientsBelow (children[i], clients);
        }

        XFree (children);
    }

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

    EXPECT_TRUE (plugin.pumpUntil ([&] { return window.numClientsInside() >= 2 && ! liveChildren().empty(); }, 15000))
        << "the web view's window never came into ours";
}

// Answers every request on 127.0.0.1 with a small page, counting them.
class PageServer
{
public:
    PageServer()
    {
        listener = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);

        if (::bind (listener, reinterpret_cast<sockaddr*> (&address), length) == 0 && ::listen (listener, 8) == 0)
            ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);

        port = ntohs (address.sin_port);
        thread = std::thread ([this] { serve(); });
    }

    ~PageServer()
    {
        ::shutdown (listener, SHUT_RDWR);   // ends the blocked accept
        thread.join();
        ::close (listener);
    }

    std::string root() const { return "http://127.0.0.1:" + std::to_string (port) + "/"; }
    int numPageRequests() const { return requests.load(); }

private:
    void serve()
    {
        for (;;)
        {
            const auto connection = ::accept (listener, nullptr, nullptr);

            if (connection < 0)
                return;

            char request[4096];
            const auto received = ::recv (connection, request, sizeof (request), 0);

            if (received > 0 && std::string (request, (size_t) received).rfind ("GET / ", 0) == 0)
                ++requests;

            const std::string body = "<!doctype html><title>page</title><p>page</p>";
            const auto reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string (body.size())
                             + "\r\nConnection: close\r\n\r\n" + body;
            ::send (connection, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close (connection);
        }
    }

    int listener = -1;
    int port = 0;
    std::atomic<int> requests { 0 };
    std::thread thread;
};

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

        HostWindow window (display);
        Plugin plugin (clap_test::pluginId, offerFdSupport);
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
