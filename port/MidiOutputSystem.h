#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

// The seam between the processor and the system's MIDI outputs. It stands in
// for JUCE's MidiOutput and its device-list notification and nothing more, so
// tests can list ports of their own choosing, plug and unplug them, refuse
// opens, record what is sent and play out the waits between tries at once.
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
    // millisecond clock. Called by one thread at a time: the audio thread once
    // the port is in use, the message thread before that.
    virtual void sendBlockOfMessages (const juce::MidiBuffer& buffer,
                                      double startTimeMs,
                                      double sampleRate) = 0;
};

class MidiOutputSystem
{
public:
    // Keeps a device-list notification alive; destroying it ends the calls.
    class Watch
    {
    public:
        virtual ~Watch() = default;
    };

    virtual ~MidiOutputSystem() = default;

    // The system's output ports at this moment, in the system's order.
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;

    // An open port, or none when the system refuses to open it.
    virtual std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) = 0;

    // Calls onChange on the message thread whenever the system's MIDI ports
    // may have changed, for as long as the watch lives. Make and destroy the
    // watch on the message thread. None (the default) when the system cannot
    // tell.
    virtual std::unique_ptr<Watch> watchDevices (std::function<void()> onChange);

    // Calls function on the message thread after the pause; used between
    // tries to open a port that refused.
    virtual void callAfter (int milliseconds, std::function<void()> function);

    // The system's own MIDI outputs (JUCE's MidiOutput).
    static std::unique_ptr<MidiOutputSystem> createDefault();

    // No outputs at all, for a processor that must not touch the system's MIDI.
    static std::unique_ptr<MidiOutputSystem> createNone();
};
