/*
 * Checks what the processor does when its direct MIDI output disappears and comes back. The
 * scenarios run against the fixture's fake system outputs: ports are unplugged, plugged in or made
 * to refuse opening, and the fake records the opened ports with the bytes sent to them. Most tests
 * start from a processor that has already sent its tone, change the port list, then compare three
 * things: the opens, the bytes on the last opened port, and the queued port events. Change notices
 * and retry waits run when a test asks for them, so no real time passes and the order of calls is
 * exact.
 */
#include "PortFixture.h"

#include <climits>

namespace
{
// Each event as "state name" (and the error, for a failure).
std::vector<juce::String> takePortEvents (BrelvonProcessor& p)
{
    // Popping removes the events, so a call returns just what has happened since the previous one.
    // Tests rely on this: after a call that returned the loss, the next expects the reconnection
    // alone.
    std::vector<juce::String> taken;

    for (DirectPort::Event event; p.popPortEvent (event);)
    {
        // Indexed by the integer value of the event's kind, so the order of these words has to
        // follow the order of the enumerators. A new kind needs a word here, or the index runs
        // past the end.
        static const char* const states[] = { "lost", "reconnected", "failed" };
        auto text = juce::String (states[(int) event.kind]) + " " + event.name;

        if (event.error.isNotEmpty())
            text << ": " << event.error;

        taken.push_back (text);
    }

    return taken;
}

// Turns the bytes a port received into lower-case hex with a space between bytes, so a controller
// 0 with value 5 on channel 3 reads "b2 00 05". Expected strings must use exactly this form, as
// they are compared as text.
std::vector<juce::String> hexOf (const FakeMidiOutputs::OpenedPort& port)
{
    std::vector<juce::String> messages;

    for (const auto& sent : port.messages)
        messages.push_back (juce::String::toHexString (sent.message.getRawData(), sent.message.getRawDataSize()));

    return messages;
}

// Counts whole messages that equal the wanted text, which lets a test tell "sent once" from "sent
// again on return".
int countOf (const std::vector<juce::String>& messages, const juce::String& wanted)
{
    return (int) std::count (messages.begin(), messages.end(), wanted);
}

// The tone that playingTo selects, as it goes over the wire. Channel 3 is low nibble 2, so msb 5
// becomes controller 0 (b2 00 05), lsb 7 becomes controller 32 (b2 20 07), and pc 11 becomes the
// program change c2 0b. The bank must precede the program change, so the order counts.
const std::vector<juce::String> toneOnChannel3 { "b2 00 05", "b2 20 07", "c2 0b" };
// What block queues each time: controller 7 on channel 1 with value 100, which is 0x64. Its count
// on a port is the number of blocks that reached that port.
const juce::String rawMessage = "b0 07 64";

// A processor sending to "Digital Piano", with a tone on channel 3 already
// sent and echo on, as it is when the cable is pulled.
class PortReturn : public PortFixture
{
protected:
    // Opens the chosen port, selects the tone and runs one block, which carries the tone out.
    // Without that block the tone would still be pending, and a later return could not be told
    // apart from a first sending. The reference points at the processor the fixture owns and
    // dangles once that is reset.
    BrelvonProcessor& playingTo (const juce::StringArray& ports, const juce::String& choice = "Digital Piano")
    {
        auto& p = createProcessor (ports);
        p.setEcho (true);
        EXPECT_TRUE ((bool) p.selectDirectOutput (choice)["ok"]);
        p.selectTone (juce::JSON::parse (R"({"name":"Warm","msb":5,"lsb":7,"pc":11,"ch":3})"));
        block (p);
        return p;
    }

    // One host block: an incoming pitch bend to echo and a raw message to emit.
    juce::MidiBuffer block (BrelvonProcessor& p)
    {
        // The buffer serves as input and output: processBlock takes the pitch bend out and leaves
        // what the host is to get, so the returned buffer holds the host's side of the block.
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 10);
        p.queueMidi (juce::MidiMessage::controllerEvent (1, 7, 100));
        p.processBlock (audio, midi);
        return midi;
    }

    // Shared by the blocks of a test, so running one needs no fresh audio buffer.
    juce::AudioBuffer<float> audio { 2, 128 };
};

