#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

// Shown in the editor in place of a web view that cannot run: says what is
// missing, in the offline page's colours, and offers to try the web view again.
class WebViewFallback : public juce::Component
{
public:
    // Why the web view cannot run: its libraries are missing, or its process
    // failed to start or has stopped.
    enum class Failure
    {
        librariesMissing,
        processGone
    };

    WebViewFallback();

    void showFailure (Failure failure);

    // The plain-words explanation for each failure.
    static juce::String describe (Failure failure);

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
