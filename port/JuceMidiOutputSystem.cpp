#include "port/MidiOutputSystem.h"

namespace
{
// Destroying the MidiOutput stops its delivery thread and closes the port.
class JuceMidiOutputPort final : public MidiOutputPort
{
public:
    explicit JuceMidiOutputPort (std::unique_ptr<juce::MidiOutput> openedOutput)
        : output (std::move (openedOutput)) {}

    void startBackgroundThread() override { output->startBackgroundThread(); }

    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startTimeMs, double sampleRate) override
    {
        output->sendBlockOfMessages (buffer, startTimeMs, sampleRate);
    }

private:
    std::unique_ptr<juce::MidiOutput> output;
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
};
} // namespace

std::unique_ptr<MidiOutputSystem> MidiOutputSystem::createDefault()
{
    return std::make_unique<JuceMidiOutputSystem>();
}
