// A million blocks with everything changing at once: random incoming MIDI with
// echo on, a host transport that plays, stops and jumps, and another thread
// that switches the direct port, selects tones, loads and stops grooves, sends
// raw messages and takes the editor's events. Nothing may crash, memory must
// stay bounded, and every selected tone must reach the host complete.
#include "processor/BrelvonProcessor.h"
#include "tests/support/NumberedTone.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/ScriptedPlayHead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace
{
constexpr int totalBlocks = 1000000;
constexpr int blockSize = 64;
constexpr double sampleRate = 48000.0;

// Ports that only count what reaches them, so the run itself keeps no record
// that grows with its length.
struct CountingPorts final : MidiOutputSystem
{
    struct Port final : MidiOutputPort
    {
        explicit Port (CountingPorts& ownerToUse) : owner (ownerToUse) {}
        void startBackgroundThread() override {}
        void sendBlockOfMessages (const juce::MidiBuffer& buffer, double, double) override
        {
            owner.sentMessages.fetch_add (buffer.getNumEvents(), std::memory_order_relaxed);
        }
        CountingPorts& owner;
    };

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        juce::Array<juce::MidiDeviceInfo> devices;
        devices.add ({ "Digital Piano MIDI 1", "a" });
        devices.add ({ "USB MIDI Interface", "b" });
        devices.add ({ "Midi Through Port-0", "c" });
        return devices;
    }

    std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) override
    {
        ++opens;
        return identifier == "c" ? nullptr : std::make_unique<Port> (*this);
    }

    std::atomic<juce::int64> sentMessages { 0 };
    std::atomic<int> opens { 0 };
};

juce::var pattern (int n)
{
    juce::Array<juce::var> events;
    for (int i = 0; i < 4 + n % 5; ++i)
    {
        auto* event = new juce::DynamicObject();
        event->setProperty ("beat", i * 0.5);
        event->setProperty ("dur", 0.25 + (n % 3) * 0.5);
        event->setProperty ("note", 36 + (n + i) % 48);
        event->setProperty ("ch", 1 + i % 3);
        events.add (juce::var (event));
    }
    auto* object = new juce::DynamicObject();
    object->setProperty ("lengthBeats", 1.0 + n % 4);
    object->setProperty ("freeRun", n % 2 == 0);
    object->setProperty ("events", events);
    return juce::var (object);
}
// The tone number a block's output selects, if it selects one. The host's
// output holds no incoming MIDI; controllers there come only from tones.
std::optional<int> toneIn (const juce::MidiBuffer& midi)
{
    int msb = -1, lsb = -1, program = -1;
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (message.isControllerOfType (0)) msb = message.getControllerValue();
        else if (message.isControllerOfType (32)) lsb = message.getControllerValue();
        else if (message.isProgramChange()) program = message.getProgramChangeNumber();
    }
    if (msb < 0 || lsb < 0 || program < 0)
        return std::nullopt;
    return msb + 128 * lsb + 16384 * program;
}
} // namespace

