#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Runs the work on a thread of its own with a stack of stackBytes, as hosts'
// threads that load projects may have, and waits for it. False when no such
// thread can be started.
inline bool runOnSmallStack (size_t stackBytes, std::function<void()> work)
{
    struct SmallStackThread final : juce::Thread
    {
        SmallStackThread (size_t bytes, std::function<void()> w) : juce::Thread ("small stack", bytes), work (std::move (w)) {}
        void run() override { work(); }
        std::function<void()> work;
    };

    SmallStackThread thread (stackBytes, std::move (work));

    if (! thread.startThread())
        return false;

    thread.waitForThreadToExit (-1);
    return true;
}
