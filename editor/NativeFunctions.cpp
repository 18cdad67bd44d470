/*
 * Answers the calls a web page makes into the plug-in. registerWith binds a table of page-side
 * names to member functions, which check or convert the page's first argument where they need one,
 * pass it to the processor, the groove player, the keyboard models or the save dialog, and hand a
 * result to the completion. The object keeps references to things it does not own, and the
 * registered lambdas keep a plain pointer to it, so it has to outlive every web view built from
 * those options.
 */
#include "editor/NativeFunctions.h"

#include "common/JsonObject.h"
#include "editor/FileSaveDialog.h"
#include "editor/KeyboardModels.h"
#include "editor/SystemBrowser.h"
#include "processor/BrelvonProcessor.h"

#include <BrelvonIdentity.h>

namespace
{
// Limits rather than wraps: 300 becomes 255 and -5 becomes 0, where a bare cast to a byte would
// give 44 and 251. A fraction is cut off, so 64.9 becomes 64.
juce::uint8 limitedByte (const juce::var& value)
{
    // Doubles are limited before the conversion so that huge values cannot overflow it.
    if (value.isDouble())
        return static_cast<juce::uint8> (juce::jlimit (0.0, 255.0, static_cast<double> (value)));

    // Whole numbers, booleans and text arrive here and go through var's own integer conversion, so
    // true counts as 1 and the text "64" as 64.
    return static_cast<juce::uint8> (juce::jlimit<juce::int64> (0, 255, static_cast<juce::int64> (value)));
}
} // namespace

NativeFunctions::NativeFunctions (BrelvonProcessor& processorToUse, const juce::var& updateInfoToRead,
                                  std::function<void()> retryOnlineOnMessageThread, FileSaveDialog& saveDialogToUse)
    : processor (processorToUse),
      updateInfo (updateInfoToRead),
      retry (std::move (retryOnlineOnMessageThread)),
      saveDialog (saveDialogToUse)
{
}

juce::WebBrowserComponent::Options NativeFunctions::registerWith (juce::WebBrowserComponent::Options options)
{
    using Method = void (NativeFunctions::*) (Args, Completion);

    // A method can be called from the page only if it has a row here. The names are the page's
    // side of the contract, so renaming one breaks its callers without a compile error.
    static constexpr struct { const char* name; Method method; } table[] {
        { "bvSelectTone",      &NativeFunctions::selectTone },
        { "bvRememberTone",    &NativeFunctions::rememberTone },
        { "bvMidiOutputs",     &NativeFunctions::midiOutputs },
        { "bvSetDirectOutput", &NativeFunctions::setDirectOutput },
        { "bvSetEcho",         &NativeFunctions::setEcho },
        { "bvSendMidi",        &NativeFunctions::sendMidi },
        { "bvPlayGroove",      &NativeFunctions::playGroove },
        { "bvStopGroove",      &NativeFunctions::stopGroove },
        { "bvSaveState",       &NativeFunctions::saveState },
        { "bvLoadState",       &NativeFunctions::loadState },
        { "bvInfo",            &NativeFunctions::info },
        { "bvOpenExternal",    &NativeFunctions::openExternal },
        { "bvRetryOnline",     &NativeFunctions::retryOnline },
        { "bvSendPanic",       &NativeFunctions::sendPanic },
        { "bvMidiInputs",        &NativeFunctions::midiInputs },
        { "bvSetMidiInput",      &NativeFunctions::setMidiInput },
        { "bvKeyboardModels",    &NativeFunctions::keyboardModels },
        { "bvReadKeyboardModel", &NativeFunctions::readKeyboardModel },
        { "bvSaveFile",        &NativeFunctions::saveFile },
    };

    for (const auto& entry : table)
    {
        // withNativeFunction returns a changed copy of the options, so the result must be assigned
        // back or the registration is lost. The method pointer is captured by value, one per
        // lambda.
        options = options.withNativeFunction (entry.name, [this, method = entry.method] (Args args, Completion complete)
        {
            (this->*method) (args, std::move (complete));
        });
    }

    return options;
}

void NativeFunctions::selectTone (Args args, Completion complete)
{
    // A value that is no JSON object is dropped, yet the answer is still true: it confirms the
    // call, not that a tone was selected.
    if (! args.isEmpty() && isJsonObject (args.getReference (0)))
        processor.selectTone (args.getReference (0));

    complete (true);
}

void NativeFunctions::rememberTone (Args args, Completion complete)
{
    if (! args.isEmpty() && isJsonObject (args.getReference (0)))
        processor.rememberTone (args.getReference (0));

    complete (true);
}

void NativeFunctions::midiOutputs (Args, Completion complete)
{
    complete (processor.listMidiOutputs());
}

void NativeFunctions::setDirectOutput (Args args, Completion complete)
{
    complete (processor.selectDirectOutput (firstArgumentText (args)));
}

void NativeFunctions::setEcho (Args args, Completion complete)
{
    // A missing argument switches echo off. The answer is read back from the processor, so the
    // page learns the state in force rather than its own request.
    processor.setEcho (! args.isEmpty() && static_cast<bool> (args.getReference (0)));
    complete (processor.isEchoEnabled());
}

