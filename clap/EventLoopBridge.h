#pragma once

#include <clap/ext/posix-fd-support.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <juce_events/juce_events.h>
#include <juce_events/native/juce_EventLoopInternal_linux.h>

#include <vector>

// JUCE's message loop on Linux is a set of file descriptors with callbacks.
// Inside a host there is no JUCE loop, so those descriptors are handed to the
// host's reactor (posix-fd-support), and a host timer polls them as well, for
// hosts without fd support and for descriptors added off the main thread.
// Main thread only.
class EventLoopBridge : private juce::LinuxEventLoopInternal::Listener
{
public:
    explicit EventLoopBridge (const clap_host_t& host);
    ~EventLoopBridge() override;

    void onFd (int fd);
    void onTimer (clap_id timerId);

    // Brings the host's set of descriptors in line with JUCE's.
    void syncDescriptors();

private:
    void fdCallbacksChanged() override;

    static constexpr uint32_t timerPeriodMs = 16;

    const clap_host_t& host;
    const clap_host_posix_fd_support_t* fdSupport = nullptr;
    const clap_host_timer_support_t* timerSupport = nullptr;
    std::vector<int> hostDescriptors;
    clap_id timerId = CLAP_INVALID_ID;

    JUCE_DECLARE_NON_COPYABLE (EventLoopBridge)
};
