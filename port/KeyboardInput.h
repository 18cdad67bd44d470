#pragma once

#include "port/MidiInputSystem.h"

#include <juce_core/juce_core.h>

#include <memory>

// The MIDI input the standalone program listens to, as a rule the keyboard's
// own: with the choice "auto" (the default) the input of the direct port's
// device, found by name, follows the direct port; the user may choose another
// input by name, or none. The choice is remembered in a file every instance
// shares, as the direct port's is. Plug-ins have no inputs of their own: the
// host routes theirs.
class KeyboardInput
{
public:
    static constexpr const char* automatic = "auto";

    // None for a processor that is not the standalone program's.
    explicit KeyboardInput (std::unique_ptr<MidiInputSystem> inputs);
    ~KeyboardInput();

    bool isAvailable() const;

    // Message thread. {"available", "choice", "open", "inputs"}: the choice
    // ("auto", "" for none, or an input's name), the input listened to (""
    // when none) and the system's inputs as {"name", "open" (enabled, by this
    // choice or in the program's settings), "matches" (of the direct port's
    // device)}, in the system's order.
    juce::var listInputs (const juce::String& outputName);

    // Message thread. Listens to the chosen input ("auto" in any letter case,
    // "" for none, or an input's name) and remembers the choice; answers
    // {"ok", "choice", "open", "error"}. On failure the input listened to and
    // the remembered choice stay.
    juce::var select (const juce::String& choice, const juce::String& outputName);

    // Message thread: the direct port was opened, switched or closed, or came
    // back. The choice is applied again: "auto" follows the port, and a named
    // input that came back with it is opened again.
    void followOutput (const juce::String& outputName);

    // Applies the remembered choice once inputs can be opened; currentOutput
    // gives the direct port's name then. Nothing is reported.
    void restore (std::function<juce::String()> currentOutput);

    // The name of the input listened to; empty when none.
    juce::String listenedName() const;

    // Where the choice is remembered ("direct-input.txt").
    static juce::File directInputFile();

private:
    struct Found
    {
        juce::String name, identifier;
        const char* error = nullptr;
    };

    Found find (const juce::String& choice, const juce::String& outputName);
    const char* listenTo (const Found& input);
    juce::var answer (bool ok, const char* error) const;

    const std::unique_ptr<MidiInputSystem> inputSystem;
    juce::String choice { automatic };
    juce::String listenedIdentifier, listened;
    // Held weakly by a pending restore, which then does nothing once this has gone.
    std::shared_ptr<KeyboardInput*> self;

    JUCE_DECLARE_NON_COPYABLE (KeyboardInput)
};
