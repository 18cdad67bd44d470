#pragma once

#include <cstdint>

// Kinds of MIDI the audio thread captures for the editor.
enum class EditorMidiEventKind : int32_t
{
    note = 0,          // incoming note-on or note-off
    controller = 1,    // incoming control change
    programChange = 2, // incoming program change
    hostProgram = 3    // a Program Change sent because the host selected a program
};

// One captured MIDI message on its way from the audio thread to the editor.
struct EditorMidiEvent
{
    int32_t channel = 1;  // 1..16
    int32_t data1 = 0;    // note, controller or program; the host's index for hostProgram
    int32_t data2 = 0;    // velocity (also of note-offs), controller value, 0 for programs
    bool noteOn = false;  // a note-on with velocity above 0
    EditorMidiEventKind kind = EditorMidiEventKind::note;
};

// A raw message from the page waiting for the audio thread.
struct OutgoingMidiRecord
{
    uint8_t bytes[4] {};
    int32_t length = 0;   // 1..3
};
