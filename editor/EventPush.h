#pragma once

#include "processor/BrelvonProcessor.h"
#include "processor/EditorMidiEvent.h"

#include <juce_core/juce_core.h>

#include <functional>

// Turns the MIDI events the audio thread captured into the page's events.
namespace EventPush
{
    // Bounds one tick's work on the message thread; a full queue drains
    // within four ticks.
    constexpr int maxMidiEventsPerTick = 128;
    static_assert (4 * maxMidiEventsPerTick >= BrelvonProcessor::editorEventCapacity);

    using Emit = std::function<void (const juce::Identifier& eventId, const juce::var& payload)>;

    // "bvNote" {ch, note, vel, on}, for events of kind note only.
    juce::var makeNoteEvent (const EditorMidiEvent& event);

    // "bvMidi" {kind, via (host programs only), ch, d1, d2}, for every event.
    juce::var makeMidiEvent (const EditorMidiEvent& event);

    // "bvTransport" {bpm, playing}.
    juce::var makeTransportEvent (double bpm, bool playing);

    // A tempo drift counts once it exceeds 0.01 since the last value sent.
    bool transportChanged (double bpm, bool playing, double lastSentBpm, bool lastSentPlaying);

    // "bvPort" {state ("lost", "reconnected" or "failed"), name, error
    // (failed only), time (milliseconds since 1970)}.
    juce::var makePortEvent (const DirectPort::Event& event);

    // Emits "bvPort" for every port event waiting, oldest first.
    void pushPortEvents (BrelvonProcessor& processor, const Emit& emit);

    // Takes up to maxMidiEventsPerTick captured events, oldest first, and
    // emits "bvNote" before "bvMidi" for each note. Returns how many were taken.
    int pushMidiEvents (BrelvonProcessor& processor, const Emit& emit);

    // Emits "bvTransport" when the processor's transport differs from the last
    // values sent, and remembers what it sent.
    void pushTransport (const BrelvonProcessor& processor, double& lastSentBpm,
                        bool& lastSentPlaying, const Emit& emit);
}
