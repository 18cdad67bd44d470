/*
 * Drives the processor one host block at a time and checks what leaves it. Input comes from the
 * incoming buffer, from calls made between blocks (tones, host programs, raw messages) and from a
 * scripted play head. The results are read in two places: the messages runBlock returns for the
 * host, and the queue of editor events, which fills during blocks and is emptied by the test.
 * Requests made between blocks wait for the next one, so a test that wants a clean output first
 * runs a block to clear them.
 */
#include "BlockFixture.h"
#include "tests/support/ScriptedPlayHead.h"

#include <gtest/gtest.h>

#if JUCE_USE_SSE_INTRINSICS
 #include <xmmintrin.h>
#endif

namespace
{
// Reads until the queue is empty and so removes the events. A second call returns just those made
// by later blocks.
std::vector<EditorMidiEvent> drainEditorEvents (BrelvonProcessor& processor)
{
    std::vector<EditorMidiEvent> events;
    EditorMidiEvent event;

    while (processor.popEditorEvent (event))
        events.push_back (event);

    return events;
}

// The kind is compared along with the data, since a program change from the keyboard and one set
// by the host can carry the same channel and number.
bool sameEvent (const EditorMidiEvent& a, const EditorMidiEvent& b)
{
    return a.channel == b.channel && a.data1 == b.data1 && a.data2 == b.data2
        && a.noteOn == b.noteOn && a.kind == b.kind;
}
} // namespace

TEST (ProcessorShell, PresentsOneStereoOutputMidiBothWaysAnd128Programs)
{
    ProcessorFixture f;
    auto& p = f.processor;

    EXPECT_EQ (p.getName(), "Brelvon");
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabled());
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 128);
    EXPECT_EQ (p.getProgramName (0), "Program 1");
    EXPECT_EQ (p.getProgramName (127), "Program 128");
    // The name is the index plus one with no range check, so -1 gives "Program 0" where one might
    // expect an empty name.
    EXPECT_EQ (p.getProgramName (-1), "Program 0");
}

TEST (BlockCallback, EveryBlockLeavesTheAudioSilent)
{
    ProcessorFixture f;

    // An empty block and one with a note-on at sample 3: a note must not produce sound either.
    for (const auto& incoming : { std::vector<TimedBytes>{}, std::vector<TimedBytes>{ { { 0x90, 60, 100 }, 3 } } })
    {
        f.runBlock (incoming, 128);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (f.audio.getMagnitude (channel, 0, 128), 0.0f);
    }
}

TEST (BlockCallback, IncomingMidiBecomesEditorEventsAndNeverReachesTheHostOutput)
{
    struct Case
    {
        const char* what;
        std::vector<int> bytes;
        bool makesEvent;
        EditorMidiEvent event;
    };

    // The event's channel is the low nibble of the status byte plus one, so 0x92 gives 3 and 0x8F
    // gives 16. A note-on with velocity 0 counts as a note-off, as MIDI defines it, while a real
    // note-off keeps its release velocity. A program change has one data byte, so data2 is 0. The
    // remaining kinds make no event.
    const std::vector<Case> cases {
        { "note-on",              { 0x90, 60, 100 },  true,  { 1, 60, 100, true, EditorMidiEventKind::note } },
        { "note-on velocity 0",   { 0x92, 61, 0 },    true,  { 3, 61, 0, false, EditorMidiEventKind::note } },
        { "note-off",             { 0x80, 60, 64 },   true,  { 1, 60, 64, false, EditorMidiEventKind::note } },
        { "note-off channel 16",  { 0x8F, 1, 2 },     true,  { 16, 1, 2, false, EditorMidiEventKind::note } },
        { "controller",           { 0xB1, 64, 127 },  true,  { 2, 64, 127, false, EditorMidiEventKind::controller } },
        { "program change",       { 0xC2, 5 },        true,  { 3, 5, 0, false, EditorMidiEventKind::programChange } },
        { "pitch bend",           { 0xE0, 0, 64 },    false, {} },
        { "channel pressure",     { 0xD0, 40 },       false, {} },
        { "poly pressure",        { 0xA0, 60, 40 },   false, {} },
        { "system exclusive",     { 0xF0, 0x7E, 0x01, 0xF7 }, false, {} },
        { "clock",                { 0xF8 },           false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorFixture f;
        // Echo is off in a new processor, and the output must be empty even for messages that make
        // no event: they are dropped, not passed through.
        const auto out = f.runBlock ({ { c.bytes, 17 } });
        EXPECT_TRUE (out.empty()) << describe (out);

        const auto events = drainEditorEvents (f.processor);
        // Stops the case on a wrong count, so the element read below exists.
        ASSERT_EQ (events.size(), c.makesEvent ? 1u : 0u);

        if (c.makesEvent)
        {
            EXPECT_TRUE (sameEvent (events[0], c.event));
        }
    }
}

TEST (BlockCallback, EditorEventsKeepTheOrderOfTheIncomingBuffer)
{
    ProcessorFixture f;
    f.runBlock ({ { { 0x90, 60, 100 }, 0 }, { { 0xB0, 7, 90 }, 5 }, { { 0x80, 60, 0 }, 10 } });
    const auto events = drainEditorEvents (f.processor);

    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0].kind, EditorMidiEventKind::note);
    EXPECT_EQ (events[1].kind, EditorMidiEventKind::controller);
    EXPECT_EQ (events[2].kind, EditorMidiEventKind::note);
    EXPECT_FALSE (events[2].noteOn);
}

