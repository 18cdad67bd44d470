// The slowest blocks when everything else happens at once. The audio thread
// (real-time where allowed) first plays blocks with nothing to do (the idle
// block), then a million blocks with random incoming MIDI, echo on and the
// host playing, while four other threads switch the direct port between two
// keyboards and none, load and stop patterns, select tones and send raw
// messages, and push the editor's events as its timer does, far more often
// than a user could. Ports are JUCE's MidiOutput on the stand-in sequencer
// (FakeAlsaSequencer.h).
//
// Built twice: as the product is (block times), and with every lock of the
// processor and the port timed (TimedLocks.h; lock figures).
//
//     brelvon_worst_blocks [--blocks N]

#include "bench/support/FakeAlsaSequencer.h"
#include "bench/support/Measuring.h"
#include "bench/support/MinimalProcessor.h"
#include "editor/EventPush.h"
#include "processor/BrelvonProcessor.h"
#include "tests/support/NumberedTone.h"
#include "tests/support/ScriptedPlayHead.h"

#if BRELVON_LOCK_TIMING
 #include "bench/blocks/TimedLocks.h"
#endif

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Who holds a lock, for the timed build; the audio thread is role 0.
constexpr int portRole = 1, patternRole = 2, toneRole = 3, editorRole = 4;
const char* const roleNames[] { "audio", "ports", "patterns", "tones", "editor" };

using Clock = std::chrono::steady_clock;

juce::var pattern (int n)
{
    juce::Array<juce::var> events;

    for (int i = 0; i < 4 + n % 29; ++i)
    {
        auto* event = new juce::DynamicObject();
        event->setProperty ("beat", i * 0.25);
        event->setProperty ("dur", 0.2);
        event->setProperty ("note", 36 + (n + i) % 48);
        event->setProperty ("ch", 1 + i % 3);
        events.add (juce::var (event));
    }

    auto* object = new juce::DynamicObject();
    object->setProperty ("lengthBeats", 2.0 + n % 4);
    object->setProperty ("freeRun", n % 2 == 0);
    object->setProperty ("events", events);
    return juce::var (object);
}

// A thread that repeats one job until told to stop, resting a little between.
class Busy
{
public:
    Busy (int roleToTake, std::function<void (int)> jobToRepeat, std::chrono::microseconds restToTake)
        : role (roleToTake), job (std::move (jobToRepeat)), rest (restToTake), thread ([this] { run(); }) {}

    ~Busy()
    {
        stopping = true;
        thread.join();
    }

    int count() const { return done.load(); }

private:
    void run()
    {
       #if BRELVON_LOCK_TIMING
        lock_timing::setRole (role);
       #endif

        for (int n = 0; ! stopping; ++n)
        {
            job (n);
            ++done;
            std::this_thread::sleep_for (rest);
        }
    }

    const int role;
    std::function<void (int)> job;
    std::chrono::microseconds rest;
    std::atomic<bool> stopping { false };
    std::atomic<int> done { 0 };
    std::thread thread;
};

// One block every 10 microseconds, some 500 times faster than a host asks for
// them, in bursts of 256, so the other threads' work meets many blocks; each of Brelvon's
// blocks is followed by one of the minimal processor's, so both meet the same
// machine: what the machine adds to a block (interrupts, a virtual CPU held
// up) shows in the minimal one too.
class Blocks
{
public:
    explicit Blocks (BrelvonProcessor& p) : processor (p)
    {
        processor.setPlayHead (&host);
        processor.prepareToPlay (sampleRate, blockSize);
        minimal.prepareToPlay (sampleRate, blockSize);
        midi.ensureSize (2048);
    }

    struct Times
    {
        std::vector<double> brelvon, minimal;
    };

    template <typename PrepareMidi>
    Times play (int count, PrepareMidi&& prepare)
    {
        Times times;
        times.brelvon.reserve ((size_t) count);
        times.minimal.reserve ((size_t) count);
        auto next = Clock::now();

        for (int block = 0; block < count; ++block)
        {
            // A host's audio thread waits between callbacks, and a real-time
            // thread that never does is stopped by the system for a while
            // every second: after every 256 blocks, a millisecond's rest.
            if (block % 256 == 255)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                next = Clock::now();
            }

            while (Clock::now() < next) {}
            next += std::chrono::microseconds (10);

            prepare (midi);
            times.brelvon.push_back (timed ([&] { processor.processBlock (audio, midi); }));
            midi.clear();
            times.minimal.push_back (timed ([&] { minimal.processBlock (audio, midi); }));

            host.advance (blockSize, sampleRate);
        }

        return times;
    }

    ScriptedPlayHead host;

private:
    template <typename Function>
    static double timed (Function&& function)
    {
        const auto start = Clock::now();
        function();
        return (double) std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - start).count();
    }

    BrelvonProcessor& processor;
    MinimalProcessor minimal;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
};

