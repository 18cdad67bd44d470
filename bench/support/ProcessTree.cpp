/*
 * Turns the text files under /proc into figures about a group of processes. The usual path is to
 * collect pids with descendantsOf, take one threadsOf snapshot before and one after an interval,
 * turn the pair into rates with activityBetween, and add up chosen processes with cpuPercentOf.
 * Nothing is kept between calls. Processes can end while they are being read, so a file or folder
 * that does not open yields an empty line, no entries or zero.
 */
#include "bench/support/ProcessTree.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace process_tree
{
namespace
{
std::string readFirstLine (const std::string& path)
{
    std::ifstream in (path);
    std::string line;
    std::getline (in, line);
    return line;
}

std::vector<int> numericEntries (const std::string& folder)
{
    std::vector<int> numbers;

    if (auto* dir = opendir (folder.c_str()))
    {
        // Only names made wholly of digits pass, which leaves out "." and ".." as well as entries
        // such as /proc/self.
        while (auto* entry = readdir (dir))
            if (entry->d_name[0] != 0 && std::strspn (entry->d_name, "0123456789") == std::strlen (entry->d_name))
                numbers.push_back (std::stoi (entry->d_name));

        closedir (dir);
    }

    return numbers;
}

// The parent's id from /proc/PID/stat, whose second field (the name) may hold blanks.
int parentOf (int pid)
{
    const auto stat = readFirstLine ("/proc/" + std::to_string (pid) + "/stat");
    // Searching from the end copes with brackets inside the name: "42 (a) b) S 7" leaves "S 7"
    // after the bracket and blank are skipped, so the parent is 7.
    const auto close = stat.rfind (')');

    if (close == std::string::npos)
        return -1;

    std::istringstream rest (stat.substr (close + 2));
    std::string state;
    int parent = -1;
    rest >> state >> parent;
    return parent;
}

std::uint64_t switchesIn (const std::string& statusPath)
{
    std::ifstream in (statusPath);
    std::uint64_t total = 0;

    for (std::string line; std::getline (in, line);)
        if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 || line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stoull (line.substr (line.find (':') + 1));

    return total;
}
} // namespace

std::vector<int> descendantsOf (int pid)
{
    std::multimap<int, int> children;

    for (auto p : numericEntries ("/proc"))
        children.emplace (parentOf (p), p);

    std::vector<int> found;

    // Goes down one generation at a time and leaves out pid itself: if 10 has children 11 and 12,
    // and 11 has child 13, the result is 11, 12, 13.
    for (std::vector<int> todo { pid }; ! todo.empty();)
    {
        std::vector<int> next;

        for (auto parent : todo)
            for (auto [i, end] = children.equal_range (parent); i != end; ++i)
            {
                found.push_back (i->second);
                next.push_back (i->second);
            }

        todo = std::move (next);
    }

    return found;
}

Snapshot threadsOf (const std::vector<int>& pids)
{
    Snapshot snapshot;

    for (auto pid : pids)
    {
        const auto folder = "/proc/" + std::to_string (pid);
        const auto process = readFirstLine (folder + "/comm");

        for (auto tid : numericEntries (folder + "/task"))
        {
            const auto task = folder + "/task/" + std::to_string (tid);
            std::istringstream schedstat (readFirstLine (task + "/schedstat"));
            ThreadTimes times;

            // A thread may end between the listing and this read; its line is then empty and it is
            // left out of the snapshot.
            if (! (schedstat >> times.runNs))
                continue;

            times.process = process;
            times.thread = readFirstLine (task + "/comm");
            times.switches = switchesIn (task + "/status");
            snapshot[{ pid, tid }] = times;
        }
    }

    return snapshot;
}

std::vector<ThreadActivity> activityBetween (const Snapshot& before, const Snapshot& after, double seconds)
{
    std::vector<ThreadActivity> activity;

    // Walks the later snapshot alone, so a thread that ended in between does not appear in the
    // result.
    for (const auto& [key, now] : after)
    {
        const auto then = before.find (key);
        const auto runNs = now.runNs - (then != before.end() ? then->second.runNs : 0);
        const auto switches = now.switches - (then != before.end() ? then->second.switches : 0);

        // Nanoseconds become a share of the interval: 50,000,000 ns over 2 seconds is 0.05 / 2 *
        // 100 = 2.5 percent. The interval must be longer than zero.
        activity.push_back ({ key.first, key.second, now.process, now.thread,
                              (double) runNs / 1.0e9 / seconds * 100.0,
                              (double) switches / seconds });
    }

    std::sort (activity.begin(), activity.end(),
               [] (const auto& a, const auto& b) { return a.wakeupsPerSecond > b.wakeupsPerSecond; });
    return activity;
}

double cpuPercentOf (const std::vector<ThreadActivity>& activity, const std::vector<int>& pids)
{
    double total = 0.0;

    for (const auto& thread : activity)
        if (std::find (pids.begin(), pids.end(), thread.pid) != pids.end())
            total += thread.cpuPercent;

    return total;
}

long pssKilobytes (int pid)
{
    std::ifstream in ("/proc/" + std::to_string (pid) + "/smaps_rollup");

    // The colon in the prefix keeps out lines such as "Pss_Anon:", and stol skips the blanks and
    // stops before the unit.
    for (std::string line; std::getline (in, line);)
        if (line.rfind ("Pss:", 0) == 0)
            return std::stol (line.substr (4));

    return 0;
}

long pssKilobytes (const std::vector<int>& pids)
{
    long total = 0;

    for (auto pid : pids)
        total += pssKilobytes (pid);

    return total;
}
} // namespace process_tree
