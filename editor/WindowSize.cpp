#include "editor/WindowSize.h"

#include "common/AtomicFile.h"
#include "common/DataFolder.h"
#include "common/StrictUtf8.h"

namespace WindowSize
{
juce::File sizeFile()
{
    return getDataFolder().getChildFile ("window-size.txt");
}

std::optional<EditorSize> parseSizeText (const juce::String& text)
{
    // Every blank splits, so two blanks in a row leave an empty token between them.
    const auto tokens = juce::StringArray::fromTokens (text.trim(), " ", "");

    if (tokens.size() != 2)
        return std::nullopt;

    // getIntValue reads as atoi does. The patched JUCE (05-number-reading-limits.patch)
    // limits a number beyond the int range to that range; a stock one calls
    // atoi, which is undefined there.
    const EditorSize size { tokens[0].getIntValue(), tokens[1].getIntValue() };

    if (size.width < minimumWidth || size.height < minimumHeight)
        return std::nullopt;

    return size;
}

juce::String formatSizeText (EditorSize size)
{
    return juce::String (size.width) + " " + juce::String (size.height);
}

void writeSizeFile (EditorSize size)
{
    replaceTextFile (sizeFile(), formatSizeText (size));
}

EditorSize displayDefault (std::optional<juce::Rectangle<int>> userArea)
{
    const auto area = userArea.value_or (juce::Rectangle<int> (1920, 1080));
    const auto width = static_cast<int> (static_cast<double> (area.getWidth()) * 0.28);
    return { juce::jlimit (480, 680, width), juce::jlimit (560, 2000, area.getHeight() - 100) };
}

std::optional<juce::Rectangle<int>> mainDisplayUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        if (display->isMain)
            return display->userArea;

    return std::nullopt;
}

EditorSize chooseInitialSize (EditorSize stored, const juce::File& file,
                              std::optional<juce::Rectangle<int>> userArea)
{
    // A size restored from the host's project is used as it was, limits or not.
    if (stored.width >= 1 && stored.height >= 1)
        return stored;

    if (const auto fromFile = parseSizeText (loadTextFile (file)))
        return *fromFile;

    return displayDefault (userArea);
}
}