TEST (BlockCallback, TheEditorQueueHoldsTheOldest511EventsAndDropsTheRest)
{
    ProcessorFixture f;
    std::vector<TimedBytes> notes;

    // The velocity runs from 1 to 127 and never reaches 0, so all 600 messages are real note-ons.
    for (int i = 0; i < 600; ++i)
        notes.push_back ({ { 0x90, i % 128, 1 + i % 127 }, 0 });

    f.runBlock (notes);
    f.runBlock();  // later blocks run normally with a full queue

    const auto events = drainEditorEvents (f.processor);
    ASSERT_EQ (events.size(), 511u);

    // Tells which end was dropped. With the oldest kept, event 0 has note 0 and event 510 has note
    // 126. If newer events had pushed out older ones, the first would be number 89 with note 89.
    for (size_t i = 0; i < events.size(); ++i)
        ASSERT_EQ (events[i].data1, (int) i % 128);

    // With the queue read, new events find room again.
    f.runBlock ({ { { 0xB0, 1, 2 }, 0 } });
    EXPECT_EQ (drainEditorEvents (f.processor).size(), 1u);
}

TEST (BlockCallback, HostProgramsGoOutOnTheToneChannelWithTheirLow7Bits)
{
    struct Case
    {
        int toneChannel, program;
        std::vector<int> expectedBytes;
        int expectedEventChannel;
    };

    // The channel is limited to 1 to 16, so 0 goes out on 1 and 17 on 16. The program is cut to 7
    // bits for the wire alone: 130 is sent as 2, with status 0xC4 for channel 5.
    const std::vector<Case> cases {
        { 1, 0, { 0xC0, 0 }, 1 },
        { 5, 130, { 0xC4, 2 }, 5 },
        { 0, 7, { 0xC0, 7 }, 1 },
        { 17, 7, { 0xCF, 7 }, 16 },
        { 10, 127, { 0xC9, 127 }, 10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "channel " << c.toneChannel << " program " << c.program);
        ProcessorFixture f;
        auto tone = std::make_unique<juce::DynamicObject>();
        tone->setProperty ("ch", c.toneChannel);
        // The var takes over the object by reference count, so the unique_ptr has to release it
        // here to avoid a double delete.
        f.processor.selectTone (juce::var (tone.release()));
        // Takes the tone's own messages, if it has any, out of the way. The next output then holds
        // the host program alone.
        f.runBlock();

        f.processor.setCurrentProgram (c.program);
        EXPECT_EQ (f.processor.getCurrentProgram(), c.program);

        const auto out = f.runBlock();
        ASSERT_EQ (out.size(), 1u) << describe (out);
        EXPECT_EQ (out[0], (TimedBytes { c.expectedBytes, 0 }));

        const auto events = drainEditorEvents (f.processor);
        ASSERT_EQ (events.size(), 1u);
        // The event and getCurrentProgram carry the program as the host gave it, so 130 stays 130
        // here although the wire got 2.
        EXPECT_TRUE (sameEvent (events[0], { c.expectedEventChannel, c.program, 0, false, EditorMidiEventKind::hostProgram }));

        EXPECT_TRUE (f.runBlock().empty()) << "a host program is sent once";
    }
}

