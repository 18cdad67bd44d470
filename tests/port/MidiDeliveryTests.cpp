/*
 * Pushes MIDI blocks into a RealtimeMidiDelivery and checks what its sink receives: when, in which
 * order, with which bytes, and how many messages are counted as dropped. In the tests built on the
 * shared fixture, the sink fills a Recording on the delivery thread while the test thread blocks
 * in waitFor until enough has arrived. A message is due at the start time given to push plus its
 * sample position over the sample rate, on the clock that now() reads. The last two tests bring
 * sinks of their own, to look at the delivery thread's scheduling and at what a push costs the
 * calling thread.
 */
#include "port/RealtimeMidiDelivery.h"
#include "tests/support/Tripwires.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// Milliseconds with a fraction, so start times passed to push and arrival times can be compared
// directly.
double now() { return juce::Time::getMillisecondCounterHiRes(); }

struct Delivered
{
    juce::MidiMessage message;
    double atMs;
};

// Records what the delivery thread hands over and when, on the same clock the
// due times are given in.
struct Recording
{
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Delivered> delivered;

    static RealtimeMidiDelivery::Sink sinkFor (const std::shared_ptr<Recording>& recording)
    {
        // The lambda holds its own shared_ptr, so the recording outlives the sink, and the use
        // count shows whether a sink still exists; the lifetime test relies on that.
        return [recording] (const juce::MidiMessage& message)
        {
            // Read before taking the lock, so waiting for a test thread that holds the mutex does
            // not make the message look late.
            const auto atMs = now();
            const std::lock_guard<std::mutex> hold (recording->mutex);
            recording->delivered.push_back ({ message, atMs });
            recording->arrived.notify_all();
        };
    }

    // What has arrived once there are count messages, or after five seconds.
    std::vector<Delivered> waitFor (size_t count)
    {
        std::unique_lock<std::mutex> hold (mutex);
        // The predicate is tested before sleeping too, so earlier arrivals count and a spurious
        // wake-up does not end the wait. After a timeout the result is shorter than count, so
        // callers check its size.
        arrived.wait_for (hold, std::chrono::seconds (5), [&] { return delivered.size() >= count; });
        return delivered;
    }

    // Copies under the lock without waiting, for callers that have already waited or expect
    // nothing more.
    std::vector<Delivered> sofar()
    {
        const std::lock_guard<std::mutex> hold (mutex);
        return delivered;
    }
};

// The note number doubles as the message's identity when the tests compare orders.
juce::MidiMessage note (int number) { return juce::MidiMessage::noteOn (1, number, (juce::uint8) 100); }

// F0 7D, a counting payload, F7: size bytes in all.
juce::MidiMessage sysexOfSize (int size, int seed = 0)
{
    // The size must be at least 3, since F0, 7D and F7 each need a byte of their own.
    std::vector<juce::uint8> data ((size_t) size);
    data.front() = 0xf0;
    data[1] = 0x7d;
    // The modulo keeps the payload within the seven bits that system exclusive data may use. The
    // seed shifts the pattern, so messages of one size differ: the first payload byte is 14 for
    // seed 0 and 15 for seed 1.
    for (int i = 2; i < size - 1; ++i)
        data[(size_t) i] = (juce::uint8) ((i * 7 + seed) % 128);
    data.back() = 0xf7;
    return juce::MidiMessage (data.data(), size);
}

std::vector<int> notesOf (const std::vector<Delivered>& delivered)
{
    std::vector<int> notes;
    for (const auto& d : delivered)
        notes.push_back (d.message.getNoteNumber());
    return notes;
}

// Sizes are compared first, so memcmp stays within both messages. Timestamps take no part.
bool sameBytes (const juce::MidiMessage& a, const juce::MidiMessage& b)
{
    return a.getRawDataSize() == b.getRawDataSize()
           && std::memcmp (a.getRawData(), b.getRawData(), (size_t) a.getRawDataSize()) == 0;
}

struct DeliveryTest : ::testing::Test
{
    std::shared_ptr<Recording> recording = std::make_shared<Recording>();

    // Returns a delivery whose thread is already running; a test that must push before the start
    // builds its own.
    std::unique_ptr<RealtimeMidiDelivery> startedDelivery (RealtimeMidiDelivery::Capacity capacity = {})
    {
        auto delivery = std::make_unique<RealtimeMidiDelivery> (Recording::sinkFor (recording), capacity);
        delivery->start();
        return delivery;
    }
};

//==============================================================================
struct TimingCase
{
    double sampleRate;
    int position;
    double dueAfterStartMs;
};

