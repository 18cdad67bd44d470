/*
 * These tests drive a processor against fake MIDI outputs and compare three things: what a
 * selection answers, what the outputs recorded, and what the remembered-port file holds. Starting
 * a processor reads that file, so its content and any refusals for a restore must be in place
 * before createProcessor. Selections then open or close ports in the record and rewrite the file,
 * while listing compares the system's names with the open one. Ports are checked by position-based
 * identifiers wherever equal names would hide which one was opened.
 */
#include "PortFixture.h"

namespace
{
constexpr auto couldNotOpen = "could not open the port (another program may be using it)";

struct SelectionCase
{
    const char* label;
    std::vector<const char*> ports;
    // Positions rather than names, so that one of two equally named ports can refuse while the
    // other would still open.
    std::vector<int> refused; // positions in ports whose open fails
    const char* argument;
    bool ok;
    // An empty string differs from nullptr: switching off answers with a "name" property that is
    // empty, while a failed "auto" that chose nothing has no such property.
    const char* name;  // nullptr: no "name" in the result
    const char* error; // nullptr: no "error" in the result
    // On success, -1 means the selection switched output off. Failing rows return before this is
    // read.
    int opened;        // position of the port now open, -1 for none
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace;
// failures then show the label instead of raw bytes.
void PrintTo (const SelectionCase& c, std::ostream* out) { *out << c.label; }

// Every case starts with "Previous Piano" open, then the system's list changes
// to the case's ports before the selection, so each case also shows what
// happens to a port that was already open.
class PortSelection : public PortFixture, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P (PortSelection, AnswersAndSwitchesOnlyOnSuccess)
{
    const auto& c = GetParam();
    auto& p = createProcessor ({ "Previous Piano" });
    ASSERT_TRUE ((bool) p.selectDirectOutput ("Previous Piano")["ok"]);
    // Taken before the selection under test, because lastOpened() returns the new port once a
    // switch succeeds.
    const auto previous = outputs.lastOpened();

    juce::StringArray names;
    for (auto* name : c.ports)
        names.add (name);
    outputs.setPortNames (names);
    for (auto position : c.refused)
        outputs.refuseToOpen (FakeMidiOutputs::identifierOf (position));

    const auto result = p.selectDirectOutput (c.argument);

    // StringArray equality depends on order, so the names are added in the order the result must
    // have them: ok, name, error.
    juce::StringArray expectedProperties { "ok" };
    if (c.name != nullptr)
        expectedProperties.add ("name");
    if (c.error != nullptr)
        expectedProperties.add ("error");
    EXPECT_EQ (propertyNames (result), expectedProperties);
    EXPECT_EQ ((bool) result["ok"], c.ok);
    // A missing property also converts to an empty string, so only the property list above tells
    // "absent" from "empty".
    EXPECT_EQ (result["name"].toString(), juce::String (c.name != nullptr ? c.name : ""));
    EXPECT_EQ (result["error"].toString(), juce::String (c.error != nullptr ? c.error : ""));

    if (! c.ok)
    {
        // The one record is "Previous Piano". A refused open adds no record, so the count stays at
        // 1 even when an open was attempted.
        EXPECT_EQ (outputs.opened().size(), 1u) << "a failed selection opens nothing";
        EXPECT_FALSE (previous->closed);
        EXPECT_EQ (fileContent(), "Previous Piano");
        return;
    }

    EXPECT_TRUE (previous->closed);
    // The file gets the name that was resolved, not the argument: "auto" is stored as "USB-MIDI",
    // and switching off stores an empty string. A succeeding row therefore needs a non-null name.
    EXPECT_EQ (fileContent(), juce::String (c.name));

    if (c.opened < 0)
    {
        EXPECT_EQ (outputs.opened().size(), 1u);
        return;
    }