TEST (BlockCallback, OnlyTheLastOfTwoHostProgramsIsSentAndNegativeOnesSendNothing)
{
    ProcessorFixture f;
    f.processor.setCurrentProgram (3);
    // Replaces the 3 before any block has run: a pending host program is a single value, not a
    // queue.
    f.processor.setCurrentProgram (9);
    EXPECT_EQ (f.runBlock(), (std::vector<TimedBytes> { { { 0xC0, 9 }, 0 } }));

    f.processor.setCurrentProgram (-1);
    // The host reads back the number it set, even one that sends nothing.
    EXPECT_EQ (f.processor.getCurrentProgram(), -1);
    EXPECT_TRUE (f.runBlock().empty());
    EXPECT_TRUE (drainEditorEvents (f.processor).size() == 1);  // only the program 9 event
}

TEST (BlockCallback, HostProgramToneAndRawMessagesLeaveAtSampleZeroInThatOrder)
{
    ProcessorFixture f;
    // The three requests are made in the reverse of the order they leave in, so the result cannot
    // come from the order of the calls.
    f.processor.queueMidi (juce::MidiMessage (0x90, 64, 80));
    auto tone = std::make_unique<juce::DynamicObject>();
    tone->setProperty ("msb", 121);
    tone->setProperty ("lsb", 0);
    tone->setProperty ("pc", 5);
    f.processor.selectTone (juce::var (tone.release()));
    f.processor.setCurrentProgram (2);

    const auto out = f.runBlock ({ { { 0x90, 1, 1 }, 0 } });
    // The tone follows the host program, so on a shared channel its program 5 is the one that
    // remains in force, not 2. Within the tone, the bank messages precede the program change they
    // apply to. Without a "ch" the tone uses channel 1. The incoming note-on is absent.
    const std::vector<TimedBytes> expected {
        { { 0xC0, 2 }, 0 },
        { { 0xB0, 0, 121 }, 0 },
        { { 0xB0, 32, 0 }, 0 },
        { { 0xC0, 5 }, 0 },
        { { 0x90, 64, 80 }, 0 },
    };
    EXPECT_EQ (out, expected) << describe (out);
}

TEST (BlockCallback, RawMessagesAreQueuedUpTo511AndSentOnce)
{
    struct Case
    {
        const char* what;
        std::vector<juce::uint8> bytes;
        std::vector<TimedBytes> expected;
    };

    // The queue takes short messages of up to three bytes. The length sent is the one given, so a
    // note-on with two bytes goes out as two, without padding. A message that does not start with
    // a status byte, or has four bytes, sends nothing and leaves no empty entry.
    const std::vector<Case> cases {
        { "note-on", { 0x90, 60, 100 }, { { { 0x90, 60, 100 }, 0 } } },
        { "program change takes 2 bytes", { 0xC3, 7 }, { { { 0xC3, 7 }, 0 } } },
        { "first byte below 0x80 adds nothing", { 0x40, 1, 2 }, {} },
        { "single byte 0 adds nothing", { 0x00 }, {} },
        { "status implies more bytes than given", { 0x90, 60 }, { { { 0x90, 60 }, 0 } } },
        { "four bytes are ignored", { 0xF0, 1, 2, 0xF7 }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorFixture f;
        f.processor.queueMidi (juce::MidiMessage (c.bytes.data(), (int) c.bytes.size()));
        const auto out = f.runBlock();
        EXPECT_EQ (out, c.expected) << describe (out);
        EXPECT_TRUE (f.runBlock().empty());
    }

    ProcessorFixture f;

    for (int i = 0; i < 600; ++i)
        f.processor.queueMidi (juce::MidiMessage::controllerEvent (1, 7, i % 128));

    const auto out = f.runBlock();
    ASSERT_EQ (out.size(), 511u);
    // The last value sent is 510 % 128 = 126, so the first 511 were kept. Had the newest survived,
    // it would be 599 % 128 = 87.
    EXPECT_EQ (out.back().bytes[2], 510 % 128);
}

TEST (BlockCallback, TransportKeepsTheLastTempoAndCountsAMissingPositionAsStopped)
{
    ProcessorFixture f;
    ScriptedPlayHead playHead;
    playHead.answers = false;
    f.processor.setPlayHead (&playHead);

    // Before any block has run, the tempo is the default of 120 and the transport is stopped.
    EXPECT_EQ (f.processor.getTransportBpm(), 120.0);
    EXPECT_FALSE (f.processor.isTransportPlaying());

    // Resets the whole script, the tempo included. A different tempo therefore has to be set after
    // the call.
    const auto play = [&] (bool withTempoAndPosition)
    {
        playHead.answers = true;
        playHead.playing = true;
        playHead.bpm = 97.5;
        playHead.ppq = 8.0;
        playHead.tempoGiven = withTempoAndPosition;
        playHead.positionGiven = withTempoAndPosition;
    };

    play (true);
    f.runBlock();
    EXPECT_EQ (f.processor.getTransportBpm(), 97.5);
    EXPECT_TRUE (f.processor.isTransportPlaying());

    // Playing, but without tempo or position: the last tempo stays.
    play (false);
    // A tempo the play head marks as not given. If the block read it anyway, the result would be
    // 60 instead of the 97.5 kept from before.
    playHead.bpm = 60.0;
    f.runBlock();
    EXPECT_EQ (f.processor.getTransportBpm(), 97.5);
    EXPECT_TRUE (f.processor.isTransportPlaying());

    playHead.answers = false;
    f.runBlock();
    EXPECT_EQ (f.processor.getTransportBpm(), 97.5);
    EXPECT_FALSE (f.processor.isTransportPlaying());

    f.processor.setPlayHead (nullptr);
    // The script says playing, but the processor no longer has this play head. Still being stopped
    // shows that it does not go on asking the old one.
    play (true);
    f.runBlock();
    EXPECT_FALSE (f.processor.isTransportPlaying());
}

#if JUCE_USE_SSE_INTRINSICS
// Reports, from inside the block, whether denormals were flushed then.
struct FlushWatchingPlayHead : juce::AudioPlayHead
{
    // Mutable because getPosition is const. Each pass clears it first, so a true value comes from
    // that pass's block.
    mutable bool flushedDuringBlock = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        // The block asks for the position while it runs, which makes this a view of the setting
        // inside it. JUCE reports true when both bits are set, so flushing results alone would not
        // pass.
        flushedDuringBlock = juce::FloatVectorOperations::areDenormalsDisabled();
        return {};
    }
};

