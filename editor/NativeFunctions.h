#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// The conversions behind the page's native functions: page values in, the
// processor's values out, and the result objects the page receives.
namespace NativeFunctions
{
    // The first argument as text; empty when there is none.
    juce::String firstArgumentText (const juce::Array<juce::var>& args);

    // "bvSendMidi": an array of 1 to 3 numbers becomes a message of exactly
    // those bytes, each limited to 0..255; anything else sends nothing.
    std::optional<juce::MidiMessage> rawMessageFromArguments (const juce::Array<juce::var>& args);

    // "bvLoadState": {ui, tone}.
    juce::var makeLoadStateResult (const juce::String& uiState, const juce::var& tone);

    // "bvInfo": {version, host, format, bpm, playing, update}.
    juce::var makeInfoResult (const juce::String& hostName, const juce::String& format,
                              double bpm, bool playing, const juce::var& update);

    // Only https addresses leave for the system's browser.
    bool isExternalAddress (const juce::String& address);
}