// GoogleTest finds this by argument-dependent lookup and prints it instead of the struct's raw
// bytes.
void PrintTo (const TimingCase& c, std::ostream* out) { *out << c.position << " at " << c.sampleRate; }

struct DeliveryTiming : DeliveryTest, ::testing::WithParamInterface<TimingCase> {};

TEST_P (DeliveryTiming, AMessageLeavesNoEarlierThanItsPositionAfterTheStart)
{
    const auto& c = GetParam();
    const auto delivery = startedDelivery();
    juce::MidiBuffer block;
    block.addEvent (note (60), c.position);

    const auto startMs = now();
    delivery->push (block, startMs, c.sampleRate);

    const auto delivered = recording->waitFor (1);
    ASSERT_EQ (delivered.size(), 1u);
    // Only the lower bound is checked, because how late a message arrives depends on how busy the
    // machine is.
    EXPECT_GE (delivered[0].atMs, startMs + c.dueAfterStartMs);
}

// The due time is position over sample rate: 441 / 44100 s is 10 ms and 960 / 48000 s is 20 ms.
// Position 0 is due at the start itself.
INSTANTIATE_TEST_SUITE_P (Cases, DeliveryTiming, ::testing::Values (
    TimingCase { 44100, 441, 10.0 },
    TimingCase { 48000, 960, 20.0 },
    TimingCase { 96000, 0, 0.0 }));

//==============================================================================
// At 1000 Hz a sample position is a millisecond after the block's start.
struct Push
{
    double startMs; // after the case's base time
    std::vector<std::pair<int, int>> positionsAndNotes;
};

struct OrderCase
{
    std::string name;
    std::vector<Push> pushes;
    // The notes are numbered in the order they should leave, so each case expects a plain
    // ascending run.
    std::vector<int> expectedNotes;
};

void PrintTo (const OrderCase& c, std::ostream* out) { *out << c.name; }

struct DeliveryOrder : DeliveryTest, ::testing::WithParamInterface<OrderCase> {};

