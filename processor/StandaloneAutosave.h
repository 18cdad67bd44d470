#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The standalone program's state kept as it goes: about a second after the
// processor's state changes, the state a host would store is written into
// JUCE's standalone settings file (through the standalone holder, as JUCE
// itself writes it when the window closes), so a program that is killed or
// loses power starts again with everything changed before. Changes that come
// while a write is pending join it, and a state equal to the one in the file
// writes nothing. Plug-ins leave their state to the host's project.
class StandaloneAutosave : private juce::Timer
{
public:
    // The processor the standalone holder runs.
    explicit StandaloneAutosave (juce::AudioProcessor& processor);
    ~StandaloneAutosave() override;

    // Message thread, where the standalone makes every change of the state.
    void stateChanged();

    static constexpr int delayMs = 1000;

private:
    void timerCallback() override;

    juce::AudioProcessor& processor;
};
