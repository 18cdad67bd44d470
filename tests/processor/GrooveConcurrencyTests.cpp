#include "GrooveTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bitset>
#include <thread>

// The message thread loads and stops patterns (one bringing a fill) while
// the audio thread plays them; whatever the interleaving, the note stream
// stays consistent (no note struck twice, none released that was not held)
// and the final stop leaves nothing sounding.
TEST (GrooveConcurrency, LoadAndStopAgainstPlaybackLeaveNoNoteHanging)
{
    GroovePlayer player;

    const std::vector<juce::var> patterns {
        parsePattern (R"({"lengthBeats":1,"events":[{"beat":0,"dur":0.5},{"beat":0.5,"note":62,"ch":3},{"beat":0.25,"note":64,"dur":1}]})"),
        parsePattern (R"({"freeRun":true,"lengthBeats":0.5,"events":[{"beat":0,"dur":0.125,"note":64},{"beat":0.25,"dur":0.25},{"beat":0.375,"note":62,"ch":3,"dur":0.375}],)"
                      R"("barBeats":0.5,"fill":[{"beat":0.125,"dur":0.5,"note":64},{"beat":0.25,"note":70}]})"),
        parsePattern (R"({"freeRun":true,"lengthBeats":2,"events":[{"beat":0.5,"dur":1.75,"note":67,"ch":16},{"beat":1,"dur":0.5},{"beat":1.25,"dur":0.25}]})"),
    };

    constexpr int messageOperations = 20000;
    constexpr long minimumBlocks = 20000;
    std::atomic<bool> messageThreadDone { false };
    std::atomic<long> blocks { 0 };

    std::bitset<2048> sounding;
    long violations = 0, noteOns = 0;

    auto audioBlock = [&] (bool playing, double ppq)
    {
        juce::MidiBuffer buffer;
        player.process (buffer, 64, 48000.0, playing, ppq, 480.0);

        for (const auto& n : toNotes (buffer))
        {
            const auto index = (size_t) ((n.status & 0x0f) * 128 + n.data1);

            if ((n.status & 0xf0) == 0x90)
            {
                violations += sounding.test (index) ? 1 : 0;
                sounding.set (index);
                ++noteOns;
            }
            else
            {
                violations += sounding.test (index) ? 0 : 1;
                sounding.reset (index);
            }
        }
    };

    std::thread audio ([&]
    {
        double ppq = 0.0;

        while (! messageThreadDone.load())
        {
            // Mostly contiguous host playback, with stretches stopped and a jump now and then.
            const long phase = blocks.load() % 1000;
            const bool playing = phase < 700;
            if (phase == 350)
                ppq += 3.0;

            audioBlock (playing, ppq);
            if (playing)
                ppq += 64 / 48000.0 * (480.0 / 60.0);
            ++blocks;
        }

        // The final stop, now without a competing message thread.
        audioBlock (true, ppq);
        audioBlock (false, ppq);
    });

    // Keeps loading and stopping for as long as the audio thread plays.
    for (int i = 0; i < messageOperations || blocks.load() < minimumBlocks; ++i)
    {
        if (i % 5 == 4)
            player.stop();
        else
            player.loadPattern (patterns[(size_t) i % patterns.size()]);

        if (i % 64 == 0)
            std::this_thread::yield();
    }

    player.stop();
    messageThreadDone = true;
    audio.join();

    EXPECT_GE (blocks.load(), minimumBlocks);
    EXPECT_GT (noteOns, 1000);
    EXPECT_EQ (violations, 0);
    EXPECT_TRUE (sounding.none()) << sounding.count() << " notes left sounding";
}
