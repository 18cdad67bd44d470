/*
 * Builds the objects the page receives for captured MIDI, direct port changes and transport, and
 * hands them to an emit callback under their event names. The push functions drain the processor's
 * queues or poll its transport, and shape what they find with the matching make function. Nothing
 * is kept here between calls: the caller holds the last transport values sent and passes them in
 * by reference.
 */
#include "editor/EventPush.h"

#include "processor/BrelvonProcessor.h"

#include <cmath>

namespace EventPush
{
juce::var makeNoteEvent (const EditorMidiEvent& event)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("ch", event.channel);
    object->setProperty ("note", event.data1);
    object->setProperty ("vel", event.data2);
    object->setProperty ("on", event.noteOn);
    return juce::var (object);
}

// programChange and hostProgram share "pc"; makeMidiEvent tells them apart by adding "via" to the
// host's.
static const char* kindName (EditorMidiEventKind kind)
{
    switch (kind)
    {
        case EditorMidiEventKind::note:          return "note";
        case EditorMidiEventKind::controller:    return "cc";
        case EditorMidiEventKind::programChange:
        case EditorMidiEventKind::hostProgram:   return "pc";
    }

    // Reached only by a value outside the enum.
    return "note";
}

juce::var makeMidiEvent (const EditorMidiEvent& event)
{
    const auto isNote = event.kind == EditorMidiEventKind::note;

    auto* object = new juce::DynamicObject();
    object->setProperty ("kind", kindName (event.kind));

    if (event.kind == EditorMidiEventKind::hostProgram)
        object->setProperty ("via", "program");

    object->setProperty ("ch", event.channel);
    object->setProperty ("d1", event.data1);
    // A note-off carries d2 0 whatever its velocity: note 60 released with data2 64 gives d1 60,
    // d2 0, while makeNoteEvent still reports vel 64 beside on false.
    object->setProperty ("d2", isNote && ! event.noteOn ? 0 : event.data2);
    return juce::var (object);
}

juce::var makeTransportEvent (double bpm, bool playing)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("bpm", bpm);
    object->setProperty ("playing", playing);
    return juce::var (object);
}

static const char* stateName (DirectPort::Event::Kind kind)
{
    switch (kind)
    {
        case DirectPort::Event::Kind::lost:        return "lost";
        case DirectPort::Event::Kind::reconnected: return "reconnected";
        case DirectPort::Event::Kind::failed:      return "failed";
    }

    return "lost";
}

juce::var makePortEvent (const DirectPort::Event& event)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("state", stateName (event.kind));
    object->setProperty ("name", event.name);

    if (event.kind == DirectPort::Event::Kind::failed)
        object->setProperty ("error", event.error);

    object->setProperty ("time", event.timeMs);
    return juce::var (object);
}

void pushPortEvents (BrelvonProcessor& processor, const Emit& emit)
{
    for (DirectPort::Event event; processor.popPortEvent (event);)
        emit ("bvPort", makePortEvent (event));
}

bool transportChanged (double bpm, bool playing, double lastSentBpm, bool lastSentPlaying)
{
    // The comparison is with the value last sent, not last seen, so slow drift adds up: after
    // 120.0 was sent, 120.005 stays quiet and 120.02 goes out.
    return std::abs (bpm - lastSentBpm) > 0.01 || playing != lastSentPlaying;
}

int pushMidiEvents (BrelvonProcessor& processor, const Emit& emit)
{
    int taken = 0;
    EditorMidiEvent event;

    // The count is tested before the pop, so an event beyond the limit stays queued for the next
    // call instead of being taken and dropped.
    while (taken < maxMidiEventsPerTick && processor.popEditorEvent (event))
    {
        ++taken;

        if (event.kind == EditorMidiEventKind::note)
            emit ("bvNote", makeNoteEvent (event));

        emit ("bvMidi", makeMidiEvent (event));
    }

    return taken;
}

void pushTransport (const BrelvonProcessor& processor, double& lastSentBpm,
                    bool& lastSentPlaying, const Emit& emit)
{
    const auto bpm = processor.getTransportBpm();
    const auto playing = processor.isTransportPlaying();

    if (! transportChanged (bpm, playing, lastSentBpm, lastSentPlaying))
        return;

    lastSentBpm = bpm;
    lastSentPlaying = playing;
    emit ("bvTransport", makeTransportEvent (bpm, playing));
}
}
