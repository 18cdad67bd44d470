#include "processor/ToneSelection.h"
#include "common/JsonObject.h"
#include "common/VarNumbers.h"

// The numbers are stored before the pending flag is raised, and the audio
// thread clears the flag before reading them, so the last selected tone is
// always sent complete on a block after its selection.
void ToneSelection::select (const juce::var& tone)
{
    toneMsb.store (toInt (tone.getProperty ("msb", -1)));
    toneLsb.store (toInt (tone.getProperty ("lsb", -1)));
    toneProgram.store (toInt (tone.getProperty ("pc", -1)));
    toneChannel.store (toInt (tone.getProperty ("ch", 1)));
    rememberMixer (tone);
    tonePending.exchange (true);
}

// A mixer that is not an object, like a missing one, sends no controllers.
void ToneSelection::rememberMixer (const juce::var& tone)
{
    const auto values = tone.getProperty ("mixer", {});
    const bool present = isJsonObject (values);

    for (size_t i = 0; i < mixerKeys.size(); ++i)
    {
        const auto value = present ? values.getProperty (mixerKeys[i].key, {}) : juce::var();
        mixer[i].store (value.isVoid() || value.isUndefined() ? -1 : juce::jmin (127, toInt (value)));
    }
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

    for (size_t i = 0; i < mixerKeys.size(); ++i)
        if (const int value = mixer[i].load(); value >= 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (midiChannel, mixerKeys[i].controller, value), 0);
}
