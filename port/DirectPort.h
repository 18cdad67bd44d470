#pragma once

#include "port/MidiOutputSystem.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// The direct port: the one MIDI output besides the host's, as a rule the
// keyboard's own USB port. The message thread chooses it, remembers the choice
// for every instance, and closes and reopens it as it leaves and comes back.
// The audio thread tries the lock once and skips the block when it is taken.
class DirectPort
{
public:
    // A block's first sample is due this long after it is queued.
    static constexpr double directOutputStartOffsetMs = 2.0;

    // A port that comes back but refuses to open is tried this many times
    // more, the first after this pause and each after twice the one before.
    static constexpr int reopenRetries = 4;
    static constexpr int firstReopenPauseMs = 250;

    // What happened to the port by itself, for the page.
    struct Event
    {
        enum class Kind { lost, reconnected, failed };

        Kind kind = Kind::lost;
        juce::String name;
        juce::String error;  // failed only
        juce::int64 timeMs = 0; // milliseconds since 1970
    };

    // At most this many events wait for the page; older ones are dropped.
    static constexpr size_t maxWaitingEvents = 16;

    // What the processor adds, both called on the message thread.
    struct Hooks
    {
        // Messages a port gets first when it is opened again by itself.
        std::function<void (juce::MidiBuffer&)> greeting;
        // The open port has just been lost.
        std::function<void()> lost;
        // The port has just been opened again by itself, under this name.
        std::function<void (const juce::String&)> reopened;
    };

    explicit DirectPort (std::unique_ptr<MidiOutputSystem> outputs, Hooks hooks = {});
    ~DirectPort();

    // Message thread. The system's outputs as port entries {"name", "open",
    // "suggested"}, in the system's order.
    juce::var listOutputs();

    // Message thread. Opens the named port ("" switches off, "auto" in any
    // letter case takes the first suggested port) and answers {"ok", "name",
    // "error"}; on failure the open port and the remembered choice stay.
    juce::var select (const juce::String& name);

    // Opens the remembered port, if one is remembered; failures are silent,
    // and the port is then awaited as a lost one is.
    void restore();

    // Audio thread: queues the block on the open port, if any, with positions
    // converted at sampleRate.
    void send (const juce::MidiBuffer& buffer, double sampleRate);

    // Message thread: the open port's name; empty when none is open.
    juce::String openName() const;

    // Message thread: the oldest event the page has not been told of.
    bool popEvent (Event& event);

    // Where the last successful choice is remembered ("direct-output.txt").
    static juce::File directOutputFile();

private:
    enum class OpenFailure { none, notFound, refused };

    struct Opened
    {
        std::unique_ptr<MidiOutputPort> port;
        juce::String identifier;
        OpenFailure failure = OpenFailure::none;
        juce::Array<juce::MidiDeviceInfo> devices; // the list the port was found in
    };

    // What the page is told about a failed open.
    static const char* describe (OpenFailure failure);

    // The choice to reopen while no port is open: a name, or any suggested
    // port when the choice was made with "auto".
    struct Awaited
    {
        juce::String name;
        bool automatic = false;
    };

    struct Retry;

    Opened open (const juce::String& name);
    void install (std::unique_ptr<MidiOutputPort> port, const juce::String& name, const juce::String& identifier);

    void devicesChanged();
    void loseOpenPort();
    juce::String returningPortName (const juce::Array<juce::MidiDeviceInfo>& before,
                                     const juce::Array<juce::MidiDeviceInfo>& now) const;
    void reopen (const juce::String& name, int attempt);
    void addEvent (Event::Kind kind, const juce::String& name, const juce::String& error = {});

    // Held first so that it outlives every port opened through it.
    const std::unique_ptr<MidiOutputSystem> outputSystem;
    const Hooks hooks;

    // Guards the open port and its name as one pair; the name is empty
    // exactly when no port is open.
    juce::SpinLock directOutputLock;
    std::unique_ptr<MidiOutputPort> directOutput;
    juce::String directOutputName;

    // Message thread only.
    juce::String openIdentifier; // of the open port; empty when none is open
    bool openedAutomatically = false;
    std::optional<Awaited> awaited;
    juce::Array<juce::MidiDeviceInfo> knownDevices; // the list as the last notification or choice found it
    std::shared_ptr<Retry> retry;
    std::deque<Event> events;
    std::unique_ptr<MidiOutputSystem::Watch> watch;

    JUCE_DECLARE_NON_COPYABLE (DirectPort)
};
