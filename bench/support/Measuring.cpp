#include "bench/support/Measuring.h"

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace measuring
{
juce::var summary (std::vector<double> values)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("count", (int) values.size());
    object->setProperty ("p50", percentile (values, 50.0));
    object->setProperty ("p99", percentile (values, 99.0));
    object->setProperty ("p9999", percentile (values, 99.99));
    object->setProperty ("max", values.empty() ? 0.0 : values.back());
    object->setProperty ("min", values.empty() ? 0.0 : values.front());
    return juce::var (object);
}

void printResult (const juce::var& result)
{
    std::cout << "RESULT " << juce::JSON::toString (result, juce::JSON::FormatOptions{}.withSpacing (juce::JSON::Spacing::none))
              << std::endl;
}

bool makeThisThreadRealtime (int priority)
{
    const sched_param parameter { priority };
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameter) == 0;
}

bool realtimeAllowed()
{
    bool allowed = false;
    std::thread probe ([&] { allowed = makeThisThreadRealtime (1); });
    probe.join();
    return allowed;
}

MachineLoad::MachineLoad() : start (read()) {}

// The first line of /proc/stat: user nice system idle iowait irq softirq steal.
MachineLoad::Times MachineLoad::read()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/stat").loadFileAsString().upToFirstOccurrenceOf ("\n", false, false), false);
    Times times;

    if (fields.size() < 9 || fields[0] != "cpu")
        return times;

    for (int i = 1; i <= 8; ++i)
    {
        const auto value = fields[i].getDoubleValue();
        (i == 4 || i == 5 ? times.idle : i == 8 ? times.steal : times.busy) += value;
    }

    return times;
}

juce::var MachineLoad::summary() const
{
    const auto end = read();
    const auto busy = end.busy - start.busy, idle = end.idle - start.idle, steal = end.steal - start.steal;
    const auto total = busy + idle + steal;
    auto* object = new juce::DynamicObject();
    object->setProperty ("busyPercent", total > 0.0 ? 100.0 * (busy + steal) / total : 0.0);
    object->setProperty ("stealPercent", total > 0.0 ? 100.0 * steal / total : 0.0);
    return juce::var (object);
}

LoadOnEveryCore::LoadOnEveryCore (int workers)
{
    const char* const program = "/usr/bin/stress-ng";

    if (access (program, X_OK) != 0)
    {
        std::cerr << "stress-ng is missing (Debian's stress-ng package)\n";
        return;
    }

    // Everything the child needs is ready before the fork: after it, only
    // system calls. A time-out of its own ends the load even if this program
    // dies first.
    const auto count = std::to_string (workers);
    pid = fork();

    if (pid == 0)
    {
        cpu_set_t everyCore;
        CPU_ZERO (&everyCore);

        for (unsigned cpu = 0; cpu < (unsigned) CPU_SETSIZE; ++cpu)
            CPU_SET (cpu, &everyCore);

        sched_setaffinity (0, sizeof (cpu_set_t), &everyCore);
        setpgid (0, 0);

        // It complains when stopped before its time-out; nothing of it is read.
        if (const auto nowhere = open ("/dev/null", O_WRONLY); nowhere >= 0)
        {
            dup2 (nowhere, 1);
            dup2 (nowhere, 2);
        }

        execl (program, "stress-ng", "--cpu", count.c_str(), "--timeout", "600",
               "--quiet", (char*) nullptr);
        _exit (127);
    }

    if (pid > 0)
    {
        setpgid (pid, pid);
        // Its workers start within moments; let them take the cores first.
        std::this_thread::sleep_for (std::chrono::seconds (1));
    }
}

LoadOnEveryCore::~LoadOnEveryCore()
{
    if (pid <= 0)
        return;

    kill (-pid, SIGTERM);
    int status = 0;
    waitpid (pid, &status, 0);
    // stress-ng waits for its workers; any left behind go with the group.
    kill (-pid, SIGKILL);
}
} // namespace measuring
