// "window-size.txt" is shared by every instance and may hold anything. The
// editor must open either with the size it says or with the display default,
// and never smaller than the minimum; what it writes must read back the same.
#include "FuzzSupport.h"
#include "editor/WindowSize.h"

namespace
{
// C's atoi reading of a token, limited to the int range: leading white space,
// an optional sign, then decimal digits up to the first other character.
int readLikeAtoi (const juce::String& token)
{
    const char* p = token.toRawUTF8();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    juce::int64 value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<juce::int64> (value * 10 + (*p - '0'), (juce::int64) 1 << 40);
    return (int) std::clamp<juce::int64> (negative ? -value : value, std::numeric_limits<int>::min(),
                                          std::numeric_limits<int>::max());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = WindowSize::sizeFile();
    Fuzz::require (file.replaceWithData (data, size), "the size file can be written");

    // Bytes that are not strict UTF-8 count as no text, as the editor reads the file.
    const auto text = Fuzz::isStrictUtf8 (data, size) ? file.loadFileAsString() : juce::String();
    const auto parsed = WindowSize::parseSizeText (text);
    const auto detail = "text: " + Fuzz::wellFormedText (data, size).quoted();

    if (parsed.has_value())
    {
        Fuzz::require (parsed->width >= WindowSize::minimumWidth && parsed->height >= WindowSize::minimumHeight,
                       "a size from the file is never below the minimum", detail);
        Fuzz::require (WindowSize::parseSizeText (WindowSize::formatSizeText (*parsed)) == parsed,
                       "a written size reads back the same", detail);
    }

    // Exactly two tokens between single blanks, both numbers at or above the minimum.
    const auto tokens = juce::StringArray::fromTokens (text.trim(), " ", "");
    if (tokens.size() == 2)
    {
        const auto width = readLikeAtoi (tokens[0]), height = readLikeAtoi (tokens[1]);
        const bool usable = width >= WindowSize::minimumWidth && height >= WindowSize::minimumHeight;
        Fuzz::require (parsed.has_value() == usable, "a size is read exactly when both numbers are usable", detail);
        if (usable)
            Fuzz::require (parsed->width == width && parsed->height == height, "the numbers are read like atoi", detail);
    }
    else
    {
        Fuzz::require (! parsed.has_value(), "anything but two tokens is not a size", detail);
    }

    const auto fallback = WindowSize::displayDefault (std::nullopt);
    const auto chosen = WindowSize::chooseInitialSize ({}, file, std::nullopt);
    Fuzz::require (chosen == parsed.value_or (fallback), "the editor opens with the file's size or the default", detail);

    const EditorSize stored { 800, 900 };
    Fuzz::require (WindowSize::chooseInitialSize (stored, file, std::nullopt) == stored,
                   "a size the processor holds wins over the file", detail);
    return 0;
}
