#include "editor/NavigationPolicy.h"

#include "editor/WebAddress.h"

#include <BrelvonIdentity.h>

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
bool startsWithAny (const juce::String& address, std::initializer_list<const char*> prefixes)
{
    for (auto* prefix : prefixes)
        if (address.startsWithIgnoreCase (prefix))
            return true;

    return false;
}

// Pages in the app address's own folder: the same scheme, host and port as
// the app address, and a path below its path up to the last "/". An app
// address that is no web address (or an empty one) admits nothing here.
bool isBelowTheAppAddress (const juce::String& address, const juce::String& appAddress)
{
    const auto app = parseWebAddress (appAddress);
    const auto page = parseWebAddress (address);

    return app.has_value() && page.has_value() && page->isSameOrigin (*app)
        && page->path.startsWith (app->path.upToLastOccurrenceOf ("/", true, false));
}
} // namespace

bool isAllowedAddress (const juce::String& address, const juce::String& appAddress)
{
    if (address.startsWith (juce::WebBrowserComponent::getResourceProviderRoot())
        || address.startsWith ("about:")
        || address.startsWith ("data:"))
        return true;

    if (isBelowTheAppAddress (address, appAddress))
        return true;

    const auto page = parseWebAddress (address);

    if (! page.has_value() || page->scheme != "https")
        return false;

    const juce::String service (BrelvonIdentity::serviceHost), second (BrelvonIdentity::secondAllowedHost);

    return page->host == service
        || page->host.endsWith ("." + service)
        || page->host == second
        || page->host == "www." + second;
}

bool isWebOrMailAddress (const juce::String& address)
{
    return startsWithAny (address, { "https://", "http://", "mailto:" });
}