    // Reselecting the open port also expects two records: the same identifier is opened a second
    // time and the first instance is closed.
    ASSERT_EQ (outputs.opened().size(), 2u);
    const auto now = outputs.lastOpened();
    // With "CASIO USB-MIDI" at positions 0 and 2, the names would match either way; the identifier
    // proves that position 2 was opened.
    EXPECT_EQ (now->identifier, FakeMidiOutputs::identifierOf (c.opened));
    EXPECT_TRUE (now->started);
    EXPECT_FALSE (now->closed);
    EXPECT_LT (now->startedAt, previous->closedAt) << "the new port runs before the old one closes";
}

// "auto" is recognised in any letter case but without trimming, so "auto " is looked up as a port
// name. It commits to the first suggested port: in the first row positions 0 and 1 are passed over
// and 2 opens, and if the chosen port refuses, the answer names it and no other is tried.
INSTANTIATE_TEST_SUITE_P (Cases, PortSelection, ::testing::Values (
    SelectionCase { "auto skips excluded ports", { "Microsoft GS Wavetable Synth", "loopMIDI Port", "USB-MIDI" }, {}, "auto", true, "USB-MIDI", nullptr, 2 },
    SelectionCase { "Auto takes the first suggested port", { "Audio Interface", "Digital Piano", "CASIO USB-MIDI" }, {}, "Auto", true, "Digital Piano", nullptr, 1 },
    SelectionCase { "AUTO is automatic too", { "KORG nanoKEY" }, {}, "AUTO", true, "KORG nanoKEY", nullptr, 0 },
    SelectionCase { "auto without a suggested port", { "Audio Interface MIDI Out", "IAC Driver Bus 1" }, {}, "auto", false, nullptr, "no keyboard port found", -1 },
    SelectionCase { "auto with no ports at all", {}, {}, "auto", false, nullptr, "no keyboard port found", -1 },
    SelectionCase { "auto does not try a second port", { "USB-MIDI", "Digital Piano" }, { 0 }, "auto", false, "USB-MIDI", couldNotOpen, -1 },
    SelectionCase { "auto with a blank is a name", { "auto", "USB-MIDI" }, {}, "auto ", false, "auto ", "port not found", -1 },
    SelectionCase { "a port may be called auto with a blank", { "USB-MIDI", "auto " }, {}, "auto ", true, "auto ", nullptr, 1 },
    SelectionCase { "names match exactly", { "USB-MIDI", "usb-midi" }, {}, "usb-midi", true, "usb-midi", nullptr, 1 },
    SelectionCase { "names are not trimmed", { "USB-MIDI" }, {}, "USB-MIDI ", false, "USB-MIDI ", "port not found", -1 },
    SelectionCase { "the last of equal names wins", { "CASIO USB-MIDI", "Other", "CASIO USB-MIDI" }, {}, "CASIO USB-MIDI", true, "CASIO USB-MIDI", nullptr, 2 },
    SelectionCase { "the last of equal names is refused", { "Twin", "Twin" }, { 1 }, "Twin", false, "Twin", couldNotOpen, -1 },
    SelectionCase { "a refused open", { "CASIO USB-MIDI" }, { 0 }, "CASIO USB-MIDI", false, "CASIO USB-MIDI", couldNotOpen, -1 },
    SelectionCase { "an unknown name with no ports", {}, {}, "Digital Piano", false, "Digital Piano", "port not found", -1 },
    SelectionCase { "the empty name switches off", { "USB-MIDI" }, {}, "", true, "", nullptr, -1 },
    SelectionCase { "the empty name with no ports", {}, {}, "", true, "", nullptr, -1 },
    SelectionCase { "reselecting the open port", { "Previous Piano" }, {}, "Previous Piano", true, "Previous Piano", nullptr, 0 }));

struct RestoreCase
{
    const char* label;
    // nullptr and "" are separate situations: after the start, the first must still have no file
    // and the second must still have one.
    const char* fileContent; // nullptr: no file
    int opened;              // position in the ports below, -1 for none
    const char* rewrittenAs; // nullptr: the file stays as it was
};

void PrintTo (const RestoreCase& c, std::ostream* out) { *out << c.label; }

// Tests without a parameter use an alias of PortFixture instead, since GetParam() is only valid
// inside a TEST_P.
class PortRestore : public PortFixture, public ::testing::WithParamInterface<RestoreCase> {};
using RememberedPort = PortFixture;

TEST_P (PortRestore, ReopensTheRememberedPortWhenANewProcessorStarts)
{
    const auto& c = GetParam();
    const auto file = DirectPort::directOutputFile();
    // The nullptr row writes nothing and later expects no file, so it depends on the test
    // beginning without one.
    if (c.fileContent != nullptr)
    {
        ASSERT_TRUE (file.replaceWithText (c.fileContent));
    }

    // Read before the processor exists, because starting it may rewrite the file.
    const auto before = fileContent();
    createProcessor ({ "Audio Interface", "CASIO USB-MIDI", "Digital Piano" });

    if (c.opened < 0)
    {
        EXPECT_TRUE (outputs.opened().empty());
    }
    else
    {
        ASSERT_EQ (outputs.opened().size(), 1u);
        EXPECT_EQ (outputs.lastOpened()->identifier, FakeMidiOutputs::identifierOf (c.opened));
        EXPECT_TRUE (outputs.lastOpened()->started);
    }

    EXPECT_EQ (file.existsAsFile(), c.fileContent != nullptr);
    // Unlike a selection, restoring trims: "CASIO USB-MIDI\n  " opens position 1 and is stored
    // back without the line end and blanks. A port that is gone keeps its entry, so a later start
    // can still find it.
    EXPECT_EQ (fileContent(), c.rewrittenAs != nullptr ? juce::String (c.rewrittenAs) : before);
}

INSTANTIATE_TEST_SUITE_P (Cases, PortRestore, ::testing::Values (
    RestoreCase { "no file", nullptr, -1, nullptr },
    RestoreCase { "an empty file", "", -1, nullptr },
    RestoreCase { "only white space", " \n\t", -1, nullptr },
    RestoreCase { "a plain name", "Digital Piano", 2, "Digital Piano" },
    RestoreCase { "a name with a line end and blanks", "CASIO USB-MIDI\n  ", 1, "CASIO USB-MIDI" },
    RestoreCase { "a port that is gone", "Yamaha P-125", -1, nullptr },
    RestoreCase { "auto in the file chooses again", "auto", 1, "CASIO USB-MIDI" }));

TEST_F (RememberedPort, RefusedPortLeavesTheFileForTheNextProcessor)
{
    ASSERT_TRUE (DirectPort::directOutputFile().replaceWithText ("CASIO USB-MIDI"));
    // Must precede createProcessor, which already tries the remembered port. The identifier comes
    // from the position alone, so the port list need not be set yet.
    outputs.refuseToOpen (FakeMidiOutputs::identifierOf (0));

    createProcessor ({ "CASIO USB-MIDI" });

    EXPECT_TRUE (outputs.opened().empty());
    EXPECT_EQ (fileContent(), "CASIO USB-MIDI");
}

TEST_F (RememberedPort, SwitchingOffIsRememberedAsNothing)
{
    auto& first = createProcessor ({ "Digital Piano" });
    ASSERT_TRUE ((bool) first.selectDirectOutput ("Digital Piano")["ok"]);
    ASSERT_TRUE ((bool) first.selectDirectOutput ("")["ok"]);
    EXPECT_EQ (fileContent(), "");
    // Switching off empties the file rather than deleting it.
    EXPECT_TRUE (DirectPort::directOutputFile().existsAsFile());

    createProcessor ({ "Digital Piano" });

    // The outputs record spans both processors, so the single entry is the first processor's
    // selection.
    EXPECT_EQ (outputs.opened().size(), 1u) << "the second processor opens nothing";
}

TEST_F (RememberedPort, DestroyingTheProcessorClosesThePortAndKeepsTheChoice)
{
    auto& p = createProcessor ({ "Digital Piano" });
    ASSERT_TRUE ((bool) p.selectDirectOutput ("Digital Piano")["ok"]);

    // This leaves p dangling; from here on only the outputs record and the file may be used.
    processor.reset();

    EXPECT_TRUE (outputs.lastOpened()->closed);
    EXPECT_EQ (fileContent(), "Digital Piano");
}

struct ListCase
{
    const char* label;
    std::vector<const char*> portsWhenSelecting;
    // nullptr makes no selection at all, while "" makes one that switches off.
    const char* selection;                // nullptr: nothing selected
    std::vector<const char*> portsListed; // the system's list when listing
    // Parallel to portsListed, one mark per listed port.
    std::vector<bool> open;
};

void PrintTo (const ListCase& c, std::ostream* out) { *out << c.label; }

class PortList : public PortFixture, public ::testing::WithParamInterface<ListCase> {};
using OpenMarks = PortFixture;

TEST_P (PortList, MarksThePortsCarryingTheOpenName)
{
    const auto& c = GetParam();
    juce::StringArray selecting, listed;
    for (auto* name : c.portsWhenSelecting)
        selecting.add (name);
    for (auto* name : c.portsListed)
        listed.add (name);

    auto& p = createProcessor (selecting);
    if (c.selection != nullptr)
        p.selectDirectOutput (c.selection);
    // Changing the list after the selection shows that marks are worked out against the current
    // list, not the one the port was opened from.
    outputs.setPortNames (listed);

    const auto list = p.listMidiOutputs();

    ASSERT_TRUE (list.isArray());
    // Fatal on mismatch, because the loop indexes c.open by list position.
    ASSERT_EQ (list.size(), (int) c.open.size());
    for (int i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ (propertyNames (list[i]), juce::StringArray ({ "name", "open", "suggested" }));
        EXPECT_EQ (list[i]["name"].toString(), listed[i]);
        EXPECT_EQ ((bool) list[i]["open"], (bool) c.open[(size_t) i]) << listed[i];
        // This checks only that the list agrees with isSuggestedPort; the keywords have their own
        // tests. The made-up "id" means the answer must depend on the name alone.
        EXPECT_EQ ((bool) list[i]["suggested"], isSuggestedPort ({ listed[i], "id" }));
    }
}

// Marks follow the exact open name, not the identifier. Selecting "Twin" opens just the last of
// the two, yet positions 0 and 2 of the new list are both marked; "usb-midi" stays unmarked while
// "USB-MIDI" is open.
INSTANTIATE_TEST_SUITE_P (Cases, PortList, ::testing::Values (
    ListCase { "nothing open", { "USB-MIDI" }, nullptr, { "USB-MIDI", "Digital Piano" }, { false, false } },
    ListCase { "exact name only", { "USB-MIDI" }, "USB-MIDI", { "Digital Piano", "USB-MIDI", "usb-midi" }, { false, true, false } },
    ListCase { "every port of the open name", { "Twin", "Twin" }, "Twin", { "Twin", "Other", "Twin" }, { true, false, true } },
    ListCase { "auto marks the chosen port", { "loopMIDI Port", "USB-MIDI" }, "auto", { "loopMIDI Port", "USB-MIDI" }, { false, true } },
    ListCase { "an unplugged port is not listed", { "USB-MIDI" }, "USB-MIDI", { "Digital Piano" }, { false } },
    ListCase { "switched off", { "USB-MIDI" }, "", { "USB-MIDI" }, { false } },
    ListCase { "no ports", {}, nullptr, {}, {} }));

TEST_F (OpenMarks, FailedSelectionKeepsTheOpenPortMarked)
{
    auto& p = createProcessor ({ "USB-MIDI", "Digital Piano" });
    ASSERT_TRUE ((bool) p.selectDirectOutput ("USB-MIDI")["ok"]);
    // Set after the first selection so that only the switch to position 1 fails.
    outputs.refuseToOpen (FakeMidiOutputs::identifierOf (1));
    ASSERT_FALSE ((bool) p.selectDirectOutput ("Digital Piano")["ok"]);

    const auto list = p.listMidiOutputs();

    EXPECT_TRUE ((bool) list[0]["open"]);
    EXPECT_FALSE ((bool) list[1]["open"]);
}

TEST_F (OpenMarks, UnpluggedPortIsMarkedAgainWhenItReturns)
{
    auto& p = createProcessor ({ "USB-MIDI" });
    ASSERT_TRUE ((bool) p.selectDirectOutput ("USB-MIDI")["ok"]);
    // The port vanishes from the system's list while the processor still holds it open, so there
    // is nothing to mark until the name is listed again.
    outputs.setPortNames ({});
    EXPECT_EQ (p.listMidiOutputs().size(), 0);

    outputs.setPortNames ({ "USB-MIDI" });

    EXPECT_TRUE ((bool) p.listMidiOutputs()[0]["open"]);
    EXPECT_EQ (outputs.opened().size(), 1u) << "the port stayed open all along";
}
} // namespace
