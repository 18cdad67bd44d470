#pragma once

#include <clap/ext/log.h>
#include <clap/ext/thread-check.h>
#include <clap/host.h>

#include <atomic>

// The threads CLAP allows a function of the plug-in to be called on.
enum class ClapThread
{
    main,
    audio,
    mainOrAudio,
    any
};

// What stands between the host's calls and one plug-in instance: the thread
// of each call checked through the host's thread-check extension (where the
// host offers it), and the faults reported, each kind once per instance
// through the host's log extension, or on stderr when it has none. A host
// that calls a function from a thread it may not run on is told so once, not
// for every block.
class CallGuard
{
public:
    // pluginName leads what goes to stderr.
    CallGuard (const clap_host_t& host, const char* pluginName);

    // Asks the host for its extensions, which CLAP allows from init on.
    void attach() noexcept;

    // False when the host says the calling thread is not one that function
    // may run on; the first such call is reported.
    bool allows (ClapThread thread, const char* function) noexcept;

    // From a catch block: function ended with the exception being handled.
    // The first is reported.
    void exceptionEscaped (const char* function) noexcept;

private:
    bool isOn (ClapThread thread) const noexcept;
    void report (std::atomic<bool>& reported, clap_log_severity severity, const char* message) noexcept;

    const clap_host_t& host;
    const char* const pluginName;
    const clap_host_thread_check_t* threadCheck = nullptr;
    const clap_host_log_t* log = nullptr;
    std::atomic<bool> wrongThreadReported { false }, exceptionReported { false };
};