TEST_F (PortReturn, ALostPortIsClosedAtOnceAndThePageToldOnce)
{
    auto& p = playingTo ({ "Other Out", "Digital Piano" });
    const auto first = outputs.lastOpened();
    ASSERT_EQ (countOf (hexOf (*first), toneOnChannel3[2]), 1);

    // The notice is handled inside this call. No block runs before the next check, so closing the
    // port cannot depend on the audio callback.
    outputs.unplug ("Digital Piano");

    EXPECT_TRUE (first->closed) << "closed as soon as the system said so";
    // Taken after the port has closed, so anything the following five blocks still sent to it
    // would raise the count.
    const int sendsAtLoss = first->sends;

    for (int i = 0; i < 5; ++i)
    {
        // One event is the queued controller. The incoming pitch bend is not in the host's buffer,
        // whether or not a port is there to echo it to.
        const auto out = block (p);
        EXPECT_EQ (out.getNumEvents(), 1) << "the host still gets the block's own messages";
    }

    EXPECT_EQ (first->sends, sendsAtLoss) << "nothing reaches a lost port";
    EXPECT_EQ (takePortEvents (p), std::vector<juce::String> { "lost Digital Piano" });

    // A notice without any change, then one for an unrelated port. In both the awaited port is
    // still absent, and that absence must not be reported as a new loss.
    outputs.announceChange();
    outputs.plugIn ("Midi Through Port-0");
    EXPECT_TRUE (takePortEvents (p).empty()) << "the loss is told once";

    const auto list = p.listMidiOutputs();
    ASSERT_EQ (list.size(), 2);
    EXPECT_FALSE ((bool) list[0]["open"]);
    EXPECT_FALSE ((bool) list[1]["open"]);
    EXPECT_EQ (fileContent(), "Digital Piano") << "the choice stays remembered";
}

TEST_F (PortReturn, TheSamePortBackIsReopenedAndGetsTheToneOnce)
{
    auto& p = playingTo ({ "Other Out", "Digital Piano" });
    outputs.unplug ("Digital Piano");
    // This block runs with no port open. Its raw message is lost for the port and must not be
    // stored for later, which the exact count of 3 further down proves.
    block (p);
    outputs.plugIn ("Digital Piano");

    ASSERT_EQ (outputs.opened().size(), 2u);
    const auto second = outputs.lastOpened();
    EXPECT_EQ (second->name, "Digital Piano");
    EXPECT_TRUE (second->started);
    EXPECT_FALSE (second->closed);
    EXPECT_EQ (takePortEvents (p), (std::vector<juce::String> { "lost Digital Piano", "reconnected Digital Piano" }));

    // Three blocks after the return should add three raw messages but no second tone, since the
    // tone belongs to the return itself.
    for (int i = 0; i < 3; ++i)
        block (p);

    const auto sent = hexOf (*second);
    ASSERT_GE (sent.size(), 3u);
    EXPECT_EQ (std::vector<juce::String> (sent.begin(), sent.begin() + 3), toneOnChannel3) << "the tone comes first";
    for (const auto& message : toneOnChannel3)
        EXPECT_EQ (countOf (sent, message), 1) << message << " is sent once";
    EXPECT_EQ (countOf (sent, rawMessage), 3) << "the blocks after it reach the port";

    EXPECT_TRUE ((bool) p.listMidiOutputs()[1]["open"]);
    EXPECT_EQ (fileContent(), "Digital Piano");
}

// Only a port that was not listed before and fits the choice comes back: the
// name chosen, or for "auto" any suggested port.
struct AppearingCase
{
    const char* what;
    const char* choice;
    const char* appearing;
    bool reopened;
};

// GoogleTest finds this through the parameter's namespace and prints the description in place of
// the raw bytes of the struct, so a failing case can be recognised.
void PrintTo (const AppearingCase& c, std::ostream* out) { *out << c.what; }

class PortAppearing : public PortReturn, public ::testing::WithParamInterface<AppearingCase> {};

TEST_P (PortAppearing, OnlyAPortThatFitsTheChoiceIsOpened)
{
    const auto& c = GetParam();
    auto& p = playingTo ({ "Other Out", "Digital Piano" }, c.choice);
    outputs.unplug ("Digital Piano");
    outputs.plugIn (c.appearing);

    // The first open comes from playingTo, so 2 means reopened and 1 means left alone.
    EXPECT_EQ (outputs.opened().size(), c.reopened ? 2u : 1u);
    // This holds for the "auto" cases too: selecting "auto" leaves the name it resolved to in the
    // file, and opening a different suggested port later does not rewrite it.
    EXPECT_EQ (fileContent(), "Digital Piano") << "coming back is no new choice";

    if (c.reopened)
    {
        EXPECT_EQ (outputs.lastOpened()->name, c.appearing);
        EXPECT_EQ (takePortEvents (p).back(), juce::String ("reconnected ") + c.appearing);
        return;
    }

    // Just the loss has been told. Reading it here also empties the queue, so the last check sees
    // the reconnection by itself.
    EXPECT_EQ (takePortEvents (p).size(), 1u);
    outputs.plugIn ("Digital Piano");
    EXPECT_EQ (outputs.lastOpened()->name, "Digital Piano") << "the awaited port still comes back after";
    EXPECT_EQ (takePortEvents (p), std::vector<juce::String> { "reconnected Digital Piano" });
}

