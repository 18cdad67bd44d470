// Loads the built Brelvon.vst3, works with it and unloads it, many times in a
// row in one process. JUCE's VST3 hosting calls the module's exit function and
// closes its library when the last instance goes, so every round starts the
// module afresh; each round also says whether the library was really unmapped.
//
//     brelvon_navigation_vst3_host PATH/Brelvon.vst3 [ROUNDS]
//         Each round opens and closes the editor while its online refresh job
//         is blocked on a proxy that never answers. The job cannot be given up
//         in time, so the module pins itself, and no unload may leave a job
//         running code that is gone.
//
//     brelvon_navigation_vst3_host --use PATH/Brelvon.vst3 [ROUNDS]
//         Each round uses the instance as a host does: restores a state with a
//         tone, plays blocks with incoming MIDI, selects other tones through
//         states and a host program change, reads the state back, opens and
//         closes the editor while blocks run, and loads the saved state again.
//         The proxy refuses every download, so the editor's job ends as soon
//         as the module cancels it and nothing makes the module stay: a round
//         after which the library is still mapped fails.
//
// Both print the rounds, the resident size at the start, after the first round
// and at the end, and the slowest unload; the resident size may not grow by
// more than allowedGrowthKb after the first round.

#include "tests/support/HostedEditorWindow.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/Vst3HostedState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Generous: a round's leak of even a fraction of a megabyte shows over 50
// rounds, while what the first round sets up once (the window system, the
// web view's libraries, fonts) is already counted before the bound applies.
constexpr long allowedGrowthKb = 64 * 1024;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The refresh job is the only client that names itself "curl": the downloads
// that reached the proxy all https downloads of the plug-in go through.
int downloadsSeen (const LocalHttpServer& proxy)
{
    return proxy.countRequestsContaining ("curl/");
}

bool stillMapped()
{
    return juce::File ("/proc/self/maps").loadFileAsString().contains ("Brelvon.so");
}

using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

void dispatchFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Opens the editor in a window and keeps it open until its refresh job has
// started a download at the proxy, calling whileOpen between dispatches.
bool showEditor (juce::AudioPluginInstance& instance, const LocalHttpServer& proxy, int round,
                 const std::function<bool()>& whileOpen)
{
    const auto downloadsBefore = downloadsSeen (proxy);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

    if (editor == nullptr)
    {
        std::cerr << "round " << round << ": no editor\n";
        return false;
    }

    HostedEditorWindow window (*editor);
    const auto opened = Clock::now();

    // The bound only keeps a job that never starts from hanging the test.
    while (downloadsSeen (proxy) == downloadsBefore && secondsSince (opened) < 10.0)
    {
        dispatchFor (20);

        if (! whileOpen())
            return false;
    }

    if (downloadsSeen (proxy) == downloadsBefore)
    {
        std::cerr << "round " << round << ": the refresh job never reached the server\n";
        return false;
    }

    for (int i = 0; i < 5; ++i)
    {
        dispatchFor (20);

        if (! whileOpen())
            return false;
    }

    return true;
}

//==============================================================================
struct Tone
{
    int msb, lsb, pc, ch;
};

// Different numbers and channels in every round and for every selection.
Tone toneFor (int round, int selection)
{
    return { (round * 3 + selection) % 128,
             (round * 5 + selection * 7) % 128,
             (round * 11 + selection * 13) % 128,
             1 + (round + selection) % 16 };
}

juce::uint8 onChannel (int status, int channel)
{
    return (juce::uint8) (status | (channel - 1));
}

std::vector<TimedMessage> messagesOf (const Tone& tone)
{
    return { { 0, { onChannel (0xB0, tone.ch), 0x00, (juce::uint8) tone.msb } },
             { 0, { onChannel (0xB0, tone.ch), 0x20, (juce::uint8) tone.lsb } },
             { 0, { onChannel (0xC0, tone.ch), (juce::uint8) tone.pc } } };
}

// The state text exactly as the processor writes it, so that reading it back
// can be compared byte for byte: a name beyond ASCII and a page state that
// needs escaping.
std::string stateText (const Tone& tone, int round, int selection)
{
    const auto id = std::to_string (round) + "-" + std::to_string (selection);
    return "{\"tone\": {\"name\": \"Fl\xc3\xbcgel " + id + "\", \"id\": \"g-" + id + "\", "
           "\"msb\": " + std::to_string (tone.msb) + ", \"lsb\": " + std::to_string (tone.lsb) + ", "
           "\"pc\": " + std::to_string (tone.pc) + ", \"ch\": " + std::to_string (tone.ch) + "}, "
           "\"ui\": \"{\\\"round\\\": " + std::to_string (round) + ", \\\"tab\\\": \\\"tones\\\"}\", "
           "\"w\": 800, \"h\": 600, \"v\": 2}";
}

