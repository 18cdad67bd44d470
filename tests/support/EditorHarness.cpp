/*
 * Runs end-to-end tests of a plug-in inside a JUCE application. runApplication stores the test's
 * start function, and the application calls it on initialise, keeping the object it returns until
 * shutdown. The test's own thread then posts work to the message thread and blocks for the result,
 * while a separate audio thread feeds MIDI blocks to the processor on request. Clicks, key presses
 * and screenshots go through external command-line tools. Results are printed as they come, and
 * the failure count decides the exit code.
 */
#include "tests/support/EditorHarness.h"

#include <BrelvonIdentity.h>

#include <iostream>

namespace editor_harness
{
// Gives events a comparable text form: the bytes 90 3c 64 at sample 0 become "903c64@0", and
// further events follow after " | ".
juce::String describe (const juce::MidiBuffer& buffer)
{
    juce::StringArray parts;

    for (const auto metadata : buffer)
        parts.add (juce::String::toHexString (metadata.data, metadata.numBytes, 0) + "@" + juce::String (metadata.samplePosition));

    return parts.joinIntoString (" | ");
}

juce::String json (const juce::var& value)
{
    return juce::JSON::toString (value, juce::JSON::FormatOptions{}.withSpacing (juce::JSON::Spacing::none));
}

// Parsing and writing again drops the layout of a hand-written literal, so it can be compared with
// text from the other overload.
juce::String json (const char* text)
{
    return json (juce::JSON::parse (juce::String::fromUTF8 (text)));
}

juce::String sizeText (std::pair<int, int> size)
{
    return juce::String (size.first) + " " + juce::String (size.second);
}

// Call this from a thread other than the message thread: the wait would otherwise block the very
// loop that has to run the function.
void onMessageThread (std::function<void()> function, int timeoutMs)
{
    // Shared with the queued call, which may run after a wait that timed out.
    // A call not started by then is skipped: what it refers to may be gone.
    struct Call
    {
        std::function<void()> function;
        std::mutex lock;
        bool started = false, abandoned = false;
        juce::WaitableEvent finished;
    };

    auto call = std::make_shared<Call>();
    call->function = std::move (function);

    juce::MessageManager::callAsync ([call]
    {
        {
            const std::lock_guard<std::mutex> guard (call->lock);

            if (call->abandoned)
                return;

            // Set under the lock, so the waiting side sees the call either as started or as still
            // free to abandon, never in between.
            call->started = true;
        }

        // Runs outside the lock; otherwise a caller whose wait timed out could not read the
        // started flag until the function ended.
        call->function();
        call->finished.signal();
    });

    if (call->finished.wait (timeoutMs))
        return;

    {
        const std::lock_guard<std::mutex> guard (call->lock);
        call->abandoned = ! call->started;
    }

    // A function that has started may still use the caller's locals, so the timeout no longer
    // applies. With 1000 ms allowed, a call that starts at 990 and takes 50 returns at about 1040.
    if (! call->abandoned)
        call->finished.wait();
}

bool Checks::expect (bool condition, const juce::String& what, const juce::String& detail)
{
    std::cout << (condition ? "ok   " : "FAIL ") << what;

    if (! condition && detail.isNotEmpty())
        std::cout << "\n       " << detail;

    std::cout << std::endl;
    failures += condition ? 0 : 1;
    return condition;
}

bool Checks::equal (const juce::String& actual, const juce::String& expected, const juce::String& what)
{
    return expect (actual == expected, what, "got      " + actual + "\n       expected " + expected);
}

// Quitting is posted to the message thread. The result is captured by value, so the lambda doesn't
// depend on this object still existing.
void Checks::finish() const
{
    std::cout << (failures == 0 ? "PASS" : "FAIL") << " (" << failures << " failed)" << std::endl;
    const auto result = failures == 0 ? 0 : 1;
    juce::MessageManager::callAsync ([result]
    {
        juce::JUCEApplicationBase::getInstance()->setApplicationReturnValue (result);
        juce::JUCEApplicationBase::quit();
    });
}

// The play head and prepareToPlay come before startThread, so the processor is set up before a
// block can reach it.
AudioThread::AudioThread (BrelvonProcessor& p) : juce::Thread ("e2e audio"), processor (p)
{
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (sampleRate, blockSize);
    startThread();
}

// The exit flag is set under the lock so that run() can't miss the wake-up between testing its
// condition and going to sleep. Resources are released only after the thread has been told to stop
// and waited for.
AudioThread::~AudioThread()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        signalThreadShouldExit();
    }
    wake.notify_all();
    stopThread (5000);
    processor.releaseResources();
}

// Hands a batch to the audio thread and blocks until it has counted down to zero, then returns one
// output buffer per block. A count of zero returns at once with an empty list.
std::vector<juce::MidiBuffer> AudioThread::runBlocks (int count, const juce::MidiBuffer& incoming)
{
    std::unique_lock<std::mutex> guard (lock);
    pendingIncoming = incoming;
    outputs.clear();
    requested = count;
    wake.notify_all();
    done.wait (guard, [this] { return requested == 0; });
    return outputs;
}

