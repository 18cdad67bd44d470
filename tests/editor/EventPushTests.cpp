/*
 * Follows MIDI, transport and port changes from the processor to the named events handed to the
 * page. The builders of single events are compared as JSON text, so both the values and the order
 * of members count. The fixture then runs real blocks through a processor and collects what each
 * push call emits, which shows the limit per call, the order and that nothing is sent twice. A
 * block has to run before a push, as the processor takes in MIDI and the host's transport there.
 */
#include "editor/EventPush.h"
#include "processor/BrelvonProcessor.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/FakeMidiOutputSystem.h"
#include "tests/support/ScriptedPlayHead.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// With the last argument left out a note is a note-off, whatever its velocity in data2.
EditorMidiEvent captured (EditorMidiEventKind kind, int32_t channel, int32_t data1, int32_t data2, bool noteOn = false)
{
    EditorMidiEvent event;
    event.kind = kind;
    event.channel = channel;
    event.data1 = data1;
    event.data2 = data2;
    event.noteOn = noteOn;
    return event;
}

// One captured event with the JSON expected for each of its two page events; the midi text also
// labels a failing case.
struct CapturedCase
{
    EditorMidiEvent event;
    const char* note; // nullptr: no "bvNote"
    const char* midi;
};
}

TEST (EventPush, CapturedMidiBecomesNoteAndMidiEvents)
{
    using K = EditorMidiEventKind;

    // A note-off with release velocity 64 keeps it as "vel" in the note event, but the MIDI event
    // gives "d2":0, so there a zero alone marks the release. A host program may lie above 127, as
    // 130 does, and is told apart from a program change by "via".
    const CapturedCase cases[] = {
        { captured (K::note, 1, 60, 100, true), R"({"ch":1,"note":60,"vel":100,"on":true})",
                                              R"({"kind":"note","ch":1,"d1":60,"d2":100})" },
        { captured (K::note, 1, 60, 64),        R"({"ch":1,"note":60,"vel":64,"on":false})",
                                              R"({"kind":"note","ch":1,"d1":60,"d2":0})" },
        { captured (K::note, 16, 61, 0),        R"({"ch":16,"note":61,"vel":0,"on":false})",
                                              R"({"kind":"note","ch":16,"d1":61,"d2":0})" },
        { captured (K::controller, 2, 64, 127), nullptr, R"({"kind":"cc","ch":2,"d1":64,"d2":127})" },
        { captured (K::controller, 1, 32, 3),   nullptr, R"({"kind":"cc","ch":1,"d1":32,"d2":3})" },
        { captured (K::programChange, 3, 5, 0), nullptr, R"({"kind":"pc","ch":3,"d1":5,"d2":0})" },
        { captured (K::hostProgram, 5, 130, 0), nullptr, R"({"kind":"pc","via":"program","ch":5,"d1":130,"d2":0})" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.midi);

        if (c.note != nullptr)
        {
            EXPECT_EQ (toJson (EventPush::makeNoteEvent (c.event)), normalisedJson (c.note));
        }

        EXPECT_EQ (toJson (EventPush::makeMidiEvent (c.event)), normalisedJson (c.midi));
    }
}

TEST (EventPush, TransportIsSentOnARealChangeOnly)
{
    // The last tempo of -1 differs from any real one, which forces the first send. Differences of
    // 0.005 and 0.009 BPM are passed over, while 0.02 counts in both directions, and a change of
    // the playing state counts without any change of tempo.
    const struct { double bpm; bool playing; double lastBpm; bool lastPlaying; bool changed; } cases[] = {
        { 120.0,   false, -1.0,    false, true },  // a new editor's first tick
        { 120.005, false, 120.0,   false, false },
        { 120.009, false, 120.0,   false, false },
        { 120.02,  false, 120.0,   false, true },
        { 119.98,  false, 120.0,   false, true },
        { 120.0,   true,  120.0,   false, true },
        { 120.0,   false, 120.0,   true,  true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (EventPush::transportChanged (c.bpm, c.playing, c.lastBpm, c.lastPlaying), c.changed)
            << c.bpm << " after " << c.lastBpm;

    EXPECT_EQ (toJson (EventPush::makeTransportEvent (120.5, true)), normalisedJson (R"({"bpm":120.5,"playing":true})"));
}

namespace
{
// A processor fed by blocks of incoming MIDI, and the events one tick emits.
class EventPushWithProcessor : public testing::Test
{
protected:
    EventPushWithProcessor()
    {
        // A host that gives neither tempo nor position until the test says.
        playHead.tempoGiven = false;
        playHead.positionGiven = false;
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, 512);
    }

    void runBlock (const juce::MidiBuffer& incoming = {})
    {
        // processBlock takes the buffer by non-const reference, so it works on a copy and the
        // caller's events stay as they were.
        juce::MidiBuffer midi (incoming);
        processor.processBlock (audio, midi);
    }

    std::vector<std::pair<juce::String, std::string>> emitted;
    // The payload is turned into text at once, so the tests compare what was sent at that moment.
    EventPush::Emit emit = [this] (const juce::Identifier& id, const juce::var& payload)
    {
        emitted.emplace_back (id.toString(), toJson (payload));
    };

    // Declared before the processor, and so destroyed after it, because setPlayHead hands over
    // only a pointer.
    ScriptedPlayHead playHead;
    BrelvonProcessor processor { std::make_unique<NoMidiPorts>() };
    juce::AudioBuffer<float> audio { 2, 512 };
};
}

TEST_F (EventPushWithProcessor, ABacklogDrainsAt128EventsATickWithNotesBeforeMidi)
{
    juce::MidiBuffer incoming;

    // One note on each sample from 0 to 299, all inside the block of 512. The remainder keeps the
    // note numbers within 0 to 127, so they start again at 0 after 128 notes.
    for (int i = 0; i < 300; ++i)
        incoming.addEvent (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 100), i);

    runBlock (incoming);

    EXPECT_EQ (EventPush::pushMidiEvents (processor, emit), 128);
    // Each note emits two events, so 128 notes make 256 entries with the note event at even
    // places. Entry 255 is the MIDI event of the last note of this batch, number 127.
    ASSERT_EQ (emitted.size(), 256u);
    EXPECT_EQ (emitted[0].first, "bvNote");
    EXPECT_EQ (emitted[1].first, "bvMidi");
    EXPECT_EQ (emitted[255].second, normalisedJson (R"({"kind":"note","ch":1,"d1":127,"d2":100})"));

    EXPECT_EQ (EventPush::pushMidiEvents (processor, emit), 128);
    // 300 - 128 - 128 leaves 44 for the third call. Entry 598 below is the note event of note 299,
    // whose number is 299 % 128 = 43.
    EXPECT_EQ (EventPush::pushMidiEvents (processor, emit), 44);
    EXPECT_EQ (EventPush::pushMidiEvents (processor, emit), 0);
    ASSERT_EQ (emitted.size(), 600u);
    EXPECT_EQ (emitted[598].second, normalisedJson (R"({"ch":1,"note":43,"vel":100,"on":true})"));
}

