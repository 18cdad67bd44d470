// Navigation in a real web view: the editor opens on an app address whose port
// refuses connections, so the offline page comes up; then the cached offline
// page, the retry, the update notice, refused addresses, which documents may
// call native functions, loads a page starts by itself and a refused redirect.
// A recording stand-in for "xdg-open" first on the PATH shows what would have
// been handed to the system's browser.
//
// brelvon_navigation_e2e --port N   (the port of "BRELVON_URL")

#include "tests/support/LocalHttpServer.h"

#include "common/DataFolder.h"
#include "editor/AppAddress.h"
#include "editor/BrelvonEditor.h"
#include "editor/OfflineResources.h"
#include "processor/BrelvonProcessor.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeMidiOutputSystem.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdlib>
#include <functional>

namespace
{
using namespace editor_harness;

// Records every address handed to the system's browser instead of opening it.
class BrowserStandIn
{
public:
    // Puts a small shell script named "xdg-open" in a temporary folder and that folder first on
    // this process's PATH, which later children inherit. Each call appends its first argument to
    // the log as one line, so the log lists the addresses in the order they were written.
    BrowserStandIn()
    {
        folder.createDirectory();
        const auto script = folder.getChildFile ("xdg-open");
        // No byte order mark and plain "\n" endings: the file has to begin with "#!", and a "\r"
        // after "/bin/sh" would be taken as part of the interpreter's name.
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.getFullPathName() + "'\n", false, false, "\n");
        // Without this the search along the PATH would pass the script over and could find the
        // real program.
        script.setExecutePermission (true);
        setenv ("PATH", (folder.getFullPathName() + ":" + juce::String (std::getenv ("PATH"))).toRawUTF8(), 1);
    }

    ~BrowserStandIn() { folder.deleteRecursively(); }

