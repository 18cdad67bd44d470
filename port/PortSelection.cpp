/*
 * Lists the MIDI outputs, switches the direct port among them and remembers the choice in a text
 * file. Selecting resolves the name, opens and starts the new port, swaps it in under
 * directOutputLock, then writes the file; restoring feeds the file's content back through the same
 * selection. The lock guards the port and its name as a pair, shared with the sending code, which
 * skips a block when the lock is taken.
 */
#include "processor/BrelvonProcessor.h"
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
} // namespace

juce::File BrelvonProcessor::directOutputFile()
{
    return getDataFolder().getChildFile ("direct-output.txt");
}

// The lock is held just long enough to copy the state; the device query runs after its release, so
// it costs the sender no blocks.
juce::var BrelvonProcessor::listMidiOutputs()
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

// Each failure returns before the swap and the file write, so the open port and the remembered
// choice stay as they were. An empty name skips the opening and swaps in a null port, which
// switches the output off.
juce::var BrelvonProcessor::selectDirectOutput (const juce::String& name)
{
    auto target = name;

    if (name.equalsIgnoreCase ("auto"))
    {
        target = {};

        for (const auto& device : outputSystem->getAvailableDevices())
        {
            if (isSuggestedPort (device))
            {
                target = device.name;
                break;
            }
        }

        // A suggested name always holds a keyword, so empty means none was found.
        if (target.isEmpty())
            return selectionResult (false, nullptr, "no keyboard port found");
    }

    std::unique_ptr<MidiOutputPort> port;

    if (target.isNotEmpty())
    {
        // Ports can share a name; the last one listed is the one used.
        juce::String identifier;
        // Kept apart from identifier, so a listed port whose identifier is empty still counts as
        // found.
        bool found = false;

        for (const auto& device : outputSystem->getAvailableDevices())
        {
            if (device.name == target)
            {
                identifier = device.identifier;
                found = true;
            }
        }

        if (! found)
            return selectionResult (false, &target, "port not found");

        port = outputSystem->openDevice (identifier);

        if (port == nullptr)
            return selectionResult (false, &target, "could not open the port (another program may be using it)");

        port->startBackgroundThread();
    }

    // The new port is running before the old one goes, and the lock covers
    // only the exchange: closing the old port happens after it is released.
    auto nameForSwap = target;
    {
        const juce::SpinLock::ScopedLockType lock (directOutputLock);
        std::swap (port, directOutput);
        // Swapping moves the old name into nameForSwap, which is released after the lock.
        directOutputName.swapWith (nameForSwap);
    }

    port.reset();
    // Holds the resolved name: after "auto" picks "CASIO USB-MIDI", that name is stored, not
    // "auto".
    directOutputFile().replaceWithText (target);
    return selectionResult (true, &target, nullptr);
}

void BrelvonProcessor::restoreDirectOutput()
{
    const auto remembered = loadTextFile (directOutputFile()).trim();

    if (remembered.isNotEmpty())
        selectDirectOutput (remembered);
}
