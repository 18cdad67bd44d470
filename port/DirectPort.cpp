#include "port/DirectPort.h"
#include "port/PortSuggestion.h"
#include "processor/DataFolder.h"

namespace
{
juce::var selectionResult (bool ok, const juce::String* name, const char* error)
{
    auto* result = new juce::DynamicObject();
    result->setProperty ("ok", ok);

    if (name != nullptr)
        result->setProperty ("name", *name);

    if (error != nullptr)
        result->setProperty ("error", juce::String (error));

    return juce::var (result);
}

juce::String firstSuggestedName (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    for (const auto& device : devices)
        if (isSuggestedPort (device))
            return device.name;

    return {};
}
} // namespace

DirectPort::DirectPort (std::unique_ptr<MidiOutputSystem> outputs)
    : outputSystem (std::move (outputs))
{
}

// The port is closed under the lock, so a block still being sent on the audio
// thread either finishes first or skips the port.
DirectPort::~DirectPort()
{
    const juce::SpinLock::ScopedLockType lock (directOutputLock);
    directOutput.reset();
}

juce::File DirectPort::directOutputFile()
{
    return getDataFolder().getChildFile ("direct-output.txt");
}

juce::var DirectPort::listOutputs()
{
    bool portOpen = false;
    juce::String current;

    {
        const juce::SpinLock::ScopedLockType lock (directOutputLock);
        portOpen = directOutput != nullptr;

        if (portOpen)
            current = directOutputName;
    }

    juce::Array<juce::var> entries;

    for (const auto& device : outputSystem->getAvailableDevices())
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", device.name);
        entry->setProperty ("open", portOpen && device.name == current);
        entry->setProperty ("suggested", isSuggestedPort (device));
        entries.add (juce::var (entry));
    }

    return juce::var (entries);
}

juce::var DirectPort::select (const juce::String& name)
{
    auto target = name;

    if (name.equalsIgnoreCase ("auto"))
    {
        target = firstSuggestedName (outputSystem->getAvailableDevices());

        // A suggested name always holds a keyword, so empty means none was found.
        if (target.isEmpty())
            return selectionResult (false, nullptr, "no keyboard port found");
    }

    auto opened = open (target);

    if (opened.error != nullptr)
        return selectionResult (false, &target, opened.error);

    install (std::move (opened.port), target);
    directOutputFile().replaceWithText (target);
    return selectionResult (true, &target, nullptr);
}

void DirectPort::restore()
{
    const auto remembered = loadTextFile (directOutputFile()).trim();

    if (remembered.isNotEmpty())
        select (remembered);
}

// The empty name opens nothing, and that is no error: it switches the port off.
DirectPort::Opened DirectPort::open (const juce::String& name)
{
    if (name.isEmpty())
        return {};

    // Ports can share a name; the last one listed is the one used.
    juce::String identifier;
    bool found = false;

    for (const auto& device : outputSystem->getAvailableDevices())
    {
        if (device.name == name)
        {
            identifier = device.identifier;
            found = true;
        }
    }

    if (! found)
        return { nullptr, "port not found" };

    auto port = outputSystem->openDevice (identifier);

    if (port == nullptr)
        return { nullptr, "could not open the port (another program may be using it)" };

    port->startBackgroundThread();
    return { std::move (port), nullptr };
}

// The new port is running before the old one goes, and the lock covers only
// the exchange: the old port closes after it is released.
void DirectPort::install (std::unique_ptr<MidiOutputPort> port, const juce::String& name)
{
    auto nameForSwap = name;

    {
        const juce::SpinLock::ScopedLockType lock (directOutputLock);
        std::swap (port, directOutput);
        directOutputName.swapWith (nameForSwap);
    }

    port.reset();
}

// One try of the lock only: while the message thread swaps the port, this
// block is simply not sent to it.
void DirectPort::send (const juce::MidiBuffer& buffer, double sampleRate)
{
    if (buffer.isEmpty())
        return;

    const juce::SpinLock::ScopedTryLockType lock (directOutputLock);

    if (! lock.isLocked() || directOutput == nullptr)
        return;

    const auto startTimeMs = juce::Time::getMillisecondCounterHiRes() + directOutputStartOffsetMs;
    directOutput->sendBlockOfMessages (buffer, startTimeMs, sampleRate);
}
