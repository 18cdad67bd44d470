#include "editor/OfflineResources.h"
#include "processor/DataFolder.h"

#include <BrelvonWebAssets.h>

#include <gtest/gtest.h>

namespace
{
std::string bytesOf (const juce::WebBrowserComponent::Resource& resource)
{
    return { reinterpret_cast<const char*> (resource.data.data()), resource.data.size() };
}

const std::string builtInPage (BrelvonWebAssets::offline_html, (size_t) BrelvonWebAssets::offline_htmlSize);

// A page of exactly the given number of bytes that looks like the app's page.
std::string pageOfBytes (int size)
{
    std::string page = "<html><body>\xc3\xa9";
    page.append ((size_t) size - page.size() - 14, 'x');
    page += "</body></html>";
    return page;
}

class OfflineCache : public testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static void clear()
    {
        getDataFolder().getChildFile ("offline.html").deleteFile();

        for (const auto& path : cachedScriptPaths())
            getDataFolder().getChildFile (offlineCacheFileName (path)).deleteFile();
    }

    static void store (const juce::String& fileName, const std::string& bytes)
    {
        ASSERT_TRUE (getDataFolder().getChildFile (fileName).replaceWithData (bytes.data(), bytes.size()));
    }
};

TEST (OfflineCacheFileName, ReplacesEverySlash)
{
    EXPECT_EQ (offlineCacheFileName ("/studio/bv-theme.js"), "offline-studio-bv-theme.js");
    EXPECT_EQ (offlineCacheFileName ("/studio/bv-menu-tiles.js"), "offline-studio-bv-menu-tiles.js");
    EXPECT_EQ (offlineCacheFileName ("/studio/bv-menu-icons.js"), "offline-studio-bv-menu-icons.js");
    EXPECT_EQ (offlineCacheFileName ("/studio/plugin/connect.js"), "offline-studio-plugin-connect.js");
}

TEST_F (OfflineCache, OfflinePageIsTheBuiltInOneWithoutACache)
{
    for (auto* path : { "/offline", "/offline.html" })
    {
        const auto resource = serveOfflineResource (path);
        ASSERT_TRUE (resource.has_value()) << path;
        EXPECT_EQ (bytesOf (*resource), builtInPage);
        EXPECT_EQ (resource->mimeType, "text/html");
    }
}

struct CachedPageCase
{
    int bytes;
    bool servesCachedPage;
};

class CachedOfflinePage : public OfflineCache, public testing::WithParamInterface<CachedPageCase> {};

TEST_P (CachedOfflinePage, IsServedOnlyWhenLongerThan1000Bytes)
{
    const auto page = pageOfBytes (GetParam().bytes);
    store ("offline.html", page);

    for (auto* path : { "/offline", "/offline.html" })
    {
        const auto resource = serveOfflineResource (path);
        ASSERT_TRUE (resource.has_value());
        EXPECT_EQ (bytesOf (*resource), GetParam().servesCachedPage ? page : builtInPage) << path;
        EXPECT_EQ (resource->mimeType, "text/html");
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, CachedOfflinePage, testing::Values (CachedPageCase { 1000, false },
                                                                    CachedPageCase { 1001, true },
                                                                    CachedPageCase { 40000, true }));

TEST_F (OfflineCache, CachedScriptsAreServedUnderTheirOwnPaths)
{
    for (const auto& path : cachedScriptPaths())
        store (offlineCacheFileName (path), "window.cached = '" + path.toStdString() + "';");

    for (const auto& path : cachedScriptPaths())
    {
        const auto resource = serveOfflineResource (path);
        ASSERT_TRUE (resource.has_value()) << path;
        EXPECT_EQ (bytesOf (*resource), "window.cached = '" + path.toStdString() + "';");
        EXPECT_EQ (resource->mimeType, "text/javascript");
    }
}

TEST_F (OfflineCache, AMissingOrEmptyScriptGetsNoAnswer)
{
    EXPECT_FALSE (serveOfflineResource ("/studio/bv-theme.js").has_value());

    store ("offline-studio-bv-theme.js", "");
    EXPECT_FALSE (serveOfflineResource ("/studio/bv-theme.js").has_value());

    store ("offline-studio-bv-theme.js", ";");
    EXPECT_TRUE (serveOfflineResource ("/studio/bv-theme.js").has_value());
}

class UnknownOfflinePath : public OfflineCache, public testing::WithParamInterface<const char*> {};

TEST_P (UnknownOfflinePath, GetsNoAnswer)
{
    store ("offline.html", pageOfBytes (2000));
    store ("offline-studio-bv-theme.js", "window.theme = 1;");

    EXPECT_FALSE (serveOfflineResource (GetParam()).has_value());
}

INSTANTIATE_TEST_SUITE_P (ExactPathsOnly, UnknownOfflinePath, testing::Values (
    "/Offline", "/OFFLINE", "/offline/", "/offline.HTML", "/offline.html/", "offline", "/",
    "/Studio/bv-theme.js", "/studio/bv-theme.js/", "/studio/bv-theme.JS", "/studio/other.js",
    "/offline-studio-bv-theme.js", "/bridge.js", ""));
} // namespace