juce::String describe (const std::vector<TimedMessage>& messages)
{
    juce::StringArray described;
    for (const auto& message : messages)
        described.add (describe (message));
    return described.isEmpty() ? "nothing" : described.joinIntoString (", ");
}

// One instance, used as a host uses it.
class HostedUse
{
public:
    HostedUse (juce::AudioPluginInstance& instanceToUse, int roundNumber)
        : instance (instanceToUse), round (roundNumber) {}

    void restore (const std::string& text)
    {
        setComponentState (instance, juce::String::fromUTF8 (text.data(), (int) text.size()));
    }

    // Runs one block with incoming notes and a controller, none of which may
    // pass through, and checks that it sends exactly what is expected.
    bool blockSends (const std::vector<TimedMessage>& expected, const char* what)
    {
        juce::AudioBuffer<float> audio (instance.getTotalNumOutputChannels(), blockSize);
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (audio.getWritePointer (channel), 0.5f, blockSize);

        const auto note = 48 + blocks++ % 24;
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 16);
        midi.addEvent (juce::MidiMessage::noteOff (1, note), blockSize / 2);
        instance.processBlock (audio, midi);

        if (audio.getMagnitude (0, blockSize) > 0.0f)
            return fail (juce::String (what) + ": the block was not silent");

        const auto sent = messagesIn (midi);

        if (sent != expected)
            return fail (juce::String (what) + ": sent " + describe (sent) + ", expected " + describe (expected));

        return true;
    }

    bool stateReadsBack (const std::string& expected, const char* what)
    {
        const auto state = processorStateOf (instance);

        if (! state.has_value())
            return fail (juce::String (what) + ": no processor state in the host's state");

        if (*state != expected)
            return fail (juce::String (what) + ": read back " + juce::String::fromUTF8 (state->data(), (int) state->size())
                         + ", expected " + juce::String::fromUTF8 (expected.data(), (int) expected.size()));

        return true;
    }

    bool fail (const juce::String& what) const
    {
        std::cerr << "round " << round << ": " << what << "\n";
        return false;
    }

private:
    juce::AudioPluginInstance& instance;
    const int round;
    int blocks = 0;
};

bool useInstance (juce::AudioPluginInstance& instance, int round, const LocalHttpServer& proxy)
{
    HostedUse use (instance, round);
    const auto first = toneFor (round, 0), second = toneFor (round, 1), last = toneFor (round, 2);

    use.restore (stateText (first, round, 0));
    instance.prepareToPlay (sampleRate, blockSize);

    if (! use.blockSends (messagesOf (first), "first block after the restored state")
        || ! use.blockSends ({}, "second block"))
        return false;

    // Two states before the next block: only the last one's tone goes out.
    use.restore (stateText (second, round, 1));
    use.restore (stateText (last, round, 2));

    if (! use.blockSends (messagesOf (last), "block after two restored states")
        || ! use.blockSends ({}, "block after that"))
        return false;

    // A program the instance is not on yet, so the host's change is a change.
    const auto program = 1 + last.pc % 127;
    instance.setCurrentProgram (program);

    if (! use.blockSends ({ { 0, { onChannel (0xC0, last.ch), (juce::uint8) program } } },
                          "block after the host's program change on the last tone's channel")
        || ! use.blockSends ({}, "block after that"))
        return false;

    const auto saved = stateText (last, round, 2);

    if (! use.stateReadsBack (saved, "state after the program change"))
        return false;

    if (! showEditor (instance, proxy, round, [&use] { return use.blockSends ({}, "block while the editor is open"); }))
        return false;

    // The project saved now and loaded again sends the last selected tone.
    const auto state = processorStateOf (instance);

    if (! state.has_value())
        return use.fail ("no processor state to load again");

    use.restore (*state);

    if (! use.blockSends (messagesOf (last), "block after loading the saved state again"))
        return false;

    instance.releaseResources();
    return true;
}

//==============================================================================
using RoundBody = std::function<bool (juce::AudioPluginInstance&, int round)>;

