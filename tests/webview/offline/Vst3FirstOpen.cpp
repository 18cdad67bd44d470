// The built Brelvon.vst3 in a host of our own (JUCE's VST3 hosting), its
// editor opened where the service cannot be reached: run by run-offline-e2e.sh
// inside a network namespace with only loopback, with a fresh HOME and no
// "BRELVON_URL".
//
//     brelvon_offline_vst3_host PATH/Brelvon.vst3 --shots DIR
//
// The host cannot look into the plug-in's page, so it looks at the screen: the
// built-in studio's offline notice is a wide band of its own amber colour near
// the top. Then it clicks down the tone list with xdotool, a block after each
// click, until one sends a tone; the state the host saves must hold that tone.

#include "tests/support/Vst3HostedState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <array>
#include <chrono>
#include <csignal>
#include <iostream>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The studio's amber-soft (#f4dcaa), the offline notice's background.
const juce::Colour noticeColour { 0xfff4dcaa };

int failures = 0;

bool expect (bool condition, const juce::String& what, const juce::String& detail = {})
{
    std::cout << (condition ? "ok   " : "FAIL ") << what << std::endl;

    if (! condition && detail.isNotEmpty())
        std::cout << "       " << detail << std::endl;

    failures += condition ? 0 : 1;
    return condition;
}

void dispatchFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool run (const juce::StringArray& command, int timeoutMs)
{
    juce::ChildProcess process;
    return process.start (command) && process.waitForProcessToFinish (timeoutMs) && process.getExitCode() == 0;
}

juce::Image screenshot (juce::Rectangle<int> area, const juce::File& file)
{
    const auto geometry = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight())
                        + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY());

    if (! run ({ "import", "-window", "root", "-crop", geometry, "+repage", file.getFullPathName() }, 20000))
        return {};

    return juce::ImageFileFormat::loadFrom (file);
}

// The widest run of the notice's colour in any row of the top third.
int widestNoticeRow (const juce::Image& image)
{
    int widest = 0;

    for (int y = 0; y < image.getHeight() / 3; ++y)
    {
        int run = 0;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            run = image.getPixelAt (x, y).getARGB() == noticeColour.getARGB() ? run + 1 : 0;
            widest = juce::jmax (widest, run);
        }
    }

    return widest;
}

struct EditorWindow final : juce::DocumentWindow
{
    explicit EditorWindow (juce::AudioProcessorEditor& editor)
        : DocumentWindow ("Brelvon", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (40, 40);
        setVisible (true);
    }
};

std::vector<TimedMessage> runBlock (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> audio (instance.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    instance.processBlock (audio, midi);
    return messagesIn (midi);
}

// Bank Select MSB, LSB and a program change on one channel, at sample 0.
std::optional<std::array<int, 4>> toneIn (const std::vector<TimedMessage>& sent)
{
    if (sent.size() != 3 || sent[0].bytes.size() != 3 || sent[1].bytes.size() != 3 || sent[2].bytes.size() != 2)
        return std::nullopt;

    const auto channel = sent[0].bytes[0] & 0x0f;

    if (sent[0].bytes[0] != (0xb0 | channel) || sent[0].bytes[1] != 0 || sent[1].bytes[0] != (0xb0 | channel)
        || sent[1].bytes[1] != 32 || sent[2].bytes[0] != (0xc0 | channel))
        return std::nullopt;

    return std::array<int, 4> { sent[0].bytes[2], sent[1].bytes[2], sent[2].bytes[1], channel + 1 };
}

void checkFirstOpen (juce::AudioPluginInstance& instance, const juce::File& shot)
{
    instance.prepareToPlay (sampleRate, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

    if (! expect (editor != nullptr, "the plug-in has an editor"))
        return;

    EditorWindow window (*editor);
    const auto opened = Clock::now();
    int widest = 0;

    while (Clock::now() - opened < std::chrono::seconds (10) && widest < editor->getWidth() * 3 / 4)
    {
        dispatchFor (250);
        widest = widestNoticeRow (screenshot (editor->getScreenBounds(), shot));
    }

    std::cout << "the notice was on the screen " << std::chrono::duration<double> (Clock::now() - opened).count()
              << " s after the editor opened" << std::endl;

    if (! expect (widest >= editor->getWidth() * 3 / 4, "within 10 s the editor shows the built-in studio's offline notice",
                  "widest band of its colour: " + juce::String (widest) + " of " + juce::String (editor->getWidth()) + " px"))
        return;

    // Let the first calls of the page settle before clicking.
    dispatchFor (1000);
    runBlock (instance);
    std::optional<std::array<int, 4>> sentTone;
    const auto bounds = editor->getScreenBounds();

    for (int y = bounds.getY() + bounds.getHeight() / 2; y < bounds.getBottom() - 20 && ! sentTone; y += 17)
    {
        run ({ "xdotool", "mousemove", "--sync", juce::String (bounds.getX() + 60), juce::String (y), "click", "1" }, 10000);
        dispatchFor (300);
        sentTone = toneIn (runBlock (instance));
    }

    if (! expect (sentTone.has_value(), "a tone clicked in the built-in studio sends Bank Select and Program Change in the next block"))
        return;

    const auto state = processorStateOf (instance);
    const auto tone = state.has_value() ? juce::JSON::parse (juce::String::fromUTF8 (state->data(), (int) state->size()))["tone"] : juce::var();
    expect ((int) tone["msb"] == (*sentTone)[0] && (int) tone["lsb"] == (*sentTone)[1] && (int) tone["pc"] == (*sentTone)[2]
                && (int) tone["ch"] == (*sentTone)[3] && tone["name"].toString().isNotEmpty(),
            "the state the host saves holds that tone", state ? juce::String (state->c_str()) : "no state");

    editor.reset();
    instance.releaseResources();
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);

    if (args.isEmpty() || args.indexOf ("--shots") < 0)
    {
        std::cerr << "usage: brelvon_offline_vst3_host PATH/Brelvon.vst3 --shots DIR\n";
        return 2;
    }

    // The web view's helper process may go away first; its pipe must not end the host.
    std::signal (SIGPIPE, SIG_IGN);

    // Without a window manager some of the atoms JUCE asks about do not exist.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    // As hosts on Linux do, GTK and WebKit stay loaded after the module goes.
    for (auto* library : { "libgtk-3.so.0", "libwebkit2gtk-4.1.so.0", "libjavascriptcoregtk-4.1.so.0", "libsoup-3.0.so.0" })
        dlopen (library, RTLD_NOW | RTLD_LOCAL);

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, args[0]);

    if (expect (found.size() == 1, "the host finds the plug-in in " + args[0]))
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);

        const juce::File shots (args[args.indexOf ("--shots") + 1]);
        shots.createDirectory();

        if (expect (instance != nullptr, "the host makes an instance", error))
            checkFirstOpen (*instance, shots.getChildFile ("offline-vst3-first-open.png"));
    }

    std::cout << (failures == 0 ? "PASS" : "FAIL") << " (" << failures << " failed)" << std::endl;
    return failures == 0 ? 0 : 1;
}
