// A VST3 host of our own on JUCE's VST3 hosting that measures what a user's
// machine pays for a plug-in's editor: the same program loads Brelvon.vst3 or
// the floor plug-in, so both are measured in exactly the same host.
//
//     brelvon_measure_host idle BUNDLE SECONDS [WAIT]
//         Blocks run at 256 samples and 48 kHz on a thread of the host's, the
//         editor is open and its page has settled, nothing plays: CPU time and
//         wake-ups of every thread of the host process and of the editor's
//         web-view processes over SECONDS, from WAIT seconds (default 15)
//         after the page settled. WebKit tidies up for some seconds after a
//         page loads (collecting garbage, ending helper threads); the wait
//         leaves that out, so what is measured is what repeats.
//     brelvon_measure_host memory BUNDLE INSTANCES
//         Proportional memory (PSS) with one instance and with INSTANCES, then
//         with one editor open, after it closed, and after a second editor of
//         the same instance opened and closed.
//     brelvon_measure_host open BUNDLE
//         From the call that creates the editor to its page being painted as
//         it settles, watched on the screen: the first editor of the process
//         (cold), then a second one (warm).
//
// The last line of the output is "RESULT" and one JSON object with the figures.
// With BRELVON_MEASURE_QUICK set, every wait is cut short: a smoke run that
// only shows the program still works.

#include "bench/support/ProcessTree.h"
#include "bench/support/ScreenWatch.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

using Clock = std::chrono::steady_clock;

double millisecondsBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}

// JUCE's loop that returns after a time looks for messages every millisecond,
// so it serves the waits between measurements, never a measured stretch.
void dispatchFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The host's audio thread: every instance gets a block of 256 samples with no
// MIDI, 187.5 times a second, as an audio interface would ask for them.
class AudioThread
{
public:
    void add (juce::AudioPluginInstance& instance)
    {
        const std::lock_guard<std::mutex> hold (lock);
        instances.push_back (&instance);
    }

    void start() { thread = std::thread ([this] { run(); }); }

    ~AudioThread()
    {
        stopping = true;

        if (thread.joinable())
            thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        const auto blockPeriod = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));
        auto next = Clock::now();

        while (! stopping)
        {
            {
                const std::lock_guard<std::mutex> hold (lock);

                for (auto* instance : instances)
                {
                    midi.clear();
                    instance->processBlock (audio, midi);
                }
            }

            next += blockPeriod;
            std::this_thread::sleep_until (next);
        }
    }

    std::mutex lock;
    std::vector<juce::AudioPluginInstance*> instances;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

struct EditorWindow final : juce::DocumentWindow
{
    explicit EditorWindow (juce::AudioProcessorEditor& editor)
        : DocumentWindow ("Measured editor", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (40, 40);
        setVisible (true);
    }
};

class Host
{
public:
    explicit Host (const juce::File& bundle)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());

        if (found.size() == 1)
            description = *found[0];
    }

    bool isValid() const { return description.fileOrIdentifier.isNotEmpty(); }

    juce::AudioPluginInstance* addInstance()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

        if (instance == nullptr)
        {
            std::cerr << "no instance: " << error << "\n";
            return nullptr;
        }

        instance->prepareToPlay (sampleRate, blockSize);
        audio.add (*instance);
        instances.push_back (std::move (instance));
        return instances.back().get();
    }

    void startAudio() { audio.start(); }

private:
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    // Declared after the instances, so the blocks stop before they go.
    AudioThread audio;
};

// An editor in its window from the moment the host asks for it, and a watch
// on the screen area it covers.
class OpenEditor
{
public:
    explicit OpenEditor (juce::AudioPluginInstance& instance)
        : created (Clock::now()), editor (instance.createEditorIfNeeded()), returned (Clock::now())
    {
        if (editor == nullptr)
            return;

        window = std::make_unique<EditorWindow> (*editor);
        const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
        const auto area = editor->getScreenBounds().getIntersection (screen);
        watch = std::make_unique<ScreenWatch> (ScreenWatch::Area { area.getX(), area.getY(), area.getWidth(), area.getHeight() });
    }

    ~OpenEditor()
    {
        watch.reset();
        window.reset();
        editor.reset();
    }

    bool isOpen() const { return editor != nullptr && watch != nullptr && watch->isWatching(); }

