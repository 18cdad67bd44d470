/*
 * Turns what a groove player writes into a MIDI buffer into plain values that a test can compare
 * and print. Each block gets a fresh buffer, so the returned notes are that call's output alone.
 * The player itself carries over from one call to the next, while the beat position has to come
 * from the caller.
 */
#pragma once

#include "processor/GroovePlayer.h"

#include <juce_core/juce_core.h>

#include <ostream>
#include <vector>

// One message the player put out, with its sample offset in the block.
struct SentNote
{
    int status = 0, data1 = 0, data2 = 0;
    int sample = 0;

    bool operator== (const SentNote& other) const
    {
        return status == other.status && data1 == other.data1 && data2 == other.data2 && sample == other.sample;
    }
};

inline std::ostream& operator<< (std::ostream& out, const SentNote& n)
{
    // Only the status is in hex; without the switch back to decimal, note 60 would print as 3c.
    return out << std::hex << "{0x" << n.status << std::dec << " " << n.data1 << " " << n.data2 << " @" << n.sample << "}";
}

inline std::vector<SentNote> toNotes (const juce::MidiBuffer& buffer)
{
    std::vector<SentNote> notes;

    for (const auto metadata : buffer)
    {
        SentNote n;
        n.status = metadata.data[0];
        // Missing data bytes become -1, which no MIDI data byte can be, so C0 05 gives 5 and -1.
        n.data1 = metadata.numBytes > 1 ? metadata.data[1] : -1;
        n.data2 = metadata.numBytes > 2 ? metadata.data[2] : -1;
        n.sample = metadata.samplePosition;
        notes.push_back (n);
    }

    return notes;
}

inline juce::var parsePattern (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}

// Runs one block through the player and returns what it added.
inline std::vector<SentNote> runBlock (GroovePlayer& player, bool playing, double ppq,
                                       int samples = 480, double bpm = 120.0, double sampleRate = 48000.0)
{
    juce::MidiBuffer buffer;
    player.process (buffer, samples, sampleRate, playing, ppq, bpm);
    return toNotes (buffer);
}
