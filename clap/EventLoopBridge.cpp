/*
 * Keeps the host watching the same file descriptors as JUCE's event loop, and runs the JUCE
 * callback of one that becomes readable. JUCE reports a change through fdCallbacksChanged, which
 * syncs at once on the main thread and otherwise asks the host for a main-thread callback.
 * hostDescriptors records what the host accepted and stays sorted between calls, as the binary
 * searches need.
 */
#include "clap/EventLoopBridge.h"

#include <algorithm>
#include <poll.h>

EventLoopBridge::EventLoopBridge (const clap_host_t& hostToUse)
    : host (hostToUse)
{
    fdSupport = static_cast<const clap_host_posix_fd_support_t*> (host.get_extension (&host, CLAP_EXT_POSIX_FD_SUPPORT));
    timerSupport = static_cast<const clap_host_timer_support_t*> (host.get_extension (&host, CLAP_EXT_TIMER_SUPPORT));

    // Listening starts before the first sync, so a descriptor added between the two is not missed.
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    syncDescriptors();

    if (timerSupport != nullptr && timerSupport->register_timer != nullptr
        && ! timerSupport->register_timer (&host, timerPeriodMs, &timerId))
        timerId = CLAP_INVALID_ID;
}

EventLoopBridge::~EventLoopBridge()
{
    // Listening ends first, so that no later change registers descriptors again while they are
    // being given back.
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);

    if (timerId != CLAP_INVALID_ID)
        timerSupport->unregister_timer (&host, timerId);

    for (auto fd : hostDescriptors)
        fdSupport->unregister_fd (&host, fd);
}

void EventLoopBridge::onFd (int fd)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void EventLoopBridge::onTimer (clap_id id)
{
    if (id != timerId)
        return;

    // Only descriptors that are readable now: a callback may read without
    // checking first, and must never block the host's main thread.
    for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
    {
        pollfd descriptor { fd, POLLIN, 0 };

        // The zero timeout makes poll return at once; a descriptor the host's reactor has already
        // drained is skipped.
        if (::poll (&descriptor, 1, 0) > 0 && (descriptor.revents & POLLIN) != 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    }
}

void EventLoopBridge::syncDescriptors()
{
    if (fdSupport == nullptr || fdSupport->register_fd == nullptr || fdSupport->unregister_fd == nullptr)
        return;

    auto wanted = juce::LinuxEventLoopInternal::getRegisteredFds();
    std::sort (wanted.begin(), wanted.end());

    std::vector<int> kept;

    for (auto fd : hostDescriptors)
    {
        if (std::binary_search (wanted.begin(), wanted.end(), fd))
            kept.push_back (fd);
        else
            fdSupport->unregister_fd (&host, fd);
    }

    for (auto fd : wanted)
        if (! std::binary_search (hostDescriptors.begin(), hostDescriptors.end(), fd)
            && fdSupport->register_fd (&host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
            kept.push_back (fd);

    // New descriptors were appended after the kept ones: 5, 9 and a new 7 stand as 5, 9, 7 until
    // sorted. One the host refused is not in the list, so the next sync tries it again.
    std::sort (kept.begin(), kept.end());
    hostDescriptors = std::move (kept);
}

void EventLoopBridge::fdCallbacksChanged()
{
    // The host's fd calls belong to the main thread; elsewhere the change
    // waits for on_main_thread (and the timer polls meanwhile).
    if (juce::MessageManager::existsAndIsCurrentThread())
        syncDescriptors();
    else if (host.request_callback != nullptr)
        host.request_callback (&host);
}
