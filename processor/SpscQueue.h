#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <type_traits>

// A fixed-size queue of Items from one writer thread to one reader thread,
// without locks and without allocating after construction. Like every
// AbstractFifo it keeps one slot free, so at most slots - 1 items wait; a push
// that finds the queue full drops the new item and keeps the waiting ones.
template <typename Item, int slots>
class SpscQueue
{
public:
    static_assert (std::is_trivially_copyable_v<Item>, "items are copied in and out on the audio thread");

    static constexpr int capacity = slots - 1;

    // Writer only. False, with nothing written, when the queue is full.
    bool push (const Item& item) noexcept
    {
        const auto scope = fifo.write (1);
        scope.forEach ([this, &item] (int index) { items[(size_t) index] = item; });
        return scope.blockSize1 + scope.blockSize2 > 0;
    }

    // Reader only. Takes the oldest item; false when none waits.
    bool pop (Item& item) noexcept
    {
        const auto scope = fifo.read (1);
        scope.forEach ([this, &item] (int index) { item = items[(size_t) index]; });
        return scope.blockSize1 + scope.blockSize2 > 0;
    }

    // Reader only. Hands every item waiting at the call to take, oldest first;
    // items written meanwhile wait for the next call.
    template <typename Take>
    void popAll (Take&& take)
    {
        fifo.read (fifo.getNumReady()).forEach ([this, &take] (int index) { take (items[(size_t) index]); });
    }

private:
    juce::AbstractFifo fifo { slots };
    std::array<Item, (size_t) slots> items {};
};
