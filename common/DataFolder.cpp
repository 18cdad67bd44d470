#include "common/DataFolder.h"

#include <limits>

juce::File getDataFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Brelvon");
    folder.createDirectory();
    return folder;
}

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

        if (lead < 0x80)       { ++i; continue; }
        else if (lead < 0xC2)  return false;
        else if (lead < 0xE0)  { extra = 1; codePoint = lead & 0x1F; lowest = 0x80; }
        else if (lead < 0xF0)  { extra = 2; codePoint = lead & 0x0F; lowest = 0x800; }
        else if (lead < 0xF5)  { extra = 3; codePoint = lead & 0x07; lowest = 0x10000; }
        else                   return false;

        if (size - i <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned next = bytes[i + k];

            if ((next & 0xC0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3F);
        }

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

bool replaceTextFile (const juce::File& file, const juce::String& text)
{
    juce::MemoryOutputStream encoded;
    encoded.writeText (text, false, false, "\r\n");

    // Removes the temporary file on every way out that does not rename it.
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        // Without a buffer each write goes to the system at once, and one that
        // writes less than it was given fails.
        juce::FileOutputStream out (temporary.getFile(), 0);

        if (! out.openedOk())
            return false;

        if (encoded.getDataSize() > 0 && ! out.write (encoded.getData(), encoded.getDataSize()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
