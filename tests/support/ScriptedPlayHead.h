#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// A host's transport as a test or benchmark scripts it: playing or stopped, a
// tempo and a musical position, either of which a host may leave out, or no
// position at all. Each field is atomic, so a test may change the transport
// on its own thread while another runs the blocks.
struct ScriptedPlayHead final : juce::AudioPlayHead
{
    std::atomic<bool> answers { true };
    std::atomic<bool> playing { false };
    std::atomic<double> bpm { 120.0 };
    std::atomic<bool> tempoGiven { true };
    std::atomic<double> ppq { 0.0 };
    std::atomic<bool> positionGiven { true };

    // Moves the position on by a block of `samples` at the current tempo, as
    // a host's transport does while it plays.
    void advance (int samples, double sampleRate)
    {
        if (playing)
            ppq = ppq + samples / sampleRate * bpm / 60.0;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! answers)
            return {};

        PositionInfo position;
        position.setIsPlaying (playing);

        if (tempoGiven)
            position.setBpm (bpm.load());

        if (positionGiven)
            position.setPpqPosition (ppq.load());

        return position;
    }
};