TEST_F (EventPushWithProcessor, TransportGoesOutOnTheFirstTickAndOnChanges)
{
    // The caller keeps the last sent state and pushTransport updates it through the references;
    // the second tick is silent because the first one stored its values.
    double lastBpm = -1.0;
    bool lastPlaying = false;
    const auto tick = [&] { EventPush::pushTransport (processor, lastBpm, lastPlaying, emit); };

    tick();
    tick();
    ASSERT_EQ (emitted.size(), 1u);
    // 120 BPM and stopped stand in while the host gives neither tempo nor position.
    EXPECT_EQ (emitted[0].second, normalisedJson (R"({"bpm":120.0,"playing":false})"));

    playHead.bpm = 120.005;
    playHead.tempoGiven = true;
    // JUCE lets the play head be asked only during processBlock, so new host values need a block
    // before the tick can see them.
    runBlock();
    tick();
    EXPECT_EQ (emitted.size(), 1u);

    playHead.playing = true;
    runBlock();
    tick();
    ASSERT_EQ (emitted.size(), 2u);
    EXPECT_EQ (emitted[1].second, normalisedJson (R"({"bpm":120.005,"playing":true})"));

    // Compared with the 120.005 that went out last the tempo is 0.015 away, which is enough to
    // send it again.
    playHead.bpm = 120.02;
    runBlock();
    tick();
    ASSERT_EQ (emitted.size(), 3u);
    EXPECT_EQ (emitted[2], (std::pair<juce::String, std::string> ("bvTransport", normalisedJson (R"({"bpm":120.02,"playing":true})"))));
}

TEST (EventPush, PortEventsCarryStateNameTimeAndForAFailureTheError)
{
    using Kind = DirectPort::Event::Kind;
    // The error appears only for a failure, and its place between name and time is part of the
    // check.
    const struct { DirectPort::Event event; const char* json; } cases[] = {
        { { Kind::lost, "Digital Piano", {}, 1700000000123 },
          R"({"state":"lost","name":"Digital Piano","time":1700000000123})" },
        { { Kind::reconnected, "Digital Piano", {}, 1700000000456 },
          R"({"state":"reconnected","name":"Digital Piano","time":1700000000456})" },
        { { Kind::failed, "USB-MIDI", "could not open the port (another program may be using it)", 5 },
          R"x({"state":"failed","name":"USB-MIDI","error":"could not open the port (another program may be using it)","time":5})x" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (toJson (EventPush::makePortEvent (c.event)), normalisedJson (c.json));
}

TEST (EventPush, EachPortEventReachesThePageOnceInOrder)
{
    FakeMidiOutputs outputs ({ "Digital Piano" });
    std::vector<juce::String> emitted;
    const EventPush::Emit emit = [&] (const juce::Identifier& id, const juce::var& payload)
    {
        emitted.push_back (id.toString() + " " + payload["state"].toString() + " " + payload["name"].toString());
        EXPECT_NEAR ((double) payload["time"], (double) juce::Time::currentTimeMillis(), 60000.0);
    };

    {
        // The inner scope ends the processor before the file of the chosen output is deleted
        // below, so this test's choice is not left for later ones.
        BrelvonProcessor processor (outputs.createSystem());
        processor.selectDirectOutput ("Digital Piano");
        outputs.unplug ("Digital Piano");
        outputs.plugIn ("Digital Piano");

        // Both changes wait until this first call, which sends them in order; the second call must
        // find nothing left.
        EventPush::pushPortEvents (processor, emit);
        EventPush::pushPortEvents (processor, emit);
    }

    DirectPort::directOutputFile().deleteFile();
    EXPECT_EQ (emitted, (std::vector<juce::String> { "bvPort lost Digital Piano", "bvPort reconnected Digital Piano" }));
}
