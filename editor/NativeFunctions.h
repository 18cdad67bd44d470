#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <optional>

class BrelvonProcessor;
class FileSaveDialog;

// The functions the page calls through the bridge, one method each, and the
// conversions behind them: page values in, the processor's values out, and
// the result objects the page receives. Each function answers exactly once,
// before it returns, and never with an error; only the first argument is read.
class NativeFunctions
{
public:
    using Args = const juce::Array<juce::var>&;
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;

    // updateInfo is the version document the editor last announced (void when
    // none), read when the page asks; retryOnline runs on the message thread
    // after "bvRetryOnline" has answered; saveDialog runs the page's saves.
    // All belong to the editor, which outlives every web view given these
    // functions.
    NativeFunctions (BrelvonProcessor& processor, const juce::var& updateInfo, std::function<void()> retryOnline,
                     FileSaveDialog& saveDialog);

    // The options with every function of the table registered under its page name.
    juce::WebBrowserComponent::Options registerWith (juce::WebBrowserComponent::Options options);

    void selectTone (Args args, Completion complete);       // "bvSelectTone"
    void rememberTone (Args args, Completion complete);     // "bvRememberTone"
    void midiOutputs (Args args, Completion complete);      // "bvMidiOutputs"
    void setDirectOutput (Args args, Completion complete);  // "bvSetDirectOutput"
    void setEcho (Args args, Completion complete);          // "bvSetEcho"
    void sendMidi (Args args, Completion complete);         // "bvSendMidi"
    void playGroove (Args args, Completion complete);       // "bvPlayGroove"
    void stopGroove (Args args, Completion complete);       // "bvStopGroove"
    void saveState (Args args, Completion complete);        // "bvSaveState"
    void loadState (Args args, Completion complete);        // "bvLoadState"
    void info (Args args, Completion complete);             // "bvInfo"
    void openExternal (Args args, Completion complete);     // "bvOpenExternal"
    void retryOnline (Args args, Completion complete);      // "bvRetryOnline"
    void sendPanic (Args args, Completion complete);        // "bvSendPanic"

    // The keyboard's MIDI input (the standalone program's) and the MIDNAM
    // files found on this computer.
    void midiInputs (Args args, Completion complete);        // "bvMidiInputs"
    void setMidiInput (Args args, Completion complete);      // "bvSetMidiInput"
    void keyboardModels (Args args, Completion complete);    // "bvKeyboardModels"
    void readKeyboardModel (Args args, Completion complete); // "bvReadKeyboardModel"

    // "bvSaveFile": answers at once, with the outcome or with the id of the
    // save dialog it opened, whose outcome the editor sends the page as the
    // event "bvSaveFileDone" (FileSaveDialog).
    void saveFile (Args args, Completion complete);

    // The first argument as text; empty when there is none.
    static juce::String firstArgumentText (const juce::Array<juce::var>& args);

    // "bvSendMidi": an array of 1 to 3 numbers becomes a message of exactly
    // those bytes, each limited to 0..255; anything else sends nothing.
    static std::optional<juce::MidiMessage> rawMessageFromArguments (const juce::Array<juce::var>& args);

    // "bvLoadState": {ui, tone}.
    static juce::var makeLoadStateResult (const juce::String& uiState, const juce::var& tone);

    // "bvInfo": {version, host, format, bpm, playing, update, grooveClock}.
    // grooveClock is "host" where grooves follow the host's transport, "own"
    // where there is none to follow (the standalone program) and every
    // groove runs on its own clock.
    static juce::var makeInfoResult (const juce::String& hostName, const juce::String& format,
                                     double bpm, bool playing, const juce::var& update,
                                     const juce::String& grooveClock);

    // Only https addresses leave for the system's browser.
    static bool isExternalAddress (const juce::String& address);

private:
    BrelvonProcessor& processor;
    const juce::var& updateInfo;
    std::function<void()> retry;
    FileSaveDialog& saveDialog;

    JUCE_DECLARE_NON_COPYABLE (NativeFunctions)
};
