/*
 * Checks a timer that ticks through a descriptor registered with JUCE's Linux message loop. The
 * test thread runs that loop itself for a set time, so the ticks arrive on it and plain counters
 * are enough. Comparing the registered descriptors before and after shows whether the timer joined
 * or left the loop.
 */
#include "editor/MessageLoopTimer.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

// The tick comes from a descriptor of the message loop's own, not from JUCE's
// timer thread: that is what makes an idle tick cost one wake-up.
TEST (MessageLoopTimer, TicksFromADescriptorOfTheMessageLoopAtItsInterval)
{
    // Other descriptors may be registered already, so the tests compare with this state instead of
    // with fixed numbers.
    const auto before = loopDescriptors();
    int ticks = 0;
    bool onMessageThread = true;
    MessageLoopTimer timer ([&]
    {
        ++ticks;
        // One tick on another thread turns the flag false for good.
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    timer.start (20);
    EXPECT_TRUE (timer.isRunning());
    EXPECT_EQ (loopDescriptors().size(), before.size() + 1);

    runMessageLoopFor (std::chrono::milliseconds (500));

    // 25 at exactly 20 ms; the bounds only rule out a wrong interval.
    EXPECT_GE (ticks, 10);
    EXPECT_LE (ticks, 30);
    EXPECT_TRUE (onMessageThread);
}

TEST (MessageLoopTimer, StoppingOrDestroyingEndsTheTicksAndLeavesTheLoop)
{
    const auto before = loopDescriptors();
    int ticks = 0, ticksOfDestroyed = 0;
    MessageLoopTimer stopped ([&] { ++ticks; });
    auto destroyed = std::make_unique<MessageLoopTimer> ([&] { ++ticksOfDestroyed; });

    stopped.start (10);
    destroyed->start (10);
    runMessageLoopFor (std::chrono::milliseconds (100));
    // Both timers must have ticked by now, or the unchanged counts below would prove nothing.
    ASSERT_GT (ticks, 0);
    ASSERT_GT (ticksOfDestroyed, 0);

    stopped.stop();
    destroyed.reset();
    const auto ticksWhenStopped = ticks, destroyedTicksWhenGone = ticksOfDestroyed;
    EXPECT_FALSE (stopped.isRunning());
    EXPECT_EQ (loopDescriptors(), before);

    runMessageLoopFor (std::chrono::milliseconds (100));
    EXPECT_EQ (ticks, ticksWhenStopped);
    EXPECT_EQ (ticksOfDestroyed, destroyedTicksWhenGone);
}

TEST (MessageLoopTimer, StartingAgainKeepsOneDescriptorWithTheNewInterval)
{
    const auto before = loopDescriptors();
    int ticks = 0;
    MessageLoopTimer timer ([&] { ++ticks; });

    // At this interval no tick would come within the 200 ms below, so the ticks counted there show
    // that the second start took effect.
    timer.start (1000);
    timer.start (10);
    EXPECT_EQ (loopDescriptors().size(), before.size() + 1);

    runMessageLoopFor (std::chrono::milliseconds (200));
    EXPECT_GE (ticks, 5);
}
