/*
 * One mutex-guarded pointer holds the JUCE initialiser, so repeated start or stop calls change
 * nothing, and a start after a stop initialises JUCE again.
 */
#include "clap/JuceLifetime.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

namespace
{
std::mutex lifetimeLock;
std::unique_ptr<juce::ScopedJuceInitialiser_GUI> running;
}

namespace JuceLifetime
{
void start()
{
    const std::lock_guard<std::mutex> lock (lifetimeLock);

    if (running == nullptr)
        running = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

void stop()
{
    const std::lock_guard<std::mutex> lock (lifetimeLock);
    running.reset();
}
}
