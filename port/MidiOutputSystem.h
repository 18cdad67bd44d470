#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

// The seam between the processor and the system's MIDI outputs. It stands in
// for JUCE's MidiOutput and nothing more, so tests can list ports of their own
// choosing, refuse opens and record what is sent.
class MidiOutputPort
{
public:
    // Stops the delivery thread and closes the port; messages still waiting
    // are not delivered.
    virtual ~MidiOutputPort() = default;

    // Starts the port's delivery thread; called once, before the port is used.
    virtual void startBackgroundThread() = 0;

    // Queues a block for delivery: each message falls due at
    // startTimeMs + samplePosition * 1000 / sampleRate on the high-resolution
    // millisecond clock. Called on the audio thread.
    virtual void sendBlockOfMessages (const juce::MidiBuffer& buffer,
                                      double startTimeMs,
                                      double sampleRate) = 0;
};

class MidiOutputSystem
{
public:
    virtual ~MidiOutputSystem() = default;

    // The system's output ports at this moment, in the system's order.
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;

    // An open port, or none when the system refuses to open it.
    virtual std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) = 0;

    // The system's own MIDI outputs (JUCE's MidiOutput).
    static std::unique_ptr<MidiOutputSystem> createDefault();
};
