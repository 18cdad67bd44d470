#pragma once

#include "editor/BrelvonEditor.h"
#include "editor/WebViewFallback.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

// The editor's web view. It keeps foreign pages out of the plug-in (they would
// get every native function), lets only the main frame's pages of the service
// call native functions, hands web and mail links the user opens to the
// system's browser, and falls back to the offline page when the service cannot
// be reached.
//
// Only with the patched JUCE (BRELVON_PATCHED_JUCE) are the native functions
// kept to the main frame's documents of the service, is every navigation asked
// about and told apart by who started it, and does a web view that cannot run
// say so. Built against a stock JUCE, every frame and document may call native
// functions; a navigation that names a target frame loads unasked; every other
// one counts as the user's, so a refused web address that a page goes to by
// itself opens in the system's browser too; and a web view that cannot run
// stays blank instead of showing the native fallback.
class BrelvonEditor::Browser : public juce::WebBrowserComponent
{
public:
    // whenWebViewFails is told when the web view cannot run, so the editor can
    // show its native fallback.
    Browser (const juce::WebBrowserComponent::Options& options,
             std::function<void (WebViewFallback::Failure)> whenWebViewFails);

    bool pageAboutToLoad (const juce::String& newURL) override;
    void pageFinishedLoading (const juce::String& url) override;
    bool pageLoadHadNetworkError (const juce::String& errorInfo) override;
    void newWindowAttemptingToLoad (const juce::String& newURL) override;
   #if BRELVON_PATCHED_JUCE
    bool pageAboutToNavigate (const juce::String& newURL, const NavigationInfo& info) override;
    bool pageMayUseNativeIntegration (const juce::String& url) override;
    void webViewFailed (WebViewFailure failure) override;
   #endif

    // Loads the app address again, and lets the next network error show the
    // offline page again.
    void retryOnline();

    // A load of the app address that has not finished by then counts as a
    // network error: a service that accepts the connection and never answers
    // would otherwise leave the view blank for minutes. The refresh job gives
    // its connections as long.
    static constexpr int appLoadTimeoutMs = 8000;

    static juce::String offlinePageAddress();

    // Whether a document the main frame shows may call native functions: one
    // that may load there, but no "about:" or "data:" document, which comes
    // from no origin of the service's.
    static bool mayCallNativeFunctions (const juce::String& documentAddress, const juce::String& appAddress);

private:
    // Whether the view may go to newURL; a refused web or mail address that the
    // user started goes to the system's browser instead.
    bool mayNavigate (const juce::String& newURL, bool userStarted);
    void showOfflinePage();

    // A network error has sent the view to the offline page and no retry has
    // happened since; further errors then leave the page alone.
    bool offlinePageShown = false;

    const std::function<void (WebViewFallback::Failure)> onWebViewFailed;

    juce::TimedCallback appLoadTimeout { [this] { appLoadTimeout.stopTimer(); showOfflinePage(); } };
};