int runRounds (const juce::File& bundle, int rounds, bool moduleMustGo, const RoundBody& body)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.size() != 1)
    {
        std::cerr << "expected one plug-in class in " << bundle.getFullPathName() << ", found " << found.size() << "\n";
        return 1;
    }

    const auto startKb = residentKilobytes();
    long afterFirstRoundKb = startKb;
    double slowestUnload = 0.0;
    int roundsUnmapped = 0;

    for (int round = 1; round <= rounds; ++round)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);

        if (instance == nullptr)
        {
            std::cerr << "round " << round << ": no instance: " << error << "\n";
            return 1;
        }

        if (! body (*instance, round))
            return 1;

        const auto unloading = Clock::now();
        instance.reset();
        const auto unload = secondsSince (unloading);
        slowestUnload = juce::jmax (slowestUnload, unload);

        // A job that outlived the module would run code that is gone by now;
        // a moment of dispatching gives such a thread the time to crash.
        dispatchFor (50);

        const auto kept = stillMapped();
        roundsUnmapped += kept ? 0 : 1;
        std::cout << "round " << round << ": module unloaded in " << unload << " s" << (kept ? " (kept loaded)" : "") << std::endl;

        if (kept && moduleMustGo)
        {
            std::cerr << "round " << round << ": the module is still mapped after its last instance went\n";
            return 1;
        }

        if (round == 1)
            afterFirstRoundKb = residentKilobytes();
    }

    const auto endKb = residentKilobytes();
    std::cout << rounds << " rounds, the module unmapped after " << roundsUnmapped << "; resident " << startKb << " kB at the start, " << afterFirstRoundKb
              << " kB after the first round, " << endKb << " kB at the end; slowest unload " << slowestUnload << " s\n";

    if (endKb - afterFirstRoundKb > allowedGrowthKb)
    {
        std::cerr << "resident size grew by " << endKb - afterFirstRoundKb << " kB after the first round, more than "
                  << allowedGrowthKb << " kB\n";
        return 1;
    }

    return 0;
}

int usage()
{
    std::cerr << "usage: brelvon_navigation_vst3_host [--use] PATH/Brelvon.vst3 [ROUNDS]\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<std::string> args (argv + 1, argv + argc);
    const bool usesInstance = ! args.empty() && args[0] == "--use";

    if (usesInstance)
        args.erase (args.begin());

    if (args.empty())
        return usage();

    const juce::File bundle { juce::String (args[0]) };
    const int rounds = args.size() > 1 ? std::atoi (args[1].c_str()) : 20;

    // The web view's helper process may go away first; its pipe must not end the host.
    std::signal (SIGPIPE, SIG_IGN);

    // Without a window manager some of the atoms JUCE asks about do not exist;
    // like a JUCE application, this host lets such X errors pass instead of exiting.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    // The plug-in's web view loads WebKit and GTK into the host and closes them
    // again when the module goes, while threads those libraries started still
    // run. That belongs to the framework, not to this product, and hosts on
    // Linux keep GTK loaded anyway: holding the libraries here leaves the
    // plug-in's own threads as the only ones an unload can strand.
    for (auto* library : { "libgtk-3.so.0", "libwebkit2gtk-4.1.so.0", "libjavascriptcoregtk-4.1.so.0", "libsoup-3.0.so.0" })
        if (dlopen (library, RTLD_NOW | RTLD_LOCAL) == nullptr)
            std::cerr << "could not hold " << library << "\n";

    // The proxy accepts each connection and refuses it at once, or never answers.
    LocalHttpServer proxy;
    LocalHttpServer::Reply refusal { 403, {} };
    LocalHttpServer::Reply never;
    never.neverAnswer = true;
    proxy.setOtherPaths (usesInstance ? refusal : never);
    const auto proxyAddress = proxy.root();
    setenv ("https_proxy", proxyAddress.toRawUTF8(), 1);
    setenv ("HTTPS_PROXY", proxyAddress.toRawUTF8(), 1);

    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    if (usesInstance)
        return runRounds (bundle, rounds, true, [&] (juce::AudioPluginInstance& instance, int round)
        {
            return useInstance (instance, round, proxy);
        });

    return runRounds (bundle, rounds, false, [&] (juce::AudioPluginInstance& instance, int round)
    {
        return showEditor (instance, proxy, round, [] { return true; });
    });
}
