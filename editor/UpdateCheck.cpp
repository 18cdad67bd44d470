/*
 * Decides whether the service offers a newer version than this plug-in and passes its version
 * document on if so. Both version texts are packed into one integer the same way, so a plain
 * comparison orders them.
 */
#include "editor/UpdateCheck.h"

#include <BrelvonIdentity.h>

#include <cstdlib>
#include <limits>

namespace
{
// atoi's reading (blanks, a sign, then digits), without its undefined
// behaviour for numbers beyond the int range.
juce::int64 readComponent (const juce::String& component)
{
    const auto value = std::strtoll (component.toRawUTF8(), nullptr, 10);
    return juce::jlimit<long long> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
}
} // namespace

int versionToNumber (const juce::String& version)
{
    const auto components = juce::StringArray::fromTokens (version, ".", "");
    juce::int64 result = 0;

    // Each round shifts the earlier parts up three decimal digits: "1.2.3" goes 1, 1002, 1002003.
    // A missing part counts as 0.
    for (int i = 0; i < 3; ++i)
        result = result * 1000 + (i < components.size() ? readComponent (components[i]) : 0);

    return (int) result;
}

bool isNewerThanPluginVersion (const juce::String& latest)
{
    return latest.isNotEmpty() && versionToNumber (BrelvonIdentity::version) < versionToNumber (latest);
}

void checkForUpdate (const ServiceSettings& service, RefreshJob& job,
                     const std::shared_ptr<std::atomic<bool>>& aliveFlag, const UpdatePoster& post)
{
    const auto body = fetchText (service, "/plugin/version.json", DownloadLimits::versionDocument, job);

    if (! body.has_value())
        return;

    // Text that is not JSON parses to a void value, so "latest" falls back to empty and nothing is
    // posted.
    const auto document = juce::JSON::parse (*body);
    const auto latest = document.getProperty ("latest", "").toString();

    if (isNewerThanPluginVersion (latest) && aliveFlag->load())
        post (document);
}
