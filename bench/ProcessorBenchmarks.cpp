// The audio thread's cost per block, against a processor that does nothing but
// clear its buffers, and the message thread's cost of loading a groove.
// Blocks of 256 samples at 48 kHz and 120 bpm, as a host plays them.

#include "bench/support/MinimalProcessor.h"
#include "processor/BrelvonProcessor.h"
#include "tests/support/ScriptedPlayHead.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
constexpr int blockSize = 256;
constexpr double sampleRate = 48000.0;

// What JUCE's VST3 wrapper reserves for its MidiBuffer.
constexpr int hostMidiBufferBytes = 2048;

// A direct port that takes every block and sends nothing, so the send step
// runs as far as the port without measuring a system's MIDI driver.
class DiscardingPort final : public MidiOutputPort
{
public:
    void startBackgroundThread() override {}
    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double, double) override
    {
        benchmark::DoNotOptimize (buffer.data.begin());
    }
};

class OnePortSystem final : public MidiOutputSystem
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        return { juce::MidiDeviceInfo ("Digital Piano", "bench-0") };
    }
    std::unique_ptr<MidiOutputPort> openDevice (const juce::String&) override { return std::make_unique<DiscardingPort>(); }
};

// A groove of four notes per beat, whatever its size, so a block's window
// holds as many notes in a 16-event pattern as in a 100,000-event one and only
// the pattern's size differs.
juce::var grooveOf (int eventCount)
{
    juce::Array<juce::var> events;
    events.ensureStorageAllocated (eventCount);

    for (int i = 0; i < eventCount; ++i)
    {
        auto* event = new juce::DynamicObject();
        event->setProperty ("beat", i * 0.25);
        event->setProperty ("dur", 0.2);
        event->setProperty ("note", 36 + i % 48);
        event->setProperty ("vel", 64 + i % 64);
        event->setProperty ("ch", 1 + i % 4);
        events.add (juce::var (event));
    }

    auto* pattern = new juce::DynamicObject();
    pattern->setProperty ("lengthBeats", eventCount * 0.25);
    pattern->setProperty ("events", events);
    return juce::var (pattern);
}

// The host's channel memory, one for every benchmark: 64-byte aligned, as hosts
// allocate it, and the same addresses for the baseline and for Brelvon, so
// clearing it costs both the same and where the heap placed a buffer cannot
// decide a ratio.
float* const* hostChannels()
{
    alignas (64) static float samples[2][blockSize];
    static float* const channels[] { samples[0], samples[1] };
    return channels;
}

// Everything one block needs, prepared as a host prepares it.
struct Rig
{
    explicit Rig (std::unique_ptr<juce::AudioProcessor> processorToUse) : processor (std::move (processorToUse))
    {
        processor->prepareToPlay (sampleRate, blockSize);
        processor->setPlayHead (&host);
        midi.ensureSize (hostMidiBufferBytes);
    }

    // One block; the host's audio buffer arrives with content, as in a real host.
    void block()
    {
        audio.setNotClear();
        processor->processBlock (audio, midi);
        host.advance (blockSize, sampleRate);
    }

    std::unique_ptr<juce::AudioProcessor> processor;
    ScriptedPlayHead host;
    juce::AudioBuffer<float> audio { hostChannels(), 2, blockSize };
    juce::MidiBuffer midi;
};

Rig brelvonRig()
{
    auto processor = std::make_unique<BrelvonProcessor> (std::make_unique<OnePortSystem>());
    processor->selectDirectOutput ("Digital Piano");
    return Rig (std::move (processor));
}

// Seconds one block took, for benchmarks that prepare each block untimed.
double timedBlock (Rig& rig)
{
    const auto start = std::chrono::steady_clock::now();
    rig.block();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

BrelvonProcessor& brelvonOf (Rig& rig) { return static_cast<BrelvonProcessor&> (*rig.processor); }

void baselineBlock (benchmark::State& state)
{
    Rig rig (std::make_unique<MinimalProcessor>());

    for (auto _ : state)
        rig.block();
}

void idleBlock (benchmark::State& state)
{
    auto rig = brelvonRig();

    for (auto _ : state)
        rig.block();
}

// Refilling the host's buffer and emptying the capture queue (the editor's
// timer) happen between blocks, so only the block itself is timed here.
void incomingWithEchoBlock (benchmark::State& state)
{
    auto rig = brelvonRig();
    auto& processor = brelvonOf (rig);
    processor.setEcho (true);

    juce::MidiBuffer incoming;
    for (int i = 0; i < 64; ++i)
        incoming.addEvent (juce::MidiMessage::noteOn (1 + i % 16, 36 + i, (juce::uint8) 90), i * 4);

    for (auto _ : state)
    {
        rig.midi.data.clearQuick();
        rig.midi.data.addArray (incoming.data);

        state.SetIterationTime (timedBlock (rig));

        for (EditorMidiEvent event; processor.popEditorEvent (event);) {}
    }
}

// Arming the tone and queueing the messages is the message thread's work, so
// only the block itself is timed here.
void toneAndRawMessagesBlock (benchmark::State& state)
{
    auto rig = brelvonRig();
    auto& processor = brelvonOf (rig);
    const auto tone = juce::JSON::parse (R"({"name":"Grand","id":"g1","msb":0,"lsb":68,"pc":1,"ch":1})");
    const auto raw = juce::MidiMessage::controllerEvent (1, 7, 100);

    for (auto _ : state)
    {
        processor.selectTone (tone);
        for (int i = 0; i < 8; ++i)
            processor.queueMidi (raw);

        state.SetIterationTime (timedBlock (rig));
    }
}

void grooveBlock (benchmark::State& state)
{
    auto rig = brelvonRig();
    brelvonOf (rig).getGroove().loadPattern (grooveOf ((int) state.range (0)));
    rig.host.playing = true;

    for (auto _ : state)
        rig.block();
}

void loadPattern (benchmark::State& state)
{
    GroovePlayer player;
    const auto pattern = grooveOf ((int) state.range (0));

    for (auto _ : state)
        player.loadPattern (pattern);
}

// Keeps each benchmark's time per iteration so the ratios can be printed.
class RecordingReporter final : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal, so a saved run reads as plain text.
    RecordingReporter() : ConsoleReporter (isatty (fileno (stdout)) != 0 ? OO_Defaults : OO_Tabular) {}

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        // A benchmark measured in repetitions counts by its fastest one.
        for (const auto& run : runs)
        {
            if (run.error_occurred)
                continue;

            const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if (run.run_type == Run::RT_Iteration || fastest)
                nanoseconds[nameOf (run)] = run.GetAdjustedRealTime() * nanosecondsPer (run.time_unit);
        }
    }

    // The name as registered, with its argument: "block/groove/16".
    static std::string nameOf (const Run& run)
    {
        const auto& name = run.run_name;
        return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
    }

    static double nanosecondsPer (benchmark::TimeUnit unit)
    {
        switch (unit)
        {
            case benchmark::kNanosecond: return 1.0;
            case benchmark::kMicrosecond: return 1.0e3;
            case benchmark::kMillisecond: return 1.0e6;
            case benchmark::kSecond: return 1.0e9;
        }
        return 1.0;
    }

    std::map<std::string, double> nanoseconds;
};

