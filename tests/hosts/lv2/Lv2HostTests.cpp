// What an LV2 host sees of the built Brelvon.lv2, through lilv: its ports,
// the MIDI that passes a run, the state a host keeps in its project, and no
// presets.

#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>


using lv2_test::Instance;
using lv2_test::MidiEvent;
using lv2_test::World;

namespace
{
// The bank and program here (0, 3, 10) reappear as data bytes in the MIDI the tests expect. The
// width and height of 0 lie below the accepted range, so this text is not what a save gives back
// after a load.
const std::string toneState = R"({"tone": {"msb": 0, "lsb": 3, "pc": 10, "ch": 1}, "ui": "", "w": 0, "h": 0, "v": 2})";

// A null node turns into text, so a missing value fails a comparison with something readable
// instead of reaching lilv.
std::string valueOf (const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string (node) : "(none)";
}

// The plug-in's value of one property, as text.
std::string pluginValue (const char* property)
{
    auto* predicate = World::uri (property);
    auto* values = lilv_plugin_get_value (World::plugin(), predicate);
    lilv_node_free (predicate);
    // Zero values or several give the marker text, so a property stated twice fails the test too.
    // The text is copied here because the node belongs to the collection freed on the next line.
    const auto text = values != nullptr && lilv_nodes_size (values) == 1 ? valueOf (lilv_nodes_get_first (values)) : "(not one value)";
    lilv_nodes_free (values);
    return text;
}

bool portSupportsMidi (const char* symbol)
{
    // Only the symbol node is ours to free; the port belongs to the plug-in description.
    auto* symbolNode = lilv_new_string (World::get(), symbol);
    const auto* port = lilv_plugin_get_port_by_symbol (World::plugin(), symbolNode);
    lilv_node_free (symbolNode);

    if (port == nullptr)
        return false;

    auto* midiEvent = World::uri (LV2_MIDI__MidiEvent);
    const auto supported = lilv_port_supports_event (World::plugin(), port, midiEvent);
    lilv_node_free (midiEvent);
    return supported;
}
}

TEST (Lv2Plugin, DescriptionGivesTheVersionAndMidiOnBothAtomPorts)
{
    EXPECT_EQ (pluginValue ("http://usefulinc.com/ns/doap#name"), "Brelvon");
    EXPECT_EQ (pluginValue ("http://lv2plug.in/ns/lv2core#minorVersion"), "3");
    EXPECT_EQ (pluginValue ("http://lv2plug.in/ns/lv2core#microVersion"), "9");

    auto* author = lilv_plugin_get_author_name (World::plugin());
    auto* email = lilv_plugin_get_author_email (World::plugin());
    EXPECT_EQ (valueOf (author), "Brelvon Studio");
    EXPECT_EQ (email, nullptr) << "the manufacturer e-mail is empty: " << valueOf (email);
    lilv_node_free (author);
    lilv_node_free (email);

    auto* audio = World::uri (LV2_CORE__AudioPort);
    auto* input = World::uri (LV2_CORE__InputPort);
    auto* output = World::uri (LV2_CORE__OutputPort);
    auto* atom = World::uri (LV2_ATOM__AtomPort);
    // A port counts only when it has all the classes listed, and the null ends the argument list.
    // Two audio outputs and no audio input is what an instrument shows.
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (World::plugin(), audio, input, nullptr), 0u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (World::plugin(), audio, output, nullptr), 2u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (World::plugin(), atom, input, nullptr), 1u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (World::plugin(), atom, output, nullptr), 1u);

    for (auto* node : { audio, input, output, atom })
        lilv_node_free (node);

    EXPECT_TRUE (portSupportsMidi ("in"));
    EXPECT_TRUE (portSupportsMidi ("out"));
}

TEST (Lv2Plugin, IncomingMidiIsConsumedAndTheOutputIsSilent)
{
    Instance plugin;
    // The frames must ascend, since run() appends the events in the order given and an atom
    // sequence is ordered by time.
    const std::vector<MidiEvent> input { { 0, { 0x90, 60, 100 } }, { 20, { 0xb0, 7, 90 } },
                                         { 30, { 0xe0, 0, 64 } }, { 40, { 0x80, 60, 0 } } };

    EXPECT_EQ (plugin.run (input), std::vector<MidiEvent> {});
    // This proves that the plug-in wrote zeros, because run() fills the audio buffers with another
    // value beforehand.
    EXPECT_TRUE (plugin.lastOutputWasSilent());
}

