#pragma once

#include <juce_core/juce_core.h>

// Tone k as the page sends a tone, with k in its three numbers and its
// channel, so the messages a block sends tell which tone it was.
inline juce::var numberedTone (int k)
{
    auto* tone = new juce::DynamicObject();
    tone->setProperty ("name", "tone " + juce::String (k));
    tone->setProperty ("msb", k % 128);
    tone->setProperty ("lsb", (k / 128) % 128);
    tone->setProperty ("pc", (k / 16384) % 128);
    tone->setProperty ("ch", 1 + k % 16);
    return juce::var (tone);
}
