/*
 * Chooses what the web view gets for a path under its resource root, and defines the file names,
 * the cache folder and the usability tests that the download job shares. A request first finds the
 * cache folder of the service root in force, then prefers a usable download over the copies built
 * into the program. The tests run before a download is stored and again when it is read back, so
 * both sides must keep using the same functions.
 */
#include "editor/OfflineResources.h"

#include "common/DataFolder.h"
#include "common/StrictUtf8.h"
#include "editor/AppAddress.h"
#include "editor/OnlineRefresh.h"
#include "editor/StudioFiles.h"

#include <BrelvonIdentity.h>
#include <BrelvonWebAssets.h>

bool isUsablePage (const juce::String& text)
{
    // The length counts characters, and exactly 1000 is refused. The tag search is case sensitive,
    // which builtInStudioPage relies on to find its insertion point.
    return text.length() > 1000 && text.contains ("<html");
}

bool isUsableScript (const juce::String& text)
{
    return text.length() > 200 && ! text.contains ("<html");
}

juce::String offlineCacheFileName (const juce::String& path)
{
    // The path's leading slash supplies the first dash: "/js/app.js" becomes "offline-js-app.js".
    // Downloads are written and read under this name, so changing it strands the files already
    // cached.
    return "offline" + path.replaceCharacter ('/', '-');
}

// The built-in root's files stay where earlier versions kept them.
juce::File offlineCacheFolder (const juce::String& root)
{
    const auto dataFolder = getDataFolder();

    // The roots are compared as exact text, so even a differing trailing slash leads to a separate
    // folder.
    if (root == juce::String (BrelvonIdentity::serviceRoot))
        return dataFolder;

    // Padding gives every name 16 hex digits, because toHexString drops leading zeros: a hash of
    // 0x1f becomes fourteen zeros and "1f".
    const auto folder = dataFolder.getChildFile ("developer-services")
                                  .getChildFile (juce::String::toHexString (root.hashCode64()).paddedLeft ('0', 16));
    folder.createDirectory();
    return folder;
}

namespace
{
using Resource = juce::WebBrowserComponent::Resource;

// Every answer is UTF-8 text, and says so: WebKit on Linux reads a page
// whose type names no character set as Latin-1, whatever its meta tag says.
Resource utf8Resource (const void* data, size_t size, const juce::String& mimeType)
{
    const auto* bytes = static_cast<const std::byte*> (data);
    // The bytes are copied into the answer, so the source text or buffer may go away afterwards.
    return { std::vector<std::byte> (bytes, bytes + size), mimeType + "; charset=utf-8" };
}

Resource textResource (const juce::String& text, const char* mimeType)
{
    return utf8Resource (text.toRawUTF8(), text.getNumBytesAsUTF8(), mimeType);
}

std::optional<Resource> downloadedPage (const juce::File& file)
{
    if (! file.existsAsFile())
        return std::nullopt;

    // Empty when the file is no UTF-8 text, which makes it unusable too.
    const auto text = loadTextFile (file);

    if (! isUsablePage (text))
        return std::nullopt;

    return textResource (text, "text/html");
}

// The studio page built into the deliverable, marked as the built-in copy.
std::optional<Resource> builtInStudioPage (juce::Span<const StudioFile> builtInStudio)
{
    const auto* page = findStudioPage (builtInStudio);

    if (page == nullptr)
        return std::nullopt;

    const auto text = textFromUTF8 (page->data, page->size);

    if (! isUsablePage (text))
        return std::nullopt;

    // The test above guarantees a match, so indexOf cannot give -1 here. Adding 5 steps over the
    // matched text: a match at 20 puts the attribute at 25, ahead of any others the element has.
    const auto at = text.indexOf ("<html") + 5;
    return textResource (text.substring (0, at) + " " + builtInCopyAttribute + text.substring (at), "text/html");
}

Resource builtInOfflinePage()
{
    return utf8Resource (BrelvonWebAssets::offline_html, (size_t) BrelvonWebAssets::offline_htmlSize, "text/html");
}
} // namespace

std::optional<Resource> serveOfflineResource (const juce::String& path)
{
    return serveOfflineResourceWith (path, offlineCacheFolder (refreshServiceRoot), embeddedStudioFiles());
}

std::optional<Resource> serveOfflineResourceWith (const juce::String& path, const juce::File& folder,
                                                  juce::Span<const StudioFile> builtInStudio)
{
    if (path == "/offline" || path == "/offline.html")
    {
        if (auto page = downloadedPage (folder.getChildFile ("offline.html")))
            return page;

        if (auto page = builtInStudioPage (builtInStudio))
            return page;

        return builtInOfflinePage();
    }

    if (studioScriptPaths().contains (path))
    {
        const auto downloaded = loadTextFile (folder.getChildFile (offlineCacheFileName (path)));

        if (isUsableScript (downloaded))
            return textResource (downloaded, "text/javascript");

        if (const auto* builtIn = findStudioFile (builtInStudio, path))
            return utf8Resource (builtIn->data, builtIn->size, builtIn->mimeType);
    }

    // Reached for a path that is not listed, and for a listed script with neither a usable
    // download nor a built-in copy.
    return std::nullopt;
}
