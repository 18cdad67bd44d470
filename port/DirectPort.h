#pragma once

#include "port/MidiOutputSystem.h"

#include <juce_core/juce_core.h>

#include <memory>

// The direct port: the one MIDI output that gets the processor's MIDI besides
// the host's, as a rule the keyboard's own USB port. The message thread lists
// the system's outputs, opens, switches and closes the port, and remembers the
// last successful choice in a file that every instance shares. The audio
// thread queues blocks on the open port and never waits for the message
// thread: one try of the lock, and the block is skipped when it is taken.
class DirectPort
{
public:
    // A block's first sample is due this long after it is queued.
    static constexpr double directOutputStartOffsetMs = 2.0;

    explicit DirectPort (std::unique_ptr<MidiOutputSystem> outputs);
    ~DirectPort();

    // Message thread. The system's outputs as port entries {"name", "open",
    // "suggested"}, in the system's order.
    juce::var listOutputs();

    // Message thread. Opens the named port ("" switches off, "auto" in any
    // letter case takes the first suggested port) and answers {"ok", "name",
    // "error"}; on failure the open port and the remembered choice stay.
    juce::var select (const juce::String& name);

    // Opens the remembered port, if one is remembered; failures are silent.
    void restore();

    // Audio thread: queues the block on the open port, if any, with positions
    // converted at sampleRate.
    void send (const juce::MidiBuffer& buffer, double sampleRate);

    // Where the last successful choice is remembered ("direct-output.txt").
    static juce::File directOutputFile();

private:
    struct Opened
    {
        std::unique_ptr<MidiOutputPort> port;
        const char* error = nullptr;
    };

    Opened open (const juce::String& name);
    void install (std::unique_ptr<MidiOutputPort> port, const juce::String& name);

    // Held first so that it outlives every port opened through it.
    const std::unique_ptr<MidiOutputSystem> outputSystem;

    // Guards the open port and its name as one pair; the name is empty
    // exactly when no port is open.
    juce::SpinLock directOutputLock;
    std::unique_ptr<MidiOutputPort> directOutput;
    juce::String directOutputName;

    JUCE_DECLARE_NON_COPYABLE (DirectPort)
};
