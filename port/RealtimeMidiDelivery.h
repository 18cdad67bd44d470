#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

// A fixed-size queue of timed MIDI messages from one producer thread to one
// consumer thread, with no locks. Entries and message bytes live in two rings
// allocated once, so a system exclusive message of any length up to the byte
// ring's size fits without allocating. Both sizes are rounded up to powers of
// two.
class TimedMidiQueue
{
public:
    TimedMidiQueue (size_t messageCapacity, size_t byteCapacity);

    TimedMidiQueue (const TimedMidiQueue&) = delete;
    TimedMidiQueue& operator= (const TimedMidiQueue&) = delete;

    // Producer only. False, with nothing written, when either ring lacks room.
    bool push (const juce::uint8* data, int size, double dueMs) noexcept;

    // Consumer only. False when the queue is empty.
    bool pop (juce::MidiMessage& message);

    size_t messageCapacity() const noexcept { return entries.size(); }

private:
    struct Entry
    {
        double dueMs;
        size_t size;
    };

    void copyIn (size_t position, const juce::uint8* data, size_t size) noexcept;
    void copyOut (size_t position, juce::uint8* data, size_t size) const noexcept;

    std::vector<Entry> entries;
    std::vector<juce::uint8> bytes, scratch;

    // Running totals. The producer's byte total is its own: an entry is
    // published only after its bytes, so the consumer finds them by its own.
    alignas (64) std::atomic<size_t> entriesWritten { 0 };
    size_t bytesWritten = 0;
    alignas (64) std::atomic<size_t> entriesRead { 0 }, bytesRead { 0 };

    static_assert (std::atomic<size_t>::is_always_lock_free);
};

// Takes blocks of MIDI from the audio thread and hands each message to a sink
// on a thread of its own once it falls due, in order of due time and, for equal
// due times, in the order queued. The audio thread only writes to the queue:
// it never waits, allocates or wakes the delivery thread, which looks at the
// queue at least once a millisecond instead.
class RealtimeMidiDelivery : private juce::Thread
{
public:
    // Called on the delivery thread.
    using Sink = std::function<void (const juce::MidiMessage&)>;

    struct Capacity
    {
        size_t messages = 4096;
        size_t bytes = 65536;
    };

    explicit RealtimeMidiDelivery (Sink sink);
    RealtimeMidiDelivery (Sink sink, Capacity capacity);

    // Stops the delivery thread; messages still waiting are dropped.
    ~RealtimeMidiDelivery() override;

    // Starts delivery; messages queued before are kept. The thread runs with
    // real-time scheduling where the system grants it, and as an ordinary
    // thread where it does not.
    void start();

    // Whether the delivery thread got real-time scheduling.
    using juce::Thread::isRealtime;

    // Audio thread. Each message falls due at
    // startTimeMs + samplePosition * 1000 / sampleRate on
    // Time::getMillisecondCounterHiRes's clock. A message that finds the queue
    // full is dropped and counted.
    void push (const juce::MidiBuffer& buffer, double startTimeMs, double sampleRate) noexcept;

    int droppedCount() const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    void run() override;
    void takeQueued();
    void sendDue (double nowMs);

    Sink sink;
    TimedMidiQueue queue;
    std::atomic<int> dropped { 0 };

    // Delivery thread only: taken messages sorted on due time, since a later
    // block (the next echo, say) can carry messages due before earlier ones.
    std::vector<juce::MidiMessage> pending;
};
