#include "tests/support/Tripwires.h"

#include "processor/BrelvonProcessor.h"
#include "tests/support/FakeMidiOutputSystem.h"
#include "tests/support/ScriptedPlayHead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace
{
constexpr int blockSize = 256;
constexpr double sampleRate = 48000.0;

// What JUCE's own VST3 wrapper reserves for its MidiBuffer (2048 bytes); a
// block here needs far less: 16 incoming events, then the host program, the
// tone's eight messages (with its mixer), 8 raw messages and a few groove notes, each stored as
// its bytes plus 6 bytes of position and size. (A full raw-message queue, 511
// messages in one block, needs about 4.6 KB and would grow such a buffer once.)
constexpr int hostMidiBufferBytes = 2048;

juce::Array<juce::var> sixteenNotes (int lowestNote)
{
    juce::Array<juce::var> events;

    for (int i = 0; i < 16; ++i)
    {
        auto* event = new juce::DynamicObject();
        event->setProperty ("beat", i * 0.25);
        event->setProperty ("dur", 0.2);
        event->setProperty ("note", lowestNote + i);
        event->setProperty ("ch", 1 + i % 3);
        events.add (juce::var (event));
    }

    return events;
}

// With a fill, which plays a bar of other notes from the next bar line.
juce::var sixteenNoteGroove (bool withFill = false)
{
    auto* pattern = new juce::DynamicObject();
    pattern->setProperty ("lengthBeats", 4.0);
    pattern->setProperty ("barBeats", 2.0);
    pattern->setProperty ("events", sixteenNotes (48));

    if (withFill)
        pattern->setProperty ("fill", sixteenNotes (72));

    return juce::var (pattern);
}

juce::var aTone()
{
    return juce::JSON::parse (R"({"name":"Grand","id":"g1","msb":0,"lsb":68,"pc":1,"ch":1,)"
                             R"("mixer":{"volume":100,"expression":127,"pan":64,"reverb":40,"chorus":0}})");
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

// A processor with an open direct port, echo on and a groove playing, and the
// host's side of each block: 16 incoming messages (notes, controllers, pitch
// bends) in a pre-sized buffer, then the block callback, which alone is watched.
struct TripwireRig
{
    TripwireRig()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        host.playing = true;
        processor.setPlayHead (&host);
        opened = (bool) processor.selectDirectOutput ("Digital Piano").getProperty ("ok", false);
        processor.setEcho (true);
        processor.getGroove().loadPattern (sixteenNoteGroove());
        midi.ensureSize (hostMidiBufferBytes);
    }

    void hostBlock (int block, bool counted)
    {
        midi.clear();
        for (int i = 0; i < 16; ++i)
        {
            const auto status = (juce::uint8) ((i % 4 == 3 ? 0xe0 : i % 2 == 0 ? 0x90 : 0xb0) + i % 16);
            const juce::uint8 message[] { status, (juce::uint8) (40 + i), (juce::uint8) (block % 128) };
            midi.addEvent (message, 3, i * 16);
        }

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (audio.getWritePointer (channel), 0.25f, blockSize);

        const auto before = tripwireCounts();
        {
            WatchThisThread watch;
            processor.processBlock (audio, midi);
        }
        const auto after = tripwireCounts();

        if (counted)
        {
            watched.allocations += after.allocations - before.allocations;
            watched.releases += after.releases - before.releases;
            watched.mutexLocks += after.mutexLocks - before.mutexLocks;
        }

        for (const auto metadata : midi)
        {
            grooveNotes += metadata.getMessage().isNoteOn() ? 1 : 0;
            fillNotes += metadata.getMessage().isNoteOn() && metadata.getMessage().getNoteNumber() >= 72 ? 1 : 0;
        }

        host.advance (blockSize, sampleRate);
    }

    // The message thread's part of a block: a host program, a tone and 8 raw messages.
    void messageThreadWork (int round)
    {
        processor.setCurrentProgram (round % 128);
        processor.selectTone (tone);
        for (int i = 0; i < 8; ++i)
            processor.queueMidi (juce::MidiMessage::controllerEvent (1 + i % 16, 7, round % 128));

        // The editor's timer empties the capture queue.
        for (EditorMidiEvent event; processor.popEditorEvent (event);) {}
    }

    FakeMidiOutputs outputs { { "Digital Piano" }, 200000 };
    BrelvonProcessor processor { outputs.createSystem() };
    ScriptedPlayHead host;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
    const juce::var tone = aTone();
    bool opened = false;

    TripwireCounts watched;
    long grooveNotes = 0;
    long fillNotes = 0;
};

constexpr int warmUpBlocks = 32, watchedBlocks = 4000;

std::string describe (const TripwireCounts& counts)
{
    return std::to_string (counts.allocations) + " allocations, " + std::to_string (counts.releases)
           + " releases, " + std::to_string (counts.mutexLocks) + " mutex locks";
}

// The audio thread's steady state with everything at work: incoming MIDI with
// echo to an open direct port, a host program, a tone and raw messages
// pending, and a groove playing. None of it may touch the heap or a mutex.
TEST (RealtimeTripwires, TheBlockCallbackNeverAllocatesNorLocksInSteadyState)
{
    TripwireRig rig;
    ASSERT_TRUE (rig.opened);

    for (int block = 0; block < warmUpBlocks + watchedBlocks; ++block)
    {
        rig.messageThreadWork (block);
        rig.hostBlock (block, block >= warmUpBlocks);
    }

    EXPECT_EQ (rig.watched, TripwireCounts {}) << describe (rig.watched);

    // The work the blocks were meant to do did happen.
    const auto port = rig.outputs.lastOpened();
    ASSERT_NE (port, nullptr);
    EXPECT_EQ (port->sends, 2 * (warmUpBlocks + watchedBlocks));
    EXPECT_EQ (port->dropped, 0);
    EXPECT_GT (rig.grooveNotes, 150); // 43 beats of four notes each

    const auto chorusSends = std::count_if (port->messages.begin(), port->messages.end(), [] (const auto& sent)
    {
        return sent.message.isControllerOfType (93);
    });
    EXPECT_EQ (chorusSends, warmUpBlocks + watchedBlocks) << "every block sent the tone with its mixer";
}

// The same with the message thread at work meanwhile, loading and stopping
// grooves too, with fills that start and end in the watched blocks: a lock
// the audio thread finds taken must make it skip, never wait, and nothing it
// does then may allocate. The message thread does one
// round of work per block, as the page does: a flood of raw messages filling
// the queue would outgrow the host's buffer (see hostMidiBufferBytes).
TEST (RealtimeTripwires, TheBlockCallbackStaysSoWhileTheMessageThreadWorks)
{
    TripwireRig rig;
    ASSERT_TRUE (rig.opened);
    const auto groove = sixteenNoteGroove (true);
    std::atomic<int> blocksDone { 0 };

    std::thread audio ([&]
    {
        for (int block = 0; block < warmUpBlocks + watchedBlocks; ++block)
        {
            rig.hostBlock (block, block >= warmUpBlocks);
            blocksDone = block + 1;
            std::this_thread::yield();
        }
    });

    for (int round = 0; blocksDone.load() < warmUpBlocks + watchedBlocks; ++round)
    {
        rig.messageThreadWork (round);

        if (round % 64 == 63)
            rig.processor.getGroove().stop();
        if (round % 16 == 0)
            rig.processor.getGroove().loadPattern (groove);

        for (const int seen = blocksDone.load(); blocksDone.load() == seen && seen < warmUpBlocks + watchedBlocks;)
            std::this_thread::yield();
    }

    audio.join();

    EXPECT_EQ (rig.watched, TripwireCounts {}) << describe (rig.watched);
    EXPECT_GT (rig.grooveNotes, 0);
    EXPECT_GT (rig.fillNotes, 0) << "fills played";
}

// The panic and the port coming and going, between blocks: the panic's 48
// messages and the groove's note-offs fit the host's buffer, a lost port is
// skipped like no port, and a returned one is sent to as before. None of it
// may touch the heap or a mutex on the audio thread.
TEST (RealtimeTripwires, PanicAndAPortThatComesAndGoesLeaveTheBlockCallbackSo)
{
    TripwireRig rig;
    ASSERT_TRUE (rig.opened);
    const auto opensBefore = rig.outputs.opened().size();
    long panicBlocks = 0;
    size_t returns = 0;

    for (int block = 0; block < warmUpBlocks + watchedBlocks; ++block)
    {
        rig.messageThreadWork (block);

        if (block % 8 == 0)
            rig.processor.sendPanic();
        if (block % 64 == 20)
            rig.outputs.unplug ("Digital Piano");
        if (block % 64 == 40)
        {
            rig.outputs.plugIn ("Digital Piano");
            ++returns;
        }

        rig.hostBlock (block, block >= warmUpBlocks);

        int allNotesOff = 0;
        for (const auto metadata : rig.midi)
            allNotesOff += metadata.getMessage().isAllNotesOff() ? 1 : 0;
        panicBlocks += allNotesOff == 16 ? 1 : 0;
    }

    EXPECT_EQ (rig.watched, TripwireCounts {}) << describe (rig.watched);
    // Losing the port while the groove holds a note adds a panic of its own.
    EXPECT_GE (panicBlocks, (warmUpBlocks + watchedBlocks) / 8);
    EXPECT_EQ (rig.outputs.opened().size() - opensBefore, returns);
    EXPECT_GT (rig.grooveNotes, 0);
}
