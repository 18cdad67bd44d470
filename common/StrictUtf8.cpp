/*
 * Bytes become a String only after a single pass has checked every sequence in them. loadTextFile
 * reads the whole file into memory and hands it to the same check, so callers cannot tell a
 * failure from empty content.
 */
#include "common/StrictUtf8.h"

#include <limits>

namespace
{
// Strict UTF-8: every sequence complete, continuation bytes of the form
// 10xxxxxx, no overlong forms, no surrogates, nothing above U+10FFFF.
// (JUCE's own check looks at the bytes' value ranges only.)
bool isStrictUTF8 (const unsigned char* bytes, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const unsigned lead = bytes[i];
        size_t extra;
        uint32_t codePoint, lowest;

        // 0x80 to 0xBF cannot lead a sequence, and 0xC0 and 0xC1 could only begin overlong forms
        // of ASCII.
        if (lead < 0x80)       { ++i; continue; }
        else if (lead < 0xC2)  return false;
        else if (lead < 0xE0)  { extra = 1; codePoint = lead & 0x1F; lowest = 0x80; }
        else if (lead < 0xF0)  { extra = 2; codePoint = lead & 0x0F; lowest = 0x800; }
        else if (lead < 0xF5)  { extra = 3; codePoint = lead & 0x07; lowest = 0x10000; }
        else                   return false;

        // i is below size here, so the subtraction cannot wrap; the sequence needs extra + 1
        // bytes.
        if (size - i <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned next = bytes[i + k];

            if ((next & 0xC0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3F);
        }

        // For example, E0 80 80 decodes to 0, below its lowest of 0x800, and is refused as
        // overlong.
        if (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;

        i += extra + 1;
    }

    return true;
}
} // namespace

juce::String textFromUTF8 (const void* data, size_t size)
{
    const auto* text = static_cast<const char*> (data);

    // The upper limit keeps the cast to int below from overflowing.
    if (text == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max()
        || ! isStrictUTF8 (reinterpret_cast<const unsigned char*> (text), size))
        return {};

    return juce::String::fromUTF8 (text, (int) size);
}

juce::String loadTextFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};

    return textFromUTF8 (bytes.getData(), bytes.getSize());
}