    // How long the host's call held its message thread.
    double createEditorMs() const { return millisecondsBetween (created, returned); }

    // Runs the host's message loop until the editor's picture has not changed
    // for quietMs (at most limitMs), then stops watching. Milliseconds from the
    // host's call to the first picture that matched the final one.
    std::optional<double> settle (int quietMs, int limitMs)
    {
        while (watch->isWatching() && ! watch->hasSettled (quietMs) && millisecondsBetween (created, Clock::now()) < limitMs)
            dispatchFor (20);

        const auto painted = watch->stopAndFindFirstFinalPicture (0.02);

        if (! painted)
            return {};

        return millisecondsBetween (created, *painted);
    }

private:
    const Clock::time_point created;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    const Clock::time_point returned;
    std::unique_ptr<EditorWindow> window;
    std::unique_ptr<ScreenWatch> watch;
};

juce::var threadList (const std::vector<process_tree::ThreadActivity>& activity, size_t count)
{
    juce::Array<juce::var> list;

    for (size_t i = 0; i < activity.size() && i < count; ++i)
    {
        const auto& thread = activity[i];
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("process", juce::String (thread.process));
        entry->setProperty ("thread", juce::String (thread.thread));
        entry->setProperty ("own", thread.pid == getpid());
        entry->setProperty ("cpu", thread.cpuPercent);
        entry->setProperty ("wakeups", thread.wakeupsPerSecond);
        list.add (juce::var (entry));
    }

    return list;
}

// Wake-ups a second of all threads of the given processes.
double wakeupsOf (const std::vector<process_tree::ThreadActivity>& activity, const std::vector<int>& pids)
{
    double total = 0.0;

    for (const auto& thread : activity)
        if (std::find (pids.begin(), pids.end(), thread.pid) != pids.end())
            total += thread.wakeupsPerSecond;

    return total;
}

int printResult (juce::DynamicObject::Ptr result)
{
    std::cout << "RESULT " << juce::JSON::toString (juce::var (result.get()), juce::JSON::FormatOptions{}.withSpacing (juce::JSON::Spacing::none))
              << std::endl;
    return 0;
}

int fail (const char* what)
{
    std::cerr << "brelvon_measure_host: " << what << "\n";
    return 1;
}

// How long a picture must stay the same to count as settled, and the pauses
// between memory readings; both short in a quick run.
const bool quick = std::getenv ("BRELVON_MEASURE_QUICK") != nullptr;
const int settleQuietMs = quick ? 600 : 3000, settleLimitMs = 30000;

int pauseMs (int ms) { return quick ? ms / 10 : ms; }