juce::var summaries (Blocks::Times times)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("brelvon", measuring::summary (std::move (times.brelvon)));
    object->setProperty ("minimal", measuring::summary (std::move (times.minimal)));
    return juce::var (object);
}
} // namespace

int main (int argc, char** argv)
{
    int blocks = 1000000;

    for (int i = 1; i + 1 < argc; i += 2)
        if (juce::String (argv[i]) == "--blocks")
            blocks = juce::String (argv[i + 1]).getIntValue();

    const auto home = juce::File::createTempFile ("brelvon-worst-blocks-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        fake_alsa_sequencer::setEventsKeptPerPort (0);
        auto* result = new juce::DynamicObject();
        result->setProperty ("audioThreadRealtime", measuring::makeThisThreadRealtime());

        BrelvonProcessor processor;
        Blocks blocksToPlay (processor);

        // The first blocks meet code and data the program has not touched yet
        // (page faults, the dynamic linker binding functions): a host's have
        // long passed when anyone plays.
        blocksToPlay.play (10000, [] (juce::MidiBuffer& midi) { midi.clear(); });

        // The idle block: nothing to do, nothing else happening.
        result->setProperty ("idle", summaries (blocksToPlay.play (std::max (1000, blocks / 10),
                                                                   [] (juce::MidiBuffer& midi) { midi.clear(); })));

        processor.setEcho (true);
        blocksToPlay.host.playing = true;
        Blocks::Times times;
        int switches = 0, loads = 0, selections = 0, pushes = 0;
        const measuring::MachineLoad machine;
        {
            const char* const names[] { fake_alsa_sequencer::keyboardName, fake_alsa_sequencer::otherKeyboardName, "" };
            Busy ports (portRole, [&] (int n) { processor.selectDirectOutput (names[n % 3]); }, std::chrono::microseconds (1000));
            Busy patterns (patternRole, [&] (int n)
            {
                if (n % 5 == 4)
                    processor.getGroove().stop();
                else
                    processor.getGroove().loadPattern (pattern (n));
            }, std::chrono::microseconds (200));
            Busy tones (toneRole, [&] (int n)
            {
                processor.selectTone (numberedTone (n));
                processor.queueMidi (juce::MidiMessage::controllerEvent (1 + n % 16, 7, n % 128));
            }, std::chrono::microseconds (100));
            Busy editor (editorRole, [&] (int)
            {
                EventPush::pushMidiEvents (processor, [] (const juce::Identifier&, const juce::var& payload)
                                        { juce::ignoreUnused (payload); });
            }, std::chrono::microseconds (1000));

            juce::Random random (20261221);
            times = blocksToPlay.play (blocks, [&] (juce::MidiBuffer& midi)
            {
                midi.clear();

                for (int i = random.nextInt (4); --i >= 0;)
                {
                    const auto channel = 1 + random.nextInt (16);
                    const auto sample = random.nextInt (blockSize);

                    if (random.nextBool())
                        midi.addEvent (juce::MidiMessage::noteOn (channel, random.nextInt (128), (juce::uint8) (1 + random.nextInt (127))), sample);
                    else
                        midi.addEvent (juce::MidiMessage::controllerEvent (channel, random.nextInt (120), random.nextInt (128)), sample);
                }
            });

            switches = ports.count();
            loads = patterns.count();
            selections = tones.count();
            pushes = editor.count();
        }

        result->setProperty ("busy", summaries (std::move (times)));
        result->setProperty ("machine", machine.summary());
        result->setProperty ("portSwitches", switches);
        result->setProperty ("patternLoads", loads);
        result->setProperty ("toneSelections", selections);
        result->setProperty ("editorPushes", pushes);
        result->setProperty ("messagesToPorts", (juce::int64) fake_alsa_sequencer::totalDeliveries());

       #if BRELVON_LOCK_TIMING
        auto& locks = lock_timing::totals();
        auto* timing = new juce::DynamicObject();
        timing->setProperty ("tries", (juce::int64) locks.tries.load());
        timing->setProperty ("failedTries", (juce::int64) locks.failedTries.load());
        timing->setProperty ("longestTryNs", (juce::int64) locks.longestTryNs.load());
        auto* holds = new juce::DynamicObject();

        for (int role = 0; role < (int) std::size (roleNames); ++role)
            holds->setProperty (roleNames[role], (juce::int64) locks.longestHoldNs[role].load());

        timing->setProperty ("longestHoldNs", juce::var (holds));
        timing->setProperty ("longestAvoidedWaitNs", (juce::int64) locks.longestAvoidedWaitNs.load());
        result->setProperty ("locks", juce::var (timing));
       #endif

        measuring::printResult (juce::var (result));
    }

    home.deleteRecursively();
    return 0;
}
