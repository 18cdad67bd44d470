#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

// The var integer conversion without its undefined behaviour: a double outside
// the int range (1e300 from a page or a project) is limited to that range
// first, and NaN counts as 0. Every other value converts exactly as var does.
inline int toInt (const juce::var& value)
{
    if (! value.isDouble())
        return (int) value;

    const auto number = (double) value;

    if (std::isnan (number))
        return 0;

    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                               (double) std::numeric_limits<int>::max(), number);
}
