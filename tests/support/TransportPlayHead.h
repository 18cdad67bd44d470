#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A host's transport as a test or benchmark sets it: playing or stopped, a
// musical position, and a tempo that may be missing.
struct TransportPlayHead final : juce::AudioPlayHead
{
    bool playing = false;
    double ppq = 0.0;
    juce::Optional<double> bpm { 120.0 };

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (playing);
        position.setBpm (bpm);
        position.setPpqPosition (ppq);
        return position;
    }
};
