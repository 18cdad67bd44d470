// Addresses come from pages and may be megabytes long. Reading one escapes
// its path and query character by character; appending each to a String
// copied the whole text every time, so a long address froze the message
// thread. The heap calls it takes do not grow with its length.

#include "editor/WebAddress.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

TEST (WebAddressLength, AMegabyteAddressIsReadInHeapCallsThatDoNotGrowWithItsLength)
{
    const auto repeated = juce::String::repeatedString ("segment", 75000);
    const auto address = "https://example.com/" + repeated + "\"<>{}?q=" + repeated + "`";

    allocations::startCountingThisThread();
    const auto parsed = parseWebAddress (address);
    const auto calls = allocations::stopCounting();

    ASSERT_TRUE (parsed.has_value());
    EXPECT_EQ (parsed->path, "/" + repeated + "%22%3C%3E%7B%7D");
    EXPECT_EQ (parsed->query, "?q=" + repeated + "%60");
    EXPECT_LT (calls, 1000u);
}
