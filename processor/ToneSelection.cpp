#include "processor/ToneSelection.h"
#include "common/VarNumbers.h"

// The four numbers are stored before the pending flag is raised, and the audio
// thread clears the flag before reading them, so the last selected tone is
// always sent complete on a block after its selection.
void ToneSelection::select (const juce::var& tone)
{
    toneMsb.store (toInt (tone.getProperty ("msb", -1)));
    toneLsb.store (toInt (tone.getProperty ("lsb", -1)));
    toneProgram.store (toInt (tone.getProperty ("pc", -1)));
    toneChannel.store (toInt (tone.getProperty ("ch", 1)));
    tonePending.exchange (true);
}

void ToneSelection::appendPendingTone (juce::MidiBuffer& midi)
{
    if (tonePending.exchange (false))
        appendToneMessages (midi);
}

int ToneSelection::channel() const
{
    return juce::jlimit (1, 16, (int) toneChannel.load());
}

void ToneSelection::appendSentTone (juce::MidiBuffer& midi) const
{
    if (! tonePending.load())
        appendToneMessages (midi);
}

void ToneSelection::appendToneMessages (juce::MidiBuffer& midi) const
{
    const int midiChannel = channel();
    const int msb = toneMsb.load();
    const int lsb = toneLsb.load();
    const int program = toneProgram.load();

    if (msb >= 0)
        midi.addEvent (juce::MidiMessage::controllerEvent (midiChannel, 0, msb & 0x7F), 0);

    if (lsb >= 0)
        midi.addEvent (juce::MidiMessage::controllerEvent (midiChannel, 32, lsb & 0x7F), 0);

    if (program >= 0)
        midi.addEvent (juce::MidiMessage::programChange (midiChannel, program & 0x7F), 0);
}
