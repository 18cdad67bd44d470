#pragma once

#include <juce_core/juce_core.h>

// Bytes that arrive as text (a host's state, a file, a download) as a String,
// or empty when they are not valid UTF-8: every sequence complete, no overlong
// forms, no surrogates, nothing above U+10FFFF. JUCE's strings read past the
// end of malformed UTF-8, so such bytes never become a String.
juce::String textFromUTF8 (const void* data, size_t size);

// A text file's content as UTF-8, or empty when the file is missing, is a
// folder, cannot be read or does not hold valid UTF-8 (as textFromUTF8 reads it).
juce::String loadTextFile (const juce::File& file);