TEST (Stress, AMillionBlocksWithEverythingChangingStayBoundedAndSendEveryTone)
{
    auto ports = std::make_unique<CountingPorts>();
    auto& counting = *ports;
    BrelvonProcessor processor (std::move (ports));
    ScriptedPlayHead playHead;
    playHead.playing = true;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.setEcho (true);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (20261220);

    std::atomic<int> lastSeenTone { -1 }, lastSelectedTone { -1 };
    std::atomic<bool> audioDone { false };
    // Counted on the message thread, read by the block loop to know when enough has happened.
    std::atomic<int> switches { 0 }, selections { 0 }, patternLoads { 0 };
    int unconfirmed = 0;
    juce::int64 editorEvents = 0;

    // The "message thread": every operation the page can start, as fast as it goes.
    std::thread messageThread ([&]
    {
        juce::Random actions (7);
        const char* const portNames[] { "Digital Piano MIDI 1", "USB MIDI Interface", "auto", "", "Midi Through Port-0", "gone" };
        EditorMidiEvent event;
        int k = 0;

        while (! audioDone.load())
        {
            switch (actions.nextInt (6))
            {
                case 0:
                    processor.selectDirectOutput (portNames[actions.nextInt ((int) std::size (portNames))]);
                    ++switches;
                    break;
                case 1:
                {
                    processor.selectTone (numberedTone (++k));
                    lastSelectedTone = k;
                    ++selections;

                    // Now and then wait until that tone has been seen whole on the host's output.
                    if (k % 200 == 0)
                    {
                        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (2);
                        while (lastSeenTone.load() != k && ! audioDone.load() && std::chrono::steady_clock::now() < deadline)
                            std::this_thread::yield();
                        if (lastSeenTone.load() != k && ! audioDone.load())
                            ++unconfirmed;
                    }
                    break;
                }
                case 2:
                    processor.getGroove().loadPattern (pattern (actions.nextInt (100)));
                    ++patternLoads;
                    break;
                case 3:
                    processor.getGroove().stop();
                    break;
                case 4:
                    processor.queueMidi (juce::MidiMessage::noteOn (1 + actions.nextInt (16), actions.nextInt (128), (juce::uint8) 90));
                    break;
                default:
                    while (processor.popEditorEvent (event))
                        ++editorEvents;
                    std::this_thread::sleep_for (std::chrono::microseconds (50));
                    break;
            }
        }

        // The last word: one more tone, which must reach the host.
        processor.selectTone (numberedTone (++k));
        lastSelectedTone = k;
        ++selections;
    });

    long startKb = 0;
    const auto started = std::chrono::steady_clock::now();

    // A million blocks at least, and on until the other thread has had its turns too: a fast block
    // loop on a busy or two-core machine can otherwise finish before the port was switched much.
    const auto activityDeadline = started + std::chrono::seconds (60);
    const auto enoughHappened = [&]
    {
        return (switches.load() > 100 && selections.load() > 100 && patternLoads.load() > 100)
            || std::chrono::steady_clock::now() > activityDeadline;
    };

    int blocksRun = 0;
    for (; blocksRun < totalBlocks || ! enoughHappened(); ++blocksRun)
    {
        if (blocksRun == 10000)
            startKb = residentKilobytes();

        // The host plays on, and now and then stops, jumps or changes tempo.
        switch (random.nextInt (2000))
        {
            case 0: playHead.playing = ! playHead.playing; break;
            case 1: playHead.ppq = random.nextDouble() * 512.0; break;
            case 2: playHead.bpm = 60.0 + random.nextDouble() * 180.0; break;
            default: break;
        }

        midi.clear();
        for (int i = random.nextInt (4); --i >= 0;)
        {
            const int channel = 1 + random.nextInt (16);
            const auto sample = random.nextInt (blockSize);
            switch (random.nextInt (4))
            {
                case 0:  midi.addEvent (juce::MidiMessage::noteOn (channel, random.nextInt (128), (juce::uint8) (1 + random.nextInt (127))), sample); break;
                case 1:  midi.addEvent (juce::MidiMessage::noteOff (channel, random.nextInt (128)), sample); break;
                case 2:  midi.addEvent (juce::MidiMessage::controllerEvent (channel, random.nextInt (120), random.nextInt (128)), sample); break;
                default: midi.addEvent (juce::MidiMessage::pitchWheel (channel, random.nextInt (16384)), sample); break;
            }
        }

        processor.processBlock (audio, midi);

        playHead.advance (blockSize, sampleRate);

        if (const auto tone = toneIn (midi))
            lastSeenTone = *tone;
    }

    audioDone = true;
    messageThread.join();

    // The block after the last selection.
    midi.clear();
    processor.processBlock (audio, midi);
    if (const auto tone = toneIn (midi))
        lastSeenTone = *tone;

    const long endKb = residentKilobytes();
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf ("blocks %d in %.1f s; port switches %d (opens %d); tone selections %d; pattern loads %d; "
                 "editor events taken %lld; messages to the port %lld; resident %ld kB at block 10000, %ld kB at the end\n",
                 blocksRun + 1, seconds, switches.load(), counting.opens.load(), selections.load(), patternLoads.load(),
                 (long long) editorEvents, (long long) counting.sentMessages.load(), startKb, endKb);

    EXPECT_EQ (lastSeenTone.load(), lastSelectedTone.load() % 2097152) << "the last selected tone reaches the host";
    EXPECT_EQ (unconfirmed, 0) << "tones not seen on the host's output within 2 s of their selection";
    EXPECT_GT (switches.load(), 100);
    EXPECT_GT (selections.load(), 100);
    EXPECT_GT (patternLoads.load(), 100);
    EXPECT_GT (counting.sentMessages.load(), 0);
    EXPECT_LT (endKb - startKb, 64 * 1024) << "resident memory grew from " << startKb << " kB to " << endKb << " kB";
}
