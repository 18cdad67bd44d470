/*
 * Checks which messages reach an open direct port, in what order and when, using a fake output
 * that records each one with its due time and the index of its send. The timing cases hand a block
 * straight to sendToDirectOutput; the rest go through processBlock, where echoed input, queued
 * messages and the host's buffer meet. A port has to be selected before the block runs, as the
 * tests read what was sent from the port's own record. processBlock rewrites its buffer, so input
 * to be compared is copied beforehand.
 */
#include "PortFixture.h"

namespace
{
struct TimingCase
{
    double preparedRate; // 0: prepareToPlay never called
    int position;
    double dueAfterStartMs;
};

void PrintTo (const TimingCase& c, std::ostream* out)
{
    *out << c.position << " at " << c.preparedRate;
}

class DirectTiming : public PortFixture, public ::testing::WithParamInterface<TimingCase> {};

TEST_P (DirectTiming, MessagesFallDueAtTheirPositionAfterAStartTwoMillisecondsAhead)
{
    const auto& c = GetParam();
    auto& p = createProcessor ({ "Digital Piano" });
    if (c.preparedRate > 0)
        p.prepareToPlay (c.preparedRate, 512);
    ASSERT_TRUE ((bool) p.selectDirectOutput ("Digital Piano")["ok"]);

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    block.addEvent (juce::MidiMessage::noteOff (1, 60), c.position);

    // The start is taken somewhere between these two clock readings, so the first due time has to
    // lie between before + 2 and after + 2, however slowly the test runs.
    const auto before = juce::Time::getMillisecondCounterHiRes();
    p.sendToDirectOutput (block);
    const auto after = juce::Time::getMillisecondCounterHiRes();

    const auto& sent = outputs.lastOpened()->messages;
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_GE (sent[0].dueMs, before + 2.0);
    EXPECT_LE (sent[0].dueMs, after + 2.0);
    EXPECT_NEAR (sent[1].dueMs - sent[0].dueMs, c.dueAfterStartMs, 1e-6);
}

// Without a prepared rate the expected times are those of 44100 Hz: 441 samples give 10 ms and
// 4410 give 100 ms. The same 441 samples at 48000 Hz take only 441 / 48 = 9.1875 ms, which shows
// that the prepared rate is the one used.
INSTANTIATE_TEST_SUITE_P (Cases, DirectTiming, ::testing::Values (
    TimingCase { 0, 441, 10.0 },
    TimingCase { 0, 4410, 100.0 },
    TimingCase { 44100, 441, 10.0 },
    TimingCase { 48000, 441, 9.1875 },
    TimingCase { 96000, 960, 10.0 }));

using DirectSending = PortFixture;

// Mixes short messages on two channels with an eleven-byte sysex, so forwarding is checked for
// more than notes and for lengths beyond three bytes. The first and last events lie 441 samples
// apart.
juce::MidiBuffer incomingBlock()
{
    const juce::uint8 sysex[] = { 0xF0, 0x7D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xF7 };
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::pitchWheel (2, 9000), 0);
    midi.addEvent (juce::MidiMessage (sysex, (int) sizeof (sysex)), 100);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 441);
    return midi;
}

std::vector<juce::MidiMessage> messagesOf (const juce::MidiBuffer& midi)
{
    std::vector<juce::MidiMessage> messages;
    for (const auto metadata : midi)
        messages.push_back (metadata.getMessage());
    return messages;
}

// Lengths are compared first, so memcmp never reads past the shorter message. Timestamps don't
// count.
bool sameBytes (const juce::MidiMessage& a, const juce::MidiMessage& b)
{
    return a.getRawDataSize() == b.getRawDataSize()
        && std::memcmp (a.getRawData(), b.getRawData(), (size_t) a.getRawDataSize()) == 0;
}

void process (BrelvonProcessor& p, juce::MidiBuffer& midi)
{
    juce::AudioBuffer<float> audio (2, 512);
    p.processBlock (audio, midi);
}

