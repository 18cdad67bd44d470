/*
 * Checks how a processor's state is saved and loaded as one line of JSON text, and how raw bytes
 * become text. State leaves through getStateInformation and comes back through
 * setStateInformation, here mostly by way of two small helpers. The loading tests first give the
 * processor known values, so a rejected load shows as old values left standing and an accepted one
 * as replaced or defaulted values. A loaded tone also has to reach the MIDI output, so some tests
 * run a block after loading and look at what it sends.
 */
#include "BlockFixture.h"
#include "common/StrictUtf8.h"

#include <gtest/gtest.h>

namespace
{
std::string stateText (BrelvonProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block.toString().toStdString();
}

// The size excludes the string's terminating zero, just as a saved block has none, so the loader
// has to go by the size it is given.
void loadText (BrelvonProcessor& processor, const std::string& text)
{
    processor.setStateInformation (text.data(), (int) text.size());
}
} // namespace

TEST (PluginState, ANewProcessorWritesTheFiveMembersOnOneLine)
{
    ProcessorFixture f;
    juce::MemoryBlock block;
    // These 8 bytes, zero included, must be gone afterwards: saving replaces the block's contents
    // and does not append to them.
    block.append ("leftover", 8);
    f.processor.getStateInformation (block);

    const std::string expected = R"({"tone": null, "ui": "", "w": 0, "h": 0, "v": 2})";
    EXPECT_EQ (block.getSize(), expected.size()) << "no terminating zero byte";
    EXPECT_EQ (block.toString().toStdString(), expected);
}

TEST (PluginState, WritesToneUiAndSizeExactly)
{
    ProcessorFixture f;
    f.processor.rememberTone (juce::JSON::parse (R"({"name": "Piano \u00e9", "id": 7, "msb": 0, "lsb": 3, "pc": 10, "ch": 1, "gain": 0.125})"));
    f.processor.setUiState ("{\"fav\":[1,2],\"q\":\"a\\\"b\"}");
    f.processor.setEditorSize (537, 940);

    // The ui text is itself JSON but is stored as a plain string, so it is escaped once more: a
    // quote becomes \" and the existing \" becomes \\\".
    EXPECT_EQ (stateText (f.processor),
               "{\"tone\": {\"name\": \"Piano \xc3\xa9\", \"id\": 7, \"msb\": 0, \"lsb\": 3, \"pc\": 10, \"ch\": 1, \"gain\": 0.125}, "
               "\"ui\": \"{\\\"fav\\\":[1,2],\\\"q\\\":\\\"a\\\\\\\"b\\\"}\", \"w\": 537, \"h\": 940, \"v\": 2}");
}

TEST (PluginState, ARoundTripGivesBackTheSameTextAndSendsTheTone)
{
    ProcessorFixture saved;
    saved.processor.selectTone (juce::JSON::parse (R"({"name": "Organ", "msb": 0, "lsb": 3, "pc": 10, "ch": 1,
                                                        "mixer": {"volume": 90, "reverb": 40}})"));
    saved.processor.setUiState ("line one\nline \"two\" \xe2\x99\xab");
    saved.processor.setEditorSize (800, 600);
    const auto text = stateText (saved.processor);

    ProcessorFixture loaded;
    loadText (loaded.processor, text);
    EXPECT_EQ (stateText (loaded.processor), text);
    EXPECT_EQ (loaded.processor.getUiState(), saved.processor.getUiState());

    // Bank select comes before the program change: controller 0 takes msb 0, controller 32 takes
    // lsb 3, then program 10. The mixer follows with volume 90 on controller 7 and reverb 40 on
    // controller 91, all at sample 0.
    const std::vector<TimedBytes> expected { { { 0xB0, 0, 0 }, 0 }, { { 0xB0, 32, 3 }, 0 }, { { 0xC0, 10 }, 0 },
                                             { { 0xB0, 7, 90 }, 0 }, { { 0xB0, 91, 40 }, 0 } };
    EXPECT_EQ (loaded.runBlock(), expected) << "the tone and its mixer, as the project holds them";
}

