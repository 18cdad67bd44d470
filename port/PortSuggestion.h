#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// Whether a MIDI output looks like a keyboard: its lower-cased name holds a
// favoured keyword ("casio", "usb-midi", "piano", ...) and no excluded one
// (software synths and loop-back ports).
bool isSuggestedPort (const juce::MidiDeviceInfo& device);
