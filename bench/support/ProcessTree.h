#pragma once

// What the measuring programs read about processes from /proc: a process's
// descendants (the web view's helper and WebKit's processes), every thread's
// run time and context switches, and proportional memory (PSS).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace process_tree
{
// Every living process below pid, children before grandchildren.
std::vector<int> descendantsOf (int pid);

struct ThreadTimes
{
    std::string process, thread;
    std::uint64_t runNs = 0;     // time on a CPU (schedstat)
    std::uint64_t switches = 0;  // voluntary and forced context switches: about one per wake-up
};

// Keyed by {pid, tid}.
using Snapshot = std::map<std::pair<int, int>, ThreadTimes>;

Snapshot threadsOf (const std::vector<int>& pids);

// What happened between two snapshots of the same processes, per thread and in
// all. A thread that started in between counts from zero.
struct ThreadActivity
{
    int pid = 0, tid = 0;
    std::string process, thread;
    double cpuPercent = 0.0;   // of one core
    double wakeupsPerSecond = 0.0;
};

std::vector<ThreadActivity> activityBetween (const Snapshot& before, const Snapshot& after, double seconds);

// Sum of cpuPercent over the threads of the given processes.
double cpuPercentOf (const std::vector<ThreadActivity>& activity, const std::vector<int>& pids);

// Proportional set size from /proc/PID/smaps_rollup, in kilobytes; 0 when the
// process is gone.
long pssKilobytes (int pid);
long pssKilobytes (const std::vector<int>& pids);
} // namespace process_tree