TEST (Lv2Plugin, ARestoredToneIsSentOnTheFirstBlockAfterLoad)
{
    Instance plugin;
    // One block goes by before the load, so the tone has to come from a state that arrives while
    // the plug-in is already running.
    plugin.run();
    ASSERT_TRUE (plugin.loadStateText (toneState));

    // Controllers 0 and 32 select the bank and must precede the program change, which is what
    // makes a receiver apply it. With msb 0, lsb 3 and pc 10 on channel 1, that gives b0 00 00, b0
    // 20 03, c0 0a, all at frame 0.
    const std::vector<MidiEvent> tone { { 0, { 0xb0, 0, 0 } }, { 0, { 0xb0, 32, 3 } }, { 0, { 0xc0, 10 } } };
    EXPECT_EQ (plugin.run ({ { 0, { 0x90, 60, 100 } } }), tone);
    EXPECT_TRUE (plugin.lastOutputWasSilent());
    // The tone goes out once per load, so the next block is empty.
    EXPECT_EQ (plugin.run(), std::vector<MidiEvent> {});
}

TEST (Lv2Plugin, TheStoredStateIsThePluginsTextExactly)
{
    // The comparison is of whole strings, so key order and spacing count as well as the values.
    EXPECT_EQ (Instance().saveStateText(), R"({"tone": null, "ui": "", "w": 0, "h": 0, "v": 2})");

    // Version 2 limits the stored editor size to its range.
    Instance plugin;
    ASSERT_TRUE (plugin.loadStateText (toneState));
    // The loaded width and height of 0 come back raised to 360 and 420, while the tone is
    // unchanged.
    EXPECT_EQ (plugin.saveStateText(), R"({"tone": {"msb": 0, "lsb": 3, "pc": 10, "ch": 1}, "ui": "", "w": 360, "h": 420, "v": 2})");
}

// The way a host such as jalv or Ardour saves and restores a project's
// plug-in: a lilv state snapshot, written as Turtle and read into a new instance.
TEST (Lv2Plugin, ALilvStateSnapshotRestoresTheToneInANewInstance)
{
    std::string turtle, saved;

    {
        // The first instance is destroyed at the end of this scope, so only the two strings can
        // carry the tone into the second one.
        Instance first;
        ASSERT_TRUE (first.loadStateText (toneState));
        saved = first.saveStateText();
        turtle = first.saveLilvState();
    }

    EXPECT_NE (turtle.find (lv2_test::stateProperty()), std::string::npos) << turtle;

    Instance second;
    second.run();
    second.restoreLilvState (turtle);
    EXPECT_EQ (second.saveStateText(), saved);
    // Two bank controllers and one program change make three.
    EXPECT_EQ (second.run().size(), 3u) << "the restored tone goes out on the next block";
}

// LV2 hosts show a plug-in's programs as its presets; Brelvon's would only be
// numbered program changes, so the bundle lists none.
TEST (Lv2Plugin, ListsNoPresets)
{
    auto* presetClass = World::uri ("http://lv2plug.in/ns/ext/presets#Preset");
    auto* presets = lilv_plugin_get_related (World::plugin(), presetClass);
    lilv_node_free (presetClass);

    EXPECT_EQ (lilv_nodes_size (presets), 0u);
    lilv_nodes_free (presets);
}

// Hosts vary the block length (they split cycles at loop points and
// automation): a longer block after a shorter one must not allocate either.
TEST (Lv2Plugin, RunNeverTouchesTheHeapOnceRunning)
{
    Instance plugin;
    plugin.run ({}, 256);

    std::vector<MidiEvent> input;

    for (uint8_t i = 0; i < 100; ++i)
        input.push_back ({ i, { 0x90, (uint8_t) (i % 128), 100 } });

    // The load leaves a tone waiting, so the counted block below also covers sending it. The
    // load's own heap use is not counted, as run() counts only around the plug-in's run call.
    ASSERT_TRUE (plugin.loadStateText (toneState));
    EXPECT_EQ (plugin.run (input, Instance::maxFrames).size(), 3u);
    EXPECT_EQ (plugin.lastRunHeapCalls(), 0u);

    for (int block = 0; block < 8; ++block)
    {
        // Even blocks have 64 frames and odd ones the maximum, so each odd block is a longer one
        // right after a shorter one.
        plugin.run (input, block % 2 == 0 ? 64 : Instance::maxFrames);
        EXPECT_EQ (plugin.lastRunHeapCalls(), 0u) << "block " << block;
    }
}

TEST (Lv2Plugin, InstancesComeAndGoIndependently)
{
    auto first = std::make_unique<Instance>();
    Instance second;
    ASSERT_TRUE (first->loadStateText (toneState));
    // The second instance is alive while the first, which holds a tone, is destroyed. It must
    // neither send that tone nor have it in its state, and a third instance must still work
    // afterwards.
    first.reset();

    EXPECT_EQ (second.run(), std::vector<MidiEvent> {});
    EXPECT_NE (second.saveStateText().find ("\"tone\": null"), std::string::npos);

    Instance third;
    ASSERT_TRUE (third.loadStateText (toneState));
    EXPECT_EQ (third.run().size(), 3u);
}
