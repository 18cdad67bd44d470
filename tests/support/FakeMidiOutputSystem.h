#pragma once

#include "port/MidiOutputSystem.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

// Stands in for the system's MIDI outputs: lists the port names a test gives
// it (duplicates included), plugs in and unplugs ports and tells the watchers
// at once, refuses to open chosen ports, keeps the waits asked for until the
// test plays them out, and records every message sent to each opened port
// with the time it falls due.
//
// Threads: the test and the processor's message-thread operations change the
// list, open and close ports and watch. The audio thread only appends to the
// record of the port it was handed, into storage reserved when that port was
// opened, so sending does not allocate (MidiMessage keeps messages of up to 8
// bytes inline; a longer system exclusive message allocates its copy). Read
// the records once the audio thread has stopped.
class FakeMidiOutputs
{
public:
    struct SentMessage
    {
        juce::MidiMessage message;
        double dueMs = 0.0;
        int sendIndex = 0; // which call of sendBlockOfMessages on this port brought it
    };

    // One per successful open; it outlives the port so tests can look back.
    struct OpenedPort
    {
        juce::String name, identifier;
        bool started = false;
        bool closed = false;
        int openedAt = 0, startedAt = 0, closedAt = 0; // steps of the fake's own clock
        int sends = 0;
        int sendsBeforeStart = 0;
        int dropped = 0; // messages beyond the reserved storage
        std::vector<SentMessage> messages;
    };

    explicit FakeMidiOutputs (const juce::StringArray& portNames = {}, size_t messagesPerPort = 4096)
        : state (std::make_shared<State>())
    {
        state->messagesPerPort = messagesPerPort;
        setPortNames (portNames);
    }

    // The system to hand to the processor; the records stay reachable here.
    std::unique_ptr<MidiOutputSystem> createSystem() const { return std::make_unique<System> (state); }

    // Identifiers are "fake-" and the position in the list; no watcher is told.
    void setPortNames (const juce::StringArray& names)
    {
        state->devices.clear();

        for (int i = 0; i < names.size(); ++i)
            state->devices.add ({ names[i], identifierOf (i) });

        state->nextIdentifier = names.size();
    }

    static juce::String identifierOf (int index) { return "fake-" + juce::String (index); }

    // Adds a port at the end of the list under an identifier never used
    // before, as a system does for a device plugged in again, and tells the
    // watchers unless asked not to (to make several changes reach them as
    // one). Returns the identifier.
    juce::String plugIn (const juce::String& name, bool announce = true)
    {
        const auto identifier = identifierOf (state->nextIdentifier++);
        state->devices.add ({ name, identifier });

        if (announce)
            announceChange();

        return identifier;
    }

    // Removes every port of that name and tells the watchers unless asked not to.
    void unplug (const juce::String& name, bool announce = true)
    {
        state->devices.removeIf ([&name] (const juce::MidiDeviceInfo& device) { return device.name == name; });

        if (announce)
            announceChange();
    }

    void announceChange()
    {
        // A watcher may stop watching while it is told.
        const auto watchers = state->watchers;

        for (const auto& [key, onChange] : watchers)
            if (state->watchers.count (key) != 0)
                onChange();
    }

    int watcherCount() const { return (int) state->watchers.size(); }

    void refuseToOpen (const juce::String& identifier) { state->refused.add (identifier); }

    // The next `times` opens of any port of that name fail.
    void refuseOpens (const juce::String& name, int times) { state->refusalsLeft[name] = times; }

    // Plays out every wait asked for so far, oldest first (and none asked for
    // meanwhile); returns their pauses in milliseconds.
    std::vector<int> runWaits()
    {
        auto due = std::move (state->waits);
        state->waits.clear();
        std::vector<int> pauses;

        for (auto& wait : due)
        {
            pauses.push_back (wait.first);
            wait.second();
        }

        return pauses;
    }

    size_t waitCount() const { return state->waits.size(); }

    // Every port opened so far, oldest first, closed ones included.
    const std::vector<std::shared_ptr<OpenedPort>>& opened() const { return state->opened; }

    std::shared_ptr<OpenedPort> lastOpened() const
    {
        return state->opened.empty() ? nullptr : state->opened.back();
    }

    int listCount() const { return state->listCount; }

private:
    struct State
    {
        juce::Array<juce::MidiDeviceInfo> devices;
        juce::StringArray refused;
        std::vector<std::shared_ptr<OpenedPort>> opened;
        std::map<juce::String, int> refusalsLeft;
        std::map<int, std::function<void()>> watchers;
        std::vector<std::pair<int, std::function<void()>>> waits;
        size_t messagesPerPort = 0;
        int listCount = 0;
        int nextIdentifier = 0;
        int nextWatcher = 0;
        int clock = 0; // counts opens, starts and closes, to check their order
    };

    class Watcher final : public MidiOutputSystem::Watch
    {
    public:
        Watcher (std::shared_ptr<State> stateToUse, int keyToUse) : state (std::move (stateToUse)), key (keyToUse) {}
        ~Watcher() override { state->watchers.erase (key); }

    private:
        std::shared_ptr<State> state;
        int key;
    };

    class Port final : public MidiOutputPort
    {
    public:
        Port (std::shared_ptr<State> stateToUse, std::shared_ptr<OpenedPort> recordToUse)
            : state (std::move (stateToUse)), record (std::move (recordToUse)) {}

        ~Port() override
        {
            record->closed = true;
            record->closedAt = ++state->clock;
            record->messages.shrink_to_fit();
        }

        void startBackgroundThread() override
        {
            record->started = true;
            record->startedAt = ++state->clock;
        }

        void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startTimeMs, double sampleRate) override
        {
            if (! record->started)
                ++record->sendsBeforeStart;

            const int sendIndex = record->sends++;

            for (const auto metadata : buffer)
            {
                if (record->messages.size() == record->messages.capacity())
                {
                    ++record->dropped;
                    continue;
                }

                record->messages.push_back ({ metadata.getMessage(),
                                              startTimeMs + metadata.samplePosition * 1000.0 / sampleRate,
                                              sendIndex });
            }
        }

    private:
        std::shared_ptr<State> state;
        std::shared_ptr<OpenedPort> record;
    };

    class System final : public MidiOutputSystem
    {
    public:
        explicit System (std::shared_ptr<State> stateToUse) : state (std::move (stateToUse)) {}

        juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
        {
            ++state->listCount;
            return state->devices;
        }

        std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) override
        {
            if (state->refused.contains (identifier))
                return {};

            for (const auto& device : state->devices)
            {
                if (device.identifier == identifier)
                {
                    if (auto refusals = state->refusalsLeft.find (device.name);
                        refusals != state->refusalsLeft.end() && refusals->second > 0)
                    {
                        --refusals->second;
                        return {};
                    }

                    auto record = std::make_shared<OpenedPort>();
                    record->name = device.name;
                    record->identifier = identifier;
                    record->openedAt = ++state->clock;
                    record->messages.reserve (state->messagesPerPort);
                    state->opened.push_back (record);
                    return std::make_unique<Port> (state, record);
                }
            }

            return {};
        }

        std::unique_ptr<MidiOutputSystem::Watch> watchDevices (std::function<void()> onChange) override
        {
            const int key = state->nextWatcher++;
            state->watchers[key] = std::move (onChange);
            return std::make_unique<Watcher> (state, key);
        }

        void callAfter (int milliseconds, std::function<void()> function) override
        {
            state->waits.emplace_back (milliseconds, std::move (function));
        }

    private:
        std::shared_ptr<State> state;
    };

    std::shared_ptr<State> state;
};