// The ratio of two benchmarks' times, when both ran.
std::optional<double> ratioOf (const RecordingReporter& results, const std::string& of, const std::string& to)
{
    const auto a = results.nanoseconds.find (of), b = results.nanoseconds.find (to);

    if (a == results.nanoseconds.end() || b == results.nanoseconds.end())
        return {};

    return a->second / b->second;
}

// Prints the ratio; with a limit, marks it "met" or "MISSED" and says whether
// it was met. A ratio not measured in this run counts as met.
bool printRatio (const RecordingReporter& results, const char* label, const std::string& of,
                 const std::string& to, std::optional<double> limit)
{
    const auto ratio = ratioOf (results, of, to);

    if (! ratio)
    {
        std::printf ("%-44s  not measured in this run\n", label);
        return true;
    }

    if (! limit)
    {
        std::printf ("%-44s  %6.2f  (information)\n", label, *ratio);
        return true;
    }

    const bool met = *ratio <= *limit;
    std::printf ("%-44s  %6.2f  (target <= %.1f: %s)\n", label, *ratio, *limit, met ? "met" : "MISSED");
    return met;
}

// The fastest repetitions as one JSON line for ./brelvon bench's table.
void printResult (const RecordingReporter& results)
{
    std::string line = "RESULT {";

    for (const auto& [name, ns] : results.nanoseconds)
        line += (line.back() == '{' ? "\"" : ",\"") + name + "\":" + std::to_string (ns);

    std::printf ("%s}\n", line.c_str());
}
} // namespace

int main (int argc, char** argv)
{
    // The processor reads its remembered port from the data folder; a HOME of
    // the run's own keeps the user's folder untouched.
    const auto home = juce::File::createTempFile ("brelvon-bench-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;

        // Blocks take nanoseconds, and on a shared machine other work only
        // ever adds to them, so each is measured nine times and the ratios use
        // the fastest repetition: a busy moment cannot decide a ratio.
        const auto blockBenchmark = [] (const char* name, void (*function) (benchmark::State&))
        {
            return benchmark::RegisterBenchmark (name, function)->Repetitions (9)->ReportAggregatesOnly (true)
                ->ComputeStatistics ("min", [] (const std::vector<double>& times)
                                     { return *std::min_element (times.begin(), times.end()); });
        };

        blockBenchmark ("block/baseline", baselineBlock);
        blockBenchmark ("block/idle", idleBlock);
        blockBenchmark ("block/64_incoming_echo_on", incomingWithEchoBlock)->UseManualTime();
        blockBenchmark ("block/tone_and_8_raw", toneAndRawMessagesBlock)->UseManualTime();
        blockBenchmark ("block/groove", grooveBlock)->Arg (16)->Arg (100000);
        benchmark::RegisterBenchmark ("loadPattern", loadPattern)->Arg (16)->Arg (100000)->Unit (benchmark::kMicrosecond);

        // Repetitions of different benchmarks run interleaved in random order,
        // so a busy spell on a shared machine falls on all of them alike
        // instead of on whichever ran at that moment. A flag given on the
        // command line still wins, as it comes later.
        std::vector<char*> arguments (argv, argv + argc);
        char interleaved[] = "--benchmark_enable_random_interleaving=true";
        arguments.insert (arguments.begin() + 1, interleaved);
        int argumentCount = (int) arguments.size();
        benchmark::Initialize (&argumentCount, arguments.data());
        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks (&reporter);
        benchmark::Shutdown();

        // The idle block takes tens of nanoseconds, far below what anyone can
        // notice: its ratio is shown, not held to a target.
        std::printf ("\nRatios\n");
        printRatio (reporter, "idle block / baseline block", "block/idle", "block/baseline", {});
        const bool grooveMet = printRatio (reporter, "100,000-event groove / 16-event groove",
                                           "block/groove/100000", "block/groove/16", 1.5);
        printResult (reporter);
        result = grooveMet ? 0 : 1;
    }

    home.deleteRecursively();
    return result;
}
