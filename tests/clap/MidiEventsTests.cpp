#include "clap/MidiEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int capacity = 1024;
constexpr int numFrames = 64;

struct Timed
{
    int time;
    std::vector<uint8_t> bytes;
    bool operator== (const Timed& other) const { return time == other.time && bytes == other.bytes; }
};

std::vector<Timed> contents (const juce::MidiBuffer& midi)
{
    std::vector<Timed> result;

    for (const auto metadata : midi)
        result.push_back ({ metadata.samplePosition, { metadata.data, metadata.data + metadata.numBytes } });

    return result;
}

clap_event_midi_t rawMidi (uint32_t time, uint16_t port, uint8_t status, uint8_t data1, uint8_t data2)
{
    return { { sizeof (clap_event_midi_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 }, port, { status, data1, data2 } };
}

clap_event_note_t note (uint16_t type, uint32_t time, int16_t port, int16_t channel, int16_t key, double velocity)
{
    return { { sizeof (clap_event_note_t), time, CLAP_CORE_EVENT_SPACE_ID, type, 0 }, -1, port, channel, key, velocity };
}
}

TEST (ClapMidiIn, EventsBecomeMidiAtTheirSampleOffsets)
{
    struct Case
    {
        const char* name;
        clap_event_note_t noteEvent;
        std::vector<Timed> expected;
    };

    const Case notes[] {
        { "note on", note (CLAP_EVENT_NOTE_ON, 5, 0, 2, 60, 1.0), { { 5, { 0x92, 60, 127 } } } },
        { "note on of velocity 0 stays a note on", note (CLAP_EVENT_NOTE_ON, 0, 0, 0, 61, 0.0), { { 0, { 0x90, 61, 1 } } } },
        { "note off", note (CLAP_EVENT_NOTE_OFF, 7, 0, 15, 62, 0.5), { { 7, { 0x8f, 62, 64 } } } },
        { "time past the block is clamped", note (CLAP_EVENT_NOTE_ON, 500, 0, 0, 63, 0.5), { { numFrames - 1, { 0x90, 63, 64 } } } },
        { "another port is ignored", note (CLAP_EVENT_NOTE_ON, 0, 1, 0, 64, 0.5), {} },
        { "a wildcard key is ignored", note (CLAP_EVENT_NOTE_OFF, 0, 0, 0, -1, 0.5), {} },
        { "a choke is no MIDI", note (CLAP_EVENT_NOTE_CHOKE, 0, 0, 0, 60, 0.0), {} },
    };

    for (const auto& c : notes)
    {
        SCOPED_TRACE (c.name);
        juce::MidiBuffer midi;
        MidiEvents::read (c.noteEvent.header, numFrames, midi, capacity);
        EXPECT_EQ (contents (midi), c.expected);
    }

    juce::MidiBuffer midi;
    const clap_event_midi_t raw[] {
        rawMidi (3, 0, 0xc1, 5, 0),         // program change: two bytes
        rawMidi (1, 0, 0xb0, 7, 100),
        rawMidi (2, 1, 0x90, 60, 100),      // another port
        rawMidi (2, 0, 0x40, 60, 100),      // no status byte
    };

    for (const auto& event : raw)
        EXPECT_TRUE (MidiEvents::read (event.header, numFrames, midi, capacity));

    const uint8_t sysex[] { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
    const clap_event_midi_sysex_t sysexEvent { { sizeof (clap_event_midi_sysex_t), 4, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0 },
                                               0, sysex, sizeof (sysex) };
    EXPECT_TRUE (MidiEvents::read (sysexEvent.header, numFrames, midi, capacity));

    const std::vector<Timed> expected { { 1, { 0xb0, 7, 100 } }, { 3, { 0xc1, 5 } }, { 4, { sysex, sysex + sizeof (sysex) } } };
    EXPECT_EQ (contents (midi), expected);
}

TEST (ClapMidiIn, WhatIsNotMidiIsLeftToTheCaller)
{
    juce::MidiBuffer midi;
    clap_event_transport_t transport {};
    transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    EXPECT_FALSE (MidiEvents::read (transport.header, numFrames, midi, capacity));

    auto foreign = rawMidi (0, 0, 0x90, 60, 100);
    foreign.header.space_id = 7;
    EXPECT_FALSE (MidiEvents::read (foreign.header, numFrames, midi, capacity));
    EXPECT_TRUE (midi.isEmpty());
}

TEST (ClapMidiIn, EventsBeyondTheReservedRoomAreDropped)
{
    juce::MidiBuffer midi;
    constexpr int room = 3 * (6 + 3);

    for (uint8_t key = 0; key < 5; ++key)
        MidiEvents::read (rawMidi (0, 0, 0x90, key, 100).header, numFrames, midi, room);

    EXPECT_EQ (midi.getNumEvents(), 3);
}

TEST (ClapMidiOut, MessagesArePushedInTimeOrderWithSysexAsItsOwnEvent)
{
    juce::MidiBuffer midi;
    const uint8_t sysex[] { 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7 };
    midi.addEvent (juce::MidiMessage::programChange (1, 10), 20);
    midi.addEvent (sysex, sizeof (sysex), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 0, 0), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 300);

    struct Pushed
    {
        uint32_t time;
        uint16_t type;
        std::vector<uint8_t> bytes;
        bool operator== (const Pushed& other) const { return time == other.time && type == other.type && bytes == other.bytes; }
    };

    std::vector<Pushed> pushed;
    const clap_output_events_t out { &pushed, [] (const clap_output_events_t* list, const clap_event_header_t* header)
    {
        auto& target = *static_cast<std::vector<Pushed>*> (list->ctx);

        if (header->type == CLAP_EVENT_MIDI_SYSEX)
        {
            const auto& e = *reinterpret_cast<const clap_event_midi_sysex_t*> (header);
            target.push_back ({ header->time, header->type, { e.buffer, e.buffer + e.size } });
        }
        else
        {
            const auto& e = *reinterpret_cast<const clap_event_midi_t*> (header);
            target.push_back ({ header->time, header->type, { e.data, e.data + 3 } });
        }

        return true;
    } };

    MidiEvents::write (midi, numFrames, out);

    const std::vector<Pushed> expected {
        { 0, CLAP_EVENT_MIDI, { 0xb0, 0, 0 } },
        { 10, CLAP_EVENT_MIDI_SYSEX, { sysex, sysex + sizeof (sysex) } },
        { 20, CLAP_EVENT_MIDI, { 0xc0, 10, 0 } },
        { numFrames - 1, CLAP_EVENT_MIDI, { 0x90, 60, 90 } },
    };
    EXPECT_EQ (pushed, expected);
}
