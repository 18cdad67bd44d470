#pragma once

// Force-included (-include) into a second compile of the processor's and the
// port's sources, for the worst-case block measurement only: every
// juce::SpinLock there becomes a TimedSpinLock, the same lock with the same
// size, which also times each hold and each try. The product's own build never
// sees this file.
//
// What it measures, since the audio thread never waits for a lock (it makes
// one try and skips the step when the lock is held):
// - how long each try takes on the audio thread (the only time a block spends
//   on a lock at all);
// - how long other threads (port switching, pattern loading) hold a lock:
//   the longest wait a block could have had if it waited;
// - for a try that found the lock held, how long until it was let go: the
//   wait that block actually avoided.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

namespace lock_timing
{
// Threads are told apart by a role the measuring program gives them; role 0
// is the audio thread.
constexpr int maximumRoles = 8;

struct Totals
{
    std::atomic<std::int64_t> tries { 0 }, failedTries { 0 };
    std::atomic<std::int64_t> longestTryNs { 0 };
    std::atomic<std::int64_t> longestAvoidedWaitNs { 0 };
    std::atomic<std::int64_t> longestHoldNs[maximumRoles] {};
};

Totals& totals();

// The role of the calling thread from now on (0 until set).
void setRole (int role);

void entered (const void* lock);
void leaving (const void* lock);
void tried (const void* lock, bool gotIt, std::int64_t startNs, std::int64_t endNs);
std::int64_t nowNs();
} // namespace lock_timing

namespace juce
{
class TimedSpinLock
{
public:
    void enter() const noexcept
    {
        lock.enter();
        lock_timing::entered (this);
    }

    bool tryEnter() const noexcept
    {
        const auto start = lock_timing::nowNs();
        const auto gotIt = lock.tryEnter();
        lock_timing::tried (this, gotIt, start, lock_timing::nowNs());
        return gotIt;
    }

    void exit() const noexcept
    {
        lock_timing::leaving (this);
        lock.exit();
    }

    using ScopedLockType = GenericScopedLock<TimedSpinLock>;
    using ScopedUnlockType = GenericScopedUnlock<TimedSpinLock>;
    using ScopedTryLockType = GenericScopedTryLock<TimedSpinLock>;

private:
    SpinLock lock;
};

// The instrumented classes keep the layout the rest of the program expects.
static_assert (sizeof (TimedSpinLock) == sizeof (SpinLock));
} // namespace juce

#define SpinLock TimedSpinLock