TEST (PluginState, LoadRules)
{
    struct Case
    {
        const char* what;
        std::string text;
        // False means the load is refused as a whole: even a valid "ui" before the bad number must
        // leave "old" and 700 x 800.
        bool applies;
        const char* ui;
        // From version 2 on, width is limited to 360..3000 and height to 420..2000, with a missing
        // size ending at the minimum; version 1 gives 0 x 0. Limiting must come before narrowing
        // to int: the height 4294967716 is 2^32 + 420, so a wrapped value would pass as 420
        // instead of the expected 2000.
        int width, height;
        bool toneChanges;
    };

    // Before each case: ui "old", size 700 x 800, a stored tone.
    const std::vector<Case> cases {
        { "empty object (version 1)", "{}", true, "", 0, 0, false },
        { "only v 2", R"({"v": 2})", true, "", 360, 420, false },
        { "sizes limited", R"({"v": 2, "w": 5000, "h": 100})", true, "", 3000, 420, false },
        { "version 1 ignores sizes", R"({"v": 1, "w": 5000, "h": 100})", true, "", 0, 0, false },
        { "sizes in range", R"({"v": 3, "w": 900, "h": 1000, "ui": "x"})", true, "x", 900, 1000, false },
        { "ui not a string", R"({"ui": 42})", true, "42", 0, 0, false },
        { "tone null leaves the tone", R"({"tone": null, "ui": "n"})", true, "n", 0, 0, false },
        { "tone array leaves the tone", R"({"tone": [1, 2]})", true, "", 0, 0, false },
        { "tone object is selected", R"({"tone": {"pc": 5}})", true, "", 0, 0, true },
        { "sizes far beyond int", R"({"v": 2, "w": 1e12, "h": -1e300})", true, "", 3000, 420, false },
        { "version far beyond int", R"({"v": 1e300})", true, "", 360, 420, false },
        { "integer literal beyond int64, text beyond int", R"({"v": 2, "w": 99999999999999999999, "h": "4294967716"})",
          true, "", 3000, 2000, false },
        { "exponents beyond a double's", R"({"v": 1e15099999999, "w": 5e-99999999999, "h": -1e99999999999})",
          true, "", 360, 420, false },
        { "negative numbers, one beyond int64", R"({"v": 2, "w": -900, "h": -99999999999999999999})", true, "", 360, 420, false },
        { "a sign with no digit after it", R"({"ui": "x", "v": 2, "w": -#9999999999999999999999999999})", false, "old", 700, 800, false },
        { "a blank between sign and digits", R"({"ui": "x", "v": - 2})", false, "old", 700, 800, false },
        { "a sign before a point", R"({"ui": "x", "v": 2, "w": -.5})", false, "old", 700, 800, false },
        { "a sign alone", R"({"ui": "x", "v": -})", false, "old", 700, 800, false },
        { "malformed UTF-8", "{\"ui\": \"\xe5T\xa0\"}", false, "old", 700, 800, false },
        { "JSON array", "[1, 2, 3]", false, "old", 700, 800, false },
        { "null", "null", false, "old", 700, 800, false },
        { "number", "12", false, "old", 700, 800, false },
        { "not JSON", "tone: piano", false, "old", 700, 800, false },
        { "empty", "", false, "old", 700, 800, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorFixture f;
        f.processor.selectTone (juce::JSON::parse (R"({"pc": 1, "id": "before"})"));
        // Sends the "before" tone now. Otherwise it would still be pending and the block run after
        // the load would not be empty, whatever the load did.
        f.runBlock();
        f.processor.setUiState ("old");
        f.processor.setEditorSize (700, 800);

        loadText (f.processor, c.text);

        EXPECT_EQ (f.processor.getUiState(), juce::String (c.ui));
        EXPECT_EQ (f.processor.getEditorWidth(), c.width);
        EXPECT_EQ (f.processor.getEditorHeight(), c.height);
        // The one tone object among the cases, {"pc": 5}, has no id, so "before" disappears
        // exactly when the stored tone was replaced.
        EXPECT_EQ (f.processor.getTone().getProperty ("id", {}).toString() == "before", ! c.toneChanges);
        EXPECT_EQ (! f.runBlock().empty(), c.toneChanges);
    }
}

TEST (PluginState, NoDataOrANegativeSizeChangesNothing)
{
    ProcessorFixture f;
    f.processor.setUiState ("kept");
    const std::string text = R"({"ui": "replaced"})";

    f.processor.setStateInformation (nullptr, 0);
    // The pointer leads to a valid state here, so only the zero size keeps "replaced" from being
    // loaded.
    f.processor.setStateInformation (text.data(), 0);
    // A negative size must not read past the data: the text ends here without
    // a zero byte, and the bytes after it are not the plug-in's.
    char unterminated[] = { '{', '}' };
    f.processor.setStateInformation (unterminated, -1);
    // This text does end in a zero byte, so a negative size taken to mean "read up to the
    // terminator" would load "replaced".
    f.processor.setStateInformation (text.c_str(), -5);

    EXPECT_EQ (f.processor.getUiState(), "kept");
}

TEST (TextFromBytes, OnlyWellFormedUTF8BecomesText)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool accepted;
    };

    // The rejected forms would decode to something if only the bit patterns were followed: c0 af
    // gives 0x2F, the slash, ed a0 80 gives U+D800 and f4 90 80 80 gives U+110000. The literal
    // before "2" is split because a hex escape would otherwise take the 2 as a further digit.
    const std::vector<Case> cases {
        { "ASCII", "800 600", true },
        { "two, three and four byte forms", "\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb9", true },
        { "continuation byte without a lead", "a\xa0", false },
        { "lead byte followed by ASCII", "D\xe5T\xa0" "2", false },
        { "truncated at the end", "ok\xe2\x99", false },
        { "overlong form of /", "\xc0\xaf", false },
        { "overlong three-byte form", "\xe0\x80\xaf", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto text = textFromUTF8 (c.bytes.data(), c.bytes.size());
        // Refused bytes come back as empty text, so each accepted case needs at least one
        // character to be told apart from a refusal.
        EXPECT_EQ (text.isNotEmpty(), c.accepted);

        if (c.accepted)
        {
            EXPECT_EQ (std::string (text.toRawUTF8()), c.bytes);
        }
    }
}
