#pragma once

#include <BrelvonIdentity.h>
#include <juce_core/juce_core.h>

#include <optional>

// What the processor keeps in the host's project, and its text there: one
// line of JSON with "tone", "ui", "w", "h" and "v" (version 2), in that order.
struct PluginState
{
    // A state text larger than this is ignored like one that is not JSON. What
    // the processor writes is the page's state (a few megabytes at most, with
    // its tone lists) and a few kilobytes more; the page's messages, which
    // bring its tone and its state string, are dropped above 8 MB each by the
    // patched JUCE (13-webview-message-size-limit.patch; a stock JUCE takes any size).
    static constexpr int maximumBytes = BrelvonIdentity::maximumStateBytes;

    juce::var tone;   // a JSON object, or void for none
    juce::String ui;  // the page's own state string
    int editorWidth = 0, editorHeight = 0;  // 0 x 0: none kept

    juce::String toText() const;

    // Nothing for no data, a negative size, more than maximumBytes, or a text
    // that is not a JSON object in valid UTF-8. A state before version 2 keeps
    // no editor size; a size is limited to what the editor can show.
    static std::optional<PluginState> fromText (const void* data, int sizeInBytes);
};
