#include "PortFixture.h"

#include <atomic>
#include <thread>

namespace
{
constexpr int switches = 3000;
constexpr int blocksBetweenSwitches = 3;
constexpr int blocksAheadOfSwitching = 64;
constexpr int markRange = 1 << 18;

// Every block carries its number (modulo markRange) twice: in an incoming
// pitch bend, which the echo forwards, and in an aftertouch queued for the
// block to emit itself. Both fit 18 bits: 14 in the data, 4 in the channel.
juce::MidiMessage echoedMark (int block)
{
    const int mark = block % markRange;
    return juce::MidiMessage::pitchWheel ((mark >> 14) + 1, mark & 0x3FFF);
}

juce::MidiMessage emittedMark (int block)
{
    const int mark = block % markRange;
    return juce::MidiMessage::aftertouchChange ((mark >> 14) + 1, (mark >> 7) & 0x7F, mark & 0x7F);
}

int markOf (const juce::MidiMessage& message)
{
    const int high = (message.getChannel() - 1) << 14;

    if (message.isPitchWheel())
        return high | message.getPitchWheelValue();

    if (message.isAftertouch())
        return high | (message.getNoteNumber() << 7) | message.getAfterTouchValue();

    return -1;
}

// The first block number at or after `from` that carries the mark.
int blockOf (int mark, int from)
{
    return from + ((mark - from) % markRange + markRange) % markRange;
}

struct Switch
{
    juce::String target;
    int blocksBefore = 0; // blocks finished before the selection began
    int blocksAfter = 0;  // blocks finished when it had returned
};

struct Arrivals
{
    std::vector<int> port; // per block: which opened port got it, -1 for none
    int twice = 0, late = 0, missing = 0, foreign = 0;
    juce::String firstProblem;

    void problem (int& counter, const juce::String& text)
    {
        if (counter++ == 0 && firstProblem.isEmpty())
            firstProblem = text;
    }
};

using PortSwitching = PortFixture;

TEST_F (PortSwitching, EveryBlockReachesExactlyThePortInstalledWhileItWasSent)
{
    auto& p = createProcessor ({ "Keyboard A", "Keyboard B" });
    p.setEcho (true);

    std::atomic<int> blocksDone { 0 };
    std::atomic<int> blocksAllowed { blocksAheadOfSwitching };
    std::atomic<bool> stop { false };

    // Blocks run back to back, but never far past the last switch, so a port's
    // record stays inside its reserved storage even when the switching thread
    // is descheduled for a while.
    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> audio (2, 64);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        int block = 0;

        while (! stop.load())
        {
            if (block >= blocksAllowed.load())
            {
                std::this_thread::yield();
                continue;
            }

            midi.clear();
            midi.addEvent (echoedMark (block), 0);
            p.queueMidi (emittedMark (block));
            p.processBlock (audio, midi);
            blocksDone.store (++block);
        }
    });

    const juce::String cycle[] = { "Keyboard A", "Keyboard B", "" };
    std::vector<Switch> done;
    done.reserve (switches);
    bool allSucceeded = true;

    for (int i = 0; i < switches && allSucceeded; ++i)
    {
        Switch s;
        s.target = cycle[i % 3];
        s.blocksBefore = blocksDone.load();
        allSucceeded = (bool) p.selectDirectOutput (s.target)["ok"];
        p.listMidiOutputs();
        s.blocksAfter = blocksDone.load();
        blocksAllowed.store (s.blocksAfter + blocksAheadOfSwitching);
        done.push_back (s);

        while (blocksDone.load() < s.blocksAfter + blocksBetweenSwitches)
            std::this_thread::yield();
    }

    stop.store (true);
    audioThread.join();

    ASSERT_TRUE (allSucceeded);
    ASSERT_TRUE (done.back().target.isEmpty()) << "the run ends switched off";

    Arrivals echoed, emitted;
    echoed.port.assign ((size_t) blocksDone.load(), -1);
    emitted.port = echoed.port;
    int portIndex = 0;

    for (size_t i = 0; i + 1 < done.size(); ++i)
    {
        if (done[i].target.isEmpty())
            continue;

        ASSERT_LT ((size_t) portIndex, outputs.opened().size());
        const auto& port = *outputs.opened()[(size_t) portIndex];
        EXPECT_EQ (port.name, done[i].target);
        EXPECT_TRUE (port.closed);
        EXPECT_EQ (port.dropped, 0);
        EXPECT_EQ (port.sendsBeforeStart, 0);

        // A block finished before the switch to this port began cannot reach
        // it, nor can one started after the switch away returned; a block
        // sent entirely between the two switches, with the lock free, must.
        const int earliest = done[i].blocksBefore;
        const int latest = done[i + 1].blocksAfter;

        for (const auto& sent : port.messages)
        {
            const int mark = markOf (sent.message);
            auto& arrivals = sent.message.isPitchWheel() ? echoed : emitted;

            if (mark < 0)
            {
                arrivals.problem (arrivals.foreign, "unexpected " + sent.message.getDescription());
                continue;
            }

            const int block = blockOf (mark, earliest);

            if (block > latest || block >= (int) arrivals.port.size())
                arrivals.problem (arrivals.late, port.name + " #" + juce::String (portIndex) + " got a block after it was switched away");
            else if (arrivals.port[(size_t) block] >= 0)
                arrivals.problem (arrivals.twice, "block " + juce::String (block) + " arrived twice");
            else
                arrivals.port[(size_t) block] = portIndex;
        }

        for (int block = done[i].blocksAfter + 1; block < done[i + 1].blocksBefore; ++block)
            for (auto* arrivals : { &echoed, &emitted })
                if (arrivals->port[(size_t) block] != portIndex)
                    arrivals->problem (arrivals->missing, "block " + juce::String (block) + " missed " + port.name);

        ++portIndex;
    }

    EXPECT_EQ ((size_t) portIndex, outputs.opened().size());

    for (auto* arrivals : { &echoed, &emitted })
    {
        const auto* kind = arrivals == &echoed ? "echoed: " : "emitted: ";
        EXPECT_EQ (arrivals->late, 0) << kind << arrivals->firstProblem;
        EXPECT_EQ (arrivals->twice, 0) << kind << arrivals->firstProblem;
        EXPECT_EQ (arrivals->missing, 0) << kind << arrivals->firstProblem;
        EXPECT_EQ (arrivals->foreign, 0) << kind << arrivals->firstProblem;
    }
}
} // namespace
