#include "editor/OfflineResources.h"

#include "processor/DataFolder.h"

#include <BrelvonWebAssets.h>

#include <iterator>

// Plain text constants: a refresh job that is still winding down while the
// process exits must not meet a destroyed static.
juce::StringArray cachedScriptPaths()
{
    static constexpr const char* paths[] { "/studio/bv-theme.js",
                                           "/studio/bv-menu-tiles.js",
                                           "/studio/bv-menu-icons.js",
                                           "/studio/plugin/connect.js" };
    return juce::StringArray (paths, (int) std::size (paths));
}

juce::String offlineCacheFileName (const juce::String& path)
{
    return "offline" + path.replaceCharacter ('/', '-');
}

namespace
{
juce::WebBrowserComponent::Resource textResource (const juce::String& text, const char* mimeType)
{
    const auto* utf8 = text.toRawUTF8();
    return { std::vector<std::byte> (reinterpret_cast<const std::byte*> (utf8),
                                     reinterpret_cast<const std::byte*> (utf8) + text.getNumBytesAsUTF8()),
             mimeType };
}

juce::WebBrowserComponent::Resource builtInOfflinePage()
{
    const auto* data = reinterpret_cast<const std::byte*> (BrelvonWebAssets::offline_html);
    return { std::vector<std::byte> (data, data + BrelvonWebAssets::offline_htmlSize), "text/html" };
}
} // namespace

std::optional<juce::WebBrowserComponent::Resource> serveOfflineResource (const juce::String& path)
{
    const auto folder = getDataFolder();

    if (path == "/offline" || path == "/offline.html")
    {
        // A page of 1000 bytes or less is an error page or a cut-off download.
        const auto cached = folder.getChildFile ("offline.html");

        if (cached.existsAsFile() && cached.getSize() > 1000)
            return textResource (loadTextFile (cached), "text/html");

        return builtInOfflinePage();
    }

    if (cachedScriptPaths().contains (path))
    {
        const auto cached = folder.getChildFile (offlineCacheFileName (path));

        if (cached.existsAsFile() && cached.getSize() > 0)
            return textResource (loadTextFile (cached), "text/javascript");
    }

    return std::nullopt;
}
