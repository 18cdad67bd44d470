#pragma once

#include "port/MidiInputSystem.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

// Stands in for the standalone program's MIDI inputs: lists the input names a
// test gives it (duplicates included), plugs in and unplugs inputs, enables
// and disables them as the holder's device manager does (refusing chosen
// ones), keeps the calls waiting for the inputs to be ready until the test
// plays them out, and plays messages from an enabled input into a receiver,
// as the device manager hands them to the program's player. Message thread
// only.
class FakeMidiInputs
{
public:
    explicit FakeMidiInputs (const juce::StringArray& inputNames = {}) : state (std::make_shared<State>())
    {
        setInputNames (inputNames);
    }

    std::unique_ptr<MidiInputSystem> createSystem() const { return std::make_unique<System> (state); }

    // Identifiers are "in-" and the position in the list.
    void setInputNames (const juce::StringArray& names)
    {
        state->devices.clear();

        for (int i = 0; i < names.size(); ++i)
            state->devices.add ({ names[i], "in-" + juce::String (i) });

        state->nextIdentifier = names.size();
    }

    // Adds an input at the end under an identifier never used before, as a
    // system does for a device plugged in again; returns the identifier.
    juce::String plugIn (const juce::String& name)
    {
        const auto identifier = "in-" + juce::String (state->nextIdentifier++);
        state->devices.add ({ name, identifier });
        return identifier;
    }

    // Removes every input of that name; an enabled one stays enabled, as the
    // device manager keeps it, but plays nothing.
    void unplug (const juce::String& name)
    {
        state->devices.removeIf ([&name] (const juce::MidiDeviceInfo& device) { return device.name == name; });
    }

    void refuseToOpen (const juce::String& name) { state->refused.insert (name); }

    // The names of the enabled inputs still listed, in the list's order.
    juce::StringArray enabledNames() const
    {
        juce::StringArray names;

        for (const auto& device : state->devices)
            if (state->enabled.count (device.identifier) != 0)
                names.add (device.name);

        return names;
    }

    int enabledCount() const { return (int) state->enabled.size(); }

    void setReceiver (juce::MidiInputCallback* receiver) { state->receiver = receiver; }

    // Plays the message from the first listed input of that name, time-stamped
    // as a MIDI input stamps it; true when it reached the receiver.
    bool play (const juce::String& name, juce::MidiMessage message)
    {
        for (const auto& device : state->devices)
        {
            if (device.name != name)
                continue;

            if (state->enabled.count (device.identifier) == 0 || state->receiver == nullptr)
                return false;

            message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
            state->receiver->handleIncomingMidiMessage (nullptr, message);
            return true;
        }

        return false;
    }

    // Plays out every call waiting for the inputs to be ready, oldest first.
    int runReadyCalls()
    {
        auto due = std::move (state->readyCalls);
        state->readyCalls.clear();

        for (auto& call : due)
            call();

        return (int) due.size();
    }

private:
    struct State
    {
        juce::Array<juce::MidiDeviceInfo> devices;
        std::set<juce::String> enabled, refused;
        std::vector<std::function<void()>> readyCalls;
        juce::MidiInputCallback* receiver = nullptr;
        int nextIdentifier = 0;
    };

    class System final : public MidiInputSystem
    {
    public:
        explicit System (std::shared_ptr<State> stateToUse) : state (std::move (stateToUse)) {}

        juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return state->devices; }

        bool isEnabled (const juce::String& identifier) override { return state->enabled.count (identifier) != 0; }

        bool setEnabled (const juce::String& identifier, bool enabled) override
        {
            if (! enabled)
            {
                state->enabled.erase (identifier);
                return true;
            }

            for (const auto& device : state->devices)
            {
                if (device.identifier == identifier && state->refused.count (device.name) == 0)
                {
                    state->enabled.insert (identifier);
                    return true;
                }
            }

            return false;
        }

        void callWhenReady (std::function<void()> function) override { state->readyCalls.push_back (std::move (function)); }

    private:
        std::shared_ptr<State> state;
    };

    std::shared_ptr<State> state;
};
