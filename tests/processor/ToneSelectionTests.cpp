/*
 * Checks how a selected tone reaches the MIDI output: selectTone leaves it pending, and a
 * following block sends it once, as bank select and then program change at sample 0. A newer
 * selection replaces one still pending, while rememberTone changes only the stored object. The
 * last test selects from a second thread while blocks keep running.
 */
#include "BlockFixture.h"

#include <gtest/gtest.h>

namespace
{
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

    // Channels count from 1 and are held to 1..16, so ch 10 gives C9, ch 0 gives C0 and ch 20
    // gives CF. A missing or negative value drops its message. Others keep their low seven bits:
    // 200 becomes 72 and 130 becomes 2. Numbers beyond int end up as 127, so the text "4294967301"
    // must not wrap round to 5.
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
        ProcessorFixture f;
        f.processor.selectTone (toneFromJson (c.tone));
        const auto out = f.runBlock();
        EXPECT_EQ (out, c.expected) << describe (out);
        EXPECT_TRUE (f.runBlock().empty()) << "a tone is sent once";
    }
}

TEST (ToneSelection, TwoSelectionsBeforeABlockSendTheSecondToneOnce)
{
    ProcessorFixture f;
    f.processor.selectTone (toneFromJson (R"({"msb": 1, "lsb": 2, "pc": 3})"));
    f.processor.selectTone (toneFromJson (R"({"pc": 9, "ch": 2})"));
    // The second tone has no bank, and none of the first tone's bank messages may appear:
    // selections replace each other whole and are not merged.
    EXPECT_EQ (f.runBlock(), (std::vector<TimedBytes> { { { 0xC1, 9 }, 0 } }));
    EXPECT_TRUE (f.runBlock().empty());
}

TEST (ToneSelection, RememberingStoresTheWholeObjectAndSendsNothing)
{
    ProcessorFixture f;
    EXPECT_TRUE (f.processor.getTone().isVoid());

    // Channel 6 makes the later host program go out as C5; the remembered tone's channel 2 would
    // make it C1.
    f.processor.selectTone (toneFromJson (R"({"pc": 4, "ch": 6})"));
    f.runBlock();

    const auto remembered = toneFromJson (R"({"name": "Strings", "id": "s1", "msb": 0, "pc": 48, "ch": 2, "extra": [1, 2]})");
    f.processor.rememberTone (remembered);
    EXPECT_TRUE (f.runBlock().empty());
    // Comparing the JSON text covers members that play no part in sending, such as extra.
    EXPECT_EQ (juce::JSON::toString (f.processor.getTone(), true), juce::JSON::toString (remembered, true));

    // The last selected tone's channel stays in force for host programs.
    f.processor.setCurrentProgram (1);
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
            // The var takes over the released object and counts references to it, so the
            // unique_ptr must give it up here.
            f.processor.selectTone (juce::var (tone.release()));
        }

        // The loop's values stay below 100, so 111, 112 and 113 can only come from this final
        // selection.
        f.processor.selectTone (toneFromJson (R"({"msb": 111, "lsb": 112, "pc": 113})"));
        done = true;
    });

    std::vector<TimedBytes> last;

    for (bool finished = false; ! finished;)
    {
        // The flag is read before the block runs. Once it is true, the final selection has already
        // been made, so at least one block still follows it; reading it afterwards could end the
        // loop too early.
        finished = done.load();
        const auto out = f.runBlock ({}, 64);

        if (! out.empty())
            last = out;
    }

    selector.join();
    // With the selecting thread joined, nothing competes with this block, so it can pick up a tone
    // that is still pending.
    const auto out = f.runBlock ({}, 64);

    if (! out.empty())
        last = out;

    const std::vector<TimedBytes> expected { { { 0xB0, 0, 111 }, 0 }, { { 0xB0, 32, 112 }, 0 }, { { 0xC0, 113 }, 0 } };
    EXPECT_EQ (last, expected) << describe (last);
}
