#pragma once

#include <clap/events.h>
#include <juce_audio_processors/juce_audio_processors.h>

// The host's transport of the current block, as JUCE's play head. Written
// and read on the audio thread only.
class TransportPlayHead : public juce::AudioPlayHead
{
public:
    // null: the host runs free, with no transport this block.
    void update (const clap_event_transport_t* transport, double sampleRate);

    juce::Optional<PositionInfo> getPosition() const override;

private:
    juce::Optional<PositionInfo> position;
};
