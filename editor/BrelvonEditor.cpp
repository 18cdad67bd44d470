#include "editor/BrelvonEditor.h"

#include "editor/AppAddress.h"
#include "editor/Browser.h"
#include "editor/EventPush.h"
#include "editor/OfflineResources.h"
#include "editor/OnlineRefresh.h"
#include "editor/WebViewFallback.h"
#include "editor/WindowSize.h"
#include "processor/BrelvonProcessor.h"

#include <BrelvonIdentity.h>
#include <BrelvonPalette.h>
#include <BrelvonWebAssets.h>

juce::AudioProcessorEditor* createBrelvonEditor (BrelvonProcessor& processor)
{
    return new BrelvonEditor (processor);
}

BrelvonEditor::BrelvonEditor (BrelvonProcessor& owner)
    : AudioProcessorEditor (owner),
      processorRef (owner)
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
   #if JUCE_WINDOWS && ! BRELVON_HAS_WEBVIEW
    // Built without the WebView2 SDK, JUCE's only Windows web view is the
    // retired Internet Explorer control, which cannot run the studio.
    showWebViewFallback (WebViewFallback::Failure::notInThisBuild);
   #else
    if (fallback != nullptr)
        fallback->setVisible (false);

    // The old view goes first: JUCE's embedded windows share state per window, and
    // a new view started while the old one's embedding remained did not load its page.
    browser.reset();
    browser = std::make_unique<Browser> (makeBrowserOptions(), [this] (auto failure) { showWebViewFallback (failure); });
    addAndMakeVisible (*browser);
    browser->setBounds (getLocalBounds());
    browser->goToURL (appAddress);
   #endif
}

// The failed web view stays until the next try: it is the one calling here.
void BrelvonEditor::showWebViewFallback (WebViewFallback::Failure failure)
{
    if (browser != nullptr)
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

#if ! (JUCE_WINDOWS && ! BRELVON_HAS_WEBVIEW)
juce::WebBrowserComponent::Options BrelvonEditor::makeBrowserOptions()
{
    using Options = juce::WebBrowserComponent::Options;

    // The WebView2 options apply to a Windows build with the WebView2 SDK
    // only, which cannot be built or run on the Linux build machines. The web
    // view's own data (its cache above all) is the machine's, not the
    // roaming profile's.
    auto options = Options{}
                 #if JUCE_WINDOWS
                   .withBackend (Options::Backend::webview2)
                   .withWinWebView2Options (Options::WinWebView2{}
                                                .withUserDataFolder (juce::File::getSpecialLocation (juce::File::windowsLocalAppData)
                                                                         .getChildFile ("Brelvon").getChildFile ("WebView2"))
                                                .withStatusBarDisabled())
                 #endif
                   .withNativeIntegrationEnabled()
                   .withKeepPageLoadedWhenBrowserIsHidden()
                   .withUserScript (juce::String::fromUTF8 (BrelvonWebAssets::bridge_js, BrelvonWebAssets::bridge_jsSize))
                   .withInitialisationData ("brelvonVersion", juce::String (BrelvonIdentity::version))
                   .withInitialisationData ("serviceRoot", juce::String (BrelvonIdentity::serviceRoot))
                   .withInitialisationData ("hostName", juce::String (juce::PluginHostType().getHostDescription()))
                   .withResourceProvider (serveOfflineResource);

    return nativeFunctions.registerWith (std::move (options));
}
#endif

void BrelvonEditor::retryOnline (juce::Component::SafePointer<BrelvonEditor> editor)
{
    if (editor != nullptr && editor->browser != nullptr)
        editor->browser->retryOnline();
}

void BrelvonEditor::pushEvents()
{
    if (browser == nullptr)
        return;

    const EventPush::Emit emit = [this] (const juce::Identifier& eventId, const juce::var& payload)
    {
        browser->emitEventIfBrowserIsVisible (eventId, payload);
    };

    EventPush::pushMidiEvents (processorRef, emit);
    EventPush::pushTransport (processorRef, lastSentBpm, lastSentPlaying, emit);
    EventPush::pushPortEvents (processorRef, emit);
}

void BrelvonEditor::sendSaveOutcome (const juce::var& outcome)
{
    if (browser != nullptr)
        browser->emitEventIfBrowserIsVisible ("bvSaveFileDone", outcome);
}

void BrelvonEditor::announceUpdate (const juce::var& document)
{
    if (browser == nullptr)
        return;

    updateInfo = document;
    browser->emitEventIfBrowserIsVisible ("bvUpdate", document);
}

// The editor neither waits for its job nor stops it; the module does both
// when it goes away.
void BrelvonEditor::startOnlineRefresh()
{
    RefreshJobs::launch ([alive = aliveFlag, editor = juce::Component::SafePointer<BrelvonEditor> (this)] (RefreshJob& job)
    {
        runOnlineRefresh (serviceSettingsFor (refreshServiceRoot), job, alive, [editor] (const juce::var& document)
        {
            juce::MessageManager::callAsync ([editor, document]
            {
                if (auto* target = editor.getComponent())
                    target->announceUpdate (document);
            });
        });
    });
}

void BrelvonEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (Palette::bg));
}

void BrelvonEditor::resized()
{
    if (browser != nullptr)
        browser->setBounds (getLocalBounds());

    if (fallback != nullptr)
        fallback->setBounds (getLocalBounds());

    processorRef.setEditorSize (getWidth(), getHeight());
}
