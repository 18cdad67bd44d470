/*
 * Translates between CLAP events and a MidiBuffer in both directions. read takes one event at a
 * time, clamps its time and passes its bytes through add, which keeps the buffer within its
 * reserved capacity. write walks the finished buffer and builds one event on the stack for each
 * message it can express.
 */
#include "clap/MidiEvents.h"

#include <cstring>
#include <limits>

namespace
{
// What MidiBuffer stores beside each message: its time and its size.
constexpr int bytesPerEventHeader = (int) (sizeof (int32_t) + sizeof (uint16_t));

void add (juce::MidiBuffer& midi, const juce::uint8* bytes, int numBytes, int time, int capacityBytes)
{
    // A three-byte message takes 4 + 2 + 3 = 9 bytes: with 2040 of 2048 used it is dropped, since
    // growing the buffer would allocate on the audio thread.
    if (midi.data.size() + bytesPerEventHeader + numBytes <= capacityBytes)
        midi.addEvent (bytes, numBytes, time);
}

juce::uint8 dataByte (int value)
{
    return (juce::uint8) juce::jlimit (0, 127, value);
}

uint32_t clampedTime (int time, int numFrames)
{
    // With 512 frames, 600 becomes 511 and -3 becomes 0; a block without frames gives 0, because
    // the upper limit is kept from going negative.
    return (uint32_t) juce::jlimit (0, juce::jmax (0, numFrames - 1), time);
}

void readNote (const clap_event_note_t& note, int time, juce::MidiBuffer& midi, int capacityBytes)
{
    // Negative channels and keys are CLAP wildcards, which no single MIDI note can stand for.
    if (note.port_index != 0 || note.channel < 0 || note.channel > 15 || note.key < 0 || note.key > 127)
        return;

    // A note-on with channel 2, key 60 and velocity 0.5 becomes 0x92, 60, 64.
    const auto isOn = note.header.type == CLAP_EVENT_NOTE_ON;
    const auto velocity = juce::roundToInt (note.velocity * 127.0);
    // A CLAP note-on of velocity 0 is still a note-on; in MIDI it would be a note-off.
    const juce::uint8 bytes[] { (juce::uint8) ((isOn ? 0x90 : 0x80) | note.channel),
                                dataByte (note.key),
                                isOn ? (juce::uint8) juce::jlimit (1, 127, velocity) : dataByte (velocity) };
    add (midi, bytes, 3, time, capacityBytes);
}
}

namespace MidiEvents
{
bool read (const clap_event_header_t& header, int numFrames, juce::MidiBuffer& midi, int capacityBytes)
{
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return false;

    // Limited before the cast: a time above the int range would turn negative and land at the
    // block's start instead of its end.
    const auto time = (int) clampedTime ((int) juce::jmin (header.time, (uint32_t) std::numeric_limits<int>::max()), numFrames);

    switch (header.type)
    {
        case CLAP_EVENT_MIDI:
        {
            const auto& event = reinterpret_cast<const clap_event_midi_t&> (header);

            // A status byte, and no sysex start: sysex comes as its own event type.
            if (event.port_index == 0 && (event.data[0] & 0x80) != 0 && event.data[0] != 0xf0)
                add (midi, event.data, juce::MidiMessage::getMessageLengthFromFirstByte (event.data[0]), time, capacityBytes);

            // True even when the event was dropped: it was MIDI, so the caller has nothing left to
            // handle.
            return true;
        }

        case CLAP_EVENT_MIDI_SYSEX:
        {
            const auto& event = reinterpret_cast<const clap_event_midi_sysex_t&> (header);

            // The size is compared while unsigned; cast first, a huge one could turn negative and
            // pass the check in add.
            if (event.port_index == 0 && event.buffer != nullptr && event.size >= 2 && event.buffer[0] == 0xf0
                && event.size <= (uint32_t) capacityBytes)
                add (midi, event.buffer, (int) event.size, time, capacityBytes);

            return true;
        }

        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
            readNote (reinterpret_cast<const clap_event_note_t&> (header), time, midi, capacityBytes);
            return true;

        default:
            return false;
    }
}

void write (const juce::MidiBuffer& midi, int numFrames, const clap_output_events_t& out)
{
    for (const auto metadata : midi)
    {
        const auto time = clampedTime (metadata.samplePosition, numFrames);
        const auto* data = metadata.data;

        if (metadata.numBytes <= 0)
            continue;

        if (data[0] == 0xf0)
        {
            clap_event_midi_sysex_t event {};
            event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0 };
            event.port_index = 0;
            event.buffer = data;
            event.size = (uint32_t) metadata.numBytes;
            out.try_push (&out, &event.header);
        }
        else if (metadata.numBytes <= 3)
        {
            // Zeroed first, so a message shorter than three bytes leaves the unused data bytes at
            // 0.
            clap_event_midi_t event {};
            event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
            event.port_index = 0;
            std::memcpy (event.data, data, (size_t) metadata.numBytes);
            out.try_push (&out, &event.header);
        }
    }
}
}
