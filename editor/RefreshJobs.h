#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>

// One running online refresh job, as the module sees it. Its current download
// can be cut short from another thread when the module is going away.
class RefreshJob
{
public:
    bool isCancelled() const noexcept { return cancelled.load(); }

    // Makes the stream the job's current download. False when the job has
    // been cancelled already: the download must then not start.
    bool beginDownload (juce::WebInputStream& stream);
    void endDownload();

    // Gives up the current download and every later one.
    void cancel();

private:
    std::mutex downloadLock;
    juce::WebInputStream* download = nullptr;
    std::atomic<bool> cancelled { false };
};

// Every refresh job that runs in this module. A job may outlive the editor
// that started it, but never the module's code: before the module goes away
// the running jobs are cancelled and waited for, a short while. A download
// that the network layer cannot give up at once (on Linux a connection that is
// still being set up wakes only at its own time-out) would keep the host
// waiting too long; the module then stays loaded for the rest of the process,
// so that job ends in code that is still there.
namespace RefreshJobs
{
    constexpr int shutdownWaitMs = 1500;

    // Runs the work on a new thread of its own, known to the module.
    void launch (std::function<void (RefreshJob&)> work);

    // Cancels every running job and waits, at most timeoutMs, until they have
    // ended. True when none is left running; otherwise the module is kept loaded.
    bool cancelAndWait (int timeoutMs);

    int numRunning();
}
