#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// Silences whatever the keyboard and the host's instruments still sound: on
// all 16 channels the sustain pedal goes up, then All Sound Off and All Notes
// Off follow, at the start of the next block. Requests made before that block
// send one set.
class Panic
{
public:
    // Any thread.
    void request();

    // Audio thread: when a request is pending, adds the 48 messages at sample 0.
    void appendPending (juce::MidiBuffer& midi);

    // The 48 messages at sample 0, whether or not a request is pending.
    static void appendMessages (juce::MidiBuffer& midi);

private:
    std::atomic<bool> pending { false };
};
