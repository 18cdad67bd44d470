/*
 * Does next to no work per block and keeps no state between blocks, so timing it shows mostly what
 * the call itself costs. The remaining overrides give the plainest answers the interface accepts.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The least a processor can do in a block: clear what it was handed. The
// baseline a block of Brelvon's is measured against.
class MinimalProcessor final : public juce::AudioProcessor
{
public:
    // Declares no input bus, so the layout is that of an instrument with one stereo output.
    MinimalProcessor()
        : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "Minimal"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override
    {
        audio.clear();
        // Whatever stays in this buffer counts as the processor's MIDI output, so incoming events
        // would otherwise pass through.
        midi.clear();
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    // Some hosts cope badly with a count of zero.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