// The pairs differ in the choice alone. The second suggested port appears in both halves: with the
// choice made by name the opens stay at 1, with "auto" they reach 2. The last two rows show that
// "auto" still refuses plain and excluded names.
INSTANTIATE_TEST_SUITE_P (Cases, PortAppearing, ::testing::Values (
    AppearingCase { "by name, the same name", "Digital Piano", "Digital Piano", true },
    AppearingCase { "by name, a suggested port of another name", "Digital Piano", "CASIO USB-MIDI", false },
    AppearingCase { "by name, a plain port", "Digital Piano", "Midi Through Port-0", false },
    AppearingCase { "auto, the same name", "auto", "Digital Piano", true },
    AppearingCase { "auto, another suggested port", "auto", "CASIO USB-MIDI", true },
    AppearingCase { "auto, a port it would not suggest", "auto", "Midi Through Port-0", false },
    AppearingCase { "auto, an excluded port", "auto", "loopMIDI Port", false }));

// After the first return, the port now open has a different name from the one first resolved.
// Losing it must start the wait for any suggested port again, not for either earlier name.
TEST_F (PortReturn, AutoKeepsResolvingAfterEachReturn)
{
    auto& p = playingTo ({ "Other Out", "Digital Piano" }, "auto");
    outputs.unplug ("Digital Piano");
    outputs.plugIn ("CASIO USB-MIDI");
    outputs.unplug ("CASIO USB-MIDI");
    outputs.plugIn ("Yamaha USB");

    EXPECT_EQ (outputs.lastOpened()->name, "Yamaha USB");
    EXPECT_EQ (takePortEvents (p), (std::vector<juce::String> { "lost Digital Piano", "reconnected CASIO USB-MIDI",
                                                                "lost CASIO USB-MIDI", "reconnected Yamaha USB" }));
}

// Coming back means appearing: a suggested port that was there all along is
// not taken in the lost one's place.
TEST_F (PortReturn, AutoLeavesAPortThatWasThereAllAlongAlone)
{
    auto& p = playingTo ({ "Digital Piano", "CASIO USB-MIDI" }, "auto");
    outputs.unplug ("Digital Piano");
    outputs.plugIn ("Midi Through Port-0");

    EXPECT_EQ (outputs.opened().size(), 1u);
    EXPECT_EQ (takePortEvents (p), std::vector<juce::String> { "lost Digital Piano" });
}

TEST_F (PortReturn, APortReplacedBetweenTwoNoticesIsReopened)
{
    auto& p = playingTo ({ "Digital Piano" });
    const auto first = outputs.lastOpened();
    // Passing false holds back the notice for both changes, so the processor hears of them in a
    // single announcement, when the list again shows a port of the same name. Comparing names
    // alone would find nothing changed and keep a dead port.
    outputs.unplug ("Digital Piano", false);
    outputs.plugIn ("Digital Piano", false);
    outputs.announceChange();

    EXPECT_TRUE (first->closed);
    ASSERT_EQ (outputs.opened().size(), 2u);
    // No block has run since the return, so these bytes were sent by the reopening itself. The
    // exact match also shows that nothing else went out with them.
    EXPECT_EQ (hexOf (*outputs.lastOpened()), toneOnChannel3);
    EXPECT_EQ (takePortEvents (p), (std::vector<juce::String> { "lost Digital Piano", "reconnected Digital Piano" }));
}

TEST_F (PortReturn, APortThatRefusesIsTriedAgainWithGrowingPauses)
{
    auto& p = playingTo ({ "Digital Piano" });
    outputs.unplug ("Digital Piano");
    // Refusals are used up one per attempt. The attempt made on plugging in takes the first, the
    // retry after 250 ms takes the second, and the retry after 500 ms succeeds.
    outputs.refuseOpens ("Digital Piano", 2);
    outputs.plugIn ("Digital Piano");

    // Refused attempts do not count as opened ports, so the size stays 1 until an open succeeds.
    EXPECT_EQ (outputs.opened().size(), 1u);
    // Runs the waits that are due and returns their lengths. A refused retry queues its successor,
    // which the next call runs.
    EXPECT_EQ (outputs.runWaits(), std::vector<int> { 250 });
    EXPECT_EQ (outputs.opened().size(), 1u);
    EXPECT_EQ (outputs.runWaits(), std::vector<int> { 500 });

    ASSERT_EQ (outputs.opened().size(), 2u);
    EXPECT_EQ (outputs.waitCount(), 0u);
    // The tone went out on reopening. This block follows to show that it is not sent a second
    // time.
    block (p);
    const auto sent = hexOf (*outputs.lastOpened());
    EXPECT_EQ (std::vector<juce::String> (sent.begin(), sent.begin() + 3), toneOnChannel3);
    EXPECT_EQ (countOf (sent, toneOnChannel3[2]), 1);
    EXPECT_EQ (takePortEvents (p), (std::vector<juce::String> { "lost Digital Piano", "reconnected Digital Piano" }));
}

