#include "editor/Browser.h"

#include "editor/AppAddress.h"
#include "editor/NavigationPolicy.h"

BrelvonEditor::Browser::Browser (const juce::WebBrowserComponent::Options& options)
    : juce::WebBrowserComponent (options)
{
}

juce::String BrelvonEditor::Browser::offlinePageAddress()
{
    return getResourceProviderRoot() + "offline";
}

bool BrelvonEditor::Browser::pageAboutToLoad (const juce::String& newURL)
{
    if (isAllowedAddress (newURL, appAddress))
        return true;

    if (isWebOrMailAddress (newURL))
        handToSystemBrowser (newURL);

    return false;
}

bool BrelvonEditor::Browser::pageLoadHadNetworkError (const juce::String&)
{
    if (! offlinePageShown)
    {
        offlinePageShown = true;
        goToURL (offlinePageAddress());
    }

    return false;
}

// Even a link to the service opens outside when it asks for a new window.
void BrelvonEditor::Browser::newWindowAttemptingToLoad (const juce::String& newURL)
{
    if (isWebOrMailAddress (newURL))
        handToSystemBrowser (newURL);
}

void BrelvonEditor::Browser::webViewFailed (WebViewFailure failure)
{
    if (onWebViewFailed != nullptr)
        onWebViewFailed (failure);
}
