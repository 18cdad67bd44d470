#include "editor/NativeFunctions.h"

#include "editor/AppAddress.h"
#include "editor/BrelvonEditor.h"
#include "editor/Browser.h"
#include "editor/SystemBrowser.h"
#include "processor/BrelvonProcessor.h"
#include "processor/JsonObject.h"

namespace NativeFunctions
{
juce::String firstArgumentText (const juce::Array<juce::var>& args)
{
    return args.isEmpty() ? juce::String() : args.getReference (0).toString();
}

static juce::uint8 limitedByte (const juce::var& value)
{
    // Doubles are limited before the conversion so that huge values cannot overflow it.
    if (value.isDouble())
        return static_cast<juce::uint8> (juce::jlimit (0.0, 255.0, static_cast<double> (value)));

    return static_cast<juce::uint8> (juce::jlimit<juce::int64> (0, 255, static_cast<juce::int64> (value)));
}

std::optional<juce::MidiMessage> rawMessageFromArguments (const juce::Array<juce::var>& args)
{
    if (args.isEmpty())
        return std::nullopt;

    const auto* elements = args.getReference (0).getArray();

    if (elements == nullptr || elements->isEmpty() || elements->size() > 3)
        return std::nullopt;

    juce::uint8 bytes[3] {};

    for (int i = 0; i < elements->size(); ++i)
        bytes[i] = limitedByte (elements->getReference (i));

    return juce::MidiMessage (bytes, elements->size());
}

juce::var makeLoadStateResult (const juce::String& uiState, const juce::var& tone)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("ui", uiState);
    object->setProperty ("tone", tone);
    return juce::var (object);
}

juce::var makeInfoResult (const juce::String& hostName, const juce::String& format,
                          double bpm, bool playing, const juce::var& update)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("version", juce::String (pluginVersion));
    object->setProperty ("host", hostName);
    object->setProperty ("format", format);
    object->setProperty ("bpm", bpm);
    object->setProperty ("playing", playing);
    object->setProperty ("update", update);
    return juce::var (object);
}

bool isExternalAddress (const juce::String& address)
{
    return address.startsWithIgnoreCase ("https://");
}
}

// Each function answers exactly once, before it returns, and never with an
// error; only the first argument is read.
juce::WebBrowserComponent::Options BrelvonEditor::withNativeFunctions (juce::WebBrowserComponent::Options options,
                                                                       juce::Component::SafePointer<BrelvonEditor> safeThis)
{
    using Args = const juce::Array<juce::var>&;
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;
    using namespace NativeFunctions;

    return std::move (options)
        .withNativeFunction ("bvSelectTone", [this] (Args args, Completion complete)
        {
            if (! args.isEmpty() && isJsonObject (args.getReference (0)))
                processorRef.selectTone (args.getReference (0));

            complete (true);
        })
        .withNativeFunction ("bvRememberTone", [this] (Args args, Completion complete)
        {
            if (! args.isEmpty() && isJsonObject (args.getReference (0)))
                processorRef.rememberTone (args.getReference (0));

            complete (true);
        })
        .withNativeFunction ("bvMidiOutputs", [this] (Args, Completion complete)
        {
            complete (processorRef.listMidiOutputs());
        })
        .withNativeFunction ("bvSetDirectOutput", [this] (Args args, Completion complete)
        {
            complete (processorRef.selectDirectOutput (firstArgumentText (args)));
        })
        .withNativeFunction ("bvSetEcho", [this] (Args args, Completion complete)
        {
            processorRef.setEcho (! args.isEmpty() && static_cast<bool> (args.getReference (0)));
            complete (processorRef.isEchoEnabled());
        })
        .withNativeFunction ("bvSendMidi", [this] (Args args, Completion complete)
        {
            if (const auto message = rawMessageFromArguments (args))
                processorRef.queueMidi (*message);

            complete (true);
        })
        .withNativeFunction ("bvPlayGroove", [this] (Args args, Completion complete)
        {
            if (! args.isEmpty())
                processorRef.getGroove().loadPattern (args.getReference (0));

            complete (true);
        })
        .withNativeFunction ("bvStopGroove", [this] (Args, Completion complete)
        {
            processorRef.getGroove().stop();
            complete (true);
        })
        .withNativeFunction ("bvSaveState", [this] (Args args, Completion complete)
        {
            if (! args.isEmpty())
                processorRef.setUiState (args.getReference (0).toString());

            complete (true);
        })
        .withNativeFunction ("bvLoadState", [this] (Args, Completion complete)
        {
            const auto uiState = processorRef.getUiState();
            const auto tone = processorRef.getTone();
            complete (makeLoadStateResult (uiState, tone));
        })
        .withNativeFunction ("bvInfo", [this] (Args, Completion complete)
        {
            complete (makeInfoResult (juce::PluginHostType().getHostDescription(),
                                      juce::AudioProcessor::getWrapperTypeDescription (processorRef.wrapperType),
                                      processorRef.getTransportBpm(),
                                      processorRef.isTransportPlaying(),
                                      updateInfo));
        })
        .withNativeFunction ("bvOpenExternal", [] (Args args, Completion complete)
        {
            const auto address = firstArgumentText (args);

            if (isExternalAddress (address))
                handToSystemBrowser (address);

            complete (true);
        })
        .withNativeFunction ("bvRetryOnline", [safeThis] (Args, Completion complete)
        {
            // Answered before the page is replaced; a retry that runs after the
            // editor has gone does nothing.
            juce::MessageManager::callAsync ([safeThis]
            {
                if (safeThis == nullptr || safeThis->browser == nullptr)
                    return;

                safeThis->browser->offlinePageShown = false;
                safeThis->browser->goToURL (appAddress);
            });

            complete (true);
        })
        .withNativeFunction ("bvSendPanic", [this] (Args, Completion complete)
        {
            processorRef.sendPanic();
            complete (true);
        });
}