TEST_F (PortReturn, APortThatKeepsRefusingIsReportedInWordsAndStaysAwaited)
{
    auto& p = playingTo ({ "Digital Piano" });
    outputs.unplug ("Digital Piano");
    // Five refusals cover the attempt on plugging in and the four retries after 250, 500, 1000 and
    // 2000 ms. None is left over, so the attempt after the next plug-in can succeed.
    outputs.refuseOpens ("Digital Piano", 5);
    outputs.plugIn ("Digital Piano");

    std::vector<int> pauses;
    // The cap of 10 ends the loop even if retries were never given up. The test then fails on the
    // list of pauses instead of hanging.
    for (int i = 0; i < 10 && outputs.waitCount() > 0; ++i)
        for (const int pause : outputs.runWaits())
            pauses.push_back (pause);

    EXPECT_EQ (pauses, (std::vector<int> { 250, 500, 1000, 2000 }));
    EXPECT_EQ (outputs.opened().size(), 1u);
    EXPECT_EQ (takePortEvents (p), (std::vector<juce::String> {
        "lost Digital Piano", "failed Digital Piano: could not open the port (another program may be using it)" }));

    // The port never reopened, so unplugging it again is no new loss. The events below contain a
    // reconnection and no second "lost".
    outputs.unplug ("Digital Piano");
    outputs.plugIn ("Digital Piano");
    EXPECT_EQ (outputs.opened().size(), 2u) << "plugged in again, it is tried again";
    EXPECT_EQ (takePortEvents (p), std::vector<juce::String> { "reconnected Digital Piano" });
}

TEST_F (PortReturn, AWaitingRetryEndsWithTheUsersChoiceOrWithTheProcessor)
{
    auto& p = playingTo ({ "Other Out", "Digital Piano" });
    outputs.unplug ("Digital Piano");
    // The one refusal is spent by the plug-in that follows. A retry that survived the user's
    // choice would therefore succeed and show up as the last opened port.
    outputs.refuseOpens ("Digital Piano", 1);
    outputs.plugIn ("Digital Piano");
    ASSERT_EQ (outputs.waitCount(), 1u);

    ASSERT_TRUE ((bool) p.selectDirectOutput ("Other Out")["ok"]);
    outputs.runWaits();
    EXPECT_EQ (outputs.lastOpened()->name, "Other Out");
    EXPECT_FALSE (outputs.lastOpened()->closed);
    EXPECT_EQ (takePortEvents (p), std::vector<juce::String> { "lost Digital Piano" });

    outputs.unplug ("Other Out");
    outputs.refuseOpens ("Other Out", 1);
    outputs.plugIn ("Other Out");
    ASSERT_EQ (outputs.waitCount(), 1u);
    // Counted before the processor goes, because the wait still queued in the fake outputs is run
    // after it. From the reset on, p must not be used.
    const auto opensBefore = outputs.opened().size();
    processor.reset();
    outputs.runWaits();
    EXPECT_EQ (outputs.opened().size(), opensBefore) << "a wait outlived by its processor does nothing";
}

// A port switched off stays off, whether the switch came before the loss or
// while the port was gone.
TEST_F (PortReturn, TheUsersOffStaysOff)
{
    for (const bool offBeforeLoss : { true, false })
    {
        SCOPED_TRACE (offBeforeLoss ? "off before the loss" : "off while lost");
        auto& p = playingTo ({ "Digital Piano" });

        if (offBeforeLoss)
        {
            ASSERT_TRUE ((bool) p.selectDirectOutput ("")["ok"]);
        }

        outputs.unplug ("Digital Piano");

        if (! offBeforeLoss)
        {
            ASSERT_TRUE ((bool) p.selectDirectOutput ("")["ok"]);
        }

        // Measured just before the port returns, so the check does not depend on how many opens
        // came earlier in the pass.
        const auto opens = outputs.opened().size();
        outputs.plugIn ("Digital Piano");

        EXPECT_EQ (outputs.opened().size(), opens);
        // Switching off first means there was no open port to lose, hence no event. Switching off
        // while the port is gone leaves the loss that was already told.
        EXPECT_EQ (takePortEvents (p).size(), offBeforeLoss ? 0u : 1u);
        EXPECT_EQ (fileContent(), "");
    }
}

