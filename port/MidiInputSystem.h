#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

// The seam between the processor and the MIDI inputs the standalone program
// listens to. In the program they are the inputs of JUCE's standalone holder,
// whose enabled inputs feed the processor's blocks as a host's MIDI input
// does (and show as ticked in its Audio/MIDI settings); tests list inputs of
// their own and play messages into them.
class MidiInputSystem
{
public:
    virtual ~MidiInputSystem() = default;

    // The system's MIDI inputs at this moment, in the system's order.
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;

    virtual bool isEnabled (const juce::String& identifier) = 0;

    // Opens or closes the input; true when it is then as asked.
    virtual bool setEnabled (const juce::String& identifier, bool enabled) = 0;

    // Calls function on the message thread once inputs can be opened: the
    // standalone holder makes the processor before it opens its devices.
    virtual void callWhenReady (std::function<void()> function) = 0;

    // The standalone program's inputs, for the processor its holder makes (a
    // plug-in's host routes the plug-in's MIDI input, so plug-ins have none).
    static std::unique_ptr<MidiInputSystem> createForStandalone();
};
