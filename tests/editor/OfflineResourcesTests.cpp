#include "editor/OfflineResources.h"
#include "common/DataFolder.h"
#include "editor/StudioFiles.h"

#include <BrelvonWebAssets.h>

#include <gtest/gtest.h>

namespace
{
using Resource = juce::WebBrowserComponent::Resource;

std::string bytesOf (const Resource& resource)
{
    return { reinterpret_cast<const char*> (resource.data.data()), resource.data.size() };
}

std::string bytesOf (const StudioFile& file)
{
    return { reinterpret_cast<const char*> (file.data), file.size };
}

const std::string builtInCard (BrelvonWebAssets::offline_html, (size_t) BrelvonWebAssets::offline_htmlSize);

juce::File studioRoot() { return juce::File (BRELVON_STUDIO_ROOT); }

std::string sourceBytes (const juce::String& relativePath)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (studioRoot().getChildFile (relativePath).loadFileAsData (block)) << relativePath;
    return block.toString().toStdString();
}

// The studio page's source with the built-in copy's mark on its html element.
std::string builtInStudioPage()
{
    auto page = sourceBytes ("studio/plugin/app/index.html");
    page.insert (page.find ("<html") + 5, std::string (" ") + builtInCopyAttribute);
    return page;
}

// A page of exactly the given number of characters (one more byte: it holds
// an "\xc3\xa9") that looks like the app's page.
std::string pageOfCharacters (int length)
{
    std::string page = "<html><body>\xc3\xa9";
    page.append ((size_t) length - 13 - 14, 'x');
    page += "</body></html>";
    return page;
}

std::string scriptOfLength (int length, const std::string& label = "x")
{
    std::string script = "window.downloaded = '" + label + "';\n";
    script.append ((size_t) length - script.size(), '/');
    return script;
}

struct ListedFile
{
    juce::String path, file, mimeType;
};

// The studio root's manifest, as service/studio/build.py writes it.
std::vector<ListedFile> readStudioManifest()
{
    std::vector<ListedFile> listed;
    const auto manifest = juce::JSON::parse (juce::File (BRELVON_STUDIO_MANIFEST));

    if (const auto* files = manifest["files"].getArray())
        for (const auto& file : *files)
            listed.push_back ({ file["path"].toString(), file["file"].toString(), file["type"].toString() });

    return listed;
}

class OfflineCache : public testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static void clear()
    {
        getDataFolder().getChildFile ("offline.html").deleteFile();

        for (const auto& path : studioScriptPaths())
            getDataFolder().getChildFile (offlineCacheFileName (path)).deleteFile();
    }

    static void store (const juce::String& fileName, const std::string& bytes)
    {
        ASSERT_TRUE (getDataFolder().getChildFile (fileName).replaceWithData (bytes.data(), bytes.size()));
    }

    static std::string served (const juce::String& path, const char* mimeType)
    {
        const auto resource = serveOfflineResource (path);

        if (! resource.has_value())
            return "(no answer)";

        EXPECT_EQ (resource->mimeType, juce::String (mimeType) + "; charset=utf-8") << path;
        return bytesOf (*resource);
    }
};

TEST (StudioFileList, EveryListedFileIsBuiltInByteForByteInTheListsOrder)
{
    const auto listed = readStudioManifest();
    const auto builtIn = embeddedStudioFiles();
    ASSERT_EQ (listed.size(), builtIn.size());

    for (size_t i = 0; i < listed.size(); ++i)
    {
        EXPECT_EQ (listed[i].path, builtIn[i].path);
        EXPECT_EQ (listed[i].mimeType, builtIn[i].mimeType);
        EXPECT_EQ (bytesOf (builtIn[i]), sourceBytes (listed[i].file)) << listed[i].file;
    }
}

TEST (StudioFileList, NamesTheAppPageAndTheScriptsThePageLoads)
{
    EXPECT_EQ (studioPagePath(), "/studio/plugin/app/");
    EXPECT_EQ (studioScriptPaths(), juce::StringArray ({ "/studio/bv-theme.js", "/studio/bv-menu-tiles.js",
                                                          "/studio/bv-menu-icons.js", "/studio/plugin/connect.js" }));

    const auto page = bytesOf (*findStudioPage (embeddedStudioFiles()));

    for (const auto& path : studioScriptPaths())
        EXPECT_NE (page.find ("<script src=\"" + path.toStdString() + "\"></script>"), std::string::npos) << path;
}

TEST (OfflineCacheFileName, ReplacesEverySlash)
{
    EXPECT_EQ (offlineCacheFileName ("/studio/bv-theme.js"), "offline-studio-bv-theme.js");
    EXPECT_EQ (offlineCacheFileName ("/studio/bv-menu-tiles.js"), "offline-studio-bv-menu-tiles.js");
    EXPECT_EQ (offlineCacheFileName ("/studio/bv-menu-icons.js"), "offline-studio-bv-menu-icons.js");
    EXPECT_EQ (offlineCacheFileName ("/studio/plugin/connect.js"), "offline-studio-plugin-connect.js");
}

TEST_F (OfflineCache, WithoutADownloadTheOfflinePageIsTheBuiltInStudioMarkedAsSuch)
{
    for (auto* path : { "/offline", "/offline.html" })
        EXPECT_EQ (served (path, "text/html"), builtInStudioPage()) << path;
}

