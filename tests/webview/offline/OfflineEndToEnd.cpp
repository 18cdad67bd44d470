// The editor opened where its app address cannot be loaded, in a real web view:
// a JUCE application of its own under Xvfb, run by run-offline-e2e.sh inside a
// network namespace that has only loopback, with a fresh HOME (nothing
// downloaded yet).
//
// brelvon_offline_e2e --kind first-open --shots DIR
//     No "BRELVON_URL": the built-in app address, whose name resolves nowhere.
//     The built-in studio comes up; a tone clicked there reaches the next block
//     and the saved state; its "Try again" fails once more and brings it back.
// brelvon_offline_e2e --kind KIND --shots DIR [--port N]
//     "BRELVON_URL" names an address that fails as KIND says: invalid-name,
//     refused, reset, bad-tls, or never-answers (this program's own server on
//     port N, which accepts and stays silent). The built-in studio comes up.
// brelvon_offline_e2e --kind given-up-load --shots DIR --port N
//     The app page from this program's server on port N starts a load that
//     never ends, then another one that does: giving up the first is no
//     failure, so the view ends on the second page and never goes offline.
//
// Each time the built-in studio must come up once: the page it shows is marked
// and must still be the marked one two seconds later.

#include "editor/Browser.h"
#include "processor/BrelvonProcessor.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeMidiOutputSystem.h"
#include "tests/support/LocalHttpServer.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <chrono>

namespace
{
using namespace editor_harness;
using Clock = std::chrono::steady_clock;

const juce::String offlineAddress = juce::WebBrowserComponent::getResourceProviderRoot() + "offline";

// What the page shows: its address, whether it is the built-in studio with its
// offline notice up and connected to BrelvonHost, the tones it lists (not
// counting those used last, listed at the top again), the marker this test
// left in it, and whether any text reads like an error.
const juce::String pageProbe =
    "document.readyState !== 'complete' ? '' : encodeURIComponent (JSON.stringify ({"
    " href: location.href,"
    " builtIn: document.documentElement.getAttribute ('data-brelvon-copy') === 'built-in',"
    " notice: document.getElementById ('bv-offline') && ! document.getElementById ('bv-offline').hidden"
    "         ? document.getElementById ('bv-offline-text').textContent : '',"
    " connected: !! window.BrelvonHost && !! document.querySelector ('#bv-led.on'),"
    " tones: document.querySelectorAll ('.tone-group:not(.recent) .tone').length,"
    " marker: window.offlineMarker || null,"
    " errorText: (document.body ? document.body.innerText : '').match"
    "            (/error|could not|refused|resolv|certificate|tls|reset|timed out/i) }))";

class OfflineEndToEnd : private juce::Thread
{
public:
    OfflineEndToEnd (juce::String kindToTest, juce::File shotFolder, int port)
        : juce::Thread ("offline e2e driver"), kind (std::move (kindToTest)), shots (std::move (shotFolder))
    {
        if (kind == "never-answers")
        {
            server = std::make_unique<LocalHttpServer> (port);
            server->set ("/app.html", { 200, {}, 0, true });
        }
        else if (kind == "given-up-load")
        {
            server = std::make_unique<LocalHttpServer> (port);
            server->set ("/app.html", { 200, "<html><body>app<script>setTimeout (function () { location.href = '/slow';"
                                             " setTimeout (function () { location.href = '/other.html'; }, 300); }, 500);"
                                             "</script></body></html>", 0, false, "text/html" });
            server->set ("/slow", { 200, {}, 0, true });
            server->set ("/other.html", { 200, "<html><body>the other page</body></html>", 0, false, "text/html" });
        }

        startThread();
    }

    ~OfflineEndToEnd() override { stopThread (60000); }

private:
    static constexpr int blockSize = 256;
    static constexpr double sampleRate = 48000.0;