// Flush-to-zero is bit 0x8000 of the SSE control register, denormals-are-zero 0x0040.
TEST (BlockCallback, DenormalsAreFlushedForTheBlockAndTheHostsSettingComesBack)
{
    // Clears both bits, so the four cases start from a known state whatever the test thread had.
    // The other bits, such as the rounding mode, stay as they were.
    const unsigned int original = _mm_getcsr() & ~0x8040u;

    struct Case
    {
        const char* name;
        unsigned int hostRegister;
    };

    // The two cases with one bit set matter most: a block that simply cleared both bits afterwards
    // would pass the first case and fail these, as would one that treated the pair as a single
    // switch.
    const Case cases[] {
        { "host flushes nothing", original },
        { "host flushes both", original | 0x8040u },
        { "host flushes results only", original | 0x8000u },
        { "host flushes inputs only", original | 0x0040u },
    };

    ProcessorFixture f;
    FlushWatchingPlayHead playHead;
    f.processor.setPlayHead (&playHead);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        _mm_setcsr (c.hostRegister);
        playHead.flushedDuringBlock = false;

        f.runBlock();
        // Read directly after the block and before the register is set again. The checks then run
        // with flushing off, so a failing case does not carry its setting into the test framework.
        const unsigned int after = _mm_getcsr();
        _mm_setcsr (original);

        EXPECT_TRUE (playHead.flushedDuringBlock);
        EXPECT_EQ (after, c.hostRegister);
    }
}
#endif

TEST (ProcessorOperations, EchoAndEditorSizeAreStoredAsGiven)
{
    ProcessorFixture f;
    EXPECT_FALSE (f.processor.isEchoEnabled());
    f.processor.setEcho (true);
    EXPECT_TRUE (f.processor.isEchoEnabled());

    EXPECT_EQ (f.processor.getEditorWidth(), 0);
    EXPECT_EQ (f.processor.getEditorHeight(), 0);
    // Neither a very small width nor a very large height is limited here: the processor just
    // stores them. Before the first call both are 0.
    f.processor.setEditorSize (10, 5000);
    EXPECT_EQ (f.processor.getEditorWidth(), 10);
    EXPECT_EQ (f.processor.getEditorHeight(), 5000);

    // Preparing and releasing, which a host may repeat at any time, must not reset the echo
    // setting.
    f.processor.prepareToPlay (48000.0, 512);
    f.processor.releaseResources();
    EXPECT_TRUE (f.processor.isEchoEnabled());
}
