#include "clap/TransportPlayHead.h"

#include <gtest/gtest.h>

TEST (ClapTransport, AFreeRunningHostGivesNoPosition)
{
    TransportPlayHead head;
    head.update (nullptr, 48000.0);
    EXPECT_FALSE (head.getPosition().hasValue());
}

TEST (ClapTransport, OnlyWhatTheHostGivesIsSet)
{
    clap_event_transport_t transport {};
    transport.tempo = 93.5;
    transport.song_pos_beats = 6 * CLAP_BEATTIME_FACTOR + CLAP_BEATTIME_FACTOR / 4;
    transport.bar_start = 4 * CLAP_BEATTIME_FACTOR;
    transport.song_pos_seconds = 3 * CLAP_SECTIME_FACTOR;
    transport.tsig_num = 3;
    transport.tsig_denom = 8;

    TransportPlayHead head;

    transport.flags = CLAP_TRANSPORT_IS_PLAYING;
    head.update (&transport, 48000.0);
    auto bare = *head.getPosition();
    EXPECT_TRUE (bare.getIsPlaying());
    EXPECT_FALSE (bare.getBpm().hasValue());
    EXPECT_FALSE (bare.getPpqPosition().hasValue());
    EXPECT_FALSE (bare.getTimeInSeconds().hasValue());
    EXPECT_FALSE (bare.getTimeSignature().hasValue());

    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE
                    | CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    head.update (&transport, 48000.0);
    auto full = *head.getPosition();
    EXPECT_FALSE (full.getIsPlaying());
    EXPECT_DOUBLE_EQ (*full.getBpm(), 93.5);
    EXPECT_DOUBLE_EQ (*full.getPpqPosition(), 6.25);
    EXPECT_DOUBLE_EQ (*full.getPpqPositionOfLastBarStart(), 4.0);
    EXPECT_DOUBLE_EQ (*full.getTimeInSeconds(), 3.0);
    EXPECT_EQ (*full.getTimeInSamples(), 144000);
    EXPECT_EQ (full.getTimeSignature()->numerator, 3);
    EXPECT_EQ (full.getTimeSignature()->denominator, 8);
}
