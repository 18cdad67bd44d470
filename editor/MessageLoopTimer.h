#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

// Calls a function on the message thread at a fixed interval while running.
// On Linux the interval comes from a timer descriptor in the message loop
// itself, so a tick wakes the message thread once and nothing else; a
// juce::Timer there wakes JUCE's timer thread two or three times a tick as
// well, which costs an idle editor about a quarter of a percent of a core at
// 30 ticks a second. Elsewhere, and should the descriptor be refused, it is a
// juce::Timer (the Windows path is not verifiable on the Linux build machines).
class MessageLoopTimer : private juce::Timer
{
public:
    explicit MessageLoopTimer (std::function<void()> callback);
    ~MessageLoopTimer() override;

    // Message thread. Restarts the interval when already running.
    void start (int intervalMs);
    void stop();
    bool isRunning() const;

private:
    void timerCallback() override;

    std::function<void()> callback;

    // The registered descriptor's state, shared with the callback the message
    // loop holds: the loop may call a copy once more after it was removed.
    struct Descriptor;
    std::shared_ptr<Descriptor> descriptor;
};
