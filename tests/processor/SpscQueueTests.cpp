#include "processor/SpscQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
template <int slots>
std::vector<int> popEverything (SpscQueue<int, slots>& queue)
{
    std::vector<int> taken;
    for (int item; queue.pop (item);)
        taken.push_back (item);
    return taken;
}

// Each round starts where the last one left the read and write positions, so
// the rounds between them cross the end of the slots at every offset.
TEST (SpscQueue, HoldsOneItemFewerThanItsSlotsAndDropsTheNewestWhenFull)
{
    SpscQueue<int, 8> queue;
    int next = 0;

    for (const int pushed : { 3, 7, 9, 1, 12, 5, 7, 0 })
    {
        SCOPED_TRACE (pushed);
        std::vector<int> expected;

        for (int i = 0; i < pushed; ++i, ++next)
        {
            const bool fits = i < 7;
            EXPECT_EQ (queue.push (next), fits);
            if (fits)
                expected.push_back (next);
        }

        EXPECT_EQ (popEverything (queue), expected);
    }

    int untouched = -1;
    EXPECT_FALSE (queue.pop (untouched));
    EXPECT_EQ (untouched, -1);
}

TEST (SpscQueue, PopAllTakesOnlyWhatWaitedWhenItWasCalled)
{
    SpscQueue<int, 16> queue;
    for (int i = 0; i < 5; ++i)
        queue.push (i);

    std::vector<int> taken;
    queue.popAll ([&] (int item)
    {
        taken.push_back (item);
        queue.push (100 + item); // written while the reader is still taking
    });

    EXPECT_EQ (taken, (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (popEverything (queue), (std::vector<int> { 100, 101, 102, 103, 104 }));
}

// A writer and a reader at full speed: every item arrives once, complete and
// in order. Under ThreadSanitizer this also checks the ordering of the slots'
// contents against the positions.
TEST (SpscQueue, ItemsCrossBetweenTwoThreadsInOrder)
{
    struct Item
    {
        int number;
        int check;
    };

    constexpr int count = 200000;
    SpscQueue<Item, 16> queue;

    std::thread writer ([&queue]
    {
        for (int i = 0; i < count;)
            if (queue.push ({ i, ~i }))
                ++i;
            else
                std::this_thread::yield();
    });

    int expected = 0, damaged = 0, outOfOrder = 0;

    while (expected < count)
    {
        Item item {};

        if (! queue.pop (item))
        {
            std::this_thread::yield();
            continue;
        }

        damaged += item.check != ~item.number ? 1 : 0;
        outOfOrder += item.number != expected ? 1 : 0;
        expected = item.number + 1;
    }

    writer.join();
    EXPECT_EQ (damaged, 0);
    EXPECT_EQ (outOfOrder, 0);
}
} // namespace