    // Before the first hand-off there is no log; that reads as an empty text and gives an empty
    // list.
    juce::StringArray opened() const
    {
        auto lines = juce::StringArray::fromLines (log.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    // What was opened after the first `before` addresses.
    juce::StringArray openedSince (int before) const
    {
        // The log only grows, so a count taken earlier works as a bookmark: with before = 2 and
        // three lines logged, the third is returned.
        auto lines = opened();
        lines.removeRange (0, before);
        return lines;
    }

    // The same, once something new was opened or timeoutMs have passed.
    juce::StringArray firstOpenedSince (int before, int timeoutMs) const
    {
        // Reads once before any waiting, then every 100 ms. It returns as soon as one new address
        // is there, so a second one on its way may be missing from the result.
        auto lines = openedSince (before);

        for (int waited = 0; waited < timeoutMs && lines.isEmpty(); waited += 100)
        {
            juce::Thread::sleep (100);
            lines = openedSince (before);
        }

        return lines;
    }

private:
    // createTempFile just picks an unused name, hence the createDirectory in the constructor. The
    // log's path is built from this member, which therefore has to be declared first.
    const juce::File folder = juce::File::createTempFile ("browser-stand-in");
    const juce::File log = folder.getChildFile ("opened.txt");
};

// The built-in studio and the cached page both appear under this one address, so the checks tell
// them apart by title and content.
const juce::String offlineAddress = juce::WebBrowserComponent::getResourceProviderRoot() + "offline";

class NavigationEndToEnd : private juce::Thread
{
public:
    explicit NavigationEndToEnd (int port)
        : juce::Thread ("navigation e2e driver"),
          server (juce::File (BRELVON_NAVIGATION_PAGE_FOLDER), port)
    {
        startThread();
    }

    ~NavigationEndToEnd() override { stopThread (60000); }

private:
    void run() override
    {
        onMessageThread ([this] { openEditor(); });

        if (checkRefusedLoadShowsTheOfflinePage())
        {
            checkSecondFailureLeavesTheOfflinePage();
            checkRetryShowsTheCachedPageWithItsScripts();
            checkRetryReturnsToTheAppAddress();
            checkUpdateNotice();
            checkNewWindowLinksOpenOutside();
            checkRefusedAddressesKeepThePage();
            checkFramesCannotCallNativeFunctions();
            checkDocumentsWithoutAnOriginCannotCall();
            checkLoadsThePageStartsAreJustRefused();
            checkRefusedLinkTheUserClicksGoesOutAsWritten();
            checkLoadsAScriptStartsInAClickAreJustRefused();
            checkRefusedRedirectKeepsThePage();
            checkHandOffsLeaveNoZombies();
        }

        onMessageThread ([this] { closeEditor(); });
        server.stop();

        checks.finish();
    }

    // Makes a new processor along with the editor, so a reopened editor carries nothing over in
    // memory. The browser pointer is looked up anew each time, since it belongs to the editor.
    void openEditor()
    {
        processor = std::make_unique<BrelvonProcessor> (ports.createSystem());
        editor.reset (processor->createEditor());

        window = showInWindow (*editor, "Brelvon navigation", std::nullopt);
        browser = findWebBrowser (*editor);
    }

    // The pointer is cleared first because the browser it names goes away with the editor; the
    // window, the editor and the processor follow, each before what it depends on.
    void closeEditor()
    {
        browser = nullptr;
        window.reset();
        editor.reset();
        processor.reset();
    }

    // At most 10 s, so a stuck message thread ends the run with failed checks.
    static void onMessageThread (std::function<void()> work) { editor_harness::onMessageThread (std::move (work), 10000); }

    std::optional<juce::var> evaluate (const juce::String& script) { return editor_harness::evaluate (browser, script); }

    // The page's address, title, the marker a test left in it and whatever
    // else the expression gives, once the document has loaded.
    juce::var pageState (const juce::String& extra = "null")
    {
        // `extra` is pasted in as a JavaScript expression and evaluated in the page. While the
        // document is still loading the script gives an empty string, which parses to a void var,
        // so callers can tell "not yet" from a real state with isObject().
        const auto value = evaluate ("document.readyState === 'complete' ? encodeURIComponent (JSON.stringify ({ href: location.href,"
                                     " title: document.title, marker: window.navMarker || null,"
                                     " text: document.body ? document.body.textContent : '', extra: " + extra + " })) : ''");
        // removeEscapeChars reads a bare plus as a space, but encodeURIComponent writes a plus as
        // %2B, so the text comes back unchanged.
        return value.has_value() ? juce::JSON::parse (juce::URL::removeEscapeChars (value->toString())) : juce::var();
    }

    // Polls every 100 ms until `wanted` accepts the state. On a timeout it returns the last state
    // seen, wanted or not, so callers have to check the result again; that also lets a failed
    // check print what the page really showed.
    juce::var waitForPage (std::function<bool (const juce::var&)> wanted, const juce::String& extra = "null", int timeoutMs = 30000)
    {
        juce::var state;

        for (auto waited = 0; waited < timeoutMs; waited += 100)
        {
            state = pageState (extra);

            if (state.isObject() && wanted (state))
                break;

            juce::Thread::sleep (100);
        }

        return state;
    }

    // With nothing downloaded yet, the offline page is the studio built into
    // the deliverable, saying that it is and that the user is offline.
    bool checkRefusedLoadShowsTheOfflinePage()
    {
        // Gives ["built-in", true] for the built-in copy with its notice visible. The second value
        // is needed because textContent also includes the text of hidden elements.
        const juce::String builtInStudio = "[document.documentElement.getAttribute ('data-brelvon-copy'),"
                                           " ! document.getElementById ('bv-offline').hidden]";
        const auto state = waitForPage ([] (const juce::var& s)
        {
            return s["href"] == offlineAddress && s["text"].toString().contains ("You're offline right now.");
        }, builtInStudio);

        checks.expect (state["href"] == offlineAddress && state["title"] == "Brelvon Studio"
                           && json (state["extra"]) == json (juce::JSON::parse (R"(["built-in",true])"))
                           && state["text"].toString().contains ("You're offline right now. This is the studio built into Brelvon"),
                       "a refused load of the app address shows the built-in studio with its offline notice", json (state));
        // Only the address decides whether the run goes on; a wrong title or text fails its check
        // but leaves the later ones worth running.
        return state["href"] == offlineAddress;
    }

    // A failed load leaves the view on the page it showed (WebKit shows no
    // error page of its own), so the marked page must still be there: a freshly
    // loaded offline page would mean the editor navigated again.
    void checkSecondFailureLeavesTheOfflinePage()
    {
        // The marker lives in the document's window object, so any new load, even of the same
        // address, loses it. The closing 0 gives the script a plain value as its result.
        evaluate ("window.navMarker = 'first offline page'; 0");
        onMessageThread ([this] { browser->goToURL (appAddress); });
        // Nothing signals that a reload did not happen, so the check allows a fixed time for a
        // wrong one to show itself.
        juce::Thread::sleep (2000);

        const auto state = pageState();
        checks.expect (state["href"] == offlineAddress && state["marker"] == "first offline page",
                       "a second failure while the offline page is shown does not load it again", json (state));
    }

    // The cached page and each of its scripts carry text beyond ASCII as UTF-8,
    // as the service delivers them: typographic quotes, a dash and a character
    // of four bytes.
    void checkRetryShowsTheCachedPageWithItsScripts()
    {
        const auto beyondAscii = juce::String::fromUTF8 ("“quoted” — 𝄞");
        juce::String page = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Cached app</title>";

        for (const auto& path : studioScriptPaths())
            page << "<script src=\"" << path << "\"></script>";

        page << "</head><body><p>cached copy " << beyondAscii << "</p>" << juce::String::repeatedString ("<!-- padding -->", 80) << "</body></html>";
        getDataFolder().getChildFile ("offline.html").replaceWithText (page);

        // Long enough to count as usable downloads, which come before the built-in scripts.
        for (const auto& path : studioScriptPaths())
            getDataFolder().getChildFile (offlineCacheFileName (path))
                .replaceWithText ("window.cachedScripts = (window.cachedScripts || []).concat (['" + path + "']);\n"
                                  "window.scriptsSay = (window.scriptsSay || []).concat (['" + beyondAscii + "']);\n"
                                  + juce::String::repeatedString ("// downloaded\n", 20));

        evaluate ("BrelvonHost.retryOnline(); 0");

        const auto state = waitForPage ([] (const juce::var& s) { return s["title"] == "Cached app"; });

        checks.expect (state["href"] == offlineAddress && state["title"] == "Cached app" && state["marker"].isVoid(),
                       "after retryOnline a new failure shows the offline page again, now the cached one", json (state));

        // The view keeps the scripts the built-in studio loaded under the same
        // addresses for as long as it lives; a new editor's view asks again.
        onMessageThread ([this] { closeEditor(); openEditor(); });

        const auto reopened = waitForPage ([] (const juce::var& s)
        {
            return s["title"] == "Cached app" && s["extra"]["scripts"].size() == 4;
        }, "{ scripts: window.cachedScripts || [], say: window.scriptsSay || [] }");

        checks.expect (json (reopened["extra"]["scripts"]) == json (juce::JSON::parse (R"(["/studio/bv-theme.js","/studio/bv-menu-tiles.js",)"
                                                                                     R"("/studio/bv-menu-icons.js","/studio/plugin/connect.js"])")),
                       "the cached page's four scripts are served from the cache", json (reopened["extra"]));

        checks.expect (reopened["text"].toString().contains ("cached copy " + beyondAscii)
                           && json (reopened["extra"]["say"]) == json (juce::Array<juce::var> { beyondAscii, beyondAscii, beyondAscii, beyondAscii }),
                       "the cached page and each of its scripts read as written, beyond ASCII too", json (reopened));
    }

    // From here on the app address can be reached. The page's own report, and not just its
    // address, shows that it loaded, ran its script and found the bridge.
    void checkRetryReturnsToTheAppAddress()
    {
        checks.expect (server.start(), "the test server listens on the app address's port");
        evaluate ("BrelvonHost.retryOnline(); 0");

        const auto loaded = server.takeReport ("loaded", 30000);
        checks.expect (loaded.has_value() && (*loaded)["href"] == appAddress && (bool) (*loaded)["bridge"],
                       "retryOnline returns to the app address", loaded ? json (*loaded) : "no page loaded");
    }

    // querySelectorAll finds each element with the id, where getElementById would stop at the
    // first, so a banner inserted twice shows up as two texts. When none appears the call lasts
    // the whole timeout.
    juce::var banners (int timeoutMs)
    {
        return waitForPage ([] (const juce::var& s) { return s["extra"].size() > 0; },
                            "Array.prototype.map.call (document.querySelectorAll ('#bv-update'), function (b) { return b.textContent; })",
                            timeoutMs)["extra"];
    }

    // The answer to nav.info() comes back as a report to the server, not as the script's result,
    // so the script just starts the call.
    std::optional<juce::var> pageInfo()
    {
        evaluate ("nav.info(); 0");
        return server.takeReport ("info", 10000);
    }

    // Two documents with different versions, 0.4.1 while hidden and 0.4.0 while shown, so a banner
    // or an answer can be traced to the announcement it came from.
    void checkUpdateNotice()
    {
        const auto hiddenDocument = juce::JSON::parse (R"({"latest":"0.4.1","url":"https://brelvon.studio/get"})");
        const auto document = juce::JSON::parse (R"({"latest":"0.4.0","url":"https://brelvon.studio/get","notes":"n"})");

        // Hiding, announcing and showing form one job, so no other message is handled while the
        // browser is hidden.
        onMessageThread ([this, hiddenDocument]
        {
            browser->setVisible (false);
            dynamic_cast<BrelvonEditor*> (editor.get())->announceUpdate (hiddenDocument);
            browser->setVisible (true);
        });

        // Proving that no banner comes takes the full 2 s, about 20 tries.
        const auto hiddenBanners = banners (2000);
        checks.expect (hiddenBanners.size() == 0, "an update announced while the browser is hidden shows no banner",
                       json (hiddenBanners));

        const auto hiddenInfo = pageInfo();
        checks.expect (hiddenInfo.has_value() && json ((*hiddenInfo)["update"]) == json (hiddenDocument),
                       "info still reports the version document announced while hidden",
                       hiddenInfo ? json (*hiddenInfo) : "no answer");

        // Both calls run in one job, so the second comes before the message thread can handle
        // anything else.
        onMessageThread ([this, document]
        {
            auto* brelvonEditor = dynamic_cast<BrelvonEditor*> (editor.get());
            brelvonEditor->announceUpdate (document);
            brelvonEditor->announceUpdate (document);
        });

        const auto shown = banners (10000);
        checks.expect (json (shown) == json (juce::var (juce::Array<juce::var> { juce::String::fromUTF8 ("\xe2\x9c\xa8 Brelvon 0.4.0 is ready \xc2\xb7 click to update") })),
                       "two bvUpdate events show exactly one banner with its text", json (shown));

        // The document announced last counts, even though its version is lower than the hidden
        // one's.
        const auto info = pageInfo();
        checks.expect (info.has_value() && json ((*info)["update"]) == json (document),
                       "info reports the announced version document", info ? json (*info) : "no answer");
    }

    // The web view reports a new-window request only for a real click, so the
    // pointer is moved and clicked through the X server.
    void clickLink (const juce::String& id)
    {
        // The link's centre is measured inside the page and then moved by the browser's place on
        // the screen: a link from 10 to 110 across in a browser at x = 20 is clicked at x = 60 +
        // 20 = 80. If the page gives no pair of numbers, as when the id does not exist, nothing is
        // clicked and the caller's check fails or finds nothing opened.
        const auto centre = evaluate ("(function () { var r = document.getElementById ('" + id + "').getBoundingClientRect();"
                                      " return [Math.round (r.left + r.width / 2), Math.round (r.top + r.height / 2)]; })()");
        juce::Point<int> origin;
        onMessageThread ([&] { origin = browser->getScreenPosition(); });

        if (! centre.has_value() || centre->size() != 2)
            return;

        clickOnScreen ({ origin.x + (int) (*centre)[0], origin.y + (int) (*centre)[1] }, 5000);
    }

    void checkNewWindowLinksOpenOutside()
    {
        const auto before = standIn.opened().size();
        evaluate ("window.navMarker = 'app page'; 0");

        clickLink ("service-link");
        // Waits for the first link's hand-off before the second click, so the two cannot be
        // confused.
        standIn.firstOpenedSince (before, 5000);

        clickLink ("ftp-link");
        // No hand-off is expected, so there is nothing to wait for but time.
        juce::Thread::sleep (1500);

        // The list has to match exactly: a missing address fails the check, and so does an
        // additional one.
        const auto opened = standIn.openedSince (before);
        checks.expect (opened == juce::StringArray ({ "https://brelvon.studio/news" }),
                       "a new-window link opens outside even to the service; one of another scheme nowhere",
                       opened.joinIntoString (", "));

        const auto state = pageState();
        checks.expect (state["href"] == appAddress && state["marker"] == "app page",
                       "new-window links leave the page where it is", json (state));
    }

    // A page's own location changes are no link the user followed, however
    // the script came to run.
    void checkRefusedAddressesKeepThePage()
    {
        // A location change the page has not started yet is dropped for the
        // next one, so each is given the time to be decided.
        const auto before = standIn.opened().size();

        for (const auto* address : { "https://evil.example/landing?x=1", "https://brelvon.studio@evil.example/", "file:///etc/hostname" })
        {
            evaluate ("window.navMarker = 'app page'; location.href = '" + juce::String (address) + "'; 0");
            juce::Thread::sleep (1500);
        }

        const auto state = pageState();
        checks.expect (state["href"] == appAddress && state["marker"] == "app page",
                       "refused https and file addresses leave the page where it is", json (state));

        const auto opened = standIn.openedSince (before);
        checks.expect (opened.isEmpty(), "refused addresses a page goes to by itself open nothing outside",
                       opened.joinIntoString (", "));
    }

    // WebKit counts what a script starts while it handles a click as the
    // user's: frames, a location change a moment later, a link's click() and
    // a form's submit(). None of them is a link the user followed.
    void checkLoadsAScriptStartsInAClickAreJustRefused()
    {
        const auto before = standIn.opened().size();
        evaluate ("window.navMarker = 'app page'; 0");

        clickLink ("frames-button");
        juce::Thread::sleep (2000);
        clickLink ("script-button");
        juce::Thread::sleep (2000);

        const auto opened = standIn.openedSince (before);
        checks.expect (opened.isEmpty(), "three refused frames and a location change made in one click, a script's "
                                         "link click and form submit open nothing outside", opened.joinIntoString (", "));

        const auto state = pageState ("document.querySelectorAll ('iframe').length");
        checks.expect (state["href"] == appAddress && state["marker"] == "app page" && (int) state["extra"] == 3,
                       "and the page stays, with its three empty frames", json (state));
    }

    // A native call that takes effect: the page's stored state, saved and read
    // back through the main frame's page.
    static juce::String directCall (const juce::String& state)
    {
        // Posts straight to the web view's message handler, past the BrelvonHost functions.
        // `state` is put between single quotes as it is, so it must hold no quotes or backslashes.
        // There is no closing semicolon; callers add their own.
        return "window.webkit.messageHandlers.__JUCE__.postMessage (JSON.stringify ({ eventId: '__juce__invoke',"
               " payload: { name: 'bvSaveState', params: ['" + state + "'], resultId: 7 } }))";
    }

    // Reads through the app page's `nav` object, so that page has to be showing. A missing answer
    // gives a text that no check saves, so it cannot pass for the expected state.
    juce::String storedUiState()
    {
        evaluate ("nav.loadState(); 0");
        const auto state = server.takeReport ("state", 10000);
        return state.has_value() ? (*state)["ui"].toString() : "(no answer)";
    }

    juce::String pageAddress (const juce::String& file) const
    {
        return appAddress.upToLastOccurrenceOf ("/", true, false) + file;
    }

    // The marker has to be gone as well, or a marked app page that is still showing would be taken
    // for the fresh load.
    bool returnToTheAppPage()
    {
        onMessageThread ([this] { browser->goToURL (appAddress); });
        const auto state = waitForPage ([] (const juce::var& s) { return s["href"] == appAddress && s["marker"].isVoid(); });
        return state["href"] == appAddress;
    }

    // Any frame can reach the web view's message handler directly; the main
    // frame's page is the only one whose calls arrive.
    void checkFramesCannotCallNativeFunctions()
    {
        // Saves a known state the permitted way. It is the baseline for this check and the next:
        // any forbidden call that got through would overwrite it.
        evaluate ("nav.saveState ('main page state'); 0");
        const auto saved = server.takeReport ("saved", 10000);
        checks.equal (saved.has_value() ? json (*saved) : "no answer", json (R"({"answer":true})"), "the main frame's page calls native functions");

        // The native call comes first and the report after it, so an arriving report proves that
        // the script got past the call. Without it, an unchanged state might just mean that the
        // frame never ran. A plain text POST is sent from a foreign origin without asking the
        // server first.
        const auto dataFrameScript = directCall ("from a data frame")
                                   + "; var r = new XMLHttpRequest(); r.open ('POST', '" + pageAddress ("report/dataframe") + "'); r.send ('null');";
        // JSON::toString turns the frame's script into a quoted JavaScript string, so its own
        // quotes do not end the literal it is pasted into.
        evaluate ("(function () {"
                  " var data = document.createElement ('iframe');"
                  " data.src = 'data:text/html,' + encodeURIComponent ('<script>' + " + juce::JSON::toString (dataFrameScript) + " + '</scr' + 'ipt>');"
                  " document.body.appendChild (data);"
                  " var own = document.createElement ('iframe'); own.src = 'frame.html'; document.body.appendChild (own);"
                  " return 0; })()");

        const auto dataFrame = server.takeReport ("dataframe", 10000);
        const auto ownFrame = server.takeReport ("frame", 10000);
        checks.expect (dataFrame.has_value() && ownFrame.has_value(), "a 'data:' frame and a frame of the app's origin load and send");
        juce::Thread::sleep (1000);

        // Read after both reports and another second, which gives a call that did get through the
        // time to be stored.
        checks.equal (storedUiState(), "main page state", "no frame, of any origin, can call a native function");
    }

    // "data:" and "about:" documents may load in the main frame and get the
    // bridge script, but what they send never arrives.
    void checkDocumentsWithoutAnOriginCannotCall()
    {
        const auto report = "var r = new XMLHttpRequest(); r.open ('POST', '" + pageAddress ("report/datapage") + "'); r.send ('null');";
        // Tries both ways in, the BrelvonHost function and the handler itself, before it reports.
        const auto dataPage = "data:text/html," + juce::URL::addEscapeChars ("<script>BrelvonHost.saveState ('from a data page'); "
                                                                            + directCall ("from a data page") + "; " + report + "</script>", false);
        onMessageThread ([this, dataPage] { browser->goToURL (dataPage); });
        checks.expect (server.takeReport ("datapage", 10000).has_value(), "a 'data:' page loads in the main frame and sends");

        onMessageThread ([this] { browser->goToURL ("about:blank"); });
        const auto blank = waitForPage ([] (const juce::var& s) { return s["href"] == "about:blank"; });
        // A blank page has no script of its own, so the calls are made from outside. The guard
        // skips the BrelvonHost call where that object is missing, so that the direct one is still
        // tried.
        evaluate ("window.BrelvonHost && BrelvonHost.saveState ('from about:blank'); " + directCall ("from about:blank") + "; 0");
        juce::Thread::sleep (1000);

        // The app page has to be back before the stored state is read, as the reading uses its
        // script.
        checks.expect (returnToTheAppPage(), "the app page loads again", json (blank));
        checks.equal (storedUiState(), "main page state", "'data:' and 'about:' documents in the main frame cannot call native functions");
    }

    // Loads a test page that starts loads by itself, waits for the page's
    // report, marks the page and leaves it the time to start them.
    bool loadAndLetRun (const juce::String& file, const juce::String& report, const juce::String& marker)
    {
        // The marker is set after the report, when the new document is surely there, and before
        // the wait, so that a load that replaces the page during the wait also removes the marker.
        onMessageThread ([this, file] { browser->goToURL (pageAddress (file)); });
        const auto reported = server.takeReport (report, 30000).has_value();
        evaluate ("window.navMarker = '" + marker + "'; 0");
        juce::Thread::sleep (2500);
        return reported;
    }

    void checkLoadsThePageStartsAreJustRefused()
    {
        const auto before = standIn.opened().size();
        checks.expect (loadAndLetRun ("refusals.html", "refusals", "refusals page"),
                       "the page with refused frames, object, embed, form and refresh loads");

        const auto state = pageState();
        checks.expect (state["title"] == "Brelvon refused loads" && state["marker"] == "refusals page",
                       "refused loads that a page starts by itself leave it where it is", json (state));

        // Read after loadAndLetRun's wait, so hand-offs started by the page have had time to reach
        // the log.
        const auto opened = standIn.openedSince (before);
        checks.expect (opened.isEmpty(), "refused frames, an object, an embed, a form sent by script and a refresh open nothing outside",
                       opened.joinIntoString (", "));
    }

    void checkRefusedLinkTheUserClicksGoesOutAsWritten()
    {
        // The check before left another test page showing, and the link to click is on the app
        // page.
        if (! returnToTheAppPage())
            return;

        const auto before = standIn.opened().size();
        evaluate ("window.navMarker = 'app page'; 0");
        clickLink ("outside-link");

        const auto opened = standIn.firstOpenedSince (before, 5000);
        // The bare "&", the fragment and the "%20" would each change if the address were decoded,
        // encoded again or cut on its way to the browser.
        checks.expect (opened == juce::StringArray ({ "https://evil.example/landing?a&b=1#part%20two" }),
                       "a refused link the user clicks opens outside exactly as written", opened.joinIntoString (", "));

        const auto state = pageState();
        checks.expect (state["href"] == appAddress && state["marker"] == "app page", "and the page stays", json (state));
    }

    // The server sends a navigation of the app's origin on to a refused address:
    // the load is refused, which is no network failure.
    void checkRefusedRedirectKeepsThePage()
    {
        const auto before = standIn.opened().size();
        checks.expect (loadAndLetRun ("redirected.html", "redirected", "redirecting page"),
                       "the page that moves on to a redirect loads");

        const auto state = pageState();
        checks.expect (state["href"] == pageAddress ("redirected.html") && state["marker"] == "redirecting page",
                       "a redirect to a refused address leaves the page where it is, not on the offline page", json (state));
        // Without this, a page that never asked for the redirect would pass the checks on staying
        // in place.
        checks.expect (server.getRequestCount ("/redirect") >= 1, "the server was asked for the redirect");

        const auto opened = standIn.openedSince (before);
        checks.expect (opened.isEmpty(), "a redirect the page started opens nothing outside", opened.joinIntoString (", "));
    }

    // A zombie is a child that has ended but whose parent has not collected its exit status, so
    // each hand-off without that step would leave one behind.
    void checkHandOffsLeaveNoZombies()
    {
        const auto zombies = zombieChildren();
        checks.expect (zombies.isEmpty(), "the hand-offs to the system's browser leave no zombie process",
                       zombies.joinIntoString (", "));
    }

    // The first member, so the PATH is changed before the driver thread can open an editor, and
    // the folder is deleted after the other members are gone.
    BrowserStandIn standIn;
    Checks checks;
    LocalHttpServer server;
    FakeMidiOutputs ports { { "Digital Piano MIDI 1" } };
    std::unique_ptr<BrelvonProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    // Not owned: it points into the open editor and is null while there is none.
    juce::WebBrowserComponent* browser = nullptr;
};

} // namespace

int main (int argc, char* argv[])
{
    return runApplication (argc, argv, "Brelvon navigation end-to-end", [] (const juce::StringArray& args)
    {
        return std::make_shared<NavigationEndToEnd> (args[args.indexOf ("--port") + 1].getIntValue());
    });
}
