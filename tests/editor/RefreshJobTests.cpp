#include "editor/OfflineResources.h"
#include "common/DataFolder.h"
#include "editor/UpdateCheck.h"
#include "tests/support/LocalHttpServer.h"

#include <BrelvonIdentity.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
juce::String textOfLength (int length, const juce::String& containing = {})
{
    return containing + juce::String::repeatedString ("a", length - containing.length());
}

juce::String scriptOfLength (int length)
{
    return "window.x = 1;\n" + juce::String::repeatedString ("/", length - 14);
}

juce::String appPageOfLength (int length)
{
    const juce::String head = "<!doctype html>\n<html>\n<body>\n";
    const juce::String tail = "\n</body>\n</html>\n";
    return head + juce::String::repeatedString (".", length - head.length() - tail.length()) + tail;
}

juce::File cacheFile (const juce::String& name) { return getDataFolder().getChildFile (name); }

juce::String scriptCacheText (const juce::String& path) { return cacheFile (offlineCacheFileName (path)).loadFileAsString(); }

std::string toJson (const juce::var& value)
{
    return juce::JSON::toString (value, juce::JSON::FormatOptions{}.withSpacing (juce::JSON::Spacing::none)).toStdString();
}

class RefreshJobAgainstLocalServer : public testing::Test
{
protected:
    void SetUp() override { clearCache(); }
    void TearDown() override { clearCache(); }

    static void clearCache()
    {
        cacheFile ("offline.html").deleteFile();

        for (const auto& path : studioScriptPaths())
            cacheFile (offlineCacheFileName (path)).deleteFile();
    }

    ServiceSettings service (int timeoutMs = 2000) const { return { server.root(), timeoutMs, true }; }

    void runJob()
    {
        RefreshJob job;
        runOnlineRefresh (service(), job, alive, poster);
    }

    void checkVersionDocument (const juce::String& body)
    {
        server.set ("/plugin/version.json", { 200, body });
        RefreshJob job;
        checkForUpdate (service(), job, alive, poster);
    }

    LocalHttpServer server;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    std::vector<juce::var> posted;
    UpdatePoster poster = [this] (const juce::var& document) { posted.push_back (document); };
};

