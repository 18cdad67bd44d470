/*
 * Fixes the order in which a starting size is chosen: a stored size first, then the text of a size
 * file, then a default worked out from the display's user area. Table tests cover the text reader
 * and the display default separately; the InitialSize tests then run the whole order through
 * chooseInitialSize on a temporary file.
 */
#include "editor/WindowSize.h"

#include <gtest/gtest.h>

// GoogleTest finds this by argument-dependent lookup, which would miss it inside the unnamed
// namespace.
void PrintTo (const EditorSize& size, std::ostream* os)
{
    *os << size.width << " by " << size.height;
}

namespace
{
struct SizeTextCase
{
    const char* text;
    std::optional<EditorSize> expected;
};

// The smallest accepted size is 380 by 420, so 379 and 419 are refused. Trailing characters after
// the digits are dropped, but leading letters are not skipped. The last height would wrap to 420
// in 32 bits and wrongly pass.
const SizeTextCase sizeTextCases[] = {
    { "800 600",          EditorSize { 800, 600 } },
    { " 800 600\n",       EditorSize { 800, 600 } },
    { "\t800 600\r\n",    EditorSize { 800, 600 } },
    { "537 940",          EditorSize { 537, 940 } },
    { "380 420",          EditorSize { 380, 420 } },
    { "5000 5000",        EditorSize { 5000, 5000 } },
    { "900px 700",        EditorSize { 900, 700 } },
    { "+900 700",         EditorSize { 900, 700 } },
    { "900 700.9",        EditorSize { 900, 700 } },
    { "800  600",         std::nullopt },  // two blanks make an empty token
    { "800x600",          std::nullopt },
    { "800 600 1",        std::nullopt },
    { "800",              std::nullopt },
    { "",                 std::nullopt },
    { "300 600",          std::nullopt },
    { "379 600",          std::nullopt },
    { "800 400",          std::nullopt },
    { "800 419",          std::nullopt },
    { "px800 600",        std::nullopt },
    { "-800 600",         std::nullopt },
    { "800\t600",         std::nullopt },  // only blanks split
    { "4294967676 700",   EditorSize { 2147483647, 700 } },  // beyond int: limited, not wrapped to 380
    { "800 -4294966876",  std::nullopt },
};
}

TEST (WindowSize, SizeTextIsReadExactlyAsWritten)
{
    for (const auto& c : sizeTextCases)
        EXPECT_EQ (WindowSize::parseSizeText (c.text), c.expected) << '"' << c.text << '"';
}

TEST (WindowSize, SizeTextIsWidthBlankHeight)
{
    EXPECT_EQ (WindowSize::formatSizeText ({ 537, 940 }), "537 940");
}

TEST (WindowSize, DisplayDefaultFollowsTheUserArea)
{
    // The cases fit a height of the area's less 100, held to 560..2000, and a width of 28 % of the
    // area's, held to 480..680: 1920 * 0.28 = 537.6 gives 537. The area's position plays no part,
    // and no display gives the same result as 1920 by 1080.
    const struct { std::optional<juce::Rectangle<int>> area; EditorSize expected; } cases[] = {
        { juce::Rectangle<int> (1920, 1040), { 537, 940 } },
        { juce::Rectangle<int> (2560, 1400), { 680, 1300 } },
        { juce::Rectangle<int> (1366, 728),  { 480, 628 } },
        { juce::Rectangle<int> (100, 1920, 1000, 500), { 480, 560 } },
        { juce::Rectangle<int> (8000, 4000), { 680, 2000 } },
        { std::nullopt,                      { 537, 980 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WindowSize::displayDefault (c.area), c.expected)
            << (c.area ? c.area->toString() : juce::String ("no main display"));
}

class InitialSize : public testing::Test
{
protected:
    // Only a name is reserved here; no file exists until a test writes one.
    juce::TemporaryFile file;
    const juce::Rectangle<int> area { 1920, 1040 };

    EditorSize choose (EditorSize stored) { return WindowSize::chooseInitialSize (stored, file.getFile(), area); }
};

TEST_F (InitialSize, StoredSizeWinsUnlimited)
{
    ASSERT_TRUE (file.getFile().replaceWithText ("800 600"));
    EXPECT_EQ (choose ({ 360, 420 }), (EditorSize { 360, 420 }));
    // Even a size the text reader would refuse is taken as stored.
    EXPECT_EQ (choose ({ 1, 1 }), (EditorSize { 1, 1 }));
}

TEST_F (InitialSize, SizeFileIsUsedWithoutAStoredSize)
{
    ASSERT_TRUE (file.getFile().replaceWithText ("800 600"));
    EXPECT_EQ (choose ({ 0, 0 }), (EditorSize { 800, 600 }));
    // One zero dimension makes the whole stored size count as missing; the 700 is not kept.
    EXPECT_EQ (choose ({ 700, 0 }), (EditorSize { 800, 600 }));
}

TEST_F (InitialSize, DisplayDefaultWithoutAUsableSizeFile)
{
    EXPECT_EQ (choose ({ 0, 0 }), (EditorSize { 537, 940 }));

    ASSERT_TRUE (file.getFile().replaceWithText ("300 600"));
    EXPECT_EQ (choose ({ 0, 0 }), (EditorSize { 537, 940 }));

    // Malformed UTF-8 counts as no file (JUCE's strings would read past it).
    const char malformed[] = { 'D', '\xe5', 'T', '\xa0', '2' };
    ASSERT_TRUE (file.getFile().replaceWithData (malformed, sizeof (malformed)));
    EXPECT_EQ (choose ({ 0, 0 }), (EditorSize { 537, 940 }));

    // A directory at the path exists but has no text to read, so it must also fall through to the
    // default.
    ASSERT_TRUE (file.getFile().deleteFile() && file.getFile().createDirectory());
    EXPECT_EQ (choose ({ 0, 0 }), (EditorSize { 537, 940 }));
}