void NativeFunctions::sendMidi (Args args, Completion complete)
{
    // An empty optional means the argument was rejected; nothing is queued then, and the page
    // still gets true.
    if (const auto message = rawMessageFromArguments (args))
        processor.queueMidi (*message);

    complete (true);
}

void NativeFunctions::playGroove (Args args, Completion complete)
{
    // With no argument the groove player is left as it is. The answer does not tell the page
    // whether the pattern was accepted.
    if (! args.isEmpty())
        processor.getGroove().loadPattern (args.getReference (0));

    complete (true);
}

void NativeFunctions::stopGroove (Args, Completion complete)
{
    processor.getGroove().stop();
    complete (true);
}

void NativeFunctions::saveState (Args args, Completion complete)
{
    // A missing argument keeps the stored state, while an empty text is handed on and replaces it.
    if (! args.isEmpty())
        processor.setUiState (args.getReference (0).toString());

    complete (true);
}

void NativeFunctions::loadState (Args, Completion complete)
{
    const auto uiState = processor.getUiState();
    const auto tone = processor.getTone();
    complete (makeLoadStateResult (uiState, tone));
}

void NativeFunctions::info (Args, Completion complete)
{
    // The values are collected at the moment of the call, and updateInfo is a reference, so the
    // page sees the document the editor holds now. Any clock other than ownOnly is reported as
    // "host".
    complete (makeInfoResult (juce::PluginHostType().getHostDescription(),
                              juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType),
                              processor.getTransportBpm(),
                              processor.isTransportPlaying(),
                              updateInfo,
                              processor.getGroove().getClock() == GroovePlayer::Clock::ownOnly ? "own" : "host"));
}

void NativeFunctions::openExternal (Args args, Completion complete)
{
    const auto address = firstArgumentText (args);

    // Other addresses are ignored, and answered true; one that could not be
    // handed over is answered false.
    complete (isExternalAddress (address) ? handToSystemBrowser (address) : true);
}

// Answered before the page is replaced.
void NativeFunctions::retryOnline (Args, Completion complete)
{
    // The retry is only queued, so the completion below runs first; calling it directly could
    // replace the page while its own call is still being answered. The queued message holds its
    // own copy of the callback.
    juce::MessageManager::callAsync (retry);
    complete (true);
}

void NativeFunctions::sendPanic (Args, Completion complete)
{
    processor.sendPanic();
    complete (true);
}

void NativeFunctions::midiInputs (Args, Completion complete)
{
    complete (processor.listMidiInputs());
}

void NativeFunctions::setMidiInput (Args args, Completion complete)
{
    complete (processor.selectMidiInput (firstArgumentText (args)));
}

void NativeFunctions::keyboardModels (Args, Completion complete)
{
    // The folders are worked out afresh on each call, here and in readKeyboardModel, so no list is
    // kept between the two.
    complete (KeyboardModels::list (KeyboardModels::searchedFolders()));
}

void NativeFunctions::readKeyboardModel (Args args, Completion complete)
{
    complete (KeyboardModels::read (KeyboardModels::searchedFolders(), firstArgumentText (args)));
}

void NativeFunctions::saveFile (Args args, Completion complete)
{
    // With no argument a void value goes to the dialog, so start still runs and decides the
    // answer.
    complete (saveDialog.start (args.isEmpty() ? juce::var() : args.getReference (0)));
}

juce::String NativeFunctions::firstArgumentText (const juce::Array<juce::var>& args)
{
    return args.isEmpty() ? juce::String() : args.getReference (0).toString();
}

std::optional<juce::MidiMessage> NativeFunctions::rawMessageFromArguments (const juce::Array<juce::var>& args)
{
    if (args.isEmpty())
        return std::nullopt;

    // getArray gives null for anything but an array, so a lone number, a text or an object is
    // turned away by the next check.
    const auto* elements = args.getReference (0).getArray();

    // The upper bound also protects the three-byte buffer below; raising it means enlarging that
    // buffer.
    if (elements == nullptr || elements->isEmpty() || elements->size() > 3)
        return std::nullopt;

    juce::uint8 bytes[3] {};

    for (int i = 0; i < elements->size(); ++i)
        bytes[i] = limitedByte (elements->getReference (i));

    // The length comes from the array, not the buffer: [200, 5] makes a two-byte message without
    // the unused zero, and [144, 60, 300] makes 144, 60, 255.
    return juce::MidiMessage (bytes, elements->size());
}

juce::var NativeFunctions::makeLoadStateResult (const juce::String& uiState, const juce::var& tone)
{
    // The object is reference counted and the returned var takes hold of it, so nothing here
    // deletes it.
    auto* object = new juce::DynamicObject();
    object->setProperty ("ui", uiState);
    object->setProperty ("tone", tone);
    return juce::var (object);
}

juce::var NativeFunctions::makeInfoResult (const juce::String& hostName, const juce::String& format,
                                           double bpm, bool playing, const juce::var& update,
                                           const juce::String& grooveClock)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("version", juce::String (BrelvonIdentity::version));
    object->setProperty ("host", hostName);
    object->setProperty ("format", format);
    object->setProperty ("bpm", bpm);
    object->setProperty ("playing", playing);
    object->setProperty ("update", update);
    object->setProperty ("grooveClock", grooveClock);
    return juce::var (object);
}

bool NativeFunctions::isExternalAddress (const juce::String& address)
{
    return address.startsWithIgnoreCase ("https://");
}
