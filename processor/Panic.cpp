#include "processor/Panic.h"

namespace
{
constexpr int sustainPedal = 64;
constexpr int allSoundOff = 120;
constexpr int allNotesOff = 123;
} // namespace

void Panic::request()
{
    pending.exchange (true);
}

void Panic::appendPending (juce::MidiBuffer& midi)
{
    if (pending.exchange (false))
        appendMessages (midi);
}

// The pedal first: a keyboard holds notes released under a pressed pedal
// even through All Notes Off.
void Panic::appendMessages (juce::MidiBuffer& midi)
{
    for (int channel = 1; channel <= 16; ++channel)
        for (const int controller : { sustainPedal, allSoundOff, allNotesOff })
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, 0), 0);
}
