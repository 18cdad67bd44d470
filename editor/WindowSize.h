#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

struct EditorSize
{
    int width = 0;
    int height = 0;

    bool operator== (const EditorSize& other) const { return width == other.width && height == other.height; }
};

namespace WindowSize
{
    constexpr int minimumWidth = 380, minimumHeight = 420;
    constexpr int maximumWidth = 3000, maximumHeight = 2000;

    // The size of the editor that was closed last, shared by every instance.
    juce::File sizeFile();

    // "width height" as written at close; nothing for any other form or for a
    // size below the minimum. Numbers are read like C's atoi ("900px" is 900).
    std::optional<EditorSize> parseSizeText (const juce::String& text);

    juce::String formatSizeText (EditorSize size);

    // Writes the size file as the closing editor does; a failed write keeps the older file.
    void writeSizeFile (EditorSize size);

    // A share of the display's width and nearly its whole height; a main
    // display's user area, or 1920 by 1080 when there is none.
    EditorSize displayDefault (std::optional<juce::Rectangle<int>> userArea);

    // The user area of the display marked main, if there is one.
    std::optional<juce::Rectangle<int>> mainDisplayUserArea();

    // The size the processor holds, else the size file, else the display default.
    EditorSize chooseInitialSize (EditorSize stored, const juce::File& file,
                                  std::optional<juce::Rectangle<int>> userArea);
}
