#include "port/MidiOutputSystem.h"
#include "port/RealtimeMidiDelivery.h"

namespace
{
// JUCE's own MidiOutput::sendBlockOfMessages allocates and locks on the
// caller's thread, so blocks go through our queue and only the delivery thread
// touches the MidiOutput.
class JuceMidiOutputPort final : public MidiOutputPort
{
public:
    explicit JuceMidiOutputPort (std::unique_ptr<juce::MidiOutput> openedOutput)
        : output (std::move (openedOutput)),
          delivery ([port = output.get()] (const juce::MidiMessage& message) { port->sendMessageNow (message); })
    {
    }

    void startBackgroundThread() override { delivery.start(); }

    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startTimeMs, double sampleRate) override
    {
        delivery.push (buffer, startTimeMs, sampleRate);
    }

private:
    // Declared in this order so the delivery stops before the port closes.
    std::unique_ptr<juce::MidiOutput> output;
    RealtimeMidiDelivery delivery;
};

class JuceMidiOutputSystem final : public MidiOutputSystem
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        return juce::MidiOutput::getAvailableDevices();
    }

    std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) override
    {
        auto output = juce::MidiOutput::openDevice (identifier);

        if (output == nullptr)
            return {};

        return std::make_unique<JuceMidiOutputPort> (std::move (output));
    }

    // JUCE tells of changes to its lists of MIDI ports on the message thread;
    // on Linux the ALSA client behind the notification lives as long as the
    // connection.
    std::unique_ptr<Watch> watchDevices (std::function<void()> onChange) override
    {
        return std::make_unique<JuceWatch> (juce::MidiDeviceListConnection::make (std::move (onChange)));
    }

private:
    struct JuceWatch final : Watch
    {
        explicit JuceWatch (juce::MidiDeviceListConnection c) : connection (std::move (c)) {}
        juce::MidiDeviceListConnection connection;
    };
};

class NoMidiOutputs final : public MidiOutputSystem
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return {}; }
    std::unique_ptr<MidiOutputPort> openDevice (const juce::String&) override { return {}; }
};
} // namespace

std::unique_ptr<MidiOutputSystem::Watch> MidiOutputSystem::watchDevices (std::function<void()>)
{
    return {};
}

void MidiOutputSystem::callAfter (int milliseconds, std::function<void()> function)
{
    juce::Timer::callAfterDelay (milliseconds, std::move (function));
}

std::unique_ptr<MidiOutputSystem> MidiOutputSystem::createDefault()
{
    return std::make_unique<JuceMidiOutputSystem>();
}

std::unique_ptr<MidiOutputSystem> MidiOutputSystem::createNone()
{
    return std::make_unique<NoMidiOutputs>();
}
