#pragma once

#include "editor/WindowSize.h"

#include <juce_core/juce_core.h>

// The two complete versions of every file the writer writes. They are long,
// so that a write takes long enough to be caught halfway.
namespace AtomicWritesContent
{
    inline juce::String portName (int variant)
    {
        return juce::String (variant == 0 ? "Digital Piano MIDI " : "USB MIDI Interface ") + juce::String::repeatedString ("port ", 200);
    }

    inline EditorSize windowSize (int variant) { return variant == 0 ? EditorSize { 537, 940 } : EditorSize { 1200, 1600 }; }

    inline juce::String appPage (int variant)
    {
        return "<html><body><p>variant " + juce::String (variant) + "</p>"
             + juce::String::repeatedString ("<div>offline page content</div>\n", 20000) + "</body></html>";
    }

    // As the product's writer (like replaceWithText) writes a text: every line
    // feed as CR LF (the texts here have no CR of their own).
    inline juce::String asWritten (const juce::String& text)
    {
        std::string written;

        for (auto c : text.toStdString())
        {
            if (c == '\n')
                written += '\r';

            written += c;
        }

        return juce::String (written);
    }

    inline juce::String script (int variant, const juce::String& path)
    {
        return "// " + path + " variant " + juce::String (variant) + "\n"
             + juce::String::repeatedString ("console.log('cached script line');\n", 20000);
    }
}
