/*
 * Draws a centred card with a title, an explanation and, where a retry can help, a button.
 * showFailure picks the text and the button's visibility, and paint draws from that state.
 * cardBounds is the one source of the card's geometry: paint and resized both derive their areas
 * from it, so the painted text and the button child stay aligned.
 */
#include "editor/WebViewFallback.h"

#include <BrelvonIdentity.h>
#include <BrelvonPalette.h>

namespace
{
// The offline page's colours, as web/offline.html uses them.
const juce::Colour background { Palette::bg };
const juce::Colour card { Palette::card };
const juce::Colour cardBorder { Palette::line };
const juce::Colour cardShadow { Palette::shadow };
const juce::Colour text { Palette::ink };
const juce::Colour led { Palette::amber };
const juce::Colour buttonFace { Palette::soft };
const juce::Colour buttonBorder { Palette::edge };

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
    // JUCE's V4 look and feel draws a text button's outline in the combo box outline colour, hence
    // the foreign colour id.
    retryButton.setColour (juce::ComboBox::outlineColourId, buttonBorder);
    retryButton.onClick = [this]
    {
        // The callback is optional; without one a press does nothing.
        if (onRetry != nullptr)
            onRetry();
    };
    addAndMakeVisible (retryButton);
}

juce::String WebViewFallback::describe (Failure failure)
{
    const juce::String keepsWorking = "Your keyboard and your DAW keep working normally.";

    if (failure == Failure::notInThisBuild)
        return "This build of Brelvon has no web view, so its window cannot show the studio. "
               "The full build for Windows, with the studio, comes from " + juce::String (BrelvonIdentity::serviceRoot) + ".\n\n"
               + keepsWorking;

    if (failure == Failure::librariesMissing)
        return "Brelvon's window needs the WebKitGTK 4.1 runtime, which is not installed on this computer. "
               "Install the package \"libwebkit2gtk-4.1-0\" (for example: sudo apt install libwebkit2gtk-4.1-0), "
               "then press Try again.\n\n" + keepsWorking;

    // The remaining case, processGone, covers both a failed start and a later stop, so the text
    // names both.
    return "Brelvon's window could not start its web view, or the web view has stopped. "
           "It needs a display it can reach and a working WebKitGTK 4.1 runtime "
           "(the package \"libwebkit2gtk-4.1-0\"). Press Try again to start it once more.\n\n" + keepsWorking;
}

void WebViewFallback::showFailure (Failure failure)
{
    message = describe (failure);
    retryButton.setVisible (canRetry (failure));
    repaint();
}

// The height follows the button's visibility: 30 * 2 + 34 + 190 = 284 without it, 324 with it. The
// width gives way in a narrow editor, keeping 10 pixels free at each side: 380 wide leaves a card
// of 360.
juce::Rectangle<int> WebViewFallback::cardBounds() const
{
    const auto height = cardPadding * 2 + titleHeight + messageHeight + (retryButton.isVisible() ? buttonHeight : 0);

    return getLocalBounds().withSizeKeepingCentre (juce::jmin (cardWidth, getWidth() - 20), height);
}

void WebViewFallback::paint (juce::Graphics& g)
{
    g.fillAll (background);

    const auto cardArea = cardBounds().toFloat();
    g.setColour (cardShadow);
    // The shadow goes down first, 3 pixels lower, so the card painted over it leaves just a strip
    // showing at the bottom.
    g.fillRoundedRectangle (cardArea.translated (0.0f, 3.0f), 16.0f);
    g.setColour (card);
    g.fillRoundedRectangle (cardArea, 16.0f);
    g.setColour (cardBorder);
    // Half a pixel inwards keeps the one-pixel outline, which is centred on its path, within the
    // card.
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
    // At most 12 lines, and a minimum horizontal scale of 1.0 so that the letters are not
    // squeezed.
    g.drawFittedText (message, content.removeFromTop (messageHeight).reduced (0, 8), juce::Justification::centred, 12, 1.0f);
}

void WebViewFallback::resized()
{
    const auto content = cardBounds().reduced (cardPadding);
    // With the button visible, the padded content is 264 high; title and message take 224 from the
    // top, and the last 40 are the button's.
    retryButton.setBounds (content.withTop (content.getBottom() - buttonHeight).withSizeKeepingCentre (140, buttonHeight));
}