int measureIdle (Host& host, double seconds, double waitSeconds)
{
    auto* instance = host.addInstance();

    if (instance == nullptr)
        return fail ("no instance");

    host.startAudio();
    OpenEditor editor (*instance);

    if (! editor.isOpen())
        return fail ("no editor");

    editor.settle (settleQuietMs, settleLimitMs);
    dispatchFor ((int) (waitSeconds * 1000.0));

    const auto self = getpid();
    const auto webView = process_tree::descendantsOf (self);
    auto all = webView;
    all.push_back (self);

    // The measured stretch runs JUCE's own blocking message loop, as a host's
    // message thread waits for events; the loop that returns after a time
    // (dispatchFor) wakes up every millisecond instead. Stopping that loop
    // stops all messages for good, so this is the program's last stretch.
    const auto before = process_tree::threadsOf (all);
    const auto started = Clock::now();
    std::thread stopper ([seconds]
    {
        std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    stopper.join();
    const auto after = process_tree::threadsOf (all);
    const auto elapsed = millisecondsBetween (started, Clock::now()) / 1000.0;
    const auto activity = process_tree::activityBetween (before, after, elapsed);

    juce::DynamicObject::Ptr result = new juce::DynamicObject();
    result->setProperty ("seconds", elapsed);
    result->setProperty ("hostCpu", process_tree::cpuPercentOf (activity, { self }));
    result->setProperty ("webViewCpu", process_tree::cpuPercentOf (activity, webView));
    result->setProperty ("webViewProcesses", (int) webView.size());
    result->setProperty ("hostWakeups", wakeupsOf (activity, { self }));
    result->setProperty ("webViewWakeups", wakeupsOf (activity, webView));
    result->setProperty ("threads", threadList (activity, 16));
    return printResult (result);
}

int measureMemory (Host& host, int instanceCount)
{
    const auto self = getpid();
    const auto settleThenPss = [self] (int ms)
    {
        dispatchFor (ms);
        return process_tree::pssKilobytes (self);
    };

    auto* first = host.addInstance();

    if (first == nullptr)
        return fail ("no instance");

    host.startAudio();
    const auto oneKb = settleThenPss (pauseMs (2000));

    for (int i = 1; i < instanceCount; ++i)
        if (host.addInstance() == nullptr)
            return fail ("no instance");

    const auto allKb = settleThenPss (pauseMs (2000));

    long openKb = 0, webViewKb = 0;
    int webViewProcesses = 0;
    {
        OpenEditor editor (*first);

        if (! editor.isOpen())
            return fail ("no editor");

        editor.settle (settleQuietMs, settleLimitMs);
        openKb = settleThenPss (pauseMs (1000));
        const auto webView = process_tree::descendantsOf (self);
        webViewKb = process_tree::pssKilobytes (webView);
        webViewProcesses = (int) webView.size();
    }
    const auto closedKb = settleThenPss (pauseMs (3000));

    {
        OpenEditor editor (*first);
        editor.settle (settleQuietMs, settleLimitMs);
    }
    const auto closedAgainKb = settleThenPss (pauseMs (3000));

    juce::DynamicObject::Ptr result = new juce::DynamicObject();
    result->setProperty ("instances", instanceCount);
    result->setProperty ("hostOneKb", (int) oneKb);
    result->setProperty ("hostAllKb", (int) allKb);
    result->setProperty ("perExtraInstanceKb", (double) (allKb - oneKb) / (instanceCount - 1));
    result->setProperty ("hostEditorOpenKb", (int) openKb);
    result->setProperty ("webViewEditorOpenKb", (int) webViewKb);
    result->setProperty ("webViewProcesses", webViewProcesses);
    result->setProperty ("hostAfterCloseKb", (int) closedKb);
    result->setProperty ("hostAfterSecondCloseKb", (int) closedAgainKb);
    return printResult (result);
}

int measureOpenTime (Host& host)
{
    auto* instance = host.addInstance();

    if (instance == nullptr)
        return fail ("no instance");

    host.startAudio();
    juce::DynamicObject::Ptr result = new juce::DynamicObject();

    for (auto* name : { "cold", "warm" })
    {
        std::optional<double> painted;
        double heldMs = 0.0;
        {
            OpenEditor editor (*instance);

            if (! editor.isOpen())
                return fail ("no editor, or the screen cannot be watched");

            heldMs = editor.createEditorMs();
            painted = editor.settle (settleQuietMs, settleLimitMs);
        }

        if (! painted)
            return fail ("the editor never showed a picture");

        result->setProperty (juce::String (name) + "Ms", *painted);
        result->setProperty (juce::String (name) + "CreateEditorMs", heldMs);
        dispatchFor (pauseMs (1000));
    }

    return printResult (result);
}

int usage()
{
    std::cerr << "usage: brelvon_measure_host idle BUNDLE SECONDS [WAIT] | memory BUNDLE INSTANCES | open BUNDLE\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
        return usage();

    const juce::String mode (argv[1]);
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    // The web view's helper process may go away first; its pipe must not end the host.
    std::signal (SIGPIPE, SIG_IGN);

    // Without a window manager some of the atoms JUCE asks about do not exist;
    // like a JUCE application, this host lets such X errors pass.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    int status = 0;
    {
        Host host (bundle);

        if (! host.isValid())
            return fail ("expected one plug-in class in the bundle");

        if (mode == "idle" && (argc == 4 || argc == 5))
            status = measureIdle (host, juce::String (argv[3]).getDoubleValue(),
                                  argc == 5 ? juce::String (argv[4]).getDoubleValue() : 15.0);
        else if (mode == "memory" && argc == 4)
            status = measureMemory (host, juce::String (argv[3]).getIntValue());
        else if (mode == "open" && argc == 3)
            status = measureOpenTime (host);
        else
            status = usage();
    }

    return status;
}
