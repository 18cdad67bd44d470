#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// Whether a MIDI output looks like a keyboard: its lower-cased name holds a
// favoured keyword ("casio", "usb-midi", "piano", ...) and no excluded one
// (software synths and loop-back ports).
bool isSuggestedPort (const juce::MidiDeviceInfo& device);

// Whether a MIDI input and a MIDI output carry the name of one device: their
// lower-cased names are equal once the words that only name a direction are
// left out ("in", "input", "out", "output", and the "in" or "out" of
// "midiin2" and "midiout2"), so "Piano MIDI Out" matches "piano midi in" and
// "MIDIOUT2 (Piano)" matches "MIDIIN2 (Piano)".
bool namesTheSameDevice (const juce::String& outputName, const juce::String& inputName);
