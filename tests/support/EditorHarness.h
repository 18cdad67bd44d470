// What the programs that run the editor in a real web view share: JUCE started
// by hand, the window that hosts the editor, a thread acting as the host's
// audio thread, the checks with their "ok"/"FAIL" lines, and small helpers.
#pragma once

#include "processor/BrelvonProcessor.h"
#include "tests/support/ScriptedPlayHead.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace editor_harness
{
// One MIDI message as the checks compare it: bytes and sample position.
juce::String describe (const juce::MidiBuffer& buffer);

juce::String json (const juce::var& value);
juce::String json (const char* text);

juce::String sizeText (std::pair<int, int> size);

// Runs a function on the message thread and waits for it. With a timeoutMs
// other than -1, a function not started within it is dropped (one that has
// started is still waited for).
void onMessageThread (std::function<void()> function, int timeoutMs = -1);

class Checks
{
public:
    bool expect (bool condition, const juce::String& what, const juce::String& detail = {});
    bool equal (const juce::String& actual, const juce::String& expected, const juce::String& what);

    // Prints the summary and ends the application with its result.
    void finish() const;

    int failures = 0;
};

// Runs blocks on its own thread when asked, as a host's audio thread would,
// and keeps each block's output.
class AudioThread : private juce::Thread
{
public:
    static constexpr int blockSize = 256;
    static constexpr double sampleRate = 48000.0;

    explicit AudioThread (BrelvonProcessor& p);
    ~AudioThread() override;

    // The outputs of `count` blocks; `incoming` goes into the first one.
    std::vector<juce::MidiBuffer> runBlocks (int count, const juce::MidiBuffer& incoming = {});

    ScriptedPlayHead playHead;

private:
    void run() override;

    BrelvonProcessor& processor;
    std::mutex lock;
    std::condition_variable wake, done;
    int requested = 0;
    juce::MidiBuffer pendingIncoming;
    std::vector<juce::MidiBuffer> outputs;
};

// A native window showing the editor; call on the message thread.
std::unique_ptr<juce::DocumentWindow> showInWindow (juce::AudioProcessorEditor& editor, const juce::String& title,
                                                    std::optional<juce::Point<int>> topLeft);

// The editor's web view, when it has one.
juce::WebBrowserComponent* findWebBrowser (juce::AudioProcessorEditor& editor);

// Runs page script; the result of its last expression, when there is one
// within 5 s. `browser` is read on the message thread.
std::optional<juce::var> evaluate (juce::WebBrowserComponent* const& browser, const juce::String& script);

// A real pointer click through the X server.
bool clickOnScreen (juce::Point<int> where, int timeoutMs);

// Real key presses through the X server, to the window with the keyboard
// focus, one after the other (xdotool's key names: "Down", "Return", "a").
bool pressKeys (const juce::StringArray& keys, int timeoutMs);

// That area of the screen as a PNG file (ImageMagick's import); true when written.
bool saveScreenshot (juce::Rectangle<int> area, const juce::File& file);

// Starts JUCE by hand as a GUI application called `name`; `start` gets the
// command-line arguments once JUCE is up, and what it returns lives until
// the application shuts down.
int runApplication (int argc, char* argv[], const juce::String& name,
                    std::function<std::shared_ptr<void> (const juce::StringArray&)> start);
} // namespace editor_harness
