#pragma once

#include <juce_core/juce_core.h>

// Replaces the file's content with exactly these bytes through a hidden
// temporary file beside it that then takes the file's place. Unlike
// File::replaceWithText it checks every write and syncs the temporary file
// before the rename, so a full disk or a failed write leaves the old file
// whole (and no temporary file behind). A failed result says why, in the
// system's words where it gave any.
juce::Result replaceFileContent (const juce::File& file, const void* data, size_t size);

// replaceFileContent with the text as File::replaceWithText writes it (UTF-8
// without byte-order mark, every line feed as CR LF). True when the new
// content is in place.
bool replaceTextFile (const juce::File& file, const juce::String& text);
