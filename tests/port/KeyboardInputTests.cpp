/*
 * Checks which MIDI input the standalone program listens to, as it follows the direct port, is
 * chosen by name or is turned off, and what of that is written to the input file. Selecting a port
 * or an input drives the processor; the fakes then show which inputs are enabled, while
 * listMidiInputs and the JSON replies show what is reported. Inputs open only after the ready
 * calls have run, so createProcessor runs them, and the restart test runs them itself to look at
 * the state before and after. The last test covers a processor made without an input system.
 */
#include "PortFixture.h"
#include "tests/support/FakeMidiInputSystem.h"

namespace
{
// Writes the value on one line without spaces, so a whole reply can be compared with a literal.
// Property order counts, since the text lists them in the order they were set.
std::string toJsonText (const juce::var& value)
{
    return juce::JSON::toString (value, juce::JSON::FormatOptions{}.withSpacing (juce::JSON::Spacing::none)).toStdString();
}

// The standalone program's processor over a fake device pair: outputs and
// inputs of the test's choosing. Both remembered choices live in files of the
// user's, so every test starts and ends without them.
class KeyboardInputTest : public ::testing::Test
{
protected:
    void SetUp() override { removeFiles(); }

    void TearDown() override
    {
        // The processor goes first, so nothing it writes while running or closing can outlast the
        // removal of the files.
        processor.reset();
        removeFiles();
    }

    static void removeFiles()
    {
        DirectPort::directOutputFile().deleteFile();
        KeyboardInput::directInputFile().deleteFile();
    }

    BrelvonProcessor& createProcessor (const juce::StringArray& outputNames, const juce::StringArray& inputNames)
    {
        // An earlier processor is destroyed before the names change under it. The ready calls are
        // run by hand, so the processor returned has already applied its remembered choice.
        processor.reset();
        outputs.setPortNames (outputNames);
        inputs.setInputNames (inputNames);
        processor = std::make_unique<BrelvonProcessor> (outputs.createSystem(), inputs.createSystem());
        inputs.runReadyCalls();
        return *processor;
    }

    // Keeps a missing file, "(none)", apart from an empty one, which is the remembered choice of
    // no input at all.
    static juce::String inputFile()
    {
        const auto file = KeyboardInput::directInputFile();
        return file.existsAsFile() ? file.loadFileAsString() : "(none)";
    }

    // Each listed input as "name" with "*" when open and "=" when it is the
    // direct port's device's.
    static juce::StringArray listed (BrelvonProcessor& p)
    {
        juce::StringArray entries;
        const auto list = p.listMidiInputs();

        for (const auto& input : *list["inputs"].getArray())
            entries.add (input["name"].toString() + ((bool) input["open"] ? " *" : "") + ((bool) input["matches"] ? " =" : ""));

        return entries;
    }

