#pragma once

// A stand-in for the ALSA sequencer, for measuring programs on machines
// without one (no /dev/snd). Linking FakeAlsaSequencer.cpp into a program
// replaces the snd_seq_* functions of libasound that JUCE's Linux MIDI code
// calls, so JUCE's MidiOutput runs unchanged: its device list, its ports, its
// delivery thread and its encoding of each message into a sequencer event
// (libasound's own snd_midi_event_encode). Only the last step, the event
// handed to the kernel's sequencer, ends in a recording here instead.
//
// The sequencer shows two keyboards that accept MIDI; each output port a
// program opens gets its own recording.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fake_alsa_sequencer
{
// The names the device list shows.
constexpr const char* keyboardName = "Digital Piano MIDI 1";
constexpr const char* otherKeyboardName = "USB MIDI Interface";

struct Delivery
{
    double atMs;               // Time::getMillisecondCounterHiRes when handed over
    std::uint8_t type;         // the sequencer event's type (SND_SEQ_EVENT_*)
    std::uint8_t channel;      // 0..15
    std::uint32_t param;       // controller number, or 0
    std::int32_t value;        // controller value or program number
};

// The port the last open created: JUCE makes one per opened output.
int lastCreatedPort();

// Every event handed over on that port so far, in order; clears the recording.
// Only while the port sends nothing.
std::vector<Delivery> takeDeliveries (int port);

// The events handed over on that port from the first-th on, in order, while
// the port may still be sending; the recording stays.
std::vector<Delivery> deliveriesSince (int port, size_t first);

// Events handed over on every port since the program started.
std::uint64_t totalDeliveries();

// How many events each port opened from now on keeps for takeDeliveries
// (by default 262,144); 0 keeps only the total, for programs that open
// thousands of ports.
void setEventsKeptPerPort (size_t count);
} // namespace fake_alsa_sequencer
