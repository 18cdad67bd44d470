#include "editor/BrelvonEditor.h"

#include "editor/AppAddress.h"
#include "editor/Browser.h"
#include "editor/OfflineResources.h"
#include "editor/WebViewFallback.h"
#include "editor/WindowSize.h"
#include "processor/BrelvonProcessor.h"
#include "processor/DataFolder.h"

#include <BrelvonWebAssets.h>

BrelvonEditor::BrelvonEditor (BrelvonProcessor& processor)
    : AudioProcessorEditor (processor),
      processorRef (processor)
{
    openWebView();

    setResizable (true, true);

    // Read before the limits: applying them resizes the empty editor to the
    // minimum, and resized() hands that minimum to the processor.
    const EditorSize stored { processorRef.getEditorWidth(), processorRef.getEditorHeight() };
    setResizeLimits (WindowSize::minimumWidth, WindowSize::minimumHeight,
                     WindowSize::maximumWidth, WindowSize::maximumHeight);

    const auto initial = WindowSize::chooseInitialSize (stored, WindowSize::sizeFile(),
                                                        WindowSize::mainDisplayUserArea());
    setSize (initial.width, initial.height);

    eventPushTimer.start (33);
    startOnlineRefresh();
}

BrelvonEditor::~BrelvonEditor()
{
    aliveFlag->exchange (false);
    eventPushTimer.stop();
    WindowSize::writeSizeFile ({ getWidth(), getHeight() });
}

void BrelvonEditor::openWebView()
{
    if (fallback != nullptr)
        fallback->setVisible (false);

    // The old view goes first: JUCE's embedded windows share state per window, and
    // a new view started while the old one's embedding remained did not load its page.
    browser.reset();
    browser = std::make_unique<Browser> (makeBrowserOptions (juce::Component::SafePointer<BrelvonEditor> (this)));
    browser->onWebViewFailed = [this] (auto failure) { showWebViewFallback (failure); };
    addAndMakeVisible (*browser);
    browser->setBounds (getLocalBounds());
    browser->goToURL (appAddress);
}

// The failed web view stays until the next try: it is the one calling here.
void BrelvonEditor::showWebViewFallback (juce::WebBrowserComponent::WebViewFailure failure)
{
    browser->setVisible (false);

    if (fallback == nullptr)
    {
        fallback = std::make_unique<WebViewFallback>();
        fallback->onRetry = [this] { openWebView(); };
        addChildComponent (*fallback);
    }

    fallback->showFailure (failure);
    fallback->setBounds (getLocalBounds());
    fallback->setVisible (true);
}

juce::WebBrowserComponent::Options BrelvonEditor::makeBrowserOptions (juce::Component::SafePointer<BrelvonEditor> safeThis)
{
    using Options = juce::WebBrowserComponent::Options;

    // The WebView2 options apply on Windows only; the Linux build machines
    // cannot exercise them.
    auto options = Options{}
                 #if JUCE_WINDOWS
                   .withBackend (Options::Backend::webview2)
                   .withWinWebView2Options (Options::WinWebView2{}
                                                .withUserDataFolder (getDataFolder().getChildFile ("WebView2"))
                                                .withStatusBarDisabled())
                 #endif
                   .withNativeIntegrationEnabled()
                   .withKeepPageLoadedWhenBrowserIsHidden()
                   .withUserScript (juce::String::fromUTF8 (BrelvonWebAssets::bridge_js, BrelvonWebAssets::bridge_jsSize))
                   .withInitialisationData ("brelvonVersion", juce::String (pluginVersion))
                   .withInitialisationData ("hostName", juce::String (juce::PluginHostType().getHostDescription()))
                   .withResourceProvider (serveOfflineResource);

    return withNativeFunctions (std::move (options), safeThis);
}

void BrelvonEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xfff3ead7));
}

void BrelvonEditor::resized()
{
    if (browser != nullptr)
        browser->setBounds (getLocalBounds());

    if (fallback != nullptr)
        fallback->setBounds (getLocalBounds());

    processorRef.setEditorSize (getWidth(), getHeight());
}
