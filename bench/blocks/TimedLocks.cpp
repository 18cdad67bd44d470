#include "bench/blocks/TimedLocks.h"

#include <algorithm>
#include <chrono>

namespace lock_timing
{
namespace
{
// Per lock: since when it is held, and since when a try found it held.
struct LockState
{
    std::atomic<const void*> lock { nullptr };
    std::atomic<std::int64_t> heldSinceNs { 0 }, failedTrySinceNs { 0 };
    std::atomic<int> heldBy { 0 };
    // Counts the holds, so a failed try is only matched with the hold it met.
    std::atomic<std::uint64_t> holds { 0 }, failedTryDuringHold { 0 };
};

LockState states[64];
thread_local int threadRole = 0;

LockState& stateOf (const void* lock)
{
    for (auto& state : states)
    {
        const void* expected = nullptr;

        if (state.lock.load() == lock || state.lock.compare_exchange_strong (expected, lock) || expected == lock)
            return state;
    }

    // More locks than slots: the last slot is shared, which can only make
    // holds look longer.
    return states[63];
}

void raiseTo (std::atomic<std::int64_t>& longest, std::int64_t value)
{
    for (auto current = longest.load(); value > current && ! longest.compare_exchange_weak (current, value);) {}
}
} // namespace

Totals& totals()
{
    static Totals instance;
    return instance;
}

void setRole (int role) { threadRole = std::clamp (role, 0, maximumRoles - 1); }

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

void entered (const void* lock)
{
    auto& state = stateOf (lock);
    state.heldBy = threadRole;
    state.heldSinceNs = nowNs();
    ++state.holds;
}

void leaving (const void* lock)
{
    auto& state = stateOf (lock);
    const auto now = nowNs();
    raiseTo (totals().longestHoldNs[state.heldBy.load()], now - state.heldSinceNs.load());

    if (const auto since = state.failedTrySinceNs.exchange (0); since != 0 && state.failedTryDuringHold.load() == state.holds.load())
        raiseTo (totals().longestAvoidedWaitNs, now - since);
}

void tried (const void* lock, bool gotIt, std::int64_t startNs, std::int64_t endNs)
{
    auto& t = totals();
    ++t.tries;
    raiseTo (t.longestTryNs, endNs - startNs);

    if (gotIt)
    {
        entered (lock);
        return;
    }

    ++t.failedTries;
    auto& state = stateOf (lock);
    std::int64_t none = 0;

    if (state.failedTrySinceNs.compare_exchange_strong (none, startNs))
        state.failedTryDuringHold = state.holds.load();
}
} // namespace lock_timing
