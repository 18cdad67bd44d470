#include "Tripwires.h"

#include "processor/BrelvonProcessor.h"
#include "tests/support/FakeMidiOutputSystem.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{
constexpr int blockSize = 256;
constexpr double sampleRate = 48000.0;

// What JUCE's own VST3 wrapper reserves for its MidiBuffer (2048 bytes); a
// block here needs far less: 16 incoming events, then the host program, the
// three tone messages, 8 raw messages and a few groove notes, each stored as
// its bytes plus 6 bytes of position and size.
constexpr int hostMidiBufferBytes = 2048;

struct PlayingHost : juce::AudioPlayHead
{
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (true);
        position.setBpm (120.0);
        position.setPpqPosition (ppq);
        return position;
    }
};

juce::var sixteenNoteGroove()
{
    juce::Array<juce::var> events;

    for (int i = 0; i < 16; ++i)
    {
        auto* event = new juce::DynamicObject();
        event->setProperty ("beat", i * 0.25);
        event->setProperty ("dur", 0.2);
        event->setProperty ("note", 48 + i);
        event->setProperty ("ch", 1 + i % 3);
        events.add (juce::var (event));
    }

    auto* pattern = new juce::DynamicObject();
    pattern->setProperty ("lengthBeats", 4.0);
    pattern->setProperty ("events", events);
    return juce::var (pattern);
}

juce::var aTone()
{
    return juce::JSON::parse (R"({"name":"Grand","id":"g1","msb":0,"lsb":68,"pc":1,"ch":1})");
}
} // namespace

// Without this the tripwire test below could pass because nothing is counted.
TEST (RealtimeTripwires, CountAllocationsReleasesAndLocksOnlyOnTheWatchedThread)
{
    // Volatile, so the compiler cannot drop the allocations as unused.
    static int* volatile object;
    static void* volatile memory;
    std::mutex mutex;
    const auto before = tripwireCounts();

    {
        WatchThisThread watch;
        object = new int (7);
        delete object;
        memory = std::malloc (16);
        std::free (memory);
        const std::lock_guard<std::mutex> hold (mutex);
    }

    object = new int (8);
    delete object;

    const auto after = tripwireCounts();
    EXPECT_EQ (after.allocations - before.allocations, 2);
    EXPECT_EQ (after.releases - before.releases, 2);
    EXPECT_EQ (after.mutexLocks - before.mutexLocks, 1);
}

// The audio thread's steady state with everything at work: incoming MIDI with
// echo to an open direct port, a host program, a tone and raw messages
// pending, and a groove playing. None of it may touch the heap or a mutex.
TEST (RealtimeTripwires, TheBlockCallbackNeverAllocatesNorLocksInSteadyState)
{
    FakeMidiOutputs outputs ({ "Digital Piano" }, 200000);
    BrelvonProcessor processor (outputs.createSystem());
    PlayingHost host;

    processor.prepareToPlay (sampleRate, blockSize);
    processor.setPlayHead (&host);
    ASSERT_TRUE ((bool) processor.selectDirectOutput ("Digital Piano").getProperty ("ok", false));
    processor.setEcho (true);
    processor.getGroove().loadPattern (sixteenNoteGroove());
    const auto tone = aTone();

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (hostMidiBufferBytes);

    long grooveNotes = 0;
    TripwireCounts watched;

    constexpr int warmUpBlocks = 32, watchedBlocks = 4000;

    for (int block = 0; block < warmUpBlocks + watchedBlocks; ++block)
    {
        // The host's and the message thread's part, not watched.
        midi.clear();
        for (int i = 0; i < 16; ++i)
        {
            const auto status = (juce::uint8) ((i % 4 == 3 ? 0xe0 : i % 2 == 0 ? 0x90 : 0xb0) + i % 16);
            const juce::uint8 message[] { status, (juce::uint8) (40 + i), (juce::uint8) (block % 128) };
            midi.addEvent (message, 3, i * 16);
        }

        processor.setCurrentProgram (block % 128);
        processor.selectTone (tone);
        for (int i = 0; i < 8; ++i)
            processor.queueMidi (juce::MidiMessage::controllerEvent (1 + i % 16, 7, block % 128));

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (audio.getWritePointer (channel), 0.25f, blockSize);

        const auto before = tripwireCounts();
        {
            WatchThisThread watch;
            processor.processBlock (audio, midi);
        }
        const auto after = tripwireCounts();

        if (block >= warmUpBlocks)
        {
            watched.allocations += after.allocations - before.allocations;
            watched.releases += after.releases - before.releases;
            watched.mutexLocks += after.mutexLocks - before.mutexLocks;
        }

        for (const auto metadata : midi)
            grooveNotes += metadata.getMessage().isNoteOn() ? 1 : 0;

        host.ppq += blockSize / sampleRate * 2.0;

        // The editor's timer empties the capture queue now and then.
        for (EditorMidiEvent event; processor.popEditorEvent (event);) {}
    }

    EXPECT_EQ (watched, TripwireCounts {}) << watched.allocations << " allocations, " << watched.releases
                                           << " releases, " << watched.mutexLocks << " mutex locks";

    // The work the blocks were meant to do did happen.
    const auto port = outputs.lastOpened();
    ASSERT_NE (port, nullptr);
    EXPECT_EQ (port->sends, 2 * (warmUpBlocks + watchedBlocks));
    EXPECT_EQ (port->dropped, 0);
    EXPECT_GT (grooveNotes, 150); // 43 beats of four notes each
}
