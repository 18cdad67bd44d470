#pragma once

#include "port/MidiOutputSystem.h"
#include "tests/support/NoMidiPorts.h"

#include <juce_core/juce_core.h>

#include <string>

// One-line JSON with the members in the order they were set, so tests see
// both the values and their order.
inline std::string toJson (const juce::var& value)
{
    return juce::JSON::toString (value, juce::JSON::FormatOptions{}.withSpacing (juce::JSON::Spacing::none)).toStdString();
}

// The same form for a JSON text written in a test.
inline std::string normalisedJson (const char* text)
{
    return toJson (juce::JSON::parse (text));
}

