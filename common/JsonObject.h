#pragma once

#include <juce_core/juce_core.h>

// True for a JSON object only. JUCE's var::isObject() is also true for
// arrays, which the page's tones and stored states must not be taken for.
inline bool isJsonObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}
