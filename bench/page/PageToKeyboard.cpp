// From the page's call to the keyboard's port, in the real web view: the
// page (latency.html) takes performance.now() just before each call of
// BrelvonHost.sendMidi or BrelvonHost.selectTone; the port is JUCE's
// MidiOutput on the stand-in sequencer (FakeAlsaSequencer.h), which records
// when each message arrives. A thread plays the host's audio thread, blocks of
// 256 samples at 48 kHz in real time. The page's clock, which WebKit gives in
// whole milliseconds, is tied to this program's by reading it from here many
// times (pageClockOffset); each call's time is the middle of its millisecond,
// so a single figure may be off by half a millisecond either way.
//
// The same run measures the first part of that way alone: from the page's
// call of BrelvonHost.saveState to its native function having stored the
// text, the first thing it does. Last, the page's state going back to the
// page: a state shaped like the studio's of each size saved, then read back
// as the studio reads it when it opens.
//
// The program makes each call and waits for it to arrive before the next
// (then a random 2 to 9 ms, so the calls fall at every point of the host's
// blocks): no tone is replaced by the next before its block, and every call
// is accounted for. One that has not arrived a second after it was made is a
// fault: the program names it and fails.
//
//     brelvon_page_to_keyboard --port N [--calls N] [--saves N] [--state-kb K,...]
//
// BRELVON_URL must be http://127.0.0.1:N/latency.html; the program serves
// that page itself.

#include "bench/support/FakeAlsaSequencer.h"
#include "bench/support/Measuring.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/EditorHarness.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <future>
#include <iostream>
#include <map>
#include <thread>

namespace
{
using namespace editor_harness;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

double now() { return juce::Time::getMillisecondCounterHiRes(); }

// The host's audio thread: a block every 256 samples, on time.
class PacedAudio
{
public:
    explicit PacedAudio (BrelvonProcessor& p) : processor (p)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~PacedAudio()
    {
        stopping = true;
        thread.join();
    }

private:
    void run()
    {
        measuring::makeThisThreadRealtime();
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (blockSize / sampleRate));
        auto next = std::chrono::steady_clock::now();