TEST_F (DirectSending, EchoForwardsEveryIncomingMessageToThePortButNotToTheHost)
{
    auto& p = createProcessor ({ "Digital Piano" });
    ASSERT_TRUE ((bool) p.selectDirectOutput ("Digital Piano")["ok"]);
    p.setEcho (true);
    auto midi = incomingBlock();
    const auto incoming = messagesOf (midi);

    process (p, midi);

    EXPECT_TRUE (midi.isEmpty()) << "the host's output gets none of the input";
    const auto& sent = outputs.lastOpened()->messages;
    ASSERT_EQ (sent.size(), incoming.size());
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_TRUE (sameBytes (sent[i].message, incoming[i])) << sent[i].message.getDescription();
    // No rate was prepared, so samples 0 and 441 lie 10 ms apart, as in the first timing case.
    EXPECT_NEAR (sent[2].dueMs - sent[0].dueMs, 10.0, 1e-6);
}

TEST_F (DirectSending, WithoutEchoOnlyTheBlocksOwnMessagesReachThePort)
{
    auto& p = createProcessor ({ "Digital Piano" });
    ASSERT_TRUE ((bool) p.selectDirectOutput ("Digital Piano")["ok"]);
    const auto raw = juce::MidiMessage::controllerEvent (3, 7, 100);
    p.queueMidi (raw);
    auto midi = incomingBlock();

    process (p, midi);

    const auto& sent = outputs.lastOpened()->messages;
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (sameBytes (sent[0].message, raw));
    // The host gets the queued message too, in place of the three incoming ones.
    const auto host = messagesOf (midi);
    ASSERT_EQ (host.size(), 1u);
    EXPECT_TRUE (sameBytes (host[0], raw));
}

TEST_F (DirectSending, EchoIsQueuedBeforeTheBlocksOwnMessagesAndDueNoLater)
{
    auto& p = createProcessor ({ "Digital Piano" });
    ASSERT_TRUE ((bool) p.selectDirectOutput ("Digital Piano")["ok"]);
    p.setEcho (true);
    // Queued before the block arrives, yet expected second: the echoed input goes out as send 0
    // and the block's own messages as send 1.
    p.queueMidi (juce::MidiMessage::controllerEvent (1, 64, 127));
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 80), 0);

    process (p, midi);

    const auto& sent = outputs.lastOpened()->messages;
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_TRUE (sent[0].message.isNoteOn());
    EXPECT_TRUE (sent[1].message.isController());
    EXPECT_EQ (sent[0].sendIndex, 0);
    EXPECT_EQ (sent[1].sendIndex, 1);
    EXPECT_LE (sent[0].dueMs, sent[1].dueMs);
}

TEST_F (DirectSending, EchoWithoutAnOpenPortSendsNothing)
{
    auto& p = createProcessor ({ "Digital Piano" });
    p.setEcho (true);
    p.queueMidi (juce::MidiMessage::controllerEvent (1, 64, 127));

    for (int i = 0; i < 10; ++i)
    {
        auto midi = incomingBlock();
        process (p, midi);
    }

    EXPECT_TRUE (outputs.opened().empty());
}

TEST_F (DirectSending, AfterSwitchingLaterBlocksGoOnlyToTheNewPort)
{
    auto& p = createProcessor ({ "Digital Piano", "USB-MIDI" });
    ASSERT_TRUE ((bool) p.selectDirectOutput ("Digital Piano")["ok"]);
    // Kept here because lastOpened() gives the other port after the switch.
    const auto first = outputs.lastOpened();
    const auto sendBlockWith = [&p] (int value)
    {
        p.queueMidi (juce::MidiMessage::controllerEvent (1, 1, value));
        juce::MidiBuffer midi;
        process (p, midi);
    };

    sendBlockWith (1);
    ASSERT_TRUE ((bool) p.selectDirectOutput ("USB-MIDI")["ok"]);
    sendBlockWith (2);
    ASSERT_TRUE ((bool) p.selectDirectOutput ("")["ok"]);
    // With the port closed this value must arrive nowhere; a size of 1 on both records proves it.
    sendBlockWith (3);

    const auto second = outputs.lastOpened();
    ASSERT_EQ (first->messages.size(), 1u);
    EXPECT_EQ (first->messages[0].message.getControllerValue(), 1);
    ASSERT_EQ (second->messages.size(), 1u);
    EXPECT_EQ (second->messages[0].message.getControllerValue(), 2);
    EXPECT_EQ (first->sendsBeforeStart + second->sendsBeforeStart, 0);
}
} // namespace