    FakeMidiOutputs outputs;
    FakeMidiInputs inputs;
    // Declared after the fakes, so it is destroyed before them even if TearDown has not reset it.
    std::unique_ptr<BrelvonProcessor> processor;
};

struct PairCase
{
    const char* what;
    juce::StringArray outputNames, inputNames;
    const char* choice;
    const char* input; // the input opened; "" for none
};

class DevicePairs : public KeyboardInputTest, public ::testing::WithParamInterface<PairCase> {};

// Picking the keyboard's output opens the input of the same device, found by
// name, and says so; the choice stays "auto", so nothing is written.
TEST_P (DevicePairs, PickingThePortOpensTheInputOfItsDevice)
{
    const auto& c = GetParam();
    auto& p = createProcessor (c.outputNames, c.inputNames);

    const auto result = p.selectDirectOutput (c.choice);
    ASSERT_TRUE ((bool) result["ok"]) << result["error"].toString();
    EXPECT_EQ (result["input"].toString(), c.input);

    // A StringArray made from an empty name holds one empty string and isn't an empty array, so
    // the case with no input needs its own expected value.
    const juce::StringArray expected (c.input);
    EXPECT_EQ (inputs.enabledNames(), juce::String (c.input).isEmpty() ? juce::StringArray() : expected);

    const auto list = p.listMidiInputs();
    EXPECT_TRUE ((bool) list["available"]);
    EXPECT_EQ (list["choice"].toString(), "auto");
    EXPECT_EQ (list["open"].toString(), c.input);
    EXPECT_EQ (inputFile(), "(none)");
}

// Matching ignores letter case and the words for a direction but not the numbers: "MIDIOUT2
// (Piano)" takes "MIDIIN2 (Piano)" although "MIDIIN3 (Piano)" is listed first, and "Digital Piano"
// doesn't take "Digital Piano 2". An exact name wins over an earlier near one. "Out" has nothing
// left once its direction word is gone, so it matches no input, not even "In".
INSTANTIATE_TEST_SUITE_P (Names, DevicePairs, ::testing::Values (
    PairCase { "the same name", { "Midi Through Port-0", "CASIO USB-MIDI MIDI 1" },
               { "Midi Through Port-0", "CASIO USB-MIDI MIDI 1" }, "CASIO USB-MIDI MIDI 1", "CASIO USB-MIDI MIDI 1" },
    PairCase { "auto resolves the port first", { "Midi Through Port-0", "Digital Piano" },
               { "Digital Piano", "Midi Through Port-0" }, "auto", "Digital Piano" },
    PairCase { "the words naming a direction", { "Stage Piano MIDI Out" }, { "Other In", "Stage Piano MIDI In" },
               "Stage Piano MIDI Out", "Stage Piano MIDI In" },
    PairCase { "numbered ports of one device", { "MIDIOUT2 (Piano)" }, { "MIDIIN3 (Piano)", "MIDIIN2 (Piano)" },
               "MIDIOUT2 (Piano)", "MIDIIN2 (Piano)" },
    PairCase { "letter case", { "Digital Piano" }, { "digital piano" }, "Digital Piano", "digital piano" },
    PairCase { "an exact name before a near one", { "Piano Out" }, { "Piano In", "Piano Out" }, "Piano Out", "Piano Out" },
    PairCase { "no input of that device", { "Digital Piano" }, { "Digital Piano 2", "Other" }, "Digital Piano", "" },
    PairCase { "a name of direction words only", { "Out" }, { "In" }, "Out", "" }));

TEST_F (KeyboardInputTest, TheInputFollowsThePortAndClosesWithIt)
{
    auto& p = createProcessor ({ "Piano A", "Piano B" }, { "Piano A", "Piano B" });
    p.selectDirectOutput ("Piano A");
    EXPECT_EQ (listed (p), juce::StringArray ({ "Piano A * =", "Piano B" }));

    p.selectDirectOutput ("Piano B");
    EXPECT_EQ (listed (p), juce::StringArray ({ "Piano A", "Piano B * =" })) << "the old input closes";

    EXPECT_EQ (p.selectDirectOutput ("")["input"].toString(), "");
    EXPECT_EQ (inputs.enabledCount(), 0);

    EXPECT_FALSE ((bool) p.selectDirectOutput ("Piano C")["ok"]);
    EXPECT_EQ (inputs.enabledCount(), 0) << "a failed selection changes nothing";
}

TEST_F (KeyboardInputTest, AnotherInputOrNoneIsChosenAndRemembered)
{
    auto& p = createProcessor ({ "Digital Piano", "Synth" }, { "Digital Piano", "Pads", "Synth" });
    p.selectDirectOutput ("Digital Piano");

    // Naming an input ends the following of the port: the choice is written to the file and holds
    // through the next port change.
    auto result = p.selectMidiInput ("Pads");
    EXPECT_EQ (toJsonText (result), R"({"ok":true,"choice":"Pads","open":"Pads"})");
    EXPECT_EQ (inputs.enabledNames(), juce::StringArray ({ "Pads" }));
    EXPECT_EQ (inputFile(), "Pads");

    p.selectDirectOutput ("Synth");
    EXPECT_EQ (inputs.enabledNames(), juce::StringArray ({ "Pads" })) << "a chosen input stays when the port changes";

    result = p.selectMidiInput ("");
    EXPECT_EQ (toJsonText (result), R"({"ok":true,"choice":"","open":""})");
    EXPECT_EQ (inputs.enabledCount(), 0);
    EXPECT_EQ (inputFile(), "");
    p.selectDirectOutput ("Digital Piano");
    EXPECT_EQ (inputs.enabledCount(), 0) << "none stays none";

    // The word is accepted in capitals and stored as "auto". It opens the input of the port
    // selected just before, without that port being picked again.
    result = p.selectMidiInput ("AUTO");
    EXPECT_EQ (toJsonText (result), R"({"ok":true,"choice":"auto","open":"Digital Piano"})");
    EXPECT_EQ (inputFile(), "auto");
}

TEST_F (KeyboardInputTest, AFailedChoiceLeavesTheInputAndTheRememberedChoice)
{
    auto& p = createProcessor ({ "Digital Piano" }, { "Digital Piano", "Busy In" });
    inputs.refuseToOpen ("Busy In");
    p.selectDirectOutput ("Digital Piano");
    p.selectMidiInput ("Digital Piano");

    EXPECT_EQ (toJsonText (p.selectMidiInput ("Gone In")),
               R"({"ok":false,"choice":"Digital Piano","open":"Digital Piano","error":"input not found"})");
    // This input is listed but refuses to open, so it gets a different error from a missing one.
    // The raw string needs the x delimiter because its text contains a closing bracket followed by
    // a quote, which would otherwise end it.
    EXPECT_EQ (toJsonText (p.selectMidiInput ("Busy In")),
               R"({"ok":false,"choice":"Digital Piano","open":"Digital Piano",)"
               R"x("error":"could not open the input (another program may be using it)"})x");
    EXPECT_EQ (inputs.enabledNames(), juce::StringArray ({ "Digital Piano" }));
    EXPECT_EQ (inputFile(), "Digital Piano");
}

// The holder opens its devices after making the processor, so the remembered
// choice is applied once they are ready, against the reopened port.
TEST_F (KeyboardInputTest, ANewProgramListensAsRemembered)
{
    // A null file means that none is written, while an empty one is the choice of none. A
    // remembered input that is missing opens nothing; it doesn't fall back to the port's device.
    const struct { const char* what; const char* file; const char* open; } cases[] = {
        { "no file: the port's device", nullptr, "Digital Piano" },
        { "auto, with blanks", " auto \n", "Digital Piano" },
        { "an input by name", "Pads", "Pads" },
        { "none", "", "" },
        { "an input that is missing", "Gone", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.reset();
        removeFiles();
        DirectPort::directOutputFile().replaceWithText ("Digital Piano");

        if (c.file != nullptr)
            KeyboardInput::directInputFile().replaceWithText (c.file);

        outputs = FakeMidiOutputs ({ "Digital Piano" });
        inputs = FakeMidiInputs ({ "Pads", "Digital Piano" });
        processor = std::make_unique<BrelvonProcessor> (outputs.createSystem(), inputs.createSystem());
        EXPECT_EQ (inputs.enabledCount(), 0) << "nothing before the inputs are ready";

        EXPECT_EQ (inputs.runReadyCalls(), 1);
        EXPECT_EQ (processor->listMidiInputs()["open"].toString(), c.open);
        EXPECT_EQ (inputs.enabledCount(), juce::String (c.open).isEmpty() ? 0 : 1);
    }

    processor.reset();
    EXPECT_EQ (inputs.runReadyCalls(), 0);

    // A processor gone before its inputs were ready leaves the call harmless.
    inputs = FakeMidiInputs ({ "Digital Piano" });
    auto gone = std::make_unique<BrelvonProcessor> (outputs.createSystem(), inputs.createSystem());
    // The call still runs and is counted, but opens nothing.
    gone.reset();
    EXPECT_EQ (inputs.runReadyCalls(), 1);
    EXPECT_EQ (inputs.enabledCount(), 0);
}

// A keyboard unplugged and plugged in again comes back under new identifiers:
// the port is reopened by itself, and its input with it.
TEST_F (KeyboardInputTest, TheInputComesBackWithThePort)
{
    auto& p = createProcessor ({ "Digital Piano" }, { "Digital Piano" });
    p.selectDirectOutput ("Digital Piano");

    // No selection is made between here and the check. The input returns before the output, so it
    // is there to be matched when the port reopens.
    outputs.unplug ("Digital Piano");
    inputs.unplug ("Digital Piano");
    inputs.plugIn ("Digital Piano");
    outputs.plugIn ("Digital Piano");

    EXPECT_EQ (listed (p), juce::StringArray ({ "Digital Piano * =" }));
    EXPECT_EQ (p.listMidiInputs()["open"].toString(), "Digital Piano");
}

// A plug-in's host routes its MIDI input, so it has no inputs of its own.
TEST_F (KeyboardInputTest, APluginHasNoInputsOfItsOwn)
{
    outputs.setPortNames ({ "Digital Piano" });
    BrelvonProcessor plugin { outputs.createSystem() };

    EXPECT_EQ (toJsonText (plugin.listMidiInputs()), R"({"available":false,"choice":"","open":"","inputs":[]})");
    EXPECT_EQ (toJsonText (plugin.selectMidiInput ("auto")),
               R"({"ok":false,"choice":"","open":"","error":"the host routes the plug-in's MIDI input"})");
    // The reply lacks the property altogether, whereas the standalone program gives an empty name
    // when no input is open.
    EXPECT_FALSE (plugin.selectDirectOutput ("Digital Piano").hasProperty ("input"));
    EXPECT_EQ (inputFile(), "(none)");
}
} // namespace
