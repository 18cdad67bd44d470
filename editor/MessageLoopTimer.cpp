/*
 * Runs the callback at a fixed interval, from a timerfd in the message loop on Linux and from a
 * juce::Timer elsewhere or when the descriptor cannot be created or armed. start() stops whatever
 * is running first, so only one of the two sources is active at a time.
 */
#include "editor/MessageLoopTimer.h"

#if JUCE_LINUX
 #include <sys/timerfd.h>
 #include <unistd.h>

 #include <cstdint>
#endif

struct MessageLoopTimer::Descriptor
{
    int fd = -1;
    bool running = true;  // message thread only
};

MessageLoopTimer::MessageLoopTimer (std::function<void()> callbackToUse) : callback (std::move (callbackToUse))
{
}

MessageLoopTimer::~MessageLoopTimer()
{
    stop();
}

void MessageLoopTimer::start (int intervalMs)
{
    stop();

   #if JUCE_LINUX
    const auto fd = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);

    if (fd >= 0)
    {
        // Used for both the first expiry and the period; 1500 ms becomes 1 s and 500000000 ns. The
        // interval must be above 0, because a zero time disarms a timerfd.
        const timespec interval { intervalMs / 1000, (long) (intervalMs % 1000) * 1000000L };
        const itimerspec setting { interval, interval };

        if (timerfd_settime (fd, 0, &setting, nullptr) == 0)
        {
            auto state = std::make_shared<Descriptor>();
            state->fd = fd;
            descriptor = state;

            // Several expirations while the message thread was busy make one
            // call, as a juce::Timer does.
            juce::LinuxEventLoop::registerFdCallback (fd, [state, this] (int)
            {
                std::uint64_t expirations = 0;

                // running is tested first, so a late call after stop() neither reads a closed
                // descriptor, whose number may be in use again, nor touches this.
                if (state->running && read (state->fd, &expirations, sizeof (expirations)) == (ssize_t) sizeof (expirations))
                    callback();
            });
            return;
        }

        close (fd);
    }
   #endif

    startTimer (intervalMs);
}

void MessageLoopTimer::stop()
{
    stopTimer();

   #if JUCE_LINUX
    if (descriptor != nullptr)
    {
        descriptor->running = false;
        juce::LinuxEventLoop::unregisterFdCallback (descriptor->fd);
        close (descriptor->fd);
        descriptor.reset();
    }
   #endif
}

bool MessageLoopTimer::isRunning() const
{
    return descriptor != nullptr || isTimerRunning();
}

void MessageLoopTimer::timerCallback()
{
    callback();
}
