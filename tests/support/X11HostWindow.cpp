/*
 * Creates a mapped top-level X11 window and counts the distinct clients that own windows anywhere
 * below it, by walking the window tree and reducing each window id to its client part. Creating
 * and destroying both end in XSync, so the server has handled the requests before they return. The
 * error handler prints an X error and returns, where Xlib's default handler would end the process.
 */
#include "tests/support/X11HostWindow.h"

#include <cstdio>
#include <set>

namespace
{
// The server's default split of a resource id: client bits above 21 bits of resource.
constexpr int resourceBits = 21;

void addClientsBelow (Display* display, ::Window w, std::set<unsigned long>& clients)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
        return;

    for (unsigned int i = 0; i < count; ++i)
    {
        // 0x400003 and 0x400010 both shift down to 2, so one client with many windows counts once.
        clients.insert (children[i] >> resourceBits);
        addClientsBelow (display, children[i], clients);
    }

    XFree (children);
}

int reportXError (Display* display, XErrorEvent* error)
{
    char text[256] = {};
    XGetErrorText (display, error->error_code, text, sizeof (text));
    std::fprintf (stderr, "X error (ignored): %s, request %d, resource 0x%lx\n", text, (int) error->request_code, error->resourceid);
    return 0;
}
}

X11HostWindow::~X11HostWindow()
{
    if (window != 0)
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }
}

bool X11HostWindow::create (uint32_t width, uint32_t height)
{
    if (display == nullptr)
        return false;

    window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, width, height, 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);
    return true;
}

size_t X11HostWindow::numClientsInside() const
{
    std::set<unsigned long> clients;
    addClientsBelow (display, window, clients);
    return clients.size();
}

void X11HostWindow::reportErrorsAndLiveOn()
{
    XSetErrorHandler (reportXError);
}
