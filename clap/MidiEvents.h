#pragma once

#include <clap/events.h>
#include <juce_audio_basics/juce_audio_basics.h>

// MIDI between CLAP's event lists and JUCE's MidiBuffer, on the audio thread,
// without allocating.
namespace MidiEvents
{
// Adds one incoming CLAP event to midi, when it is MIDI on port 0: raw MIDI,
// sysex, or a note on or off (converted). Times are clamped into the block.
// midi has capacityBytes reserved; an event that would not fit is dropped.
// Returns false for what is not MIDI (the caller handles it).
bool read (const clap_event_header_t& event, int numFrames, juce::MidiBuffer& midi, int capacityBytes);

// Pushes midi to the host in time order: sysex as CLAP sysex events pointing
// into midi (which must stay unchanged until the host has them), everything
// else of up to three bytes as CLAP MIDI events.
void write (const juce::MidiBuffer& midi, int numFrames, const clap_output_events_t& out);
}
