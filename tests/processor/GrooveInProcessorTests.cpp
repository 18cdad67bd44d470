#include "GrooveTestSupport.h"
#include "tests/support/NoMidiPorts.h"
#include "tests/support/ScriptedPlayHead.h"

#include "processor/BrelvonProcessor.h"

#include <gtest/gtest.h>

namespace
{
// A processor at 48 kHz playing blocks of 480 samples for the host.
struct GrooveRig
{
    GrooveRig()
    {
        processor.prepareToPlay (48000.0, 480);
        processor.setPlayHead (&host);
    }

    std::vector<SentNote> block()
    {
        juce::MidiBuffer midi;
        processor.processBlock (audio, midi);
        return toNotes (midi);
    }

    BrelvonProcessor processor { std::make_unique<NoMidiPorts>() };
    ScriptedPlayHead host;
    juce::AudioBuffer<float> audio { 2, 480 };
};
} // namespace

TEST (GrooveInTheBlock, PlaysOnTheHostsPositionAndTempoAfterTheRawMessages)
{
    GrooveRig rig;
    rig.host.playing = true;
    rig.host.bpm = 120.0;
    rig.host.ppq = 4.0;
    rig.processor.getGroove().loadPattern (parsePattern (R"({"events":[{"beat":0,"note":64},{"beat":0.01,"note":62}]})"));
    rig.processor.queueMidi (juce::MidiMessage::controllerEvent (1, 7, 100));

    // 120 bpm: the block spans [4, 4.02), so beat 0.01 of the second pass lies halfway.
    EXPECT_EQ (rig.block(), (std::vector<SentNote> { { 0xb0, 7, 100, 0 }, { 0x90, 64, 100, 0 }, { 0x90, 62, 100, 240 } }));
}

TEST (GrooveInTheBlock, FreeRunningKeepsTheLastTempoTheHostReported)
{
    GrooveRig rig;
    rig.host.bpm = 90.0;
    rig.block();

    // From here on the host reports neither tempo nor position.
    rig.host.tempoGiven = false;
    rig.processor.getGroove().loadPattern (parsePattern (R"({"freeRun":true,"events":[{"beat":0},{"beat":0.5,"note":62}]})"));

    long struckAt = -1;
    for (long block = 0; block < 100 && struckAt < 0; ++block)
        for (const auto& n : rig.block())
            if (n.status == 0x90 && n.data1 == 62)
                struckAt = block * 480 + n.sample;

    // Half a beat at 90 bpm is a third of a second: 16000 samples (at 120 bpm it would be 12000).
    EXPECT_NEAR (struckAt, 16000, 1);
}

// JUCE's standalone program plays the processor with a play head that never
// plays: there, a groove starts at once on its own clock, while a plug-in's
// waits for the host.
TEST (GrooveInTheBlock, InTheStandaloneProgramAGrooveRunsWithoutTheHost)
{
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_VST3 })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (wrapper));
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        GrooveRig rig;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        rig.host.playing = false;
        rig.host.tempoGiven = false;
        rig.host.positionGiven = false;
        rig.processor.getGroove().loadPattern (parsePattern (R"({"events":[{"beat":0}]})"));

        const auto notes = rig.block();
        EXPECT_EQ (notes.size(), wrapper == juce::AudioProcessor::wrapperType_Standalone ? 1u : 0u);
    }
}
