#include "port/DirectPort.h"
#include "common/AtomicFile.h"
#include "common/DataFolder.h"
#include "common/StrictUtf8.h"
#include "port/PortSuggestion.h"

#include <algorithm>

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

// A system that gives no identifiers is matched by name.
bool stillListed (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& name, const juce::String& identifier)
{
    return std::any_of (devices.begin(), devices.end(), [&] (const juce::MidiDeviceInfo& device)
    {
        return identifier.isNotEmpty() ? device.identifier == identifier : device.name == name;
    });
}
} // namespace

// A wait between two tries to reopen a port. The pending call holds it weakly,
// so a wait that was cancelled, or whose direct port has gone, does nothing.
struct DirectPort::Retry
{
    DirectPort& owner;
    juce::String name;
    int attempt;
};

// JUCE's device-list notification lives on the message thread; a processor
// made elsewhere does without it and keeps its port until the next selection.
DirectPort::DirectPort (std::unique_ptr<MidiOutputSystem> outputs, Hooks hooksToUse)
    : outputSystem (std::move (outputs)), hooks (std::move (hooksToUse))
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        watch = outputSystem->watchDevices ([this] { devicesChanged(); });
}

// The port is closed under the lock, so a block still being sent on the audio
// thread either finishes first or skips the port.
DirectPort::~DirectPort()
{
    watch.reset();
    retry.reset();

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

    if (opened.failure != OpenFailure::none)
        return selectionResult (false, &target, describe (opened.failure));

    // A choice that works ends any wait for a lost port, switching off
    // included. The ports listed now are no newcomers when this one is lost.
    install (std::move (opened.port), target, opened.identifier);
    openedAutomatically = name.equalsIgnoreCase ("auto");
    awaited.reset();
    retry.reset();

    if (target.isNotEmpty())
        knownDevices = std::move (opened.devices);

    replaceTextFile (directOutputFile(), target);
    return selectionResult (true, &target, nullptr);
}

// A remembered port that is missing now (the keyboard is plugged in after the
// host has loaded the project) is awaited from here on.
void DirectPort::restore()
{
    const auto remembered = loadTextFile (directOutputFile()).trim();

    if (remembered.isEmpty() || (bool) select (remembered)["ok"])
        return;

    const bool automatic = remembered.equalsIgnoreCase ("auto");
    awaited = Awaited { automatic ? juce::String() : remembered, automatic };
    knownDevices = outputSystem->getAvailableDevices();
}

// The empty name opens nothing, and that is no error: it switches the port off.
DirectPort::Opened DirectPort::open (const juce::String& name)
{
    if (name.isEmpty())
        return {};

    // Ports can share a name; the last one listed is the one used.
    juce::String identifier;
    bool found = false;
    auto devices = outputSystem->getAvailableDevices();

    for (const auto& device : devices)
    {
        if (device.name == name)
        {
            identifier = device.identifier;
            found = true;
        }
    }

    if (! found)
        return { nullptr, {}, OpenFailure::notFound, std::move (devices) };

    auto port = outputSystem->openDevice (identifier);

    if (port == nullptr)
        return { nullptr, {}, OpenFailure::refused, std::move (devices) };

    port->startBackgroundThread();
    return { std::move (port), identifier, OpenFailure::none, std::move (devices) };
}

const char* DirectPort::describe (OpenFailure failure)
{
    switch (failure)
    {
        case OpenFailure::none:     return "";
        case OpenFailure::notFound: return "port not found";
        case OpenFailure::refused:  return "could not open the port (another program may be using it)";
    }

    return "";
}

// The new port is running before the old one goes, and the lock covers only
// the exchange: the old port closes after it is released.
void DirectPort::install (std::unique_ptr<MidiOutputPort> port, const juce::String& name, const juce::String& identifier)
{
    auto nameForSwap = name;

    {
        const juce::SpinLock::ScopedLockType lock (directOutputLock);
        std::swap (port, directOutput);
        directOutputName.swapWith (nameForSwap);
    }

    openIdentifier = identifier;
    port.reset();
}

//==============================================================================
// The system's list changed: the open port may have gone, or the awaited one
// may have come back. Only ports that were not listed before count as come
// back, so a port plugged in meanwhile under another name is left alone.
void DirectPort::devicesChanged()
{
    const auto now = outputSystem->getAvailableDevices();
    const auto before = std::exchange (knownDevices, now);

    if (directOutputName.isNotEmpty() && ! stillListed (now, directOutputName, openIdentifier))
        loseOpenPort();

    if (awaited.has_value() && retry == nullptr)
        if (const auto name = returningPortName (before, now); name.isNotEmpty())
            reopen (name, 0);
}

// Closed as a switch closes it; the choice stays remembered, in memory and
// in the file, and is awaited.
void DirectPort::loseOpenPort()
{
    const auto name = directOutputName;
    install (nullptr, {}, {});
    awaited = Awaited { name, openedAutomatically };
    addEvent (Event::Kind::lost, name);

    if (hooks.lost)
        hooks.lost();
}

juce::String DirectPort::returningPortName (const juce::Array<juce::MidiDeviceInfo>& before,
                                            const juce::Array<juce::MidiDeviceInfo>& now) const
{
    for (const auto& device : now)
    {
        if (before.contains (device))
            continue;

        if (awaited->automatic ? isSuggestedPort (device) : device.name == awaited->name)
            return device.name;
    }

    return {};
}

// The port gets the greeting (the tone) before the audio thread can reach it,
// so nothing of the blocks comes first. A refusal is tried again with growing
// pauses; a port that has gone again ends the tries quietly, still awaited.
void DirectPort::reopen (const juce::String& name, int attempt)
{
    if (! awaited.has_value())
        return;

    retry.reset();
    auto opened = open (name);

    if (opened.port != nullptr)
    {
        juce::MidiBuffer greeting;

        if (hooks.greeting)
            hooks.greeting (greeting);

        // Everything is at sample 0, so the rate makes no difference.
        if (! greeting.isEmpty())
            opened.port->sendBlockOfMessages (greeting,
                                              juce::Time::getMillisecondCounterHiRes() + directOutputStartOffsetMs,
                                              44100.0);

        install (std::move (opened.port), name, opened.identifier);
        openedAutomatically = awaited->automatic;
        awaited.reset();
        addEvent (Event::Kind::reconnected, name);

        if (hooks.reopened)
            hooks.reopened (name);

        return;
    }

    if (opened.failure != OpenFailure::refused)
        return;

    if (attempt >= reopenRetries)
    {
        addEvent (Event::Kind::failed, name, describe (opened.failure));
        return;
    }

    retry = std::make_shared<Retry> (Retry { *this, name, attempt + 1 });
    outputSystem->callAfter (firstReopenPauseMs << attempt, [pending = std::weak_ptr<Retry> (retry)]
    {
        if (const auto next = pending.lock())
            next->owner.reopen (next->name, next->attempt);
    });
}

void DirectPort::addEvent (Event::Kind kind, const juce::String& name, const juce::String& error)
{
    events.push_back ({ kind, name, error, juce::Time::currentTimeMillis() });

    if (events.size() > maxWaitingEvents)
        events.pop_front();
}

// Only the message thread changes the pair, so it reads it without the lock.
juce::String DirectPort::openName() const
{
    return directOutputName;
}

bool DirectPort::popEvent (Event& event)
{
    if (events.empty())
        return false;

    event = std::move (events.front());
    events.pop_front();
    return true;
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
