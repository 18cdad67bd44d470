// The system's own MIDI outputs behind 100 processor lifetimes, with the
// message loop running as in a host: each processor watches JUCE's device
// list while it lives and stops when it goes, and afterwards no thread, file
// descriptor or ALSA sequencer client is left. The ALSA sequencer's open and
// close are counted on their way into the library.
//
// What can be seen depends on the machine: without /dev/snd every sequencer
// open fails, so JUCE starts no sequencer thread and sends no notice, and the
// counts show the attempts only. With ALSA they show clients and a thread.
//
//     brelvon_port_watch_lifetimes
#include "processor/BrelvonProcessor.h"
#include "tests/support/EditorHarness.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <atomic>
#include <thread>

namespace
{
std::atomic<int> sequencerOpenAttempts { 0 }, sequencerOpens { 0 }, sequencerCloses { 0 };

template <typename Function>
Function realFunction (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

// The program's own definitions come before the library's, JUCE's calls included.
extern "C" int snd_seq_open (snd_seq_t** handle, const char* name, int streams, int mode)
{
    static const auto real = realFunction<int (*) (snd_seq_t**, const char*, int, int)> ("snd_seq_open");
    ++sequencerOpenAttempts;
    const int result = real (handle, name, streams, mode);
    sequencerOpens += result >= 0 ? 1 : 0;
    return result;
}

extern "C" int snd_seq_close (snd_seq_t* handle)
{
    static const auto real = realFunction<int (*) (snd_seq_t*)> ("snd_seq_close");
    ++sequencerCloses;
    return real (handle);
}

namespace
{
using namespace editor_harness;

int entriesIn (const char* folder)
{
    return juce::File (folder).getNumberOfChildFiles (juce::File::findFilesAndDirectories);
}

// The system's outputs, counting the watches made and ended and the notices
// that reach the processor.
struct Counts
{
    std::atomic<int> watches { 0 }, watchesEnded { 0 }, notices { 0 };
};

class CountingOutputs final : public MidiOutputSystem
{
public:
    explicit CountingOutputs (Counts& c) : counts (c) {}

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return system->getAvailableDevices(); }
    std::unique_ptr<MidiOutputPort> openDevice (const juce::String& id) override { return system->openDevice (id); }

    std::unique_ptr<Watch> watchDevices (std::function<void()> onChange) override
    {
        auto watch = system->watchDevices ([this, onChange]
        {
            ++counts.notices;
            onChange();
        });

        if (watch == nullptr)
            return {};

        ++counts.watches;
        return std::make_unique<CountedWatch> (std::move (watch), counts);
    }

private:
    struct CountedWatch final : Watch
    {
        CountedWatch (std::unique_ptr<Watch> w, Counts& c) : watch (std::move (w)), counts (c) {}
        ~CountedWatch() override { watch.reset(); ++counts.watchesEnded; }
        std::unique_ptr<Watch> watch;
        Counts& counts;
    };

    const std::unique_ptr<MidiOutputSystem> system = MidiOutputSystem::createDefault();
    Counts& counts;
};

class Lifetimes : private juce::Thread
{
public:
    Lifetimes() : juce::Thread ("lifetimes driver") { startThread(); }
    ~Lifetimes() override { stopThread (60000); }

private:
    // Made and destroyed on the message thread, as hosts do; the loop runs
    // meanwhile, so a notice JUCE posts would be delivered.
    void lifetime (int aliveMs)
    {
        onMessageThread ([this] { processor = std::make_unique<BrelvonProcessor> (std::make_unique<CountingOutputs> (counts)); });
        juce::Thread::sleep (aliveMs);
        onMessageThread ([this] { processor.reset(); });
    }

    int sequencerClientsOpen() const { return sequencerOpens.load() - sequencerCloses.load(); }

    void run() override
    {
        // One lifetime first: what JUCE starts once per process (its timer
        // thread, say) is then there before the count.
        lifetime (20);
        juce::Thread::sleep (200);

        const int threadsBefore = entriesIn ("/proc/self/task");
        const int filesBefore = entriesIn ("/proc/self/fd");
        const int attemptsBefore = sequencerOpenAttempts.load();
        const int watchesBefore = counts.watches.load();

        for (int i = 0; i < 100; ++i)
            lifetime (5);

        juce::Thread::sleep (300);

        std::cout << "sequencer opens tried " << (sequencerOpenAttempts.load() - attemptsBefore)
                  << ", succeeded " << sequencerOpens.load() << ", closed " << sequencerCloses.load()
                  << "; threads " << threadsBefore << " -> " << entriesIn ("/proc/self/task")
                  << "; descriptors " << filesBefore << " -> " << entriesIn ("/proc/self/fd") << std::endl;

        checks.equal (juce::String (counts.watches.load() - watchesBefore), "100", "each of 100 processors watches the device list");
        checks.equal (juce::String (counts.watchesEnded.load()), juce::String (counts.watches.load()), "and every watch ends with its processor");
        checks.equal (juce::String (counts.notices.load()), "0", "no notice arrives while no port comes or goes");
        checks.equal (juce::String (entriesIn ("/proc/self/task")), juce::String (threadsBefore), "no thread is left behind");
        checks.equal (juce::String (entriesIn ("/proc/self/fd")), juce::String (filesBefore), "no file descriptor is left behind");
        checks.equal (juce::String (sequencerClientsOpen()), "0", "no ALSA sequencer client is left open");

        // JUCE keeps one sequencer client for as long as a watch holds it, so
        // listing opens none of its own then; without a watch, each listing does.
        onMessageThread ([this] { processor = std::make_unique<BrelvonProcessor> (std::make_unique<CountingOutputs> (counts)); });
        const int watchedAttempts = sequencerOpenAttempts.load();
        onMessageThread ([this] { for (int i = 0; i < 10; ++i) processor->listMidiOutputs(); });
        checks.equal (juce::String (sequencerOpenAttempts.load() - watchedAttempts), "0",
                      "while a processor watches, listing the ports shares its sequencer client");
        onMessageThread ([this] { processor.reset(); });

        const int unwatchedAttempts = sequencerOpenAttempts.load();
        onMessageThread ([] { for (int i = 0; i < 10; ++i) juce::MidiOutput::getAvailableDevices(); });
        checks.equal (juce::String (sequencerOpenAttempts.load() - unwatchedAttempts), "10",
                      "without one, every listing opens a sequencer client of its own");

        checks.finish();
    }

    Counts counts;
    Checks checks;
    std::unique_ptr<BrelvonProcessor> processor;
};
} // namespace

int main (int argc, char* argv[])
{
    return runApplication (argc, argv, "Brelvon port watch lifetimes", [] (const juce::StringArray&)
    {
        return std::make_shared<Lifetimes>();
    });
}
