/*
 * Turns the host's transport into a JUCE position on each update call; getPosition hands out that
 * result until the next one. An update starts from an empty PositionInfo, so a value whose flag is
 * missing stays unset instead of carrying over from the previous block.
 */
#include "clap/TransportPlayHead.h"

namespace
{
// CLAP times are fixed-point integers: one and a half times the factor gives 1.5. Dividing as
// integers would drop the fraction.
double toBeats (clap_beattime time)   { return (double) time / (double) CLAP_BEATTIME_FACTOR; }
double toSeconds (clap_sectime time)  { return (double) time / (double) CLAP_SECTIME_FACTOR; }
}

void TransportPlayHead::update (const clap_event_transport_t* transport, double sampleRate)
{
    if (transport == nullptr)
    {
        position = {};
        return;
    }

    const auto flags = transport->flags;
    PositionInfo info;
    info.setIsPlaying ((flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
    info.setIsRecording ((flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
    info.setIsLooping ((flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);

    if ((flags & CLAP_TRANSPORT_HAS_TEMPO) != 0)
        info.setBpm (transport->tempo);

    if ((flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
    {
        info.setPpqPosition (toBeats (transport->song_pos_beats));
        info.setPpqPositionOfLastBarStart (toBeats (transport->bar_start));
        info.setBarCount (transport->bar_number);
        info.setLoopPoints (juce::AudioPlayHead::LoopPoints { toBeats (transport->loop_start_beats),
                                                              toBeats (transport->loop_end_beats) });
    }

    if ((flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
    {
        const auto seconds = toSeconds (transport->song_pos_seconds);
        info.setTimeInSeconds (seconds);
        // Rounded, since a product just below a whole sample would otherwise be cut to the one
        // before; 1.5 s at 48000 Hz gives 72000.
        info.setTimeInSamples ((int64_t) std::llround (seconds * sampleRate));
    }

    if ((flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0)
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { transport->tsig_num, transport->tsig_denom });

    position = info;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> TransportPlayHead::getPosition() const
{
    return position;
}
