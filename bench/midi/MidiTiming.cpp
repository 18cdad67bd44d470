// How late messages reach the keyboard's port: each message's lateness is the
// moment it was handed to the port minus the moment it was due. 100,000
// messages (or --messages N) in blocks of 256 samples at 48 kHz, played by a
// thread that stands in for the host's audio thread, first with the machine
// idle, then with every core busy (stress-ng, --stress-workers N, 0 for none).
//
// Two senders get the same blocks at the same moments: Brelvon's block
// callback with echo on (its direct port: the real-time delivery queue and
// thread, then JUCE's MidiOutput::sendMessageNow), and JUCE's own
// MidiOutput::sendBlockOfMessages with its own delivery thread. Both end in
// JUCE's ALSA code, which hands each encoded event to a stand-in for the
// kernel's sequencer that records when it arrived (FakeAlsaSequencer.h), one
// port each. How late the playing thread itself wakes for each block shows
// what the machine's scheduling adds to any thread's timing in the same run.
//
//     brelvon_midi_timing [--messages N] [--stress-workers N]

#include "bench/support/FakeAlsaSequencer.h"
#include "bench/support/Measuring.h"
#include "processor/BrelvonProcessor.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <cmath>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int messagesPerBlock = 32;
constexpr int spacing = blockSize / messagesPerBlock;

double now() { return juce::Time::getMillisecondCounterHiRes(); }

// Message k is a controller change whose channel, number and value spell k.
juce::MidiMessage messageFor (int k)
{
    return juce::MidiMessage::controllerEvent (1 + ((k >> 14) & 15), (k >> 7) & 127, k & 127);
}

std::optional<int> numberOf (const fake_alsa_sequencer::Delivery& d)
{
    if (d.type != SND_SEQ_EVENT_CONTROLLER)
        return {};

    return (int) ((d.channel << 14) | (d.param << 7) | (std::uint32_t) d.value);
}

// In milliseconds, of every message that arrived: its lateness (negative when
// early) and its timing error (how far from its due time, early or late).
juce::var latenessOf (const std::vector<fake_alsa_sequencer::Delivery>& deliveries, const std::vector<double>& due)
{
    std::vector<double> lateness, error;
    lateness.reserve (due.size());
    error.reserve (due.size());

    for (const auto& d : deliveries)
        if (const auto k = numberOf (d); k && *k < (int) due.size())
        {
            lateness.push_back (d.atMs - due[(size_t) *k]);
            error.push_back (std::abs (lateness.back()));
        }

    auto* object = new juce::DynamicObject();
    object->setProperty ("sent", (int) due.size());
    object->setProperty ("lateness", measuring::summary (std::move (lateness)));
    object->setProperty ("error", measuring::summary (std::move (error)));
    return juce::var (object);
}

juce::String identifierOf (const juce::String& name)
{
    for (const auto& device : juce::MidiOutput::getAvailableDevices())
        if (device.name == name)
            return device.identifier;

    return {};
}

struct Senders
{
    juce::var brelvon, juce, machine, wakeUps;
};

