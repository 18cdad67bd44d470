#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

// Shown in the editor in place of a web view that cannot run: says what is
// missing, in the offline page's colours, and offers to try the web view again
// where trying can help.
class WebViewFallback : public juce::Component
{
public:
    // Why the web view cannot run: its libraries are missing, its process
    // failed to start or has stopped, or this build has none (a Windows build
    // made without the WebView2 SDK).
    enum class Failure
    {
        librariesMissing,
        processGone,
        notInThisBuild
    };

    WebViewFallback();

    void showFailure (Failure failure);

    // The plain-words explanation for each failure.
    static juce::String describe (Failure failure);
    // Whether "Try again" is offered: not where no web view can ever start.
    static bool canRetry (Failure failure) { return failure != Failure::notInThisBuild; }

    const juce::String& getMessage() const noexcept { return message; }

    // Called when the user presses "Try again".
    std::function<void()> onRetry;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Rectangle<int> cardBounds() const;

    juce::String message;
    juce::TextButton retryButton { "Try again" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebViewFallback)
};