TEST_P (DeliveryOrder, MessagesLeaveInDueOrderAndInQueueOrderWhenDueTogether)
{
    const auto& c = GetParam();
    const auto delivery = startedDelivery();

    // Far enough ahead that every block is queued before the first message falls due.
    const auto baseMs = now() + 200.0;

    for (const auto& push : c.pushes)
    {
        juce::MidiBuffer block;
        for (const auto& [position, number] : push.positionsAndNotes)
            block.addEvent (note (number), position);
        delivery->push (block, baseMs + push.startMs, 1000.0);

        // So a later block meets earlier ones already taken from the queue.
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    // If a message goes missing, waitFor gives up and the shorter list fails the comparison.
    EXPECT_EQ (notesOf (recording->waitFor (c.expectedNotes.size())), c.expectedNotes);
}

// In the first case note 2 is due at 0.5 ms and note 3 at 10.5 ms, so both overtake note 4, queued
// earlier but due at 20 ms. In the second the later block is due at 0 and 10 ms, ahead of 30 and
// 40 ms. In the third all five fall due at 5 ms (0 + 5 and 5 + 0), so only queue order separates
// them.
INSTANTIATE_TEST_SUITE_P (Cases, DeliveryOrder, ::testing::Values (
    OrderCase { "EchoThenTheBlockStartingJustAfter",
                { { 0.0, { { 0, 1 }, { 20, 4 } } }, { 0.5, { { 0, 2 }, { 10, 3 } } } },
                { 1, 2, 3, 4 } },
    OrderCase { "ALaterBlockDueEarlier",
                { { 30.0, { { 0, 3 }, { 10, 4 } } }, { 0.0, { { 0, 1 }, { 10, 2 } } } },
                { 1, 2, 3, 4 } },
    OrderCase { "EqualDueTimesWithinAndAcrossBlocks",
                { { 0.0, { { 5, 1 }, { 5, 2 }, { 5, 3 } } }, { 5.0, { { 0, 4 }, { 0, 5 } } } },
                { 1, 2, 3, 4, 5 } }),
    [] (const auto& instance) { return instance.param.name; });

//==============================================================================
struct FullCase
{
    std::string name;
    // Entries come first, then the bytes of the ring; either limit can make a push drop its
    // message.
    RealtimeMidiDelivery::Capacity capacity;
    std::vector<juce::MidiMessage> pushed;
    // Indices into pushed of the messages that should arrive, in order; the rest should be counted
    // as dropped.
    std::vector<size_t> deliveredIndices;
};

void PrintTo (const FullCase& c, std::ostream* out) { *out << c.name; }

struct FullQueue : DeliveryTest, ::testing::WithParamInterface<FullCase> {};

// Before the delivery thread starts nothing drains the queue, so a push that
// waited for room would never return.
TEST_P (FullQueue, DropsTheNewMessageAndCountsIt)
{
    const auto& c = GetParam();
    RealtimeMidiDelivery delivery (Recording::sinkFor (recording), c.capacity);
    // One start time for all the pushes makes the messages due together, so they leave in queue
    // order.
    const auto startMs = now();

    for (const auto& message : c.pushed)
    {
        juce::MidiBuffer block;
        block.addEvent (message, 0);
        delivery.push (block, startMs, 44100.0);
    }

    // Read before the start, when each push has already been taken or dropped. Six notes pushed
    // with four expected must give a count of 2.
    EXPECT_EQ (delivery.droppedCount(), (int) (c.pushed.size() - c.deliveredIndices.size()));

    delivery.start();
    const auto delivered = recording->waitFor (c.deliveredIndices.size());
    ASSERT_EQ (delivered.size(), c.deliveredIndices.size());
    for (size_t i = 0; i < delivered.size(); ++i)
        EXPECT_TRUE (sameBytes (delivered[i].message, c.pushed[c.deliveredIndices[i]])) << "message " << i;
}

// With 64 bytes, one message of 40 fits but a second would need 80, so it is dropped, while the
// short note after it is still taken: a drop does not close the queue. The 100-byte message cannot
// fit even in an empty ring.
INSTANTIATE_TEST_SUITE_P (Cases, FullQueue, ::testing::Values (
    FullCase { "MoreMessagesThanEntries", { 4, 1024 },
               { note (1), note (2), note (3), note (4), note (5), note (6) }, { 0, 1, 2, 3 } },
    FullCase { "MoreBytesThanTheRingHolds", { 16, 64 },
               { sysexOfSize (40), sysexOfSize (40, 1), note (1) }, { 0, 2 } },
    FullCase { "LongerThanTheWholeRing", { 16, 64 },
               { sysexOfSize (100), note (1) }, { 1 } }),
    [] (const auto& instance) { return instance.param.name; });

//==============================================================================
using LongMessages = DeliveryTest;

// Sizes chosen so the byte ring wraps, one of them nearly filling it. (A
// MidiBuffer mishandles events over 65529 bytes: its event size is 16 bits.)
TEST_F (LongMessages, SystemExclusiveOfAnyLengthArrivesIntactAmongShortMessages)
{
    const auto delivery = startedDelivery();
    std::vector<juce::MidiMessage> expected;
    int seed = 0;

    for (const int size : { 1000, 40000, 30000, 65000, 12 })
    {
        juce::MidiBuffer block;
        // The short notes on either side show whether the long message disturbs its neighbours or
        // their order.
        const juce::MidiMessage sent[] { note (seed % 128), sysexOfSize (size, seed), note ((seed + 1) % 128) };
        for (int i = 0; i < 3; ++i)
            block.addEvent (sent[i], i);
        expected.insert (expected.end(), std::begin (sent), std::end (sent));
        ++seed;

        delivery->push (block, now(), 44100.0);
        // Waiting here lets each block leave before the next is pushed, so the long messages do
        // not compete for room in the ring.
        ASSERT_EQ (recording->waitFor (expected.size()).size(), expected.size()) << "sysex of " << size;
    }

    const auto delivered = recording->sofar();
    ASSERT_EQ (delivered.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE (sameBytes (delivered[i].message, expected[i])) << "message " << i;
    EXPECT_EQ (delivery->droppedCount(), 0);
}

//==============================================================================
using DeliveryLifetime = DeliveryTest;

TEST_F (DeliveryLifetime, DestroyingTheDeliveryStopsItsThreadAndDropsWhatIsWaiting)
{
    auto delivery = startedDelivery();
    juce::MidiBuffer block;
    block.addEvent (note (1), 0);
    block.addEvent (note (2), 1323); // 30 ms later
    delivery->push (block, now(), 44100.0);

    ASSERT_EQ (recording->waitFor (1).size(), 1u);
    // Note 2 is still waiting for its due time, so the delivery is destroyed with a message in
    // hand.
    delivery.reset();

    // The thread has ended and let go of the sink, and nothing comes later.
    EXPECT_EQ (recording.use_count(), 1);
    // Well past the moment when note 2 would have been due.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (notesOf (recording->sofar()), std::vector<int> { 1 });
}

//==============================================================================
// Whether this process may start a thread with real-time scheduling, asked
// directly of the system.
bool systemGrantsRealtimeThreads()
{
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    // Without this the new thread would inherit its creator's scheduling and the policy and
    // priority set below would be ignored.
    pthread_attr_setinheritsched (&attributes, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy (&attributes, SCHED_RR);
    const sched_param parameter { sched_get_priority_min (SCHED_RR) };
    pthread_attr_setschedparam (&attributes, &parameter);

    pthread_t thread {};
    // The thread does nothing; only whether it could be created matters. It is joined only if it
    // exists.
    const bool granted = pthread_create (&thread, &attributes, [] (void*) -> void* { return nullptr; }, nullptr) == 0;

    if (granted)
        pthread_join (thread, nullptr);

    pthread_attr_destroy (&attributes);
    return granted;
}

// The test command runs this a second time where the right to real-time
// scheduling is taken away, so both ways are seen on the same machine.
TEST (DeliveryScheduling, RunsInRealTimeExactlyWhenTheSystemAllowsItAndDeliversEitherWay)
{
    // -1 stands for a policy that has not been read yet.
    std::atomic<int> policy { -1 };
    std::atomic<bool> delivered { false };

    // The captured atomics are declared before the delivery, so they are destroyed after it and
    // its thread can use them to the end.
    RealtimeMidiDelivery delivery ([&] (const juce::MidiMessage&)
    {
        int current = -1;
        sched_param parameter {};
        // The sink runs on the delivery thread, so pthread_self() names that thread and not the
        // test's.
        pthread_getschedparam (pthread_self(), &current, &parameter);
        policy = current;
        // Set after the policy, so a test thread that sees it true also sees the policy.
        delivered = true;
    });
    delivery.start();

    juce::MidiBuffer block;
    block.addEvent (note (60), 0);
    delivery.push (block, now(), 48000.0);

    // Polls for at most 500 times 10 ms, about five seconds.
    for (int i = 0; i < 500 && ! delivered; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    const auto granted = systemGrantsRealtimeThreads();
    ASSERT_TRUE (delivered) << "real-time scheduling " << (granted ? "allowed" : "refused");
    EXPECT_EQ (delivery.isRealtime(), granted);
    EXPECT_EQ (policy.load(), granted ? SCHED_RR : SCHED_OTHER);
}

//==============================================================================
// The audio thread's side in steady state, with the delivery thread draining
// meanwhile: short messages and a system exclusive message in every block.
TEST (DeliveryTripwires, PushingBlocksNeverAllocatesNorLocks)
{
    constexpr int warmUpBlocks = 8, watchedBlocks = 500, messagesPerBlock = 17;
    const auto sysex = sysexOfSize (300);
    std::atomic<int> delivered { 0 }, intactSysex { 0 };

    RealtimeMidiDelivery delivery ([&] (const juce::MidiMessage& message)
    {
        intactSysex += sameBytes (message, sysex) ? 1 : 0;
        // Counted last, so once the total is reached the tally of intact system exclusive messages
        // is complete too.
        ++delivered;
    });
    delivery.start();

    // Built once, outside the watched scope, because filling a MidiBuffer may allocate.
    juce::MidiBuffer block;
    for (int i = 0; i < messagesPerBlock - 1; ++i)
        block.addEvent (note (40 + i), i * 16);
    block.addEvent (sysex, 100);

    TripwireCounts watched;

    for (int i = 0; i < warmUpBlocks + watchedBlocks; ++i)
    {
        const auto before = tripwireCounts();
        {
            // The inner scope limits the watch to the push and ends it before the counters are
            // read again.
            WatchThisThread watch;
            delivery.push (block, now(), 48000.0);
        }
        const auto after = tripwireCounts();

        // The first blocks are pushed but not counted, which leaves out costs that arise only on
        // first use.
        if (i >= warmUpBlocks)
        {
            watched.allocations += after.allocations - before.allocations;
            watched.releases += after.releases - before.releases;
            watched.mutexLocks += after.mutexLocks - before.mutexLocks;
        }

        // About one block every 200 µs: faster than real time, slow enough not
        // to fill the queue between the delivery thread's looks.
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    EXPECT_EQ (watched, TripwireCounts {}) << watched.allocations << " allocations, " << watched.releases
                                           << " releases, " << watched.mutexLocks << " mutex locks";

    // Every message was either delivered or counted as dropped.
    constexpr int total = (warmUpBlocks + watchedBlocks) * messagesPerBlock;
    const auto giveUp = now() + 5000.0;
    // Drops count towards the total, so a slow machine that fills the queue does not fail the
    // test; the last check still demands at least one long message intact.
    while (delivered.load() + delivery.droppedCount() < total && now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    EXPECT_EQ (delivered.load() + delivery.droppedCount(), total);
    EXPECT_GT (intactSysex.load(), 0);
}
} // namespace
