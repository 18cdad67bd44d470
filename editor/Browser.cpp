#include "editor/Browser.h"

#include "editor/AppAddress.h"
#include "editor/NavigationPolicy.h"
#include "editor/SystemBrowser.h"

BrelvonEditor::Browser::Browser (const juce::WebBrowserComponent::Options& options,
                                 std::function<void (WebViewFallback::Failure)> whenWebViewFails)
    : juce::WebBrowserComponent (options),
      onWebViewFailed (std::move (whenWebViewFails))
{
}

juce::String BrelvonEditor::Browser::offlinePageAddress()
{
    return getResourceProviderRoot() + "offline";
}

// Back ends that tell nothing more of a navigation count it as the user's.
bool BrelvonEditor::Browser::pageAboutToLoad (const juce::String& newURL)
{
    return mayNavigate (newURL, true);
}

// Only what the user started leaves for the system's browser: a refused frame,
// object, form or refresh that a page starts by itself is just refused.
bool BrelvonEditor::Browser::pageAboutToNavigate (const juce::String& newURL, const NavigationInfo& info)
{
    return mayNavigate (newURL, info.userStarted);
}

bool BrelvonEditor::Browser::mayNavigate (const juce::String& newURL, bool userStarted)
{
    if (isAllowedAddress (newURL, appAddress))
    {
        if (newURL == appAddress)
            appLoadTimeout.startTimer (appLoadTimeoutMs);

        return true;
    }

    if (userStarted && isWebOrMailAddress (newURL))
        handToSystemBrowser (newURL);

    return false;
}

// Also reported after a failed load, which has told pageLoadHadNetworkError
// first. The blank page the view starts on may finish after the app address
// has begun to load.
void BrelvonEditor::Browser::pageFinishedLoading (const juce::String& url)
{
    if (! url.startsWith ("about:"))
        appLoadTimeout.stopTimer();
}

bool BrelvonEditor::Browser::pageMayUseNativeIntegration (const juce::String& url)
{
    return mayCallNativeFunctions (url, appAddress);
}

bool BrelvonEditor::Browser::mayCallNativeFunctions (const juce::String& documentAddress, const juce::String& app)
{
    return ! documentAddress.startsWith ("about:")
        && ! documentAddress.startsWith ("data:")
        && isAllowedAddress (documentAddress, app);
}

bool BrelvonEditor::Browser::pageLoadHadNetworkError (const juce::String&)
{
    appLoadTimeout.stopTimer();
    showOfflinePage();
    return false;
}

void BrelvonEditor::Browser::showOfflinePage()
{
    if (! offlinePageShown)
    {
        offlinePageShown = true;
        goToURL (offlinePageAddress());
    }
}

void BrelvonEditor::Browser::retryOnline()
{
    offlinePageShown = false;
    goToURL (appAddress);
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
        onWebViewFailed (failure == WebViewFailure::librariesMissing ? WebViewFallback::Failure::librariesMissing
                                                                     : WebViewFallback::Failure::processGone);
}
