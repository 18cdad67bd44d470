#pragma once

#include "port/MidiOutputSystem.h"
#include "tests/support/NoMidiPorts.h"

#include <juce_core/juce_core.h>
#include <juce_events/native/juce_EventLoopInternal_linux.h>

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <string>
#include <vector>

// One-line JSON with the members in the order they were set, so tests see
// both the values and their order.
inline std::string toJson (const juce::var& value)
{
    return juce::JSON::toString (value, juce::JSON::FormatOptions{}.withSpacing (juce::JSON::Spacing::none)).toStdString();
}

// The same form for a JSON text written in a test.
inline std::string normalisedJson (const char* text)
{
    return toJson (juce::JSON::parse (text));
}

// The descriptors JUCE's message loop watches, in order.
inline std::vector<int> loopDescriptors()
{
    auto fds = juce::LinuxEventLoopInternal::getRegisteredFds();
    std::sort (fds.begin(), fds.end());
    return fds;
}

// Runs JUCE's message loop on this thread for a while, as a host's reactor
// does: each descriptor that is ready gets its callback.
inline void runMessageLoopFor (std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;

    for (const auto end = Clock::now() + duration; Clock::now() < end;)
    {
        std::vector<pollfd> ready;

        for (auto fd : loopDescriptors())
            ready.push_back ({ fd, POLLIN, 0 });

        ::poll (ready.data(), (nfds_t) ready.size(), 2);

        for (const auto& descriptor : ready)
            if ((descriptor.revents & POLLIN) != 0)
                juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (descriptor.fd);
    }
}
