#pragma once

// A second connection to the X server, acting as another program would (the
// window manager, or the web view's own process): what it does reaches the
// editor's program as X events, in the order it was done.
#include <memory>

namespace other_x_client
{
// Makes the atoms of the window manager's close request, as every desktop's
// window manager has; under a bare X server nobody has, and JUCE only looks
// them up when it starts. Kept while it lives: the server forgets its atoms
// when its last connection closes.
class WindowManagerAtoms
{
public:
    WindowManagerAtoms();
    ~WindowManagerAtoms();

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

// The first window two levels below `topLevel`: the web view's own window
// inside the editor's embedding window. 0 when there is none (yet).
unsigned long findEmbeddedWindow (unsigned long topLevel);

// Resizes `embedded` to width by height, then asks `topLevel` to close, as a
// window manager does when its close button is pressed; both are done by the
// server before this returns.
bool resizeThenRequestClose (unsigned long embedded, int width, int height, unsigned long topLevel);
} // namespace other_x_client
