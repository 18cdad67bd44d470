#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// The selected tone's numbers on their way to the audio thread. Selecting
// stores Bank Select MSB and LSB, the program and the channel, then raises the
// pending flag; the next block clears the flag and sends the tone once.
class ToneSelection
{
public:
    // Message thread, or the host's thread for a restored state. Reads "msb",
    // "lsb", "pc" (each -1, not sent, when absent) and "ch" (1 when absent).
    void select (const juce::var& tone);

    // Audio thread: when a tone is pending, adds its messages at sample 0.
    void appendPendingTone (juce::MidiBuffer& midi);

    // The tone's channel limited to 1..16; the host's program changes use it too.
    int channel() const;

    // Message thread: the messages of the tone last selected, for a port that
    // missed them; none while a selection waits for its block, which sends it.
    void appendSentTone (juce::MidiBuffer& midi) const;

private:
    void appendToneMessages (juce::MidiBuffer& midi) const;

    std::atomic<int32_t> toneMsb { -1 }, toneLsb { -1 }, toneProgram { -1 }, toneChannel { 1 };
    std::atomic<bool> tonePending { false };
};