// Waits until each port has handed over `count` events, or a second has
// passed since the last block.
void waitForEveryMessage (std::initializer_list<int> ports, size_t count)
{
    const auto giveUpAt = now() + 1000.0;

    if (count == 0)
        return;

    for (const auto port : ports)
        while (fake_alsa_sequencer::deliveriesSince (port, count - 1).empty() && now() < giveUpAt)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

std::optional<Senders> measure (int messages)
{
    BrelvonProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    processor.setEcho (true);

    if (! (bool) processor.selectDirectOutput (fake_alsa_sequencer::keyboardName).getProperty ("ok", false))
    {
        std::cerr << "Brelvon could not open the keyboard's port\n";
        return {};
    }

    const auto brelvonPort = fake_alsa_sequencer::lastCreatedPort();
    auto juceOutput = juce::MidiOutput::openDevice (identifierOf (fake_alsa_sequencer::keyboardName));

    if (juceOutput == nullptr)
    {
        std::cerr << "JUCE could not open the keyboard's port\n";
        return {};
    }

    juceOutput->startBackgroundThread();
    const auto jucePort = fake_alsa_sequencer::lastCreatedPort();

    std::vector<double> brelvonDue ((size_t) messages), juceDue ((size_t) messages), wakeUps;
    wakeUps.reserve ((size_t) (messages / messagesPerBlock + 1));
    const measuring::MachineLoad machine;

    std::thread audio ([&]
    {
        measuring::makeThisThreadRealtime();
        juce::AudioBuffer<float> buffer (2, blockSize);
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (blockSize / sampleRate));
        auto next = std::chrono::steady_clock::now();

        for (int first = 0, block = 0; first < messages; first += messagesPerBlock, ++block)
        {
            juce::MidiBuffer forBrelvon, forJuce;
            const auto count = std::min (messagesPerBlock, messages - first);

            for (int i = 0; i < count; ++i)
            {
                forBrelvon.addEvent (messageFor (first + i), i * spacing);
                forJuce.addEvent (messageFor (first + i), i * spacing);
            }

            // Each sender goes first in every other block.
            const auto sendToBrelvon = [&]
            {
                // The block takes its start time at its end; the time before
                // it can only make a message look later than it was.
                const auto start = now() + DirectPort::directOutputStartOffsetMs;
                processor.processBlock (buffer, forBrelvon);

                for (int i = 0; i < count; ++i)
                    brelvonDue[(size_t) (first + i)] = start + i * spacing * 1000.0 / sampleRate;
            };
            const auto sendToJuce = [&]
            {
                const auto start = now() + DirectPort::directOutputStartOffsetMs;
                juceOutput->sendBlockOfMessages (forJuce, start, sampleRate);

                for (int i = 0; i < count; ++i)
                    juceDue[(size_t) (first + i)] = start + i * spacing * 1000.0 / sampleRate;
            };

            if (block % 2 == 0) { sendToBrelvon(); sendToJuce(); }
            else                { sendToJuce(); sendToBrelvon(); }

            next += period;
            std::this_thread::sleep_until (next);
            wakeUps.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - next).count());
        }
    });
    audio.join();

    // The last messages are due a block and 2 ms after their block.
    waitForEveryMessage ({ brelvonPort, jucePort }, (size_t) messages);
    juceOutput.reset();

    return Senders { latenessOf (fake_alsa_sequencer::takeDeliveries (brelvonPort), brelvonDue),
                     latenessOf (fake_alsa_sequencer::takeDeliveries (jucePort), juceDue),
                     machine.summary(),
                     measuring::summary (std::move (wakeUps)) };
}

juce::var condition (const Senders& senders)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("brelvon", senders.brelvon);
    object->setProperty ("juce", senders.juce);
    object->setProperty ("machine", senders.machine);
    object->setProperty ("wakeUps", senders.wakeUps);
    return juce::var (object);
}
} // namespace

int main (int argc, char** argv)
{
    int messages = 100000;
    int workers = (int) sysconf (_SC_NPROCESSORS_ONLN);

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]), value (argv[i + 1]);

        if (option == "--messages")
            messages = value.getIntValue();
        else if (option == "--stress-workers")
            workers = value.getIntValue();
    }

    // The processor reads its remembered port from the data folder; a HOME of
    // the run's own keeps the user's folder untouched.
    const auto home = juce::File::createTempFile ("brelvon-midi-timing-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    int status = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        auto* result = new juce::DynamicObject();
        result->setProperty ("messages", messages);
        result->setProperty ("realtimeAllowed", measuring::realtimeAllowed());

        if (const auto idle = measure (messages))
            result->setProperty ("idle", condition (*idle));
        else
            status = 1;

        if (workers > 0 && status == 0)
        {
            const measuring::LoadOnEveryCore load (workers);
            result->setProperty ("loadWorkers", load.isRunning() ? workers : 0);

            if (const auto loaded = measure (messages); loaded && load.isRunning())
                result->setProperty ("load", condition (*loaded));
            else
                status = 1;
        }

        measuring::printResult (juce::var (result));
    }

    home.deleteRecursively();
    return status;
}
