#include "processor/BrelvonProcessor.h"

// Audio thread. One try of the lock only: while the message thread swaps the
// port, this block is simply not sent to it.
void BrelvonProcessor::sendToDirectOutput (const juce::MidiBuffer& buffer)
{
    if (buffer.isEmpty())
        return;

    const juce::SpinLock::ScopedTryLockType lock (directOutputLock);

    if (! lock.isLocked() || directOutput == nullptr)
        return;

    const auto startTimeMs = juce::Time::getMillisecondCounterHiRes() + directOutputStartOffsetMs;
    directOutput->sendBlockOfMessages (buffer, startTimeMs, sampleRate);
}
