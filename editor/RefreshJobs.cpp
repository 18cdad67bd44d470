#include "editor/RefreshJobs.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#elif JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

#include <condition_variable>
#include <list>
#include <memory>
#include <thread>

bool RefreshJob::beginDownload (juce::WebInputStream& stream)
{
    const std::lock_guard<std::mutex> lock (downloadLock);

    if (cancelled.load())
        return false;

    download = &stream;
    return true;
}

void RefreshJob::endDownload()
{
    const std::lock_guard<std::mutex> lock (downloadLock);
    download = nullptr;
}

void RefreshJob::cancel()
{
    const std::lock_guard<std::mutex> lock (downloadLock);
    cancelled.store (true);

    // Aborts a connection attempt or a read that is blocked in the network layer.
    if (download != nullptr)
        download->cancel();
}

namespace
{
struct RunningJob
{
    RefreshJob job;
    std::thread thread;
    bool finished = false;
};

// Shared with every job thread, so a thread that outlasts the bounded wait at
// shutdown still finds it.
struct Registry
{
    std::mutex lock;
    std::condition_variable jobEnded;
    std::list<RunningJob> jobs;

    // Threads that have ended are joined here; joining costs nothing then.
    void joinFinished (std::unique_lock<std::mutex>& held)
    {
        std::list<RunningJob> done;

        for (auto it = jobs.begin(); it != jobs.end();)
        {
            auto next = std::next (it);

            if (it->finished)
                done.splice (done.end(), jobs, it);

            it = next;
        }

        held.unlock();

        for (auto& job : done)
            if (job.thread.joinable())
                job.thread.join();

        held.lock();
    }
};

// The module's own static: when a program ends without shutting JUCE down,
// its destructor is the last chance to stop the jobs.
struct ModuleJobs
{
    ~ModuleJobs() { RefreshJobs::cancelAndWait (RefreshJobs::shutdownWaitMs); }

    const std::shared_ptr<Registry> registry = std::make_shared<Registry>();
};

const ModuleJobs moduleJobs;

std::shared_ptr<Registry> registry()
{
    return moduleJobs.registry;
}

// Pins this module (the plug-in's library, or the program itself) in memory
// until the process ends, whatever the host unloads.
void keepModuleLoaded()
{
    static char anchor = 0;

   #if JUCE_LINUX || JUCE_BSD
    Dl_info info {};

    if (dladdr (&anchor, &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
   #elif JUCE_WINDOWS
    HMODULE module = nullptr;
    GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                        reinterpret_cast<LPCWSTR> (&anchor), &module);
   #endif
}

// JUCE deletes this when the last user of its GUI side shuts it down, which
// for a plug-in happens while the host unloads the module, before its static
// destruction (which would already have taken what a job uses). The job may be
// launched on whichever thread JUCE treats as the message thread at the time:
// in a Linux VST3 that is JUCE's own thread until the host's run loop attaches.
struct ShutdownHook final : public juce::DeletedAtShutdown
{
    ~ShutdownHook() override
    {
        RefreshJobs::cancelAndWait (RefreshJobs::shutdownWaitMs);

        const std::lock_guard<std::mutex> lock (hookLock);
        installed = false;
    }

    static void ensureInstalled()
    {
        const std::lock_guard<std::mutex> lock (hookLock);

        if (! installed)
        {
            new ShutdownHook();
            installed = true;
        }
    }

    static inline std::mutex hookLock;
    static inline bool installed = false;
};
} // namespace

void RefreshJobs::launch (std::function<void (RefreshJob&)> work)
{
    ShutdownHook::ensureInstalled();

    auto shared = registry();
    std::unique_lock<std::mutex> held (shared->lock);
    shared->joinFinished (held);

    auto& entry = shared->jobs.emplace_back();

    entry.thread = std::thread ([shared, &entry, work = std::move (work)]
    {
        work (entry.job);

        const std::lock_guard<std::mutex> lock (shared->lock);
        entry.finished = true;
        shared->jobEnded.notify_all();
    });
}

bool RefreshJobs::cancelAndWait (int timeoutMs)
{
    auto shared = registry();
    std::unique_lock<std::mutex> held (shared->lock);

    for (auto& entry : shared->jobs)
        entry.job.cancel();

    const auto allFinished = [&]
    {
        for (auto& entry : shared->jobs)
            if (! entry.finished)
                return false;

        return true;
    };

    const auto ended = shared->jobEnded.wait_for (held, std::chrono::milliseconds (timeoutMs), allFinished);
    shared->joinFinished (held);

    // A thread still stuck past the bound is let go rather than hanging the
    // host, and the code it runs stays loaded.
    if (! ended)
    {
        keepModuleLoaded();

        for (auto& entry : shared->jobs)
            if (entry.thread.joinable())
                entry.thread.detach();
    }

    return ended;
}

int RefreshJobs::numRunning()
{
    auto shared = registry();
    const std::lock_guard<std::mutex> lock (shared->lock);

    int running = 0;

    for (auto& entry : shared->jobs)
        running += entry.finished ? 0 : 1;

    return running;
}
