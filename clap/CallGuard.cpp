/*
 * Checks calls against the host's view of the current thread and turns refusals and escaped
 * exceptions into messages. Until attach has found the host's extensions, allows lets every call
 * through and messages go to stderr. allows and exceptionEscaped format their text in stack
 * buffers and hand it to report, each with its own flag.
 */
#include "clap/CallGuard.h"

#include <cstdio>
#include <exception>

namespace
{
const char* whereItMayRun (ClapThread thread)
{
    switch (thread)
    {
        case ClapThread::main:        return "the main thread";
        case ClapThread::audio:       return "the audio thread";
        case ClapThread::mainOrAudio: return "the main or the audio thread";
        case ClapThread::any:         break;
    }

    return "any thread";
}
} // namespace

CallGuard::CallGuard (const clap_host_t& hostToUse, const char* name)
    : host (hostToUse), pluginName (name)
{
}

void CallGuard::attach() noexcept
{
    if (host.get_extension == nullptr)
        return;

    const auto* check = static_cast<const clap_host_thread_check_t*> (host.get_extension (&host, CLAP_EXT_THREAD_CHECK));

    // A table lacking either function counts as no extension, so isOn can call both untested.
    if (check != nullptr && check->is_main_thread != nullptr && check->is_audio_thread != nullptr)
        threadCheck = check;

    const auto* hostLog = static_cast<const clap_host_log_t*> (host.get_extension (&host, CLAP_EXT_LOG));

    if (hostLog != nullptr && hostLog->log != nullptr)
        log = hostLog;
}

// Needs threadCheck to be set; allows tests that first.
bool CallGuard::isOn (ClapThread thread) const noexcept
{
    switch (thread)
    {
        case ClapThread::main:        return threadCheck->is_main_thread (&host);
        case ClapThread::audio:       return threadCheck->is_audio_thread (&host);
        case ClapThread::mainOrAudio: return threadCheck->is_main_thread (&host) || threadCheck->is_audio_thread (&host);
        case ClapThread::any:         break;
    }

    return true;
}

bool CallGuard::allows (ClapThread thread, const char* function) noexcept
{
    if (threadCheck == nullptr || isOn (thread))
        return true;

    char message[256];
    std::snprintf (message, sizeof (message),
                   "%s was called on a thread that is not %s, and refused; later calls on wrong threads are refused unreported",
                   function, whereItMayRun (thread));
    report (wrongThreadReported, CLAP_LOG_HOST_MISBEHAVING, message);
    return false;
}

void CallGuard::exceptionEscaped (const char* function) noexcept
{
    const char* what = "an exception of unknown type";

    try
    {
        // Rethrows the exception being handled to learn its type, so a handler must be active, or
        // the program terminates. The caller's handler keeps the exception alive, which keeps what
        // valid after this block.
        throw;
    }
    catch (const std::exception& e)
    {
        what = e.what();
    }
    catch (...)
    {
    }

    char message[512];
    std::snprintf (message, sizeof (message), "%s failed: %s; later failures of this kind go unreported", function, what);
    report (exceptionReported, CLAP_LOG_ERROR, message);
}

void CallGuard::report (std::atomic<bool>& reported, clap_log_severity severity, const char* message) noexcept
{
    // exchange returns the previous value, so when two threads fail together, just one sees false
    // and reports.
    if (reported.exchange (true))
        return;

    if (log != nullptr)
        log->log (&host, severity, message);
    else
        std::fprintf (stderr, "%s: %s\n", pluginName, message);
}
