#include "port/MidiInputSystem.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/detail/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
// The holder's device manager passes every enabled input to the processor's
// player, so an input enabled here reaches the block callback as any input
// ticked in the program's Audio/MIDI settings does. The holder is looked up
// on each call: it outlives its processor, but not every call site knows that.
class StandaloneMidiInputs final : public MidiInputSystem
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        return devices() != nullptr ? juce::MidiInput::getAvailableDevices() : juce::Array<juce::MidiDeviceInfo>();
    }

    bool isEnabled (const juce::String& identifier) override
    {
        auto* manager = devices();
        return manager != nullptr && manager->isMidiInputDeviceEnabled (identifier);
    }

    bool setEnabled (const juce::String& identifier, bool enabled) override
    {
        auto* manager = devices();

        if (manager == nullptr)
            return ! enabled;

        manager->setMidiInputDeviceEnabled (identifier, enabled);
        return manager->isMidiInputDeviceEnabled (identifier) == enabled;
    }

    // The holder opens its devices right after making the processor, on the
    // same call of the message thread.
    void callWhenReady (std::function<void()> function) override
    {
        juce::MessageManager::callAsync (std::move (function));
    }

private:
    static juce::AudioDeviceManager* devices()
    {
        auto* holder = juce::StandalonePluginHolder::getInstance();
        return holder != nullptr ? &holder->deviceManager : nullptr;
    }
};
} // namespace

std::unique_ptr<MidiInputSystem> MidiInputSystem::createForStandalone()
{
    return std::make_unique<StandaloneMidiInputs>();
}
