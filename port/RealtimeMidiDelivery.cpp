#include "port/RealtimeMidiDelivery.h"

#include <algorithm>
#include <cstring>

namespace
{
size_t powerOfTwoAtLeast (size_t n)
{
    size_t power = 1;

    while (power < n)
        power <<= 1;

    return power;
}
} // namespace

TimedMidiQueue::TimedMidiQueue (size_t messageCapacity, size_t byteCapacity)
    : entries (powerOfTwoAtLeast (messageCapacity)),
      bytes (powerOfTwoAtLeast (byteCapacity)),
      scratch (bytes.size())
{
}

bool TimedMidiQueue::push (const juce::uint8* data, int size, double dueMs) noexcept
{
    const auto length = (size_t) size;
    const auto written = entriesWritten.load (std::memory_order_relaxed);
    const auto bytesInUse = bytesWritten - bytesRead.load (std::memory_order_acquire);

    if (written - entriesRead.load (std::memory_order_acquire) == entries.size()
        || length > bytes.size() - bytesInUse)
        return false;

    copyIn (bytesWritten & (bytes.size() - 1), data, length);
    bytesWritten += length;
    entries[written & (entries.size() - 1)] = { dueMs, length };
    entriesWritten.store (written + 1, std::memory_order_release);
    return true;
}

bool TimedMidiQueue::pop (juce::MidiMessage& message)
{
    const auto read = entriesRead.load (std::memory_order_relaxed);

    if (read == entriesWritten.load (std::memory_order_acquire))
        return false;

    const auto entry = entries[read & (entries.size() - 1)];
    const auto position = bytesRead.load (std::memory_order_relaxed);
    copyOut (position & (bytes.size() - 1), scratch.data(), entry.size);
    message = juce::MidiMessage (scratch.data(), (int) entry.size, entry.dueMs);

    bytesRead.store (position + entry.size, std::memory_order_release);
    entriesRead.store (read + 1, std::memory_order_release);
    return true;
}

// A message may run past the ring's end and continue at its start.
void TimedMidiQueue::copyIn (size_t position, const juce::uint8* data, size_t size) noexcept
{
    const auto first = std::min (size, bytes.size() - position);
    std::memcpy (bytes.data() + position, data, first);
    std::memcpy (bytes.data(), data + first, size - first);
}

void TimedMidiQueue::copyOut (size_t position, juce::uint8* data, size_t size) const noexcept
{
    const auto first = std::min (size, bytes.size() - position);
    std::memcpy (data, bytes.data() + position, first);
    std::memcpy (data + first, bytes.data(), size - first);
}

//==============================================================================
RealtimeMidiDelivery::RealtimeMidiDelivery (Sink sinkToUse)
    : RealtimeMidiDelivery (std::move (sinkToUse), Capacity {})
{
}

RealtimeMidiDelivery::RealtimeMidiDelivery (Sink sinkToUse, Capacity capacity)
    : juce::Thread ("Brelvon MIDI delivery"),
      sink (std::move (sinkToUse)),
      queue (capacity.messages, capacity.bytes)
{
    pending.reserve (queue.messageCapacity());
}

RealtimeMidiDelivery::~RealtimeMidiDelivery()
{
    stopThread (5000);
}

// A busy machine delays an ordinary thread's wake-up by milliseconds, and a
// message's time on the cable with it; real-time scheduling keeps the wake-up
// on time. Without the right to it (no CAP_SYS_NICE, RLIMIT_RTPRIO 0), the
// request fails and the thread starts as an ordinary one.
void RealtimeMidiDelivery::start()
{
    if (! startRealtimeThread (RealtimeOptions{}))
        startThread (Priority::high);
}

void RealtimeMidiDelivery::push (const juce::MidiBuffer& buffer, double startTimeMs, double sampleRate) noexcept
{
    for (const auto metadata : buffer)
    {
        const auto dueMs = startTimeMs + metadata.samplePosition * 1000.0 / sampleRate;

        if (! queue.push (metadata.data, metadata.numBytes, dueMs))
            dropped.fetch_add (1, std::memory_order_relaxed);
    }
}

// Waking on a timeout rather than being signalled keeps the audio thread free
// of system calls. The thread sleeps until the next taken message falls due,
// and at most a millisecond, to look at the queue again.
void RealtimeMidiDelivery::run()
{
    while (! threadShouldExit())
    {
        takeQueued();

        const auto nowMs = juce::Time::getMillisecondCounterHiRes();
        sendDue (nowMs);

        wait (pending.empty() ? 1.0 : juce::jlimit (0.0, 1.0, pending.front().getTimeStamp() - nowMs));
    }
}

// Inserting after every message due at the same time keeps the queue's order
// among them. While pending is full the rest stays in the queue.
void RealtimeMidiDelivery::takeQueued()
{
    for (juce::MidiMessage message; pending.size() < queue.messageCapacity() && queue.pop (message);)
    {
        const auto dueMs = message.getTimeStamp();
        const auto later = std::upper_bound (pending.begin(), pending.end(), dueMs,
                                             [] (double due, const juce::MidiMessage& m) { return due < m.getTimeStamp(); });
        pending.insert (later, std::move (message));
    }
}

void RealtimeMidiDelivery::sendDue (double nowMs)
{
    auto next = pending.begin();

    for (; next != pending.end() && next->getTimeStamp() <= nowMs; ++next)
        sink (*next);

    pending.erase (pending.begin(), next);
}
