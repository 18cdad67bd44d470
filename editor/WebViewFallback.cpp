#include "editor/WebViewFallback.h"

namespace
{
// The offline page's palette.
const juce::Colour background { 0xfff3ead7 };
const juce::Colour card { 0xfffbf5e8 };
const juce::Colour cardBorder { 0xffd8c9a6 };
const juce::Colour cardShadow { 0xffcdbb92 };
const juce::Colour text { 0xff3a2f1e };
const juce::Colour led { 0xffe0a33a };
const juce::Colour buttonFace { 0xfff6edd8 };
const juce::Colour buttonBorder { 0xffb9a77f };

constexpr int cardWidth = 440;
constexpr int cardPadding = 30;
constexpr int titleHeight = 34;
constexpr int messageHeight = 190;
constexpr int buttonHeight = 40;
}

WebViewFallback::WebViewFallback()
{
    retryButton.setColour (juce::TextButton::buttonColourId, buttonFace);
    retryButton.setColour (juce::TextButton::textColourOffId, text);
    retryButton.setColour (juce::ComboBox::outlineColourId, buttonBorder);
    retryButton.onClick = [this]
    {
        if (onRetry != nullptr)
            onRetry();
    };
    addAndMakeVisible (retryButton);
}

juce::String WebViewFallback::describe (Failure failure)
{
    const juce::String keepsWorking = "Your keyboard and your DAW keep working normally.";

    if (failure == Failure::librariesMissing)
        return "Brelvon's window needs the WebKitGTK 4.1 runtime, which is not installed on this computer. "
               "Install the package \"libwebkit2gtk-4.1-0\" (for example: sudo apt install libwebkit2gtk-4.1-0), "
               "then press Try again.\n\n" + keepsWorking;

    return "Brelvon's window could not start its web view, or the web view has stopped. "
           "It needs a display it can reach and a working WebKitGTK 4.1 runtime "
           "(the package \"libwebkit2gtk-4.1-0\"). Press Try again to start it once more.\n\n" + keepsWorking;
}

void WebViewFallback::showFailure (Failure failure)
{
    message = describe (failure);
    repaint();
}

juce::Rectangle<int> WebViewFallback::cardBounds() const
{
    const auto height = cardPadding * 2 + titleHeight + messageHeight + buttonHeight;
    return getLocalBounds().withSizeKeepingCentre (juce::jmin (cardWidth, getWidth() - 20), height);
}

void WebViewFallback::paint (juce::Graphics& g)
{
    g.fillAll (background);

    const auto cardArea = cardBounds().toFloat();
    g.setColour (cardShadow);
    g.fillRoundedRectangle (cardArea.translated (0.0f, 3.0f), 16.0f);
    g.setColour (card);
    g.fillRoundedRectangle (cardArea, 16.0f);
    g.setColour (cardBorder);
    g.drawRoundedRectangle (cardArea.reduced (0.5f), 16.0f, 1.0f);

    auto content = cardBounds().reduced (cardPadding);
    auto title = content.removeFromTop (titleHeight);

    g.setColour (text);
    g.setFont (juce::FontOptions (22.0f, juce::Font::bold));
    const juce::String name ("BRELVON");
    const auto nameWidth = juce::GlyphArrangement::getStringWidthInt (g.getCurrentFont(), name) + 10;
    const auto nameArea = title.withSizeKeepingCentre (nameWidth, titleHeight);
    g.drawText (name, nameArea, juce::Justification::centred);

    g.setColour (led);
    g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre ({ (float) nameArea.getX() - 12.0f, (float) nameArea.getCentreY() }));

    g.setColour (text);
    g.setFont (juce::FontOptions (15.0f));
    g.drawFittedText (message, content.removeFromTop (messageHeight).reduced (0, 8), juce::Justification::centred, 12, 1.0f);
}

void WebViewFallback::resized()
{
    const auto content = cardBounds().reduced (cardPadding);
    retryButton.setBounds (content.withTop (content.getBottom() - buttonHeight).withSizeKeepingCentre (140, buttonHeight));
}
