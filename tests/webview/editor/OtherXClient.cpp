/*
 * Plays a foreign X client: it opens connections of its own, so the server treats its requests as
 * another program's. The atoms' connection stays open as long as its WindowManagerAtoms object,
 * while the two free functions each open one, use it and close it on return. findEmbeddedWindow
 * supplies the window id that resizeThenRequestClose then resizes. When the display cannot be
 * opened, they answer 0 and false, and no atoms are made.
 */
#include "OtherXClient.h"

#include <X11/Xlib.h>

#include <memory>

namespace other_x_client
{
namespace
{
struct CloseDisplay
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};

using DisplayConnection = std::unique_ptr<Display, CloseDisplay>;

DisplayConnection connect() { return DisplayConnection { XOpenDisplay (nullptr) }; }

// With wantGrandchild it asks each child in turn for its own first child and stops at the first
// hit, so a childless first window is passed over. The inner call passes false, which limits the
// recursion to one level.
Window firstChild (Display* display, Window parent, bool wantGrandchild)
{
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) == 0)
        return 0;

    Window found = 0;

    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = wantGrandchild ? firstChild (display, children[i], false) : children[i];

    // Xlib allocates the list, so it is freed here, after the last read of children[i].
    if (children != nullptr)
        XFree (children);

    return found;
}
} // namespace

struct WindowManagerAtoms::Connection
{
    DisplayConnection display = connect();
};

WindowManagerAtoms::WindowManagerAtoms() : connection (std::make_unique<Connection>())
{
    if (auto* display = connection->display.get())
    {
        XInternAtom (display, "WM_PROTOCOLS", False);
        XInternAtom (display, "WM_DELETE_WINDOW", False);
        XSync (display, False);
    }
}

WindowManagerAtoms::~WindowManagerAtoms() = default;

unsigned long findEmbeddedWindow (unsigned long topLevel)
{
    const auto display = connect();
    return display != nullptr ? firstChild (display.get(), (Window) topLevel, true) : 0;
}

bool resizeThenRequestClose (unsigned long embedded, int width, int height, unsigned long topLevel)
{
    const auto display = connect();

    if (display == nullptr)
        return false;

    XMoveResizeWindow (display.get(), (Window) embedded, 0, 0, (unsigned int) width, (unsigned int) height);

    XEvent close {};
    close.xclient.type = ClientMessage;
    close.xclient.window = (Window) topLevel;
    close.xclient.message_type = XInternAtom (display.get(), "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = (long) XInternAtom (display.get(), "WM_DELETE_WINDOW", False);
    close.xclient.data.l[1] = CurrentTime;

    const auto sent = XSendEvent (display.get(), (Window) topLevel, False, NoEventMask, &close) != 0;
    // XSendEvent only queues the request; this round trip makes the server handle the resize and
    // the event before the connection closes.
    XSync (display.get(), False);
    return sent;
}
} // namespace other_x_client
