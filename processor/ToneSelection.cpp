#include "processor/BrelvonProcessor.h"
#include "processor/VarNumbers.h"

// The four numbers are stored before the pending flag is raised, and the audio
// thread clears the flag before reading them, so the last selected tone is
// always sent complete on a block after its selection.
void BrelvonProcessor::selectTone (const juce::var& tone)
{
    {
        const juce::ScopedLock lock (stateLock);
        toneState = tone;
    }

    toneMsb.store (toInt (tone.getProperty ("msb", -1)));
    toneLsb.store (toInt (tone.getProperty ("lsb", -1)));
    toneProgram.store (toInt (tone.getProperty ("pc", -1)));
    toneChannel.store (toInt (tone.getProperty ("ch", 1)));
    tonePending.exchange (true);
}

void BrelvonProcessor::rememberTone (const juce::var& tone)
{
    const juce::ScopedLock lock (stateLock);
    toneState = tone;
}

juce::var BrelvonProcessor::getTone() const
{
    const juce::ScopedLock lock (stateLock);
    return toneState;
}

void BrelvonProcessor::appendToneMessages (juce::MidiBuffer& midi)
{
    const int channel = juce::jlimit (1, 16, toneChannel.load());
    const int msb = toneMsb.load();
    const int lsb = toneLsb.load();
    const int program = toneProgram.load();

    if (msb >= 0)
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, 0, msb & 0x7F), 0);

    if (lsb >= 0)
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, 32, lsb & 0x7F), 0);

    if (program >= 0)
        midi.addEvent (juce::MidiMessage::programChange (channel, program & 0x7F), 0);
}