    void run() override
    {
        onMessageThread ([this] { processor = std::make_unique<BrelvonProcessor> (ports.createSystem()); });
        processor->prepareToPlay (sampleRate, blockSize);

        const auto opened = Clock::now();
        onMessageThread ([this] { openEditor(); });

        if (kind == "given-up-load")
        {
            checkGivenUpLoad();
            onMessageThread ([this] { closeEditor(); });
            checks.finish();
            return;
        }

        // A failure the web view reports at once must bring the studio well
        // within the first-open bound; a silent server only after the editor's
        // load time-out.
        const auto bound = kind == "never-answers" ? BrelvonEditor::Browser::appLoadTimeoutMs + 10000 : 10000;
        const auto state = waitForBuiltInStudio (bound);
        const auto seconds = std::chrono::duration<double> (Clock::now() - opened).count();
        if (isBuiltInStudio (state))
            std::cout << "the built-in studio was up " << seconds << " s after the editor opened (" << kind << ")" << std::endl;

        if (checkBuiltInStudio (state, "the editor opens on the built-in studio within " + juce::String (bound / 1000) + " s"))
        {
            checkShownOnce ("the editor navigated to the offline page once");
            screenshot ("offline-" + kind);

            if (kind == "first-open")
            {
                checkToneByClick();
                checkTryAgain();
            }
        }

        onMessageThread ([this] { closeEditor(); });
        processor->releaseResources();
        checks.finish();
    }

    void openEditor()
    {
        editor.reset (processor->createEditor());
        window = showInWindow (*editor, "Brelvon offline end-to-end", juce::Point<int> { 40, 40 });
        browser = findWebBrowser (*editor);
    }

    void closeEditor()
    {
        browser = nullptr;
        window.reset();
        editor.reset();
    }

    static void onMessageThread (std::function<void()> work) { editor_harness::onMessageThread (std::move (work), 10000); }

    juce::var pageState()
    {
        const auto value = evaluate (browser, pageProbe);
        return value.has_value() ? juce::JSON::parse (juce::URL::removeEscapeChars (value->toString())) : juce::var();
    }

    static bool isBuiltInStudio (const juce::var& s)
    {
        return s["href"] == offlineAddress && (bool) s["builtIn"] && (bool) s["connected"] && (int) s["tones"] == 265;
    }

    juce::var waitForBuiltInStudio (int timeoutMs, const juce::var& unlessMarker = {})
    {
        juce::var state;

        for (const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs); Clock::now() < end; juce::Thread::sleep (100))
        {
            state = pageState();

            if (isBuiltInStudio (state) && (unlessMarker.isVoid() || state["marker"] != unlessMarker))
                break;
        }

        return state;
    }

    // afterTry: the page comes after a "Try again", and says what it found.
    bool checkBuiltInStudio (const juce::var& state, const juce::String& what, bool afterTry = false)
    {
        const auto shown = checks.expect (isBuiltInStudio (state), what, json (state));
        const auto notice = state["notice"].toString();
        checks.expect (afterTry ? notice.startsWith ("Tried again at ")
                                      && notice.contains ("the studio service still cannot be reached. This is the studio built into Brelvon")
                                : notice.startsWith ("You're offline right now. This is the studio built into Brelvon"),
                       afterTry ? "it says when it tried again, that the service still cannot be reached, and that it is the built-in copy"
                                : "it says that it is the built-in copy and that the user is offline",
                       json (state["notice"]));
        checks.expect (state["errorText"].isVoid(), "no error text is on the page", json (state["errorText"]));
        return shown;
    }

    // Marks the page and looks again a while later: a second navigation to the
    // offline page, however late, would have replaced the marked page.
    void checkShownOnce (const juce::String& what)
    {
        const auto marker = "shown " + juce::String (++markers);
        evaluate (browser, "window.offlineMarker = '" + marker + "'; 0");
        juce::Thread::sleep (2000);

        const auto state = pageState();
        checks.expect (isBuiltInStudio (state) && state["marker"] == marker, what, json (state));
    }

