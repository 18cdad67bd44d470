#pragma once

#include "port/MidiOutputSystem.h"

// The system's MIDI outputs on a machine without MIDI devices: no ports, and
// nothing can be opened.
struct NoMidiPorts final : MidiOutputSystem
{
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return {}; }
    std::unique_ptr<MidiOutputPort> openDevice (const juce::String&) override { return {}; }
};
