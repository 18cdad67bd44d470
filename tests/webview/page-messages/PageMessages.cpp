// A page's native calls arrive as JSON text that JUCE parses before any
// native function sees them. A page (or anything that gets to run in it) may
// post such texts itself: nested 100,000 deep, which would overflow the
// message thread's stack, or many megabytes long. Those are dropped and the
// host goes on; the deepest and largest a page's call may be still arrive,
// and a tone that deep is written into the project and loads back. A page
// state of megabytes, and one with every kind of text that needs escaping,
// reaches the page again whole when it reads it back. A message of 300 MB is
// dropped before the host holds any of it.
//
// brelvon_page_messages_e2e --port N   (the port of "BRELVON_URL")

#include "tests/support/LocalHttpServer.h"

#include "processor/BrelvonProcessor.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/NoMidiPorts.h"
#include "tests/support/ResidentMemory.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
using namespace editor_harness;

class PageMessages : private juce::Thread
{
public:
    explicit PageMessages (int port)
        : juce::Thread ("page messages driver"), server (juce::File (BRELVON_PAGE_MESSAGES_FOLDER), port)
    {
        startThread();
    }

    ~PageMessages() override { stopThread (60000); }

private:
    void run() override
    {
        if (checks.expect (server.start(), "the test server listens"))
        {
            onMessageThread ([this]
            {
                processor = std::make_unique<BrelvonProcessor> (std::make_unique<NoMidiPorts>());
                editor.reset (processor->createEditor());
                window = showInWindow (*editor, "Brelvon page messages", juce::Point<int> { 20, 20 });
                browser = findWebBrowser (*editor);
            });

            if (waitForPage())
                runScenario();

            onMessageThread ([this]
            {
                browser = nullptr;
                window.reset();
                editor.reset();
                processor.reset();
            });
        }

        server.stop();
        checks.finish();
    }

    bool waitForPage()
    {
        for (int attempt = 0; attempt < 150; ++attempt)
        {
            if (const auto ready = evaluate (browser, "typeof window.BrelvonHost === 'object' && typeof window.pageMessages === 'object'"))
                if (static_cast<bool> (*ready))
                    return true;

            juce::Thread::sleep (200);
        }

        return checks.expect (false, "the page loads with the bridge");
    }

    // Posts the script's message, then an ordinary call that saves `marker`;
    // messages are handled in order, so once the marker is stored the first
    // message has been dealt with (or dropped), and the host is still there.
    bool postThenMark (const juce::String& script, const juce::String& marker, int timeoutMs = 10000)
    {
        evaluate (browser, script + "; window.BrelvonHost.saveState('" + marker + "'); true");

        for (int attempt = 0; attempt < timeoutMs / 50; ++attempt)
        {
            juce::String ui;
            onMessageThread ([&] { ui = processor->getUiState(); });

            if (ui == marker)
                return true;

            juce::Thread::sleep (50);
        }

        return checks.expect (false, "the host answers a call after the message: " + marker);
    }

    juce::String toneName()
    {
        juce::String name;
        onMessageThread ([&] { name = processor->getTone().getProperty ("name", {}).toString(); });
        return name;
    }

    juce::String uiState()
    {
        juce::String ui;
        onMessageThread ([&] { ui = processor->getUiState(); });
        return ui;
    }

