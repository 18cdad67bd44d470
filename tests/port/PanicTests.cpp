#include "PortFixture.h"

namespace
{
std::vector<juce::String> hexOf (const juce::MidiBuffer& buffer)
{
    std::vector<juce::String> messages;

    for (const auto metadata : buffer)
        messages.push_back (juce::String::toHexString (metadata.data, metadata.numBytes)
                            + " @" + juce::String (metadata.samplePosition));

    return messages;
}

// Sustain off, All Sound Off, All Notes Off, channel by channel.
std::vector<juce::String> silence()
{
    std::vector<juce::String> messages;

    for (int channel = 0; channel < 16; ++channel)
        for (const char* controller : { " 40 00 @0", " 78 00 @0", " 7b 00 @0" })
            messages.push_back (juce::String::toHexString (0xb0 + channel).paddedLeft ('0', 2) + controller);

    return messages;
}

template <typename T>
std::vector<T> joined (std::vector<T> first, const std::vector<T>& second)
{
    first.insert (first.end(), second.begin(), second.end());
    return first;
}

// Half a beat per block at 120 beats per minute: a 4-beat groove whose one
// note sounds from beat 0 to 3.5.
class Panic : public PortFixture
{
protected:
    BrelvonProcessor& withPort()
    {
        auto& p = createProcessor ({ "Digital Piano" });
        p.prepareToPlay (48000.0, blockSize);
        EXPECT_TRUE ((bool) p.selectDirectOutput ("Digital Piano")["ok"]);
        return p;
    }

    void playGroove (BrelvonProcessor& p)
    {
        p.getGroove().loadPattern (juce::JSON::parse (
            R"({"lengthBeats":4,"freeRun":true,"events":[{"beat":0,"dur":3.5,"note":60,"vel":90}]})"));
    }

    std::vector<juce::String> block (BrelvonProcessor& p)
    {
        juce::MidiBuffer midi;
        p.processBlock (audio, midi);
        return hexOf (midi);
    }

    // What the port got in one of its sends, as the host's output shows it.
    std::vector<juce::String> sendOnPort (int sendIndex) const
    {
        const auto port = outputs.lastOpened();
        juce::MidiBuffer buffer;

        for (const auto& sent : port->messages)
            if (sent.sendIndex == sendIndex)
                buffer.addEvent (sent.message, 0);

        return hexOf (buffer);
    }

    std::vector<juce::String> lastSendOnPort() const
    {
        return sendOnPort (outputs.lastOpened()->sends - 1);
    }

    static constexpr int blockSize = 12000;
    juce::AudioBuffer<float> audio { 2, blockSize };
};

TEST_F (Panic, TheNextBlockSilencesEveryChannelOnTheHostAndThePortOnce)
{
    auto& p = withPort();
    p.queueMidi (juce::MidiMessage::controllerEvent (1, 7, 100));
    p.sendPanic();
    p.sendPanic();

    const auto expected = joined ({ "b0 07 64 @0" }, silence());
    EXPECT_EQ (block (p), expected);
    EXPECT_EQ (lastSendOnPort(), expected);
    EXPECT_TRUE (block (p).empty()) << "two requests before a block send one set";
}

TEST_F (Panic, TheGroovesSoundingNotesEndAndTheGroovePlaysOn)
{
    auto& p = withPort();
    playGroove (p);
    EXPECT_EQ (block (p), std::vector<juce::String> { "90 3c 5a @0" });

    p.sendPanic();
    EXPECT_EQ (block (p), joined (silence(), { "80 3c 00 @0" }));

    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (block (p).empty()) << "the pattern's own note-off finds the note ended";

    EXPECT_EQ (block (p), std::vector<juce::String> { "90 3c 5a @0" }) << "the next pass strikes it again";
}

TEST_F (Panic, APortLostWhileTheGrooveHoldsNotesSendsOneByItself)
{
    for (const bool grooving : { true, false })
    {
        SCOPED_TRACE (grooving ? "groove holding a note" : "no groove");
        auto& p = withPort();

        if (grooving)
            playGroove (p);

        block (p);
        outputs.unplug ("Digital Piano");

        EXPECT_EQ (block (p), grooving ? joined (silence(), { "80 3c 00 @0" }) : std::vector<juce::String> {});
    }
}

// The keyboard may have gone on sounding the groove's note while its cable was
// out; it hears the silence before its tone. Without held notes a returning
// keyboard is not cut off, since the musician may be playing on it.
TEST_F (Panic, APortThatComesBackAfterALossWhileTheGrooveHeldNotesIsSilencedFirst)
{
    const std::vector<juce::String> tone { "b0 00 00 @0", "b0 20 03 @0", "c0 0a @0" };

    for (const bool grooving : { true, false })
    {
        SCOPED_TRACE (grooving ? "groove holding a note" : "no groove");
        auto& p = withPort();
        p.selectTone (juce::JSON::parse (R"({"msb":0,"lsb":3,"pc":10,"ch":1})"));
        block (p);

        if (grooving)
            playGroove (p);

        block (p);
        outputs.unplug ("Digital Piano");
        block (p);
        outputs.plugIn ("Digital Piano");

        EXPECT_EQ (sendOnPort (0), grooving ? joined (silence(), tone) : tone);
    }
}
} // namespace
