#pragma once

#include "editor/BrelvonEditor.h"
#include "editor/WebViewFallback.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

// The editor's web view. Every page it shows may call every native function,
// so it keeps foreign pages out (they go to the system's browser when the
// user opened them), and it falls back to the offline page when the service
// cannot be reached. Some of its hooks are virtuals the JUCE patches add.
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
    bool pageAboutToNavigate (const juce::String& newURL, const NavigationInfo& info) override;
    bool pageMayUseNativeIntegration (const juce::String& url) override;
    void webViewFailed (WebViewFailure failure) override;

    // Loads the app address again, and lets the next network error show the
    // offline page again.
    void retryOnline();

    // A load of the app address unfinished by then counts as a network error:
    // a service that accepts and never answers would leave the view blank.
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