    void runScenario()
    {
        postThenMark ("window.BrelvonHost.rememberTone({ name: 'first', pc: 1 })", "m1");
        checks.equal (toneName(), "first", "an ordinary tone call arrives");

        // First, while the host is at its smallest: the web view's process
        // drops the message, and the host never reads any of it.
        checks.expect (resetPeakResidentSize(), "the peak resident size can be reset");
        const auto before = residentKilobytes();
        postThenMark ("window.BrelvonHost.saveState('h'.repeat(300 * 1024 * 1024))", "m-huge", 120000);
        const auto peak = peakResidentKilobytes();
        checks.expect (peak > 0 && peak < 200 * 1024, "a 300 MB state from the page leaves the host's peak memory under 200 MB ("
                                                      + juce::String (before / 1024) + " MB before, peak "
                                                      + juce::String (peak / 1024) + " MB)");

        // 100,000 levels: arrays as the tone, objects in the tone, and as the page's state.
        postThenMark ("pageMessages.invoke('bvRememberTone', pageMessages.arrays(100000))", "m2");
        checks.equal (toneName(), "first", "a call nested 100,000 deep in arrays is dropped");

        postThenMark ("pageMessages.invoke('bvRememberTone', '[{\"name\":\"deep\",\"x\":' + pageMessages.objects(100000) + '}]')", "m3");
        checks.equal (toneName(), "first", "a tone nested 100,000 deep in objects is dropped");

        postThenMark ("pageMessages.invoke('bvSaveState', '[' + pageMessages.arrays(50000) + ']'); "
                      "pageMessages.invoke('bvSelectTone', '[' + '[{\"a\":'.repeat(50000) + '0' + '}]'.repeat(50000) + ']')", "m4");
        checks.equal (toneName(), "first", "a state and a tone nested deep in arrays and objects are dropped");

        // The message wraps the tone in three levels: a tone 61 deep makes 64 in all.
        postThenMark ("pageMessages.invoke('bvRememberTone', '[{\"name\":\"deepest\",\"x\":' + pageMessages.objects(60) + '}]')", "m5");
        checks.equal (toneName(), "deepest", "a tone 61 levels deep, 64 with its message, is stored");

        postThenMark ("pageMessages.invoke('bvRememberTone', '[{\"name\":\"too deep\",\"x\":' + pageMessages.objects(61) + '}]')", "m6");
        checks.equal (toneName(), "deepest", "a tone 62 levels deep, 65 with its message, is dropped");

        juce::MemoryBlock state;
        onMessageThread ([&] { processor->getStateInformation (state); });
        BrelvonProcessor reloaded (std::make_unique<NoMidiPorts>());
        reloaded.setStateInformation (state.getData(), (int) state.getSize());
        checks.equal (reloaded.getTone().getProperty ("name", {}).toString(), "deepest",
                      "the project holding that tone loads back with it");

        // The message's size: a call of 7 MB arrives, one of 8 MB does not.
        postThenMark ("window.BrelvonHost.rememberTone({ name: 'big', pad: 'p'.repeat(7 * 1024 * 1024) })", "m8");
        checks.equal (toneName(), "big", "a call of 7 MB arrives");

        postThenMark ("window.BrelvonHost.rememberTone({ name: 'too big', pad: 'p'.repeat(8 * 1024 * 1024) })", "m9");
        checks.equal (toneName(), "big", "a call of more than 8 MB is dropped");

        evaluate (browser, "window.BrelvonHost.saveState('s'.repeat(8 * 1024 * 1024)); window.BrelvonHost.rememberTone({ name: 'after' }); true");
        waitForTone ("after");
        checks.equal (uiState(), "m9", "a state string of 8 MB is dropped, the call after it arrives");

        // A page's state of 3 MB shaped like the studio's (tone lists, every
        // name quoted, so its message is larger still) is kept in the project
        // and loads back whole.
        evaluate (browser, "window.bigState = JSON.stringify({ v: 2, lists: [{ id: 'big', name: 'Big list', tones: "
                           "Array.from({ length: 100000 }, (_, i) => ['Tone \"' + i + '\"', i % 128, 0, i % 128, '', 0]) }] }); "
                           "window.BrelvonHost.saveState(window.bigState); window.BrelvonHost.rememberTone({ name: 'after big state' }); true");
        waitForTone ("after big state");
        const auto expectedLength = evaluate (browser, "window.bigState.length");
        const auto kept = uiState();
        checks.expect (expectedLength.has_value() && kept.length() == (int) *expectedLength && kept.length() > 3 * 1000 * 1000,
                       "a page state of 3 MB is kept (" + juce::String (kept.length()) + " characters)");

        // And it reaches the page again, whole, as the studio reads it when it opens.
        evaluate (browser, "window.BrelvonHost.loadState().then((r) => { window.loadedBack = r.ui === window.bigState; }); true");
        checks.expect (waitForScript ("window.loadedBack === true"), "the page reads the 3 MB state back whole");

        juce::MemoryBlock bigProject;
        onMessageThread ([&] { processor->getStateInformation (bigProject); });
        BrelvonProcessor reopened (std::make_unique<NoMidiPorts>());
        reopened.setStateInformation (bigProject.getData(), (int) bigProject.getSize());
        checks.expect (reopened.getUiState() == kept, "the project holding that page state loads back with it");

        // Text a state may hold that the script carrying it to the page must escape.
        evaluate (browser, "window.tricky = JSON.stringify({ names: ['back\\\\slash \\\\n', \"it's\", '\\'\\'', 'line\\nbreak\\ttab', "
                           "'\\u2028\\u2029', 'Gr\\u00fc\\u00dfe \\u4e2d \\ud83c\\udfb9', '</script>', '\\u0001'] }); "
                           "window.BrelvonHost.saveState(window.tricky).then(() => window.BrelvonHost.loadState())"
                           ".then((r) => { window.trickyBack = r.ui === window.tricky; }); true");
        checks.expect (waitForScript ("window.trickyBack === true"), "a state with backslashes, quotes, line breaks, separators and text beyond ASCII reads back whole");
    }

    bool waitForScript (const juce::String& condition)
    {
        for (int attempt = 0; attempt < 300; ++attempt)
        {
            if (const auto result = evaluate (browser, condition); result && static_cast<bool> (*result))
                return true;

            juce::Thread::sleep (100);
        }

        return false;
    }

    void waitForTone (const juce::String& name)
    {
        for (int attempt = 0; attempt < 200 && toneName() != name; ++attempt)
            juce::Thread::sleep (50);
    }

    LocalHttpServer server;
    Checks checks;
    std::unique_ptr<BrelvonProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    juce::WebBrowserComponent* browser = nullptr;
};
} // namespace

int main (int argc, char* argv[])
{
    return runApplication (argc, argv, "Brelvon page messages", [] (const juce::StringArray& args)
    {
        const auto at = args.indexOf ("--port");
        return std::make_shared<PageMessages> (at >= 0 ? args[at + 1].getIntValue() : 0);
    });
}
