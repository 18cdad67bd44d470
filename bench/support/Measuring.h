#pragma once

// Small pieces the measuring programs share: percentiles, the result line,
// real-time scheduling for a thread that plays a host's audio thread, and a
// load on every core.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace measuring
{
// Nearest-rank percentile (0 < p <= 100) of values, which it sorts.
inline double percentile (std::vector<double>& values, double p)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto rank = (size_t) std::ceil (p / 100.0 * (double) values.size());
    return values[std::clamp<size_t> (rank, 1, values.size()) - 1];
}

// {"p50", "p99", "p9999", "max", "min", "count"} of values.
juce::var summary (std::vector<double> values);

// The last line a measuring program prints: "RESULT" and one JSON object.
void printResult (const juce::var& result);

// Gives the calling thread FIFO real-time scheduling at the priority hosts
// commonly give their audio threads; false where the system refuses.
bool makeThisThreadRealtime (int priority = 70);

// Whether this process may start real-time threads at all.
bool realtimeAllowed();

// How busy the whole machine was between construction and summary(): the
// share of all cores' time spent running anything, and the share a virtual
// machine's host took away (steal), from /proc/stat. On a shared or
// virtual machine these say how far a run's maxima speak for the program.
class MachineLoad
{
public:
    MachineLoad();
    juce::var summary() const;  // {"busyPercent", "stealPercent"}

private:
    struct Times
    {
        double busy = 0.0, idle = 0.0, steal = 0.0;
    };

    static Times read();
    const Times start;
};

// stress-ng with one CPU worker per core (or `workers`), on every core
// whatever this program's own affinity, for as long as the object lives.
class LoadOnEveryCore
{
public:
    explicit LoadOnEveryCore (int workers);
    ~LoadOnEveryCore();

    bool isRunning() const { return pid > 0; }

private:
    int pid = -1;
};
} // namespace measuring