// The keyboard plugged in after the host loaded the project.
TEST_F (PortReturn, ARememberedPortThatIsMissingAtTheStartIsOpenedWhenItAppears)
{
    const struct { const char* remembered; const char* appearing; } cases[] = {
        { "Digital Piano", "Digital Piano" },
        { "auto", "CASIO USB-MIDI" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.remembered);
        // Written before the processor is created, so the choice is one from an earlier session
        // and not a selection made now.
        DirectPort::directOutputFile().replaceWithText (c.remembered);
        auto& p = createProcessor ({ "Other Out" });
        p.selectTone (juce::JSON::parse (R"({"name":"Warm","msb":5,"lsb":7,"pc":11,"ch":3})"));
        // With no port open, this block uses up the pending tone. What the port gets later must
        // then come from its appearance, not from a tone still waiting.
        block (p);
        ASSERT_TRUE (outputs.opened().empty());

        // Fits neither case: it is not the remembered name, and "USB" alone does not make a port
        // suggested.
        outputs.plugIn ("USB Audio Out");
        EXPECT_TRUE (outputs.opened().empty());
        outputs.plugIn (c.appearing);

        ASSERT_EQ (outputs.opened().size(), 1u);
        EXPECT_EQ (outputs.lastOpened()->name, c.appearing);
        EXPECT_EQ (hexOf (*outputs.lastOpened()), toneOnChannel3);
        EXPECT_EQ (takePortEvents (p), std::vector<juce::String> { juce::String ("reconnected ") + c.appearing });
        EXPECT_EQ (fileContent(), c.remembered);

        // The processor watches these outputs until it is destroyed, so it has to go before they
        // are replaced. The fresh object also starts the next case with no opened ports.
        processor.reset();
        outputs = FakeMidiOutputs();
    }
}

TEST_F (PortReturn, EveryProcessorWatchesWhileItLives)
{
    // Watching does not depend on having a port: the list is empty here, and a device may still
    // appear.
    createProcessor ({});
    EXPECT_EQ (outputs.watcherCount(), 1);
    processor.reset();
    EXPECT_EQ (outputs.watcherCount(), 0);
}

// A tone that waits for its block is sent by that block, not also on return.
TEST_F (PortReturn, APendingToneIsNotSentTwice)
{
    auto& p = playingTo ({ "Digital Piano" });
    outputs.unplug ("Digital Piano");
    // Selected while the port is gone and with no block run since, so it is still pending when the
    // port returns. Program 20 on channel 1 reads c0 14, and it replaces the earlier tone, whose
    // c2 0b must not appear.
    p.selectTone (juce::JSON::parse (R"({"pc":20,"ch":1})"));
    outputs.plugIn ("Digital Piano");
    block (p);

    const auto sent = hexOf (*outputs.lastOpened());
    EXPECT_EQ (countOf (sent, "c0 14"), 1);
    EXPECT_EQ (countOf (sent, toneOnChannel3[2]), 0);
}

// The part's mixer comes back with the tone, with the values the page last
// remembered, not those the tone was selected with.
TEST_F (PortReturn, TheMixerComesBackWithTheTone)
{
    auto& p = playingTo ({ "Digital Piano" });
    p.selectTone (juce::JSON::parse (R"({"name":"Warm","msb":5,"lsb":7,"pc":11,"ch":3,"mixer":{"volume":100,"pan":64}})"));
    block (p);
    p.rememberTone (juce::JSON::parse (R"({"name":"Warm","msb":5,"lsb":7,"pc":11,"ch":3,"mixer":{"volume":70,"pan":64,"reverb":20}})"));

    outputs.unplug ("Digital Piano");
    outputs.plugIn ("Digital Piano");

    const auto sent = hexOf (*outputs.lastOpened());
    // The remembered volume 70 is 0x46, pan 64 is 0x40 and reverb 20 is 0x14, on controllers 7, 10
    // and 91. The selected volume of 100 would show as 64 in the fourth message. The mixer follows
    // the program change.
    const std::vector<juce::String> expected { "b2 00 05", "b2 20 07", "c2 0b", "b2 07 46", "b2 0a 40", "b2 5b 14" };
    ASSERT_GE (sent.size(), expected.size());
    EXPECT_EQ (std::vector<juce::String> (sent.begin(), sent.begin() + (long) expected.size()), expected);
}
} // namespace
