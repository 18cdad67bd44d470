#include "PortFixture.h"

#include <atomic>
#include <thread>

namespace
{
constexpr int cycles = 2000;
constexpr int blocksAhead = 16;
constexpr int blocksPerPhase = 2;

juce::String hexOf (const juce::MidiMessage& message)
{
    return juce::String::toHexString (message.getRawData(), message.getRawDataSize());
}

using PortReturnWhilePlaying = PortFixture;

// The system's notices arrive on the message thread while the audio thread
// keeps sending blocks with echo on: the port is lost, comes back, is greeted
// with the tone and installed, and now and then a panic is asked for. Every
// returned port gets the tone first and once, nothing is sent to a port before
// it is started, and the page hears of every loss and return in turn.
TEST_F (PortReturnWhilePlaying, NoticesAgainstRunningBlocks)
{
    auto& p = createProcessor ({ "Digital Piano" });
    p.setEcho (true);
    ASSERT_TRUE ((bool) p.selectDirectOutput ("Digital Piano")["ok"]);
    p.selectTone (juce::JSON::parse (R"({"msb":5,"lsb":7,"pc":11,"ch":3})"));

    std::atomic<int> blocksDone { 0 };
    std::atomic<int> blocksAllowed { blocksAhead };
    std::atomic<bool> stop { false };

    // Never far ahead of the last notice, so every port's record stays within
    // its reserved storage.
    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> audio (2, 64);
        juce::MidiBuffer midi;
        midi.ensureSize (2048);

        for (int block = 0; ! stop.load();)
        {
            if (block >= blocksAllowed.load())
            {
                std::this_thread::yield();
                continue;
            }

            midi.clear();
            midi.addEvent (juce::MidiMessage::pitchWheel (1, block % 16384), 0);
            p.queueMidi (juce::MidiMessage::controllerEvent (1, 7, block % 128));
            p.processBlock (audio, midi);
            blocksDone.store (++block);
        }
    });

    const auto letBlocksRun = [&]
    {
        const int from = blocksDone.load();
        blocksAllowed.store (from + blocksAhead);

        while (blocksDone.load() < from + blocksPerPhase)
            std::this_thread::yield();
    };

    std::vector<juce::String> events;
    letBlocksRun();

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        outputs.unplug ("Digital Piano");
        letBlocksRun();

        if (cycle % 5 == 0)
            p.sendPanic();

        outputs.plugIn ("Digital Piano");
        letBlocksRun();

        for (DirectPort::Event event; p.popPortEvent (event);)
            events.push_back (event.kind == DirectPort::Event::Kind::lost ? "lost" : "back");
    }

    stop.store (true);
    audioThread.join();

    ASSERT_EQ (outputs.opened().size(), (size_t) cycles + 1);

    for (size_t i = 0; i < outputs.opened().size(); ++i)
    {
        const auto& port = *outputs.opened()[i];
        SCOPED_TRACE ("port " + juce::String ((int) i));
        EXPECT_EQ (port.closed, i + 1 < outputs.opened().size());
        EXPECT_EQ (port.sendsBeforeStart, 0);
        EXPECT_EQ (port.dropped, 0);

        if (i == 0)
            continue;

        ASSERT_GE (port.messages.size(), 3u);
        EXPECT_EQ (hexOf (port.messages[0].message) + " " + hexOf (port.messages[1].message) + " "
                       + hexOf (port.messages[2].message),
                   "b2 00 05 b2 20 07 c2 0b");
        EXPECT_EQ (port.messages[2].sendIndex, 0) << "the tone goes out before any block";

        int programs = 0;
        for (const auto& sent : port.messages)
            programs += sent.message.isProgramChange() ? 1 : 0;
        EXPECT_EQ (programs, 1);
    }

    ASSERT_EQ (events.size(), (size_t) cycles * 2);
    for (size_t i = 0; i < events.size(); ++i)
        ASSERT_EQ (events[i], i % 2 == 0 ? "lost" : "back") << i;
}
} // namespace
