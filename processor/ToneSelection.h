#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

// The selected tone's numbers on their way to the audio thread. Selecting
// stores Bank Select MSB and LSB, the program, the channel and the part's
// mixer, then raises the pending flag; the next block clears the flag and
// sends the tone once: Bank Select, Program Change, then the mixer's
// controllers.
class ToneSelection
{
public:
    // The tone object's optional "mixer" object: each key a controller value
    // 0..127 (above 127 sent as 127), sent on the tone's channel after its
    // Program Change; a key that is absent or below 0 sends nothing.
    struct MixerKey
    {
        const char* key;
        int controller;
    };

    static constexpr std::array<MixerKey, 5> mixerKeys { { { "volume", 7 },
                                                           { "expression", 11 },
                                                           { "pan", 10 },
                                                           { "reverb", 91 },
                                                           { "chorus", 93 } } };

    // Message thread, or the host's thread for a restored state. Reads "msb",
    // "lsb", "pc" (each -1, not sent, when absent), "ch" (1 when absent) and
    // the mixer.
    void select (const juce::var& tone);

    // Message thread: keeps the tone's mixer for the next time the tone is
    // sent, sending nothing now. The page moves a mixer control with a raw
    // controller message and remembers the tone with its new mixer, so a port
    // that comes back gets the values the keyboard had.
    void rememberMixer (const juce::var& tone);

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
    std::array<std::atomic<int32_t>, mixerKeys.size()> mixer { { -1, -1, -1, -1, -1 } };
    std::atomic<bool> tonePending { false };
};
