/*
 * Applies the choice of MIDI input and keeps it in step with the direct port's name. Selecting,
 * following the port and the deferred restore all take the same path: find turns a choice into a
 * name and identifier, then listenTo opens that input and closes the previous one. The choice is
 * held apart from the input listened to, so "auto" can stand while nothing is open. Those paths
 * need an input system, so their callers check isAvailable first.
 */
#include "port/KeyboardInput.h"
#include "common/AtomicFile.h"
#include "common/DataFolder.h"
#include "common/StrictUtf8.h"
#include "port/PortSuggestion.h"

namespace
{
// Literals last as long as the program, so these can be passed around as plain pointers, with null
// meaning success.
const char* const inputNotFound = "input not found";
const char* const couldNotOpen = "could not open the input (another program may be using it)";
const char* const routedByHost = "the host routes the plug-in's MIDI input";

// An "auto" choice takes the input of the port's own name first, then one
// whose name differs only in the words naming a direction.
juce::MidiDeviceInfo inputOfDevice (const juce::Array<juce::MidiDeviceInfo>& inputs, const juce::String& outputName)
{
    if (outputName.isEmpty())
        return {};

    // Two full passes, so an exact name listed last still beats a looser match listed first.
    for (const auto& input : inputs)
        if (input.name == outputName)
            return input;

    for (const auto& input : inputs)
        if (namesTheSameDevice (outputName, input.name))
            return input;

    return {};
}

// "AUTO" becomes "auto", which lets find compare with ==; other names keep their case because
// inputs are matched exactly.
juce::String normalChoice (const juce::String& choice)
{
    return choice.equalsIgnoreCase (KeyboardInput::automatic) ? juce::String (KeyboardInput::automatic) : choice;
}
} // namespace

KeyboardInput::KeyboardInput (std::unique_ptr<MidiInputSystem> inputs)
    : inputSystem (std::move (inputs)), self (std::make_shared<KeyboardInput*> (this))
{
}

KeyboardInput::~KeyboardInput() = default;

bool KeyboardInput::isAvailable() const { return inputSystem != nullptr; }

juce::String KeyboardInput::listenedName() const { return listened; }

juce::File KeyboardInput::directInputFile()
{
    return getDataFolder().getChildFile ("direct-input.txt");
}

juce::var KeyboardInput::listInputs (const juce::String& outputName)
{
    juce::Array<juce::var> entries;

    if (isAvailable())
    {
        const auto inputs = inputSystem->getAvailableDevices();
        const auto ofDevice = inputOfDevice (inputs, outputName);

        for (const auto& input : inputs)
        {
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("name", input.name);
            entry->setProperty ("open", inputSystem->isEnabled (input.identifier));
            // Without a match ofDevice is empty, and an input with an empty identifier would
            // compare equal to it but for the first test.
            entry->setProperty ("matches", ofDevice.identifier.isNotEmpty() && input.identifier == ofDevice.identifier);
            entries.add (juce::var (entry));
        }
    }

    auto* result = new juce::DynamicObject();
    result->setProperty ("available", isAvailable());
    result->setProperty ("choice", isAvailable() ? choice : juce::String());
    result->setProperty ("open", listened);
    result->setProperty ("inputs", entries);
    return juce::var (result);
}

juce::var KeyboardInput::select (const juce::String& newChoice, const juce::String& outputName)
{
    if (! isAvailable())
        return answer (false, routedByHost);

    const auto wanted = normalChoice (newChoice);
    const auto input = find (wanted, outputName);

    // A find error skips listenTo, whose empty identifier would otherwise close the current input.
    // "auto" without a match carries no error, so it succeeds and closes it.
    if (const auto* error = input.error != nullptr ? input.error : listenTo (input))
        return answer (false, error);

    choice = wanted;
    replaceTextFile (directInputFile(), choice);
    return answer (true, nullptr);
}

void KeyboardInput::followOutput (const juce::String& outputName)
{
    if (! isAvailable())
        return;

    // A missing named input leaves listenedIdentifier as it was, so a later call can recognise the
    // input and enable it again.
    if (const auto input = find (choice, outputName); input.error == nullptr)
        listenTo (input);
}

// No file means the default, "auto"; an empty one (or one of blanks) the
// choice of none.
void KeyboardInput::restore (std::function<juce::String()> currentOutput)
{
    if (! isAvailable())
        return;

    const auto file = directInputFile();
    // Set before the wait, so listInputs already reports the remembered choice while no input can
    // be opened.
    choice = file.existsAsFile() ? normalChoice (loadTextFile (file).trim()) : juce::String (automatic);

    inputSystem->callWhenReady ([weak = std::weak_ptr<KeyboardInput*> (self), currentOutput = std::move (currentOutput)]
    {
        if (const auto owner = weak.lock())
            (*owner)->followOutput (currentOutput());
    });
}

// Found by name in the system's list now; none for "" and for an "auto"
// choice without a port or without an input of its device.
KeyboardInput::Found KeyboardInput::find (const juce::String& wanted, const juce::String& outputName)
{
    if (wanted.isEmpty())
        return {};

    const auto inputs = inputSystem->getAvailableDevices();

    if (wanted == automatic)
    {
        const auto input = inputOfDevice (inputs, outputName);
        return { input.name, input.identifier };
    }

    // When inputs share a name, the first one listed is used.
    for (const auto& input : inputs)
        if (input.name == wanted)
            return { input.name, input.identifier };

    return { wanted, {}, inputNotFound };
}

// The new input is open before the old one closes; an input enabled also in
// the program's settings closes as well when the choice moves away from it.
const char* KeyboardInput::listenTo (const Found& input)
{
    // The same identifier is not enough: an input that was disabled meanwhile has to be enabled
    // again. Two empty identifiers mean there is nothing to do.
    if (input.identifier == listenedIdentifier && (input.identifier.isEmpty() || inputSystem->isEnabled (input.identifier)))
        return nullptr;

    if (input.identifier.isNotEmpty() && ! inputSystem->setEnabled (input.identifier, true))
        return couldNotOpen;

    // The second test matters when the same input is reopened: without it, the input just enabled
    // would be disabled here.
    if (listenedIdentifier.isNotEmpty() && listenedIdentifier != input.identifier)
        inputSystem->setEnabled (listenedIdentifier, false);

    listenedIdentifier = input.identifier;
    listened = input.identifier.isNotEmpty() ? input.name : juce::String();
    return nullptr;
}

juce::var KeyboardInput::answer (bool ok, const char* error) const
{
    // After a failure these fields still describe the choice and input that remain in force, not
    // the ones asked for.
    auto* result = new juce::DynamicObject();
    result->setProperty ("ok", ok);
    result->setProperty ("choice", isAvailable() ? choice : juce::String());
    result->setProperty ("open", listened);

    if (error != nullptr)
        result->setProperty ("error", juce::String (error));

    return juce::var (result);
}
