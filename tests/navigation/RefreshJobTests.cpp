#include "editor/OfflineResources.h"
#include "editor/UpdateCheck.h"
#include "processor/DataFolder.h"
#include "tests/support/LocalHttpServer.h"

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

        for (const auto& path : cachedScriptPaths())
            cacheFile (offlineCacheFileName (path)).deleteFile();
    }

    ServiceConnection service (int timeoutMs = 2000) const { return { server.root(), timeoutMs }; }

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

    for (const auto& path : cachedScriptPaths())
        server.set (path, { 200, scriptOfLength (201) + "// " + path });

    // The status is not consulted: a usable body counts whatever the status.
    server.set ("/studio/plugin/connect.js", { 500, scriptOfLength (400) });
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

    for (const auto& path : cachedScriptPaths())
        ASSERT_TRUE (cacheFile (offlineCacheFileName (path)).replaceWithText ("older " + path));

    server.set ("/studio/plugin/app/", { 200, textOfLength (1000, "<html>") });
    server.set ("/studio/bv-theme.js", { 200, textOfLength (200) });
    server.set ("/studio/bv-menu-tiles.js", { 200, textOfLength (5000, "x = '<html>';") });
    server.set ("/studio/bv-menu-icons.js", { 200, "" });
    // connect.js is not served: the server's short 404 page arrives instead.

    runJob();

    EXPECT_EQ (cacheFile ("offline.html").loadFileAsString(), "older page");

    for (const auto& path : cachedScriptPaths())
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
    DocumentCase { R"({"latest":"0.4.0","url":"https://brelvon.studio/get","mac":"/m","windows":"/w","notes":"n","more":[1]})", true },
    DocumentCase { R"({"latest":"0.3.9"})", false },
    DocumentCase { R"({"latest":"0.3.10"})", true },
    DocumentCase { R"({"latest":1})", true },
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
    const auto connection = service (ServiceConnection::defaultConnectionTimeoutMs);
    RefreshJobs::launch ([connection, flag = alive, post = poster] (RefreshJob& job)
    {
        runOnlineRefresh (connection, job, flag, post);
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
    RefreshJobs::launch ([connection = service(), flag = alive, post = poster, &done] (RefreshJob& job)
    {
        runOnlineRefresh (connection, job, flag, post);
        done = true;
    });

    while (! done)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    EXPECT_TRUE (RefreshJobs::cancelAndWait (RefreshJobs::shutdownWaitMs));
    EXPECT_EQ (posted.size(), 1u);
}
} // namespace