void AudioThread::run()
{
    juce::AudioBuffer<float> audio (2, blockSize);

    for (;;)
    {
        std::unique_lock<std::mutex> guard (lock);
        wake.wait (guard, [this] { return threadShouldExit() || requested > 0; });

        if (threadShouldExit())
            return;

        while (requested > 0)
        {
            juce::MidiBuffer midi;
            // The swap leaves the pending buffer empty, so only the first block of a batch
            // receives the incoming events. With a count of 3, blocks two and three start without
            // input.
            midi.swapWith (pendingIncoming);
            processor.processBlock (audio, midi);
            outputs.push_back (midi);

            // Moves on after each block, so the next one sees a position blockSize samples later.
            playHead.advance (blockSize, sampleRate);

            --requested;
        }

        done.notify_all();
    }
}

std::unique_ptr<juce::DocumentWindow> showInWindow (juce::AudioProcessorEditor& editor, const juce::String& title,
                                                    std::optional<juce::Point<int>> topLeft)
{
    auto window = std::make_unique<juce::DocumentWindow> (title, juce::Colours::black, 0);
    window->setUsingNativeTitleBar (true);
    // The window doesn't own the editor, so the caller keeps it alive while the window shows it.
    window->setContentNonOwned (&editor, true);

    if (topLeft)
        window->setTopLeftPosition (*topLeft);

    window->setVisible (true);
    return window;
}

// Looks at direct children only. Returns null if none is a browser, and the last one if there are
// several.
juce::WebBrowserComponent* findWebBrowser (juce::AudioProcessorEditor& editor)
{
    juce::WebBrowserComponent* browser = nullptr;

    for (auto* child : editor.getChildren())
        if (auto* found = dynamic_cast<juce::WebBrowserComponent*> (child))
            browser = found;

    return browser;
}

// Taking the pointer by reference means its value is read when the queued call runs, so a browser
// cleared in the meantime is seen as null. An empty result stands for a timeout, a missing browser
// or a script error alike.
std::optional<juce::var> evaluate (juce::WebBrowserComponent* const& browser, const juce::String& script)
{
    // The page may answer after the wait has given up, so the answer goes to
    // shared storage rather than to this frame. `browser` is a member of the
    // test, which outlives the message loop.
    struct Answer
    {
        std::optional<juce::var> result;
        juce::WaitableEvent finished;
    };

    auto answer = std::make_shared<Answer>();

    juce::MessageManager::callAsync ([&browser, script, answer]
    {
        if (browser == nullptr)
        {
            answer->finished.signal();
            return;
        }

        browser->evaluateJavascript (script, [answer] (juce::WebBrowserComponent::EvaluationResult r)
        {
            if (const auto* value = r.getResult())
                answer->result = *value;

            answer->finished.signal();
        });
    });

    if (! answer->finished.wait (5000))
        return {};

    return answer->result;
}

bool clickOnScreen (juce::Point<int> where, int timeoutMs)
{
    juce::ChildProcess click;
    return click.start (juce::StringArray { "xdotool", "mousemove", "--sync", juce::String (where.x), juce::String (where.y), "click", "1" })
        && click.waitForProcessToFinish (timeoutMs);
}

bool pressKeys (const juce::StringArray& keys, int timeoutMs)
{
    juce::StringArray command { "xdotool", "key", "--delay", "80" };
    command.addArray (keys);
    juce::ChildProcess press;
    return press.start (command) && press.waitForProcessToFinish (timeoutMs);
}

bool saveScreenshot (juce::Rectangle<int> area, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    juce::ChildProcess import;
    // Builds width x height + x + y: an 800 by 600 area at 10, 20 gives "800x600+10+20".
    const auto geometry = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight())
                        + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY());
    return import.start (juce::StringArray { "import", "-window", "root", "-crop", geometry, "+repage", file.getFullPathName() })
        && import.waitForProcessToFinish (20000) && file.getSize() > 0;
}

namespace
{
juce::String applicationName;
std::function<std::shared_ptr<void> (const juce::StringArray&)> startRun;

class HarnessApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return applicationName; }
    const juce::String getApplicationVersion() override { return BrelvonIdentity::version; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override { run = startRun (getCommandLineParameterArray()); }
    // Destroys the test's object here, while the application still exists.
    void shutdown() override { run.reset(); }

private:
    std::shared_ptr<void> run;
};

juce::JUCEApplicationBase* createApplication() { return new HarnessApplication(); }
} // namespace

int runApplication (int argc, char* argv[], const juce::String& name,
                    std::function<std::shared_ptr<void> (const juce::StringArray&)> start)
{
    applicationName = name;
    startRun = std::move (start);
    // Must be set before main, which uses it to create the application object.
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
} // namespace editor_harness