TEST_F (RefreshJobAgainstLocalServer, GoodBodiesAreCachedWithWindowsLineEnds)
{
    const auto page = appPageOfLength (1001);
    server.set ("/studio/plugin/app/", { 200, page });

    for (const auto& path : studioScriptPaths())
        server.set (path, { 200, scriptOfLength (201) + "// " + path });

    server.set ("/studio/plugin/connect.js", { 200, scriptOfLength (400) });
    server.set ("/plugin/version.json", { 200, R"({"latest":"0.4.0","url":"https://brelvon.studio/get","notes":["x"]})" });

    runJob();

    EXPECT_EQ (cacheFile ("offline.html").loadFileAsString(), page.replace ("\n", "\r\n"));
    EXPECT_EQ (scriptCacheText ("/studio/bv-theme.js"), (scriptOfLength (201) + "// /studio/bv-theme.js").replace ("\n", "\r\n"));
    EXPECT_EQ (scriptCacheText ("/studio/bv-menu-tiles.js"), (scriptOfLength (201) + "// /studio/bv-menu-tiles.js").replace ("\n", "\r\n"));
    EXPECT_EQ (scriptCacheText ("/studio/bv-menu-icons.js"), (scriptOfLength (201) + "// /studio/bv-menu-icons.js").replace ("\n", "\r\n"));
    EXPECT_EQ (scriptCacheText ("/studio/plugin/connect.js"), scriptOfLength (400).replace ("\n", "\r\n"));

    ASSERT_EQ (posted.size(), 1u);
    EXPECT_EQ (toJson (posted[0]), R"({"latest":"0.4.0","url":"https://brelvon.studio/get","notes":["x"]})");

    EXPECT_EQ (server.requestedPaths(), juce::StringArray ({ "/studio/plugin/app/", "/studio/bv-theme.js",
                                                              "/studio/bv-menu-tiles.js", "/studio/bv-menu-icons.js",
                                                              "/studio/plugin/connect.js", "/plugin/version.json" }));
}

TEST_F (RefreshJobAgainstLocalServer, BadBodiesLeaveTheOlderFilesInPlace)
{
    ASSERT_TRUE (cacheFile ("offline.html").replaceWithText ("older page"));

    for (const auto& path : studioScriptPaths())
        ASSERT_TRUE (cacheFile (offlineCacheFileName (path)).replaceWithText ("older " + path));

    server.set ("/studio/plugin/app/", { 200, textOfLength (1000, "<html>") });
    server.set ("/studio/bv-theme.js", { 200, textOfLength (200) });
    server.set ("/studio/bv-menu-tiles.js", { 200, textOfLength (5000, "x = '<html>';") });
    server.set ("/studio/bv-menu-icons.js", { 200, "" });
    // connect.js is not served: the server's short 404 page arrives instead.

    runJob();

    EXPECT_EQ (cacheFile ("offline.html").loadFileAsString(), "older page");

    for (const auto& path : studioScriptPaths())
        EXPECT_EQ (scriptCacheText (path), "older " + path);

    EXPECT_TRUE (posted.empty());
}

TEST_F (RefreshJobAgainstLocalServer, EachStepStandsOnItsOwn)
{
    server.set ("/studio/plugin/app/", { 200, textOfLength (5000, "<HTML>") });
    server.set ("/studio/bv-menu-icons.js", { 200, scriptOfLength (201) });
    server.set ("/plugin/version.json", { 200, R"({"latest":"1.0"})" });

    runJob();

    EXPECT_FALSE (cacheFile ("offline.html").exists());
    EXPECT_FALSE (cacheFile (offlineCacheFileName ("/studio/bv-theme.js")).exists());
    EXPECT_EQ (scriptCacheText ("/studio/bv-menu-icons.js"), scriptOfLength (201).replace ("\n", "\r\n"));
    EXPECT_EQ (posted.size(), 1u);
}

TEST_F (RefreshJobAgainstLocalServer, ContentTestsCountCharactersNotBytes)
{
    // 1001 characters, more than 1001 bytes in UTF-8.
    const auto page = appPageOfLength (1000).replaceFirstOccurrenceOf (".", juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9"));
    ASSERT_EQ (page.length(), 1001);
    server.set ("/studio/plugin/app/", { 200, page });

    const auto script = textOfLength (199, juce::String::fromUTF8 ("\xe2\x9c\xa8"));
    server.set ("/studio/bv-theme.js", { 200, script });

    runJob();

    EXPECT_EQ (cacheFile ("offline.html").loadFileAsString(), page.replace ("\n", "\r\n"));
    EXPECT_FALSE (cacheFile (offlineCacheFileName ("/studio/bv-theme.js")).exists());
}

LocalHttpServer::Reply redirectTo (const juce::String& location)
{
    LocalHttpServer::Reply reply;
    reply.status = 302;
    reply.headers = "Location: " + location + "\r\n";
    return reply;
}

// Only a 2xx answer counts: an error page with a usable body (a 503 page, a
// 404 JSON body) must not replace a good cached copy, which would then run
// with the native bridge.
class AnswerStatus : public RefreshJobAgainstLocalServer, public testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P (AnswerStatus, OnlyA2xxBodyIsKept)
{
    const auto [status, kept] = GetParam();
    ASSERT_TRUE (cacheFile ("offline.html").replaceWithText ("older page"));
    ASSERT_TRUE (cacheFile (offlineCacheFileName ("/studio/bv-theme.js")).replaceWithText ("older script"));

    server.set ("/studio/plugin/app/", { status, appPageOfLength (2000) });
    server.set ("/studio/bv-theme.js", { status, scriptOfLength (400) });
    server.set ("/plugin/version.json", { status, R"({"latest":"9.0"})" });
    runJob();

    EXPECT_EQ (cacheFile ("offline.html").loadFileAsString() != "older page", kept);
    EXPECT_EQ (scriptCacheText ("/studio/bv-theme.js") != "older script", kept);
    EXPECT_EQ (posted.size(), kept ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P (Statuses, AnswerStatus, testing::Values (
    std::pair { 200, true }, std::pair { 203, true }, std::pair { 299, true },
    std::pair { 300, false }, std::pair { 304, false }, std::pair { 404, false },
    std::pair { 410, false }, std::pair { 500, false }, std::pair { 503, false }));

// Where a redirect may lead: only within the asked origin, and never further
// than 5 steps. "@OTHER" in a case stands for the port of a second server on
// 127.0.0.1, which must never be asked for anything.
struct RedirectCase
{
    const char* location;
    bool kept;
};

void PrintTo (const RedirectCase& c, std::ostream* os) { *os << c.location; }

class RedirectTarget : public RefreshJobAgainstLocalServer, public testing::WithParamInterface<RedirectCase>
{
protected:
    juce::String withPorts (juce::String text) const
    {
        return text.replace ("OWN", juce::String (portOf (server))).replace ("OTHER", juce::String (portOf (other)));
    }

    static int portOf (const LocalHttpServer& s) { return s.root().fromLastOccurrenceOf (":", false, false).getIntValue(); }

    LocalHttpServer other;
};

TEST_P (RedirectTarget, IsFollowedOnlyWithinTheAskedOrigin)
{
    const auto script = scriptOfLength (400);

    for (auto* path : { "/studio/bv-theme.js", "/moved/theme.js", "/studio/theme.js", "/studio/bv-theme.js?v=2" })
        other.set (path, { 200, "foreign " + script });

    server.set ("/studio/bv-theme.js", redirectTo (withPorts (GetParam().location)));
    server.set ("/moved/theme.js", { 200, script });
    server.set ("/studio/theme.js", { 200, script });
    server.set ("/studio/bv-theme.js?v=2", { 200, script });

    RefreshJob job;
    const auto body = fetchText (service(), "/studio/bv-theme.js", DownloadLimits::script, job);

    EXPECT_EQ (body.has_value(), GetParam().kept);
    EXPECT_EQ (body.value_or (script), script);
    EXPECT_TRUE (other.requestedPaths().isEmpty()) << other.requestedPaths().joinIntoString (", ");
}

INSTANTIATE_TEST_SUITE_P (Locations, RedirectTarget, testing::Values (
    RedirectCase { "/moved/theme.js", true },
    RedirectCase { "theme.js", true },
    RedirectCase { "../moved/theme.js", true },
    RedirectCase { "?v=2", true },
    RedirectCase { "http://127.0.0.1:OWN/moved/theme.js", true },
    RedirectCase { "HTTP://127.0.0.1:OWN/moved/theme.js", true },
    RedirectCase { "http://127.0.0.1:OTHER/moved/theme.js", false },
    RedirectCase { "//127.0.0.1:OTHER/moved/theme.js", false },
    RedirectCase { "/\\127.0.0.1:OTHER/moved/theme.js", false },
    RedirectCase { "http://127.0.0.1:OWN@127.0.0.1:OTHER/moved/theme.js", false },
    RedirectCase { "http://127.0.0.1:OTHER\\@127.0.0.1:OWN/moved/theme.js", false },
    RedirectCase { "http://localhost:OWN/moved/theme.js", false },
    RedirectCase { "https://127.0.0.1:OWN/moved/theme.js", false },
    RedirectCase { "ftp://127.0.0.1:OWN/moved/theme.js", false },
    RedirectCase { "\x01 /moved/theme.js\x02", true },
    RedirectCase { "", false }));

TEST_F (RefreshJobAgainstLocalServer, RedirectsEndAfterFiveSteps)
{
    for (int step = 0; step < 6; ++step)
        server.set ("/step" + juce::String (step), redirectTo ("/step" + juce::String (step + 1)));

    server.set ("/step5", { 200, scriptOfLength (400) });
    server.set ("/step6", { 200, scriptOfLength (400) });

    RefreshJob job;
    EXPECT_TRUE (fetchText (service(), "/step0", DownloadLimits::script, job).has_value());
    EXPECT_FALSE (fetchText (service(), "/step0x", DownloadLimits::script, job).has_value());

    server.set ("/step5", redirectTo ("/step6"));
    EXPECT_FALSE (fetchText (service(), "/step0", DownloadLimits::script, job).has_value());
}

// The built-in service is reached over https only: a plain http root asks for
// nothing unless the settings allow it (a developer's local service).
TEST_F (RefreshJobAgainstLocalServer, PlainHttpOnlyWhereTheSettingsAllowIt)
{
    server.set ("/studio/plugin/app/", { 200, appPageOfLength (2000) });
    auto plain = service();
    plain.plainHttpAllowed = false;

    RefreshJob job;
    cacheOfflinePage (plain, job);
    EXPECT_FALSE (cacheFile ("offline.html").exists());
    EXPECT_TRUE (server.requestedPaths().isEmpty());

    cacheOfflinePage (service(), job);
    EXPECT_TRUE (cacheFile ("offline.html").exists());
}

// Plain http only reaches a service on this machine; nobody on the way can
// answer for it there.
TEST (ServiceSettings, PlainHttpOnlyForARootOnThisMachine)
{
    const struct { const char* root; bool plainHttp; } cases[] = {
        { "http://127.0.0.1:8765",            true },
        { "http://127.255.1.2",               true },
        { "http://localhost:8765",            true },
        { "http://LocalHost:8765",            true },
        { "http://[::1]:8765",                true },
        { "http://user@127.0.0.1:8765",       true },
        { "http://dev.example:8765",          false },
        { "http://192.168.1.20:8765",         false },
        { "http://128.0.0.1:8765",            false },
        { "http://127.0.0.1.evil.example",    false },
        { "http://localhost.evil.example",    false },
        { "http://127.0.0.1@evil.example",    false },
        { "http://127.1:8765",                false },
        { "http://0x7f.0.0.1:8765",           false },
        { "http://127.0.0.256",               false },
        { "http://[::2]:8765",                false },
        { "https://brelvon.studio",           false },
        { "not an address",                   false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (serviceSettingsFor (c.root).plainHttpAllowed, c.plainHttp) << c.root;
}

// A plain http root elsewhere is asked for nothing at all: with a proxy that
// the network layer would use for it, the proxy (the test's server) hears
// of no request.
TEST_F (RefreshJobAgainstLocalServer, APlainHttpRootOnAnotherMachineIsAskedForNothing)
{
    server.set ("/studio/plugin/app/", { 200, appPageOfLength (2000) });
    setenv ("http_proxy", server.root().toRawUTF8(), 1);

    for (auto* root : { "http://brelvon-dev.example:8765", "http://192.168.1.20:8765" })
    {
        auto settings = serviceSettingsFor (root);
        settings.connectionTimeoutMs = 2000;
        RefreshJob job;
        runOnlineRefresh (settings, job, alive, poster);
    }

    unsetenv ("http_proxy");
    EXPECT_EQ (server.requestedPaths().joinIntoString (", "), "");
    EXPECT_TRUE (posted.empty());
}

// What a developer's service gave is kept apart from the built-in service's
// copy, and shown only while that root is the one in force.
TEST_F (RefreshJobAgainstLocalServer, ADeveloperRootsPageIsServedOnlyWhileThatRootIsInForce)
{
    const auto page = appPageOfLength (2000).replace ("<body>", "<body>developer page");
    server.set ("/studio/plugin/app/", { 200, page });

    auto settings = serviceSettingsFor (server.root());
    settings.connectionTimeoutMs = 2000;
    RefreshJob job;
    runOnlineRefresh (settings, job, alive, poster);

    const auto offlinePageFor = [] (const juce::String& root)
    {
        const auto resource = serveOfflineResourceWith ("/offline", offlineCacheFolder (root), {});
        return resource.has_value() ? juce::String::fromUTF8 (reinterpret_cast<const char*> (resource->data.data()), (int) resource->data.size())
                                    : juce::String();
    };

    EXPECT_TRUE (offlinePageFor (server.root()).contains ("developer page"));
    EXPECT_FALSE (offlinePageFor (BrelvonIdentity::serviceRoot).contains ("developer page"));
    EXPECT_FALSE (cacheFile ("offline.html").exists()) << "the built-in service's copy is left alone";
    EXPECT_NE (offlineCacheFolder (server.root()), offlineCacheFolder ("http://localhost:1"));
    EXPECT_EQ (offlineCacheFolder (BrelvonIdentity::serviceRoot), getDataFolder());

    offlineCacheFolder (server.root()).deleteRecursively();
}

// Each kind of download has its limit; a longer body is not kept, also when
// the server gives no length and never stops sending.
struct LimitCase
{
    const char* path;
    size_t limit;
};

void PrintTo (const LimitCase& c, std::ostream* os) { *os << c.path; }

class BodyLimit : public RefreshJobAgainstLocalServer, public testing::WithParamInterface<LimitCase> {};

TEST_P (BodyLimit, LongerBodiesAreNotKept)
{
    const auto [path, limit] = GetParam();
    const juce::String text (path);
    const auto isPage = text.endsWith ("/"), isDocument = text.endsWith (".json");

    // A usable body of exactly `limit` bytes, or one byte more.
    const auto bodyOf = [&] (size_t bytes)
    {
        if (isDocument)
            return R"({"latest":"9.0","pad":")" + juce::String::repeatedString ("x", (int) bytes - 25) + R"("})";
        if (isPage)
            return appPageOfLength ((int) bytes);
        return scriptOfLength ((int) bytes);
    };

    ASSERT_EQ (bodyOf (limit).getNumBytesAsUTF8(), limit);

    for (const auto& [bytes, endless, kept] : { std::tuple { limit, false, true }, std::tuple { limit + 1, false, false },
                                                std::tuple { (size_t) 1000, true, false } })
    {
        SCOPED_TRACE (juce::String (bytes) + (endless ? " bytes sent without end" : " bytes"));
        LocalHttpServer::Reply reply { 200, bodyOf (bytes) };
        reply.endless = endless;
        server.set (path, reply);
        RefreshJob job;
        const auto body = fetchText (service(), path, limit, job);
        EXPECT_EQ (body.has_value(), kept);
        EXPECT_EQ (body.has_value() ? body->getNumBytesAsUTF8() : bytes, bytes);
    }
}

INSTANTIATE_TEST_SUITE_P (Downloads, BodyLimit, testing::Values (
    LimitCase { "/studio/plugin/app/", DownloadLimits::appPage },
    LimitCase { "/studio/bv-theme.js", DownloadLimits::script },
    LimitCase { "/plugin/version.json", DownloadLimits::versionDocument }));

// The steps use those limits.
TEST_F (RefreshJobAgainstLocalServer, EachStepUsesItsOwnLimit)
{
    server.set ("/studio/plugin/app/", { 200, appPageOfLength ((int) DownloadLimits::appPage + 1) });
    server.set ("/studio/bv-theme.js", { 200, scriptOfLength ((int) DownloadLimits::script + 1) });
    server.set ("/studio/bv-menu-tiles.js", { 200, scriptOfLength ((int) DownloadLimits::script) });
    server.set ("/plugin/version.json", { 200, R"({"latest":"9.0","pad":")" + juce::String::repeatedString ("x", 70000) + "\"}" });
    runJob();

    EXPECT_FALSE (cacheFile ("offline.html").exists());
    EXPECT_FALSE (cacheFile (offlineCacheFileName ("/studio/bv-theme.js")).exists());
    EXPECT_TRUE (cacheFile (offlineCacheFileName ("/studio/bv-menu-tiles.js")).exists());
    EXPECT_TRUE (posted.empty());
}

struct DocumentCase
{
    const char* body;
    bool announces;
};

void PrintTo (const DocumentCase& c, std::ostream* os) { *os << c.body; }

class VersionDocument : public RefreshJobAgainstLocalServer, public testing::WithParamInterface<DocumentCase> {};

TEST_P (VersionDocument, AnnouncesOnlyANewerLatestVersion)
{
    checkVersionDocument (GetParam().body);

    ASSERT_EQ (posted.size(), GetParam().announces ? 1u : 0u);

    if (GetParam().announces)
    {
        EXPECT_EQ (toJson (posted[0]), toJson (juce::JSON::parse (GetParam().body)));
    }
}

INSTANTIATE_TEST_SUITE_P (Bodies, VersionDocument, testing::Values (
    DocumentCase { R"({"latest":"9.0","url":"https://brelvon.studio/get","mac":"/m","windows":"/w","notes":"n","more":[1]})", true },
    DocumentCase { R"({"latest":")" BRELVON_TEST_VERSION R"("})", false },
    DocumentCase { R"({"latest":"9.0.1"})", true },
    DocumentCase { R"({"latest":9})", true },
    DocumentCase { R"({"latest":""})", false },
    DocumentCase { R"({"url":"https://brelvon.studio/get"})", false },
    DocumentCase { R"(["0.4.0"])", false },
    DocumentCase { "not json at all", false },
    DocumentCase { "", false }));

TEST_F (RefreshJobAgainstLocalServer, AServerThatNeverAnswersIsAbandonedAtTheTimeOut)
{
    server.set ("/plugin/version.json", { 200, R"({"latest":"9.0"})", 0, true });

    const auto started = std::chrono::steady_clock::now();
    RefreshJob job;
    checkForUpdate (service (1000), job, alive, poster);

    EXPECT_TRUE (posted.empty());
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (6));
}

class EditorLifetimeDuringTheCheck : public RefreshJobAgainstLocalServer, public testing::WithParamInterface<bool> {};

TEST_P (EditorLifetimeDuringTheCheck, ADestroyedEditorGetsNothingPosted)
{
    const bool destroyedMeanwhile = GetParam();
    server.set ("/plugin/version.json", { 200, R"({"latest":"0.4.0"})", 600 });

    std::thread check ([this]
    {
        RefreshJob job;
        checkForUpdate (service(), job, alive, poster);
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (150));

    if (destroyedMeanwhile)
        alive->store (false);

    check.join();
    EXPECT_EQ (posted.size(), destroyedMeanwhile ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P (DestroyedOrNot, EditorLifetimeDuringTheCheck, testing::Bool());

TEST_F (RefreshJobAgainstLocalServer, ModuleShutdownCancelsARunningJobPromptly)
{
    for (auto* path : { "/studio/plugin/app/", "/studio/bv-theme.js", "/plugin/version.json" })
        server.set (path, { 200, {}, 0, true });

    // The product's own time-out: the job would wait for the network far longer.
    const auto settings = service (ServiceSettings::defaultConnectionTimeoutMs);
    RefreshJobs::launch ([settings, flag = alive, post = poster] (RefreshJob& job)
    {
        runOnlineRefresh (settings, job, flag, post);
    });

    while (server.requestedPaths().isEmpty())
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    EXPECT_EQ (RefreshJobs::numRunning(), 1);
    EXPECT_TRUE (RefreshJobs::cancelAndWait (RefreshJobs::shutdownWaitMs));
    EXPECT_EQ (RefreshJobs::numRunning(), 0);

    // The cancelled job starts none of its later downloads.
    EXPECT_EQ (server.requestedPaths(), juce::StringArray ({ "/studio/plugin/app/" }));
    EXPECT_TRUE (posted.empty());
}

TEST_F (RefreshJobAgainstLocalServer, JobsLaunchedAfterAShutdownRunNormally)
{
    server.set ("/plugin/version.json", { 200, R"({"latest":"0.4.0"})" });
    ASSERT_TRUE (RefreshJobs::cancelAndWait (RefreshJobs::shutdownWaitMs));

    std::atomic<bool> done { false };
    RefreshJobs::launch ([settings = service(), flag = alive, post = poster, &done] (RefreshJob& job)
    {
        runOnlineRefresh (settings, job, flag, post);
        done = true;
    });

    while (! done)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    EXPECT_TRUE (RefreshJobs::cancelAndWait (RefreshJobs::shutdownWaitMs));
    EXPECT_EQ (posted.size(), 1u);
}
} // namespace
