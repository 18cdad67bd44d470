#pragma once

#include "editor/FileSaveDialog.h"
#include "editor/MessageLoopTimer.h"
#include "editor/NativeFunctions.h"
#include "editor/WebViewFallback.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <memory>

class BrelvonProcessor;

// The plug-in window: a web view that fills it and shows the web application,
// with the native functions the page calls and the events pushed to it.
class BrelvonEditor : public juce::AudioProcessorEditor
{
public:
    class Browser;

    explicit BrelvonEditor (BrelvonProcessor& processor);
    ~BrelvonEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Remembers a version document that announced a newer version and tells the page.
    void announceUpdate (const juce::var& document);

private:
    // Builds a new web view in place of the previous one and loads the app address.
    void openWebView();
    // Hides a web view that cannot run behind a native notice with a retry button.
    void showWebViewFallback (WebViewFallback::Failure failure);

   #if ! (JUCE_WINDOWS && ! BRELVON_HAS_WEBVIEW)
    juce::WebBrowserComponent::Options makeBrowserOptions();
   #endif

    // The event push, every 33 ms while the editor is open.
    void pushEvents();

    // The page's "Try again", after its call has been answered. A retry that
    // runs after the editor has gone does nothing.
    static void retryOnline (juce::Component::SafePointer<BrelvonEditor> editor);

    // Downloads for the offline cache and the update check, on a thread of its own.
    void startOnlineRefresh();

    void sendSaveOutcome (const juce::var& outcome);

    BrelvonProcessor& processorRef;
    juce::var updateInfo;
    // The page's saves; each outcome that comes after the dialog goes to the page as an event.
    FileSaveDialog saveDialog { [this] (const juce::var& outcome) { sendSaveOutcome (outcome); } };
    // Declared before the web view, which calls its functions until it is gone.
    NativeFunctions nativeFunctions { processorRef, updateInfo,
                                      [editor = juce::Component::SafePointer<BrelvonEditor> (this)] { retryOnline (editor); },
                                      saveDialog };
    std::unique_ptr<Browser> browser;
    std::unique_ptr<WebViewFallback> fallback;
    // Outlives the editor in the background job's copy; false once destruction starts.
    std::shared_ptr<std::atomic<bool>> aliveFlag = std::make_shared<std::atomic<bool>> (true);
    double lastSentBpm = -1.0;
    bool lastSentPlaying = false;
    MessageLoopTimer eventPushTimer { [this] { pushEvents(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrelvonEditor)
};
