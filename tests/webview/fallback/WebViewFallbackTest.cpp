// The editor when its web view cannot run: a processor with fake MIDI ports,
// its editor in a window, under a real X server.
//
// brelvon_webview_fallback_test --mode MODE --port N [--screenshot FILE]
//   no-display:        the web view's child gets a display that does not exist
//                      (the program's own window keeps the real one); the editor
//                      opens and closes 20 times and shows the fallback each time.
//   libraries-missing: the same, run where the WebKitGTK libraries are hidden.
//   child-killed:      the page loads, the web view's child is killed, the
//                      fallback appears, and its button brings the page back.
// The page is served from 127.0.0.1:N; "BRELVON_URL" points there.

#include "tests/support/LocalHttpServer.h"

#include "common/DataFolder.h"
#include "editor/BrelvonEditor.h"
#include "editor/WebViewFallback.h"
#include "processor/BrelvonProcessor.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeMidiOutputSystem.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>

namespace
{
using namespace editor_harness;
using Failure = WebViewFallback::Failure;

// The files in /proc report a size of 0, so juce::File cannot read them; the
// zero bytes between command-line arguments become spaces.
juce::String readProcFile (const juce::File& file)
{
    std::ifstream stream (file.getFullPathName().toStdString(), std::ios::binary);
    std::string text { std::istreambuf_iterator<char> (stream), {} };
    std::replace (text.begin(), text.end(), '\0', ' ');
    return juce::String (text);
}

// This program's web-view children: processes whose parent is this one and
// that were started as the web view's child.
juce::Array<int> webViewChildren()
{
    juce::Array<int> found;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // Names that are not numbers, such as "self", give 0 and are skipped below.
        const auto pid = entry.getFile().getFileName().getIntValue();

        if (pid <= 0)
            continue;

        // After the name in parentheses come the state and the parent's id.
        const auto stat = readProcFile (entry.getFile().getChildFile ("stat"));
        // The name may itself hold spaces or parentheses, so the split starts after the last one:
        // "12 (a) b) S 77 ..." leaves "S 77 ...", where fields[1] is the parent, 77. A process
        // that ended since the listing gives an empty text and so parent 0, which matches nothing.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
        const auto parent = fields[1].getIntValue();
        const auto commandLine = readProcFile (entry.getFile().getChildFile ("cmdline"));

        if (parent == (int) getpid() && commandLine.contains ("--juce-gtkwebkitfork-child"))
            found.add (pid);
    }

    return found;
}

// The action of a signal belongs to the whole process but the mask to the calling thread, so this
// tells about the message thread only when it is run there.
bool sigpipeIsUntouched()
{
    struct sigaction action {};
    sigaction (SIGPIPE, nullptr, &action);

    sigset_t mask;
    // With a null set nothing is blocked; the call just reads the current mask, whatever the first
    // argument says.
    pthread_sigmask (SIG_BLOCK, nullptr, &mask);

    return action.sa_handler == SIG_DFL && sigismember (&mask, SIGPIPE) == 0;
}

// Drives the editor from a thread of its own, so that the message thread stays free to run the
// editor while the test waits. Whatever touches components goes through onMessageThread, and the
// results come back in captured locals or members. The constructor starts the thread in its body,
// once the members exist, and run() ends with checks.finish() in every mode.
class FallbackTest : private juce::Thread
{
public:
    FallbackTest (juce::String modeToRun, int portToUse, juce::File screenshotFile, bool ownDisplayReached)
        : juce::Thread ("fallback test driver"),
          displayReached (ownDisplayReached),
          mode (std::move (modeToRun)),
          port (portToUse),
          screenshot (std::move (screenshotFile)),
          server (juce::File (BRELVON_FALLBACK_PAGE_FOLDER), portToUse)
    {
        startThread();
    }

    // Waits up to 60 s for run() to end, as it uses the members that are destroyed next.
    ~FallbackTest() override { stopThread (60000); }

private:
    // Picks the scenario by mode; an unknown mode is recorded as a failed check, so a mistyped one
    // cannot pass by doing nothing. The SIGPIPE check comes after the scenario, when the web view
    // has had its chance to change the signal's handling.
    void run() override
    {
        if (mode == "no-display")
        {
            checks.expect (displayReached, "this program's windows reach the X server the web view's child cannot");
            openAndCloseTwentyTimes (Failure::processGone);
        }
        else if (mode == "libraries-missing")
            openAndCloseTwentyTimes (Failure::librariesMissing);
        else if (mode == "child-killed")
            killTheChild();
        else
            checks.expect (false, "a known mode", mode);

        bool untouched = false;
        onMessageThread ([&] { untouched = sigpipeIsUntouched(); });
        checks.expect (untouched, "SIGPIPE keeps its default action and is not blocked on the message thread");

        checks.finish();
    }

