#pragma once

#include "processor/BrelvonProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

// One MIDI message as the tests compare it: its bytes and sample position.
struct TimedBytes
{
    std::vector<int> bytes;
    int sample = 0;

    bool operator== (const TimedBytes& other) const { return bytes == other.bytes && sample == other.sample; }
};

std::vector<TimedBytes> toTimedBytes (const juce::MidiBuffer& buffer);
std::string describe (const std::vector<TimedBytes>& messages);

// A processor without system MIDI ports, and a helper that runs one block.
struct ProcessorFixture
{
    ProcessorFixture();

    // Runs one block of `samples` samples with the given incoming messages and
    // returns what the processor put out for the host.
    std::vector<TimedBytes> runBlock (const std::vector<TimedBytes>& incoming = {}, int samples = 256);

    juce::ScopedJuceInitialiser_GUI juce;
    BrelvonProcessor processor;
    juce::AudioBuffer<float> audio { 2, 256 };
};
