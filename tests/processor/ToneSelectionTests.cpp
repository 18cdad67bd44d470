/*
 * Feeds tones written as JSON into a processor, runs audio blocks and compares the MIDI that comes
 * out, byte for byte and with its sample position. Selecting a tone makes it wait for the next
 * block, which sends it once; remembering a tone only changes what is stored and what a later
 * resend carries. So a test runs one block to use up the waiting tone before it checks what
 * follows. One test also drives a ToneSelection without a processor, and the last selects from a
 * second thread while blocks run.
 */
#include "BlockFixture.h"

#include <gtest/gtest.h>

namespace
{
// juce::JSON::parse gives a void var for text it cannot parse, so a typo in a test's JSON shows up
// as a missing tone, not as a parse error.
juce::var toneFromJson (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}
} // namespace

TEST (ToneSelection, TheNextBlockBeginsWithTheTonesBankSelectAndProgramChange)
{
    struct Case
    {
        const char* tone;
        std::vector<TimedBytes> expected;
    };

    // Channels count from 1 and are limited to 1..16: ch 10 gives status 0xC9, ch 20 gives 0xCF,
    // ch 0 or none gives channel 1. Bank and program numbers keep their low seven bits (200
    // becomes 200 - 128 = 72), and negative or absent ones send no message. "4294967301" is 2^32 +
    // 5: it must give 127, where a 32-bit wrap would give 5.
    const std::vector<Case> cases {
        { R"({"msb": 121, "lsb": 0, "pc": 5, "ch": 1})", { { { 0xB0, 0, 121 }, 0 }, { { 0xB0, 32, 0 }, 0 }, { { 0xC0, 5 }, 0 } } },
        { R"({"pc": 12, "ch": 10})", { { { 0xC9, 12 }, 0 } } },
        { R"({"msb": 5})", { { { 0xB0, 0, 5 }, 0 } } },
        { R"({"lsb": 3, "pc": 10, "ch": 0})", { { { 0xB0, 32, 3 }, 0 }, { { 0xC0, 10 }, 0 } } },
        { R"({"pc": 1, "ch": 20})", { { { 0xCF, 1 }, 0 } } },
        { R"({"pc": 200, "msb": 130, "lsb": 255})", { { { 0xB0, 0, 2 }, 0 }, { { 0xB0, 32, 127 }, 0 }, { { 0xC0, 72 }, 0 } } },
        { R"({"pc": -1, "msb": -5, "ch": 3})", {} },
        { R"({"name": "Grand", "id": "gm-1"})", {} },
        { R"({"pc": "7", "ch": "2"})", { { { 0xC1, 7 }, 0 } } },
        { R"({"msb": 1e300, "pc": -1e300, "ch": 1e12})", { { { 0xBF, 0, 127 }, 0 } } },
        { R"({"msb": 99999999999999999999, "pc": "4294967301", "ch": 1e15099999999})",
          { { { 0xBF, 0, 127 }, 0 }, { { 0xCF, 127 }, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tone);
        // A new processor for each case, so no channel or waiting tone carries over from the case
        // before.
        ProcessorFixture f;
        f.processor.selectTone (toneFromJson (c.tone));
        const auto out = f.runBlock();
        EXPECT_EQ (out, c.expected) << describe (out);
        EXPECT_TRUE (f.runBlock().empty()) << "a tone is sent once";
    }
}

// The part's mixer goes out on the tone's channel right after its Program
// Change, in the order volume, expression, pan, reverb, chorus.
TEST (ToneSelection, TheMixerFollowsTheToneOnItsChannel)
{
    struct Case
    {
        const char* tone;
        std::vector<TimedBytes> expected;
    };

    // Mixer values are limited, not masked: volume 300 gives 127, where the low seven bits would
    // give 44. Zero is a real value and is sent, while negative, null and absent entries are
    // skipped. A mixer that is not an object is ignored and the tone still goes out.
    const std::vector<Case> cases {
        { R"({"msb": 0, "pc": 5, "ch": 2, "mixer": {"volume": 100, "expression": 127, "pan": 64, "reverb": 40, "chorus": 0}})",
          { { { 0xB1, 0, 0 }, 0 }, { { 0xC1, 5 }, 0 }, { { 0xB1, 7, 100 }, 0 }, { { 0xB1, 11, 127 }, 0 },
            { { 0xB1, 10, 64 }, 0 }, { { 0xB1, 91, 40 }, 0 }, { { 0xB1, 93, 0 }, 0 } } },
        { R"({"pc": 1, "mixer": {"chorus": 9, "volume": 80}})", { { { 0xC0, 1 }, 0 }, { { 0xB0, 7, 80 }, 0 }, { { 0xB0, 93, 9 }, 0 } } },
        { R"({"mixer": {"pan": 0}})", { { { 0xB0, 10, 0 }, 0 } } },
        { R"({"pc": 1, "ch": 20, "mixer": {"volume": 300, "pan": -1, "reverb": "12", "chorus": null, "expression": 1e300}})",
          { { { 0xCF, 1 }, 0 }, { { 0xBF, 7, 127 }, 0 }, { { 0xBF, 11, 127 }, 0 }, { { 0xBF, 91, 12 }, 0 } } },
        { R"({"pc": 1, "mixer": [100, 127]})", { { { 0xC0, 1 }, 0 } } },
        { R"({"pc": 1, "mixer": 100})", { { { 0xC0, 1 }, 0 } } },
        { R"({"pc": 1, "mixer": {}})", { { { 0xC0, 1 }, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tone);
        ProcessorFixture f;
        f.processor.selectTone (toneFromJson (c.tone));
        const auto out = f.runBlock();
        EXPECT_EQ (out, c.expected) << describe (out);
        EXPECT_TRUE (f.runBlock().empty()) << "the mixer is sent once, with the tone";
    }
}

// Live moves of a mixer control reach the keyboard as raw controller
// messages; remembering the tone with its new mixer sends nothing more, and
// the next time the tone is sent (to a port that comes back) it carries the
// remembered values.
TEST (ToneSelection, ARememberedMixerIsSentWithTheToneNextTime)
{
    ProcessorFixture f;
    f.processor.selectTone (toneFromJson (R"({"pc": 4, "ch": 3, "mixer": {"volume": 100, "pan": 64}})"));
    // Uses up the waiting tone, so that the next block can show only the live move.
    f.runBlock();

    f.processor.queueMidi (juce::MidiMessage::controllerEvent (3, 7, 90));
    f.processor.rememberTone (toneFromJson (R"({"pc": 4, "ch": 3, "mixer": {"volume": 90, "pan": 64}})"));
    EXPECT_EQ (f.runBlock(), (std::vector<TimedBytes> { { { 0xB2, 7, 90 }, 0 } })) << "only the live move is sent";

    ToneSelection selection;
    selection.select (toneFromJson (R"({"pc": 4, "ch": 3, "mixer": {"volume": 100, "pan": 64}})"));
    juce::MidiBuffer waiting;
    selection.appendSentTone (waiting);
    EXPECT_TRUE (waiting.isEmpty()) << "a tone waiting for its block is not sent twice";

    // Taking the waiting tone turns it into the sent one, which appendSentTone can then repeat.
    selection.appendPendingTone (waiting);
    // Only the mixer is taken from this object: pc 9 and ch 5 must not appear below. It replaces
    // the old mixer whole, so pan 64 is gone too.
    selection.rememberMixer (toneFromJson (R"({"pc": 9, "ch": 5, "mixer": {"volume": 90, "reverb": 30}})"));
    juce::MidiBuffer resent;
    selection.appendSentTone (resent);
    EXPECT_EQ (toTimedBytes (resent), (std::vector<TimedBytes> { { { 0xC2, 4 }, 0 }, { { 0xB2, 7, 90 }, 0 }, { { 0xB2, 91, 30 }, 0 } }))
        << "the selected tone on its channel, with the remembered mixer; " << describe (toTimedBytes (resent));

    selection.rememberMixer (toneFromJson (R"({"pc": 4, "ch": 3})"));
    juce::MidiBuffer withoutMixer;
    selection.appendSentTone (withoutMixer);
    EXPECT_EQ (toTimedBytes (withoutMixer), (std::vector<TimedBytes> { { { 0xC2, 4 }, 0 } })) << "a tone without a mixer sends none";
}

TEST (ToneSelection, TwoSelectionsBeforeABlockSendTheSecondToneOnce)
{
    ProcessorFixture f;
    f.processor.selectTone (toneFromJson (R"({"msb": 1, "lsb": 2, "pc": 3})"));
    // Has no bank, so a bank message in the block would be left over from the first tone.
    f.processor.selectTone (toneFromJson (R"({"pc": 9, "ch": 2})"));
    EXPECT_EQ (f.runBlock(), (std::vector<TimedBytes> { { { 0xC1, 9 }, 0 } }));
    EXPECT_TRUE (f.runBlock().empty());
}

TEST (ToneSelection, RememberingStoresTheWholeObjectAndSendsNothing)
{
    ProcessorFixture f;
    EXPECT_TRUE (f.processor.getTone().isVoid());

    f.processor.selectTone (toneFromJson (R"({"pc": 4, "ch": 6})"));
    f.runBlock();

    const auto remembered = toneFromJson (R"({"name": "Strings", "id": "s1", "msb": 0, "pc": 48, "ch": 2, "extra": [1, 2]})");
    f.processor.rememberTone (remembered);
    EXPECT_TRUE (f.runBlock().empty());
    // Compared as text, because two juce::var objects are equal only if they point to the same
    // object.
    EXPECT_EQ (juce::JSON::toString (f.processor.getTone(), true), juce::JSON::toString (remembered, true));

    // The last selected tone's channel stays in force for host programs.
    f.processor.setCurrentProgram (1);
    // 0xC5 is channel 6, from the selected tone; the remembered tone's ch 2 would give 0xC1.
    EXPECT_EQ (f.runBlock(), (std::vector<TimedBytes> { { { 0xC5, 1 }, 0 } }));

    juce::MemoryBlock state;
    f.processor.getStateInformation (state);
    EXPECT_TRUE (state.toString().contains ("\"Strings\""));
}

TEST (ToneSelection, TheLastSelectedToneIsSentWhileAnotherThreadKeepsSelecting)
{
    ProcessorFixture f;
    std::atomic<bool> done { false };

    std::thread selector ([&]
    {
        for (int i = 0; i < 20000; ++i)
        {
            auto tone = std::make_unique<juce::DynamicObject>();
            tone->setProperty ("msb", i % 100);
            tone->setProperty ("lsb", i % 100);
            tone->setProperty ("pc", i % 100);
            f.processor.selectTone (juce::var (tone.release()));
        }

        // The loop's numbers stay below 100, so these cannot be mistaken for one of its tones.
        f.processor.selectTone (toneFromJson (R"({"msb": 111, "lsb": 112, "pc": 113})"));
        done = true;
    });

    std::vector<TimedBytes> last;

    for (bool finished = false; ! finished;)
    {
        // Read before the block runs: once it is true, the final selection was made before this
        // block. Read afterwards, the loop could end on a block that ran too early.
        finished = done.load();
        const auto out = f.runBlock ({}, 64);

        // Blocks without a tone are skipped, so they do not wipe out the last one seen.
        if (! out.empty())
            last = out;
    }

    // The thread uses f and done by reference, so it must end before they go out of scope.
    selector.join();
    const auto out = f.runBlock ({}, 64);

    if (! out.empty())
        last = out;

    const std::vector<TimedBytes> expected { { { 0xB0, 0, 111 }, 0 }, { { 0xB0, 32, 112 }, 0 }, { { 0xC0, 113 }, 0 } };
    EXPECT_EQ (last, expected) << describe (last);
}
