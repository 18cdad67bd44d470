// One processor whose editor, with its real web view, is opened and closed
// again and again while an audio thread keeps feeding it incoming MIDI, so
// events flow to the page the whole time. Reports the resident size early
// and at the end and fails when it grew beyond a generous bound. A web view
// needs a GUI application entry point, so this is a small JUCE application,
// run under Xvfb.
//
//     brelvon_editor_cycles [CYCLES]
#include "processor/BrelvonProcessor.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/NoMidiPorts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace
{
constexpr long allowedGrowthKb = 256 * 1024;

// Blocks of 64 samples at about their real rate, each with a few notes or controllers.
class AudioThread
{
public:
    explicit AudioThread (BrelvonProcessor& p) : processor (p), thread ([this] { run(); }) {}
    ~AudioThread() { stopping = true; thread.join(); }
    juce::int64 blocks() const { return count.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> audio (2, 64);
        juce::MidiBuffer midi;
        juce::Random random (99);

        while (! stopping)
        {
            midi.clear();
            const int channel = 1 + random.nextInt (16);
            if (random.nextBool())
                midi.addEvent (juce::MidiMessage::noteOn (channel, random.nextInt (128), (juce::uint8) 100), 0);
            else
                midi.addEvent (juce::MidiMessage::controllerEvent (channel, 7, random.nextInt (128)), 10);
            processor.processBlock (audio, midi);
            ++count;
            std::this_thread::sleep_for (std::chrono::microseconds (1300));
        }
    }

    BrelvonProcessor& processor;
    std::atomic<bool> stopping { false };
    std::atomic<juce::int64> count { 0 };
    std::thread thread;
};

class Cycles final : private juce::Timer
{
public:
    explicit Cycles (int cyclesToRun) : cycles (cyclesToRun)
    {
        processor.prepareToPlay (48000.0, 64);
        audio = std::make_unique<AudioThread> (processor);
        startTimer (20);
    }

    ~Cycles() override { stopTimer(); }

private:
    void timerCallback() override
    {
        // Each cycle: open, let the page load and the events flow a while, close.
        if (window == nullptr)
        {
            if (done == cycles)
                return finish();

            editor.reset (processor.createEditorIfNeeded());
            window = std::make_unique<juce::DocumentWindow> ("Brelvon", juce::Colours::black, 0);
            window->setContentNonOwned (editor.get(), true);
            window->setVisible (true);
            ticksOpen = 0;
            return;
        }

        if (++ticksOpen < 12)
            return;

        window.reset();
        editor.reset();
        ++done;

        if (done == 10)
            earlyKb = residentKilobytes();
    }

    void finish()
    {
        stopTimer();
        const auto endKb = residentKilobytes();
        const auto blocks = audio->blocks();
        audio.reset();
        std::printf ("editor cycles %d on one processor; blocks %lld; resident %ld kB after 10 cycles, %ld kB after %d\n",
                     done, (long long) blocks, earlyKb, endKb, done);
        const bool grewTooMuch = endKb - earlyKb > allowedGrowthKb;
        if (grewTooMuch)
            std::printf ("resident memory grew by more than %ld kB\n", allowedGrowthKb);
        juce::JUCEApplicationBase::getInstance()->setApplicationReturnValue (grewTooMuch || blocks == 0 ? 1 : 0);
        juce::JUCEApplicationBase::quit();
    }

    const int cycles;
    BrelvonProcessor processor { std::make_unique<NoMidiPorts>() };
    std::unique_ptr<AudioThread> audio;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    int done = 0, ticksOpen = 0;
    long earlyKb = 0;
};

class CyclesApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Brelvon editor cycles"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        const auto args = getCommandLineParameterArray();
        run = std::make_unique<Cycles> (args.isEmpty() ? 100 : args[0].getIntValue());
    }

    void shutdown() override { run.reset(); }

private:
    std::unique_ptr<Cycles> run;
};
} // namespace

static juce::JUCEApplicationBase* createApplication() { return new CyclesApplication(); }

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