    // Runs 20 rounds on one processor and counts the successes, so each claim becomes one check
    // against "20" instead of 20 separate ones. Each round opens an editor, waits for the
    // fallback, resizes and closes.
    void openAndCloseTwentyTimes (Failure expected)
    {
        const auto sizeFile = getDataFolder().getChildFile ("window-size.txt");
        // Written before the processor and the first editor exist, so the first opening can be
        // compared with a known size.
        sizeFile.replaceWithText ("800 600");
        processor = std::make_unique<BrelvonProcessor> (ports.createSystem());

        int shown = 0, described = 0, sized = 0;

        for (int i = 0; i < 20; ++i)
        {
            onMessageThread ([this] { openEditor(); });

            if (i == 0)
                checks.equal (sizeText (openedSize), "800 600", "a new instance opens at the size in window-size.txt, web view or not");

            const auto message = waitForFallback();
            shown += message.has_value() ? 1 : 0;
            // An empty message compares unequal to the description, so a round without a fallback
            // counts in neither total.
            described += message == WebViewFallback::describe (expected) ? 1 : 0;

            // A different size each round, 700 x 640 in the first and 719 x 659 in the last, so a
            // value left over from the round before cannot pass for the new one.
            const auto width = 700 + i, height = 640 + i;
            // Resizing and closing are one job on the message thread, so no other message is
            // handled between them.
            onMessageThread ([&] { editor->setSize (width, height); closeEditor(); });

            const auto expectedSize = juce::String (width) + " " + juce::String (height);
            // The round counts only if the file and the processor both hold the new size, for
            // example "702 642" when i is 2.
            sized += sizeFile.loadFileAsString() == expectedSize
                     && sizeText ({ processor->getEditorWidth(), processor->getEditorHeight() }) == expectedSize ? 1 : 0;
        }

        checks.equal (juce::String (shown), "20", "all 20 editors show the fallback");
        checks.equal (juce::String (described), "20", "and say what is missing: " + WebViewFallback::describe (expected).upToFirstOccurrenceOf ("\n", false, false));
        checks.equal (juce::String (sized), "20", "closing each writes its size to window-size.txt and the processor, as with the web view");

        // A default File stands for a run without --screenshot.
        if (screenshot != juce::File())
            keepScreenshotOfFallback();
    }

    // Opens one more editor, since the loop closed each of its own. It captures the root window,
    // so the picture shows the whole screen and not just the editor.
    void keepScreenshotOfFallback()
    {
        onMessageThread ([this] { openEditor(); });
        checks.expect (waitForFallback().has_value(), "an editor shows the fallback for the screenshot");
        // That the fallback is showing says nothing about whether it has been drawn yet, so some
        // time passes before the capture.
        juce::Thread::sleep (500);

        screenshot.getParentDirectory().createDirectory();
        juce::ChildProcess import;
        // The chain stops at the first failure: the exit code is read only if the program started
        // and ended within 30 s.
        const auto taken = import.start (juce::StringArray { "import", "-window", "root", screenshot.getFullPathName() })
                           && import.waitForProcessToFinish (30000) && import.getExitCode() == 0;
        checks.expect (taken && screenshot.getSize() > 0, "a screenshot of the fallback is kept in " + screenshot.getFullPathName());

        onMessageThread ([this] { closeEditor(); });
    }