struct DownloadedPageCase
{
    const char* what;
    std::string bytes;
    bool isServed;
};

void PrintTo (const DownloadedPageCase& c, std::ostream* os) { *os << c.what; }

class DownloadedOfflinePage : public OfflineCache, public testing::WithParamInterface<DownloadedPageCase> {};

TEST_P (DownloadedOfflinePage, IsPreferredToTheBuiltInStudioOnlyWhenUsable)
{
    store ("offline.html", GetParam().bytes);

    for (auto* path : { "/offline", "/offline.html" })
        EXPECT_EQ (served (path, "text/html"), GetParam().isServed ? GetParam().bytes : builtInStudioPage()) << path;
}

INSTANTIATE_TEST_SUITE_P (Downloads, DownloadedOfflinePage, testing::Values (
    DownloadedPageCase { "1000 characters, 1001 bytes", pageOfCharacters (1000), false },
    DownloadedPageCase { "1001 characters", pageOfCharacters (1001), true },
    DownloadedPageCase { "40000 characters", pageOfCharacters (40000), true },
    DownloadedPageCase { "2000 bytes without an html element", std::string (2000, 'x'), false },
    DownloadedPageCase { "2000 bytes, not UTF-8", "<html>\xff\xfe" + std::string (1992, 'x'), false }));

TEST_F (OfflineCache, WithNeitherPageUsableTheBuiltInCardIsServed)
{
    EXPECT_EQ (bytesOf (*serveOfflineResourceWith ("/offline", getDataFolder(), {})), builtInCard);

    const unsigned char shortPage[] = "<html><body>too short</body></html>";
    const StudioFile studio[] { { "/studio/plugin/app/", "text/html", shortPage, sizeof (shortPage) - 1 } };
    EXPECT_EQ (bytesOf (*serveOfflineResourceWith ("/offline.html", getDataFolder(), studio)), builtInCard);

    // A usable download still comes first.
    store ("offline.html", pageOfCharacters (1001));
    EXPECT_EQ (bytesOf (*serveOfflineResourceWith ("/offline", getDataFolder(), {})), pageOfCharacters (1001));
}

struct ScriptCase
{
    const char* what;
    std::optional<std::string> bytes;   // none: no download
    bool isServed;
};

void PrintTo (const ScriptCase& c, std::ostream* os) { *os << c.what; }

class DownloadedScript : public OfflineCache, public testing::WithParamInterface<ScriptCase> {};

// Each script falls back on its own: the other three stay the downloaded ones.
TEST_P (DownloadedScript, IsPreferredToTheBuiltInOneOnlyWhenUsable)
{
    const auto scripts = studioScriptPaths();
    const auto tested = scripts[1];

    for (const auto& path : scripts)
        if (path != tested)
            store (offlineCacheFileName (path), scriptOfLength (300, path.toStdString()));

    if (GetParam().bytes.has_value())
        store (offlineCacheFileName (tested), *GetParam().bytes);

    const auto expected = GetParam().isServed ? *GetParam().bytes : sourceBytes ("studio/bv-menu-tiles.js");
    EXPECT_EQ (served (tested, "text/javascript"), expected);

    for (const auto& path : scripts)
    {
        if (path != tested)
        {
            EXPECT_EQ (served (path, "text/javascript"), scriptOfLength (300, path.toStdString())) << path;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Downloads, DownloadedScript, testing::Values (
    ScriptCase { "201 characters", scriptOfLength (201), true },
    ScriptCase { "no download", std::nullopt, false },
    ScriptCase { "empty", std::string(), false },
    ScriptCase { "one byte", std::string (";"), false },
    ScriptCase { "200 characters", scriptOfLength (200), false },
    ScriptCase { "an html page", "<html>" + scriptOfLength (5000), false },
    ScriptCase { "not UTF-8", scriptOfLength (300) + "\xc3", false }));

TEST_F (OfflineCache, WithoutABuiltInCopyAScriptNotDownloadedGetsNoAnswer)
{
    EXPECT_FALSE (serveOfflineResourceWith ("/studio/bv-theme.js", getDataFolder(), {}).has_value());

    store ("offline-studio-bv-theme.js", scriptOfLength (201));
    EXPECT_EQ (bytesOf (*serveOfflineResourceWith ("/studio/bv-theme.js", getDataFolder(), {})), scriptOfLength (201));
}

class UnknownOfflinePath : public OfflineCache, public testing::WithParamInterface<const char*> {};

TEST_P (UnknownOfflinePath, GetsNoAnswer)
{
    store ("offline.html", pageOfCharacters (2000));
    store ("offline-studio-bv-theme.js", scriptOfLength (300));

    EXPECT_FALSE (serveOfflineResource (GetParam()).has_value());
}

INSTANTIATE_TEST_SUITE_P (ExactPathsOnly, UnknownOfflinePath, testing::Values (
    "/Offline", "/OFFLINE", "/offline/", "/offline.HTML", "/offline.html/", "offline", "/",
    "/Studio/bv-theme.js", "/studio/bv-theme.js/", "/studio/bv-theme.JS", "/studio/other.js",
    "/offline-studio-bv-theme.js", "/bridge.js", "", "/studio/plugin/app/", "/studio/plugin/app"));
} // namespace