        while (! stopping)
        {
            midi.clear();
            processor.processBlock (audio, midi);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    BrelvonProcessor& processor;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

// The page's clock minus this program's. WebKit gives pages their clock in
// whole milliseconds (rounded down), so each reading r taken between sending
// at s and receiving at e says the offset lies in [r - e, r + 1 - s]; many
// readings at different moments narrow that to where they all agree. Returns
// the middle of that range and its half-width.
std::optional<std::pair<double, double>> pageClockOffset (juce::WebBrowserComponent* const& browser)
{
    double lowest = -1.0e300, highest = 1.0e300;

    for (int i = 0; i < 60; ++i)
    {
        const auto sent = now();
        const auto reading = evaluate (browser, "window.bv.now()");
        const auto received = now();

        if (! reading || ! (reading->isDouble() || reading->isInt() || reading->isInt64()))
            return {};

        lowest = std::max (lowest, (double) *reading - received);
        highest = std::min (highest, (double) *reading + 1.0 - sent);
        std::this_thread::sleep_for (std::chrono::microseconds (1000 + 137 * (i % 7)));
    }

    if (lowest > highest)
        return {};

    return std::make_pair ((lowest + highest) / 2.0, (highest - lowest) / 2.0);
}

// How long a call may take to arrive before it counts as lost.
constexpr double arrivalLimitMs = 1000.0;

// Looks every `interval` until look() gives a time, for up to arrivalLimitMs.
// With `spin` it waits between looks without sleeping, so a moment that
// look() takes itself is late by no more than the interval.
template <typename Look>
std::optional<double> waitForArrival (Look&& look, std::chrono::microseconds interval, bool spin)
{
    const auto giveUpAt = now() + arrivalLimitMs;

    for (;;)
    {
        if (const auto at = look())
            return at;

        if (now() > giveUpAt)
            return {};

        if (spin)
            for (const auto until = std::chrono::steady_clock::now() + interval; std::chrono::steady_clock::now() < until;) {}
        else
            std::this_thread::sleep_for (interval);
    }
}

// When each call reached the port, by its number, read from the port's
// recording as it grows: a controller on channel 1 for sendMidi, the Program
// Change after its bank numbers on channel 16 for a tone.
class Arrivals
{
public:
    explicit Arrivals (int portToRead) : port (portToRead) {}

    std::optional<double> of (int k)
    {
        for (const auto& d : fake_alsa_sequencer::deliveriesSince (port, read))
        {
            ++read;

            if (d.type == SND_SEQ_EVENT_CONTROLLER && d.channel == 0 && d.param >= 20)
                arrived[(int) ((d.param - 20) << 7) + d.value] = d.atMs;
            else if (d.type == SND_SEQ_EVENT_CONTROLLER && d.channel == 15)
                (d.param == 0 ? msb : lsb) = d.value;
            else if (d.type == SND_SEQ_EVENT_PGMCHANGE && d.channel == 15 && msb >= 0 && lsb >= 0)
                arrived[(msb << 7) + lsb] = d.atMs;
        }

        if (const auto found = arrived.find (k); found != arrived.end())
            return found->second;

        return {};
    }

private:
    const int port;
    size_t read = 0;
    int msb = -1, lsb = -1;
    std::map<int, double> arrived;
};

juce::String joined (const juce::Array<int>& numbers)
{
    juce::StringArray texts;

    for (const auto n : numbers)
        texts.add (juce::String (n));

    return texts.joinIntoString (", ");
}

class Measurement
{
public:
    Measurement (int portToServe, int callsToMake, int savesToMake, juce::Array<int> stateSizesKb)
        : calls (callsToMake),
          saves (savesToMake),
          stateSizes (std::move (stateSizesKb)),
          server (juce::File (BRELVON_BENCH_PAGE_FOLDER), portToServe)
    {
        if (! server.start())
        {
            finish ("the page's server could not start");
            return;
        }

        if (! (bool) processor.selectDirectOutput (fake_alsa_sequencer::keyboardName).getProperty ("ok", false))
        {
            finish ("the keyboard's port did not open");
            return;
        }

        port = fake_alsa_sequencer::lastCreatedPort();
        audio = std::make_unique<PacedAudio> (processor);
        editor.reset (processor.createEditorIfNeeded());
        window = showInWindow (*editor, "Brelvon page to keyboard", juce::Point<int> { 40, 40 });
        browser = findWebBrowser (*editor);
        worker = std::thread ([this] { run(); });
    }

    ~Measurement()
    {
        if (worker.joinable())
            worker.join();
    }

private:
    void run()
    {
        if (! server.takeReport ("ready", 30000))
            return finish ("the page never loaded");

        const auto offset = pageClockOffset (browser);

        if (! offset)
            return finish ("the page's clock could not be read");

        juce::StringArray faults;
        const auto toNative = pageToNativeFunction (*offset, faults);
        const auto stateToPage = stateReads();
        std::vector<double> midi, tones;
        callsToPort (*offset, midi, tones, faults);

        auto* result = new juce::DynamicObject();
        result->setProperty ("calls", calls);
        result->setProperty ("clockUncertaintyMs", offset->second);
        result->setProperty ("directOutputOffsetMs", DirectPort::directOutputStartOffsetMs);
        result->setProperty ("sendMidi", measuring::summary (std::move (midi)));
        result->setProperty ("selectTone", measuring::summary (std::move (tones)));
        result->setProperty ("toNativeFunction", toNative);
        result->setProperty ("stateToPage", stateToPage);
        measuring::printResult (juce::var (result));
        finish (faults.joinIntoString ("; "));
    }

    // Runs `script`, which makes one call on the page and answers with the
    // page's clock just before it, while arrival() watches on this thread for
    // the call where it goes. The latency, or nothing when the call never
    // arrived (added to `lost`) or the page did not answer (a fault).
    template <typename Arrival>
    std::optional<double> timeOfCall (std::pair<double, double> offset, const juce::String& script, Arrival&& arrival,
                                      int k, juce::Array<int>& lost, juce::StringArray& faults)
    {
        auto answer = std::async (std::launch::async, [this, script] { return evaluate (browser, script); });
        const auto arrived = arrival();
        const auto pageTime = answer.get();

        if (! pageTime || ! (pageTime->isDouble() || pageTime->isInt() || pageTime->isInt64()))
        {
            faults.add ("the page did not run " + script);
            return {};
        }

        if (! arrived)
        {
            lost.add (k);
            return {};
        }

        // The middle of the page's millisecond, on this program's clock.
        return *arrived - ((double) *pageTime + 0.5 - offset.first);
    }

    // A random 2 to 9 ms after each call.
    void pause()
    {
        std::this_thread::sleep_for (std::chrono::microseconds (2000 + random.nextInt (7000)));
    }

    // Call k of the page: even calls send a controller whose number and
    // value spell k, odd calls select a tone whose bank numbers spell k; each
    // timed from the page's call to its message at the port.
    void callsToPort (std::pair<double, double> offset, std::vector<double>& midi, std::vector<double>& tones,
                      juce::StringArray& faults)
    {
        Arrivals arrivals (port);
        juce::Array<int> lost;

        for (int k = 0; k < calls && faults.isEmpty(); ++k)
        {
            const auto arrival = [&]
            {
                return waitForArrival ([&] { return arrivals.of (k); }, std::chrono::microseconds (200), false);
            };

            if (const auto latency = timeOfCall (offset, "window.bv.call(" + juce::String (k) + ")", arrival, k, lost, faults))
                (k % 2 == 0 ? midi : tones).push_back (*latency);

            pause();
        }

        if (! lost.isEmpty())
            faults.add (juce::String (lost.size()) + " of " + juce::String (calls) + " calls never reached the port: "
                        + joined (lost) + " (even numbers sendMidi, odd ones selectTone)");
    }

    // The page's part of the way alone: from the call of BrelvonHost.saveState
    // with "k" to the processor holding "k", looked for every 25 microseconds.
    juce::var pageToNativeFunction (std::pair<double, double> offset, juce::StringArray& faults)
    {
        std::vector<double> latencies;
        juce::Array<int> lost;

        for (int k = 0; k < saves && faults.isEmpty(); ++k)
        {
            const juce::String expected (k);
            const auto arrival = [&]
            {
                return waitForArrival ([&]() -> std::optional<double>
                {
                    if (processor.getUiState() == expected)
                        return now();

                    return {};
                }, std::chrono::microseconds (25), true);
            };

            if (const auto latency = timeOfCall (offset, "window.bv.save(" + expected + ")", arrival, k, lost, faults))
                latencies.push_back (*latency);

            pause();
        }

        if (! lost.isEmpty())
            faults.add (juce::String (lost.size()) + " of " + juce::String (saves)
                        + " saves never reached the native function: " + joined (lost));

        return measuring::summary (std::move (latencies));
    }

    // Each size's reads (three, the median kept): from the page's call of
    // BrelvonHost.loadState to its answer, the state whole, in the page.
    juce::var stateReads()
    {
        constexpr int reads = 3;
        juce::StringArray characters;

        for (const auto kb : stateSizes)
            characters.add (juce::String (kb * 1024));

        evaluate (browser, "window.bv.runStateReads([" + characters.joinIntoString (",") + "], " + juce::String (reads) + "); 0");
        const auto report = server.takeReport ("stateReads", 600000);
        juce::Array<juce::var> sizes;

        if (report && report->isArray())
        {
            for (const auto& entry : *report->getArray())
            {
                std::vector<double> times;

                if (const auto* ms = entry["ms"].getArray())
                    for (const auto& t : *ms)
                        times.push_back ((double) t);

                auto* size = new juce::DynamicObject();
                size->setProperty ("characters", entry["characters"]);
                size->setProperty ("whole", entry["whole"]);
                size->setProperty ("ms", measuring::summary (std::move (times))["p50"]);
                sizes.add (juce::var (size));
            }
        }

        return sizes;
    }

    void finish (const juce::String& failure)
    {
        if (failure.isNotEmpty())
            std::cerr << "brelvon_page_to_keyboard: " << failure << std::endl;

        juce::MessageManager::callAsync ([this, failed = failure.isNotEmpty()]
        {
            // The web view goes on the message thread, before the application ends.
            window.reset();
            editor.reset();
            audio.reset();
            juce::JUCEApplicationBase::getInstance()->setApplicationReturnValue (failed ? 1 : 0);
            juce::JUCEApplicationBase::quit();
        });
    }

    const int calls, saves;
    const juce::Array<int> stateSizes;
    LocalHttpServer server;
    BrelvonProcessor processor;
    int port = -1;
    std::unique_ptr<PacedAudio> audio;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    juce::WebBrowserComponent* browser = nullptr;
    juce::Random random;
    std::thread worker;
};
} // namespace

int main (int argc, char* argv[])
{
    return runApplication (argc, argv, "Brelvon page to keyboard", [] (const juce::StringArray& args) -> std::shared_ptr<void>
    {
        const auto valueOf = [&args] (const char* option, int fallback)
        {
            const auto at = args.indexOf (option);
            return at >= 0 && at + 1 < args.size() ? args[at + 1].getIntValue() : fallback;
        };

        const auto sizesAt = args.indexOf ("--state-kb");
        juce::Array<int> stateSizesKb;

        for (const auto& kb : juce::StringArray::fromTokens (sizesAt >= 0 ? args[sizesAt + 1] : "100,1024,4096", ",", ""))
            stateSizesKb.add (kb.getIntValue());

        return std::make_shared<Measurement> (valueOf ("--port", 0), valueOf ("--calls", 1000), valueOf ("--saves", 200),
                                              stateSizesKb);
    });
}