    // Each step rests on the one before: the page's report shows that the child is running before
    // it is looked up and killed, and the fallback has to be up before its button can be clicked.
    void killTheChild()
    {
        if (! server.start())
        {
            checks.expect (false, "the test server listens on port " + juce::String (port));
            return;
        }

        processor = std::make_unique<BrelvonProcessor> (ports.createSystem());
        onMessageThread ([this] { openEditor(); });
        checks.expect (server.takeReport ("loaded", 30000).has_value(), "the page loads in the web view");

        const auto children = webViewChildren();
        checks.equal (juce::String (children.size()), "1", "the web view runs in one child process");

        // SIGKILL cannot be caught, so the child ends without any chance to say goodbye to this
        // process.
        for (auto pid : children)
            kill (pid, SIGKILL);

        const auto message = waitForFallback();
        checks.expect (message.has_value(), "killing the child brings up the fallback, and this process lives on");
        checks.expect (message == WebViewFallback::describe (Failure::processGone), "saying that the web view stopped", message.value_or (juce::String()));

        // The retry button is found by type among the fallback's direct children. triggerClick
        // posts the click instead of running it at once, so the effect is awaited afterwards,
        // through the page's next report.
        onMessageThread ([this]
        {
            if (auto* fallback = findFallback())
                for (auto* child : fallback->getChildren())
                    if (auto* button = dynamic_cast<juce::Button*> (child))
                        button->triggerClick();
        });

        checks.expect (server.takeReport ("loaded", 30000).has_value(), "the retry button brings the page back");

        bool fallbackHidden = false, browserShown = false;
        onMessageThread ([&]
        {
            // The editor may either remove the fallback or just hide it; both count as gone.
            fallbackHidden = findFallback() == nullptr || ! findFallback()->isVisible();

            for (auto* child : editor->getChildren())
                browserShown = browserShown || (dynamic_cast<juce::WebBrowserComponent*> (child) != nullptr && child->isVisible());
        });
        checks.expect (fallbackHidden && browserShown, "the web view shows again in place of the fallback");

        onMessageThread ([this] { closeEditor(); });
        server.stop();
    }

    // Runs on the message thread. The size is read after the window is up, so openedSize is what
    // the editor has on screen, and it is kept in a member for the driver thread to compare.
    void openEditor()
    {
        editor.reset (processor->createEditor());

        window = showInWindow (*editor, "Brelvon fallback", juce::Point<int> { 20, 20 });

        openedSize = { editor->getWidth(), editor->getHeight() };
    }

    // The window goes before the editor it shows. The processor stays, so that its stored size can
    // be read after the editor is gone.
    void closeEditor()
    {
        window.reset();
        editor.reset();
    }

    // Looks at the editor's direct children only. It needs an open editor and, like other
    // component access, the message thread.
    WebViewFallback* findFallback() const
    {
        for (auto* child : editor->getChildren())
            if (auto* fallback = dynamic_cast<WebViewFallback*> (child))
                return fallback;

        return nullptr;
    }

    // The fallback's message once it shows, within 15 s.
    std::optional<juce::String> waitForFallback()
    {
        // Up to 300 tries 50 ms apart; the time spent on the message thread comes on top.
        for (int waited = 0; waited < 15000; waited += 50)
        {
            std::optional<juce::String> message;
            onMessageThread ([&]
            {
                // isShowing also asks for visible parents, unlike isVisible. The text is copied
                // out inside the job, so the driver thread holds no pointer to a component that
                // may be deleted.
                if (auto* fallback = findFallback(); fallback != nullptr && fallback->isShowing())
                    message = fallback->getMessage();
            });

            if (message.has_value())
                return message;

            juce::Thread::sleep (50);
        }

        return std::nullopt;
    }

    const bool displayReached;
    const juce::String mode;
    const int port;
    const juce::File screenshot;
    Checks checks;
    LocalHttpServer server;
    FakeMidiOutputs ports { { "Digital Piano MIDI 1" } };
    // Declared before the editor and the window, so members still set at destruction go in the
    // order window, editor, processor.
    std::unique_ptr<BrelvonProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    std::pair<int, int> openedSize;
};

}

int main (int argc, char* argv[])
{
    return runApplication (argc, argv, "Brelvon fallback test", [] (const juce::StringArray& args)
    {
        const auto mode = args[args.indexOf ("--mode") + 1];
        const auto screenshotIndex = args.indexOf ("--screenshot");

        // This program is connected to the X server by now; the web view's child,
        // started later, inherits a display that is not there.
        const auto displayReached = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;

        // Set for this mode alone; the others keep the environment they were started with.
        if (mode == "no-display")
            setenv ("DISPLAY", ":4099", 1);

        // The constructor already starts the driver thread, so the environment has to be changed
        // before this.
        return std::make_shared<FallbackTest> (mode,
                                               args[args.indexOf ("--port") + 1].getIntValue(),
                                               screenshotIndex >= 0 ? juce::File (args[screenshotIndex + 1]) : juce::File(),
                                               displayReached);
    });
}