    juce::MidiBuffer runBlock()
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        processor->processBlock (audio, midi);
        return midi;
    }

    // The centre of the element on the screen, found through the page.
    std::optional<juce::Point<int>> screenPointOf (const juce::String& selector)
    {
        const auto centre = evaluate (browser, "(function () { var e = document.querySelector ('" + selector + "');"
                                               " e.scrollIntoView ({ block: 'center' }); var r = e.getBoundingClientRect();"
                                               " return [Math.round (r.left + Math.min (20, r.width / 2)), Math.round (r.top + r.height / 2)]; })()");
        juce::Point<int> origin;
        onMessageThread ([&] { origin = browser->getScreenPosition(); });

        if (! centre.has_value() || centre->size() != 2)
            return std::nullopt;

        return origin + juce::Point<int> ((int) (*centre)[0], (int) (*centre)[1]);
    }

    void checkToneByClick()
    {
        const auto where = screenPointOf (".tone[data-id=\"gm2:121:1:14\"] .pick");
        runBlock();
        checks.expect (where.has_value() && clickOnScreen (*where, 10000), "xdotool clicks Church Bells in the built-in studio");

        bool stored = false;
        for (int i = 0; i < 100 && ! stored; ++i, juce::Thread::sleep (50))
            stored = processor->getTone()["name"].toString() == "Church Bells";

        checks.expect (stored, "the clicked tone reaches the processor", juce::JSON::toString (processor->getTone(), true));
        checks.equal (describe (runBlock()), "b00079@0 | b02001@0 | c00e@0",
                      "the next block starts with its Bank Select and Program Change");

        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        const auto tone = juce::JSON::parse (saved.toString())["tone"];
        checks.expect (tone["name"] == "Church Bells" && (int) tone["msb"] == 121 && (int) tone["lsb"] == 1 && (int) tone["pc"] == 14,
                       "the saved state holds the tone", saved.toString());
    }

    // Still no network: the retry fails like the first load and shows the
    // built-in studio again, once.
    void checkTryAgain()
    {
        const auto before = pageState()["marker"];
        const auto where = screenPointOf ("#bv-offline-retry");
        checks.expect (where.has_value() && clickOnScreen (*where, 10000), "xdotool clicks Try again");

        const auto state = waitForBuiltInStudio (10000, before);
        if (checkBuiltInStudio (state, "Try again fails again and shows the built-in studio afresh", true))
            checkShownOnce ("after the retry the editor navigated to the offline page once");
    }

    void checkGivenUpLoad()
    {
        juce::var state;

        for (int waited = 0; waited < 10000 && ! state["href"].toString().endsWith ("/other.html"); waited += 100, juce::Thread::sleep (100))
            state = pageState();

        juce::Thread::sleep (2000);
        state = pageState();
        checks.expect (state["href"].toString().endsWith ("/other.html") && server->requestedPaths().contains ("/slow"),
                       "a load given up for another is no network error: the view shows the other page, not the offline one",
                       json (state));
    }

    void screenshot (const juce::String& name)
    {
        juce::Rectangle<int> area;
        onMessageThread ([&] { area = editor->getScreenBounds(); });
        juce::Thread::sleep (500);   // the last frame painted
        const auto file = shots.getChildFile (name + ".png");
        checks.expect (saveScreenshot (area, file), "screenshot " + file.getFullPathName());
    }

    const juce::String kind;
    const juce::File shots;
    std::unique_ptr<LocalHttpServer> server;
    Checks checks;
    FakeMidiOutputs ports { { "Digital Piano MIDI 1" } };
    std::unique_ptr<BrelvonProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    juce::WebBrowserComponent* browser = nullptr;
    int markers = 0;
};
} // namespace

int main (int argc, char* argv[])
{
    return runApplication (argc, argv, "Brelvon offline end-to-end", [] (const juce::StringArray& args)
    {
        const auto valueOf = [&args] (const char* name) { return args.indexOf (name) >= 0 ? args[args.indexOf (name) + 1] : juce::String(); };
        return std::make_shared<OfflineEndToEnd> (valueOf ("--kind"), juce::File (valueOf ("--shots")), valueOf ("--port").getIntValue());
    });
}
