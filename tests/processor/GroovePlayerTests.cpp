#include "GrooveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <functional>
#include <random>
#include <tuple>
#include <utility>

namespace
{
// Holds a beat instead of a sample, so that one table serves cases with different samplesPerBeat.
struct ExpectedNote
{
    int status, data1, data2;
    double beat;
};

// Plays [0, beats) in one host block at 60 bpm, where a beat lasts
// samplesPerBeat samples, so every offset reads back as a beat.
std::vector<SentNote> playFromTheStart (GroovePlayer& player, double beats, int samplesPerBeat)
{
    return runBlock (player, true, 0.0, (int) (beats * samplesPerBeat), 60.0, samplesPerBeat);
}

// Notes held after a first block: channel 2 note 50 and channel 1 notes 64
// and 60, all struck at beat 0 and lasting 3.5 beats.
constexpr const char* threeHeldNotes =
    R"({"freeRun":true,"events":[{"ch":2,"note":50,"dur":3.5},{"note":64,"dur":3.5},{"note":60,"dur":3.5}]})";

// All of them turned off, in ascending channel and note order, at sample 0.
const std::vector<SentNote> threeNotesOff { { 0x80, 60, 0, 0 }, { 0x80, 64, 0, 0 }, { 0x81, 50, 0, 0 } };

// The mask drops the channel nibble, so 0x81 on channel 2 counts as a note-off just like 0x80.
bool isNoteOff (const SentNote& n) { return (n.status & 0xf0) == 0x80; }
bool isNoteOn (const SentNote& n) { return (n.status & 0xf0) == 0x90; }

// Runs stopped-host blocks of 480 samples until `note` is struck; returns the
// sample at which it sounded, counted from the first of these blocks.
long samplesUntilNoteOn (GroovePlayer& player, int note, double bpm = 120.0)
{
    // The limit turns a note that is never struck into a result of -1 instead of an endless loop.
    // Position 0 is passed each time, as a free-running pattern follows its own clock while the
    // host is stopped.
    for (long block = 0; block < 10000; ++block)
        for (const auto& n : runBlock (player, false, 0.0, 480, bpm))
            if (isNoteOn (n) && n.data1 == note)
                return block * 480 + n.sample;

    return -1;
}
} // namespace

TEST (GroovePattern, KeysTakeTheirDefaultsAndLimitsAndNotesKeepTheirOrder)
{
    struct Case
    {
        const char* name;
        const char* pattern;
        double beats;
        std::vector<ExpectedNote> expected;
        int samplesPerBeat = 48000;
    };

    // Out-of-range values are not treated alike. Beat 5 in a loop of 4 wraps to 1, but beat -2 is
    // raised to 0. A duration is held between 0.01 and the length minus 0.001, so dur 10 struck at
    // beat 1 ends at 1 + 3.999 = 4.999, just before the next strike at 5. In the overlap case the
    // second strike at beat 1 first sends a note-off; the first note's end at 2 then releases the
    // note, and the second note's end at 3 finds nothing held and sends nothing.
    const std::vector<Case> cases {
        { "an empty event takes every default", R"({"events":[{}]})", 4.0,
          { { 0x90, 60, 100, 0.0 }, { 0x80, 60, 0, 0.25 } } },
        { "an element that is a number reads as an empty event", R"({"events":[7]})", 4.0,
          { { 0x90, 60, 100, 0.0 }, { 0x80, 60, 0, 0.25 } } },
        { "a missing length loops every 4 beats", R"({"events":[{"beat":3.5}]})", 8.0,
          { { 0x90, 60, 100, 3.5 }, { 0x80, 60, 0, 3.75 }, { 0x90, 60, 100, 7.5 }, { 0x80, 60, 0, 7.75 } } },
        { "a length of 0.1 loops every 0.25 beats", R"({"lengthBeats":0.1,"events":[{"dur":0.1}]})", 0.5,
          { { 0x90, 60, 100, 0.0 }, { 0x80, 60, 0, 0.1 }, { 0x90, 60, 100, 0.25 }, { 0x80, 60, 0, 0.35 } } },
        { "beat 5 plays at 1 and beat -2 at 0", R"({"events":[{"beat":5},{"beat":-2,"note":61}]})", 4.0,
          { { 0x90, 61, 100, 0.0 }, { 0x80, 61, 0, 0.25 }, { 0x90, 60, 100, 1.0 }, { 0x80, 60, 0, 1.25 } } },
        { "dur 0 lasts 0.01 beat", R"({"events":[{"dur":0}]})", 1.0,
          { { 0x90, 60, 100, 0.0 }, { 0x80, 60, 0, 0.01 } } },
        { "dur 10 lasts 3.999 beats and ends in the next pass", R"({"events":[{"beat":1,"dur":10}]})", 8.0,
          { { 0x90, 60, 100, 1.0 }, { 0x80, 60, 0, 4.999 }, { 0x90, 60, 100, 5.0 } } },
        { "velocity, channel and note are limited",
          R"({"events":[{"vel":0,"ch":0,"note":-3},{"beat":1,"vel":200,"ch":17,"note":300}]})", 2.0,
          { { 0x90, 0, 1, 0.0 }, { 0x80, 0, 0, 0.25 }, { 0x9f, 127, 127, 1.0 }, { 0x8f, 127, 0, 1.25 } } },
        { "numbers beyond int are limited",
          R"({"events":[{"vel":99999999999999999999,"ch":"4294967297","note":-1e15099999999}]})", 4.0,
          { { 0x9f, 0, 127, 0.0 }, { 0x8f, 0, 0, 0.25 } } },
        { "a beat whose exponent is beyond a double's plays nothing", R"({"events":[{"beat":"1e99999999999"}]})", 4.0, {} },
        { "numbers given as text convert", R"({"lengthBeats":"2","events":[{"beat":"1.5","note":"64"}]})", 4.0,
          { { 0x90, 64, 100, 1.5 }, { 0x80, 64, 0, 1.75 }, { 0x90, 64, 100, 3.5 }, { 0x80, 64, 0, 3.75 } } },
        { "events that are not an array play nothing", R"({"events":{"beat":1}})", 4.0, {} },
        { "events given as text play nothing", R"({"events":"notes"})", 4.0, {} },
        { "a pattern that is not an object plays nothing", "7", 4.0, {} },
        { "a note-off comes before a note-on at the same beat", R"({"events":[{"dur":2},{"beat":2,"dur":1}]})", 4.0,
          { { 0x90, 60, 100, 0.0 }, { 0x80, 60, 0, 2.0 }, { 0x90, 60, 100, 2.0 }, { 0x80, 60, 0, 3.0 } } },
        { "beats within 1e-9 count as the same beat (0.1 + 0.2 against 0.3)",
          R"({"events":[{"beat":0.1,"dur":0.2},{"beat":0.3,"dur":0.25}]})", 1.0,
          { { 0x90, 60, 100, 0.1 }, { 0x80, 60, 0, 0.3 }, { 0x90, 60, 100, 0.3 }, { 0x80, 60, 0, 0.55 } }, 64 },
        // 0.05 + 1.1 falls on sample 55200 and 1.15 on 55199: the note-on must not go before the note-off.
        { "a note-off a hair after the note-on it precedes stays before it",
          R"({"lengthBeats":2,"events":[{"beat":0.05,"dur":1.1},{"beat":1.15,"dur":0.25}]})", 2.0,
          { { 0x90, 60, 100, 0.05 }, { 0x80, 60, 0, 1.15 }, { 0x90, 60, 100, 1.15 }, { 0x80, 60, 0, 1.4 } } },
        { "an overlapping note is struck again, and the first note's end cuts it",
          R"({"events":[{"dur":2},{"beat":1,"dur":2}]})", 4.0,
          { { 0x90, 60, 100, 0.0 }, { 0x80, 60, 0, 1.0 }, { 0x90, 60, 100, 1.0 }, { 0x80, 60, 0, 2.0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GroovePlayer player;
        player.loadPattern (parsePattern (c.pattern));

        const auto sent = playFromTheStart (player, c.beats, c.samplesPerBeat);

        // A difference in count ends the test here, since the loop indexes both lists by the same
        // i.
        ASSERT_EQ (sent.size(), c.expected.size()) << ::testing::PrintToString (sent);
        for (size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_EQ (sent[i].status, c.expected[i].status) << "message " << i;
            EXPECT_EQ (sent[i].data1, c.expected[i].data1) << "message " << i;
            EXPECT_EQ (sent[i].data2, c.expected[i].data2) << "message " << i;
            // Offsets are truncated, so a beat that is not exact in binary may land one sample early.
            EXPECT_NEAR (sent[i].sample, c.expected[i].beat * c.samplesPerBeat, 1.0) << "message " << i;
        }
    }
}

TEST (GroovePlayback, TheExampleBlockAtBeat399StrikesTheLoopStartAtSample240)
{
    GroovePlayer player;
    player.loadPattern (parsePattern (R"({"lengthBeats":4,"events":[{"beat":0}]})"));

    // 480 samples at 48 kHz and 120 bpm last 0.02 beat, so the block covers 3.99 to 4.01. The loop
    // starts again at 4.0, halfway through, which is sample 240.
    EXPECT_EQ (runBlock (player, true, 3.99, 480, 120.0, 48000.0),
               (std::vector<SentNote> { { 0x90, 60, 100, 240 } }));
}

TEST (GroovePlayback, HostJumpsTurnEveryHeldNoteOffAtSampleZeroFirst)
{
    struct Block
    {
        bool playing;
        double ppq;
    };

    struct Case
    {
        const char* name;
        std::vector<Block> before;
        double jumpTo;
        bool turnsNotesOff;
    };

    // Each block lasts 0.02 beat, so after 8.0 and 8.02 the player expects 8.04. Position 8.06
    // skips a block and counts as a jump, while 8.0405 is off by only 0.0005 and counts as
    // continuous. In the last case the free-running clock also stands at 0.04, yet changing from
    // that clock to the host's position still turns the notes off.
    const std::vector<Case> cases {
        { "the host loops from beat 8 back to 0", { { true, 8.0 }, { true, 8.02 } }, 0.0, true },
        { "the host jumps forward", { { true, 8.0 }, { true, 8.02 } }, 12.5, true },
        { "a block went missing", { { true, 8.0 }, { true, 8.02 } }, 8.06, true },
        { "the host moves on by less than 0.001 beat", { { true, 8.0 }, { true, 8.02 } }, 8.0405, false },
        { "the host starts after the pattern ran free", { { false, 0.0 }, { false, 0.0 } }, 0.04, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GroovePlayer player;
        player.loadPattern (parsePattern (threeHeldNotes));
        for (const auto& block : c.before)
            runBlock (player, block.playing, block.ppq);

        const auto sent = runBlock (player, true, c.jumpTo);
        const auto offs = std::count_if (sent.begin(), sent.end(), isNoteOff);

        if (c.turnsNotesOff)
        {
            // The jump back to beat 0 strikes the same three notes again after their note-offs, so
            // the block may hold more than three messages and only the first three are compared.
            ASSERT_GE (sent.size(), threeNotesOff.size());
            EXPECT_EQ (std::vector<SentNote> (sent.begin(), sent.begin() + 3), threeNotesOff);
            // Counted over the whole block, so a second note-off for a note already released would
            // fail.
            EXPECT_EQ (offs, 3);
        }
        else
        {
            EXPECT_EQ (offs, 0) << ::testing::PrintToString (sent);
        }
    }
}

TEST (GroovePlayback, StopTurnsHeldNotesOffOnTheNextBlockAndStaysSilent)
{
    GroovePlayer player;
    player.loadPattern (parsePattern (threeHeldNotes));
    ASSERT_EQ (runBlock (player, true, 0.0).size(), 3u);

    player.stop();

    EXPECT_EQ (runBlock (player, true, 0.02), threeNotesOff);
    // Beat 0 is where the pattern would strike, and being free-running it would also play for a
    // stopped host, so silence in both blocks shows that stop removed it.
    EXPECT_TRUE (runBlock (player, true, 0.0).empty());
    EXPECT_TRUE (runBlock (player, false, 0.0).empty());
}

TEST (GroovePlayback, LoadingRightAfterStopCancelsTheSilencing)
{
    GroovePlayer player;
    player.loadPattern (parsePattern (threeHeldNotes));
    runBlock (player, true, 0.0);

    player.stop();
    player.loadPattern (parsePattern (threeHeldNotes));

    // No record lies between beats 0.02 and 0.04, so any message here would be a note-off left
    // over from the stop.
    EXPECT_TRUE (runBlock (player, true, 0.02).empty());
    // The notes are still held: a jump turns them off.
    EXPECT_EQ (runBlock (player, true, 3.5), threeNotesOff);
}

TEST (GroovePlayback, AHostStopSilencesAPatternThatDoesNotRunFreeUntilTheHostPlaysAgain)
{
    GroovePlayer player;
    player.loadPattern (parsePattern (R"({"events":[{"note":64,"dur":3.5},{"note":60,"dur":3.5}]})"));
    runBlock (player, true, 0.0);

    // The note-offs come in ascending note order, although the pattern lists 64 before 60.
    EXPECT_EQ (runBlock (player, false, 0.02), (std::vector<SentNote> { { 0x80, 60, 0, 0 }, { 0x80, 64, 0, 0 } }));
    EXPECT_TRUE (runBlock (player, false, 0.02).empty());

    // Beat 4 is the start of the second pass. Two messages, both note-ons, show that nothing was
    // still held from before the host stopped.
    const auto resumed = runBlock (player, true, 4.0);
    EXPECT_EQ (resumed.size(), 2u);
    EXPECT_TRUE (std::all_of (resumed.begin(), resumed.end(), isNoteOn));
}

TEST (GroovePlayback, APatternThatDoesNotRunFreeStaysSilentWhileTheHostIsStopped)
{
    GroovePlayer player;
    player.loadPattern (parsePattern (R"({"events":[{"beat":0},{"beat":0.5}]})"));

    // 200 blocks of 0.02 beat add up to 4 beats, a whole pass, so a clock that ran on would have
    // struck both notes.
    for (int block = 0; block < 200; ++block)
        ASSERT_TRUE (runBlock (player, false, 0.0).empty());
}

// A program with no host to follow (the standalone program) plays every
// pattern on the player's own clock, whether it asks to run free or not.
TEST (GrooveFreeRunning, WithOnlyItsOwnClockEveryPatternRunsFree)
{
    GroovePlayer player (GroovePlayer::Clock::ownOnly);
    player.loadPattern (parsePattern (R"({"events":[{"note":62,"beat":0.5}, {"beat":0}]})"));

    const auto first = runBlock (player, false, 0.0, 480, 90.0);
    ASSERT_FALSE (first.empty());
    EXPECT_EQ (first.front(), (SentNote { 0x90, 60, 100, 0 }));
    EXPECT_NEAR (480 + samplesUntilNoteOn (player, 62, 90.0), 16000, 1);

    // Nothing a play head says moves that clock.
    player.loadPattern (parsePattern (R"({"lengthBeats":1,"events":[{"beat":0.5,"dur":0.1}]})"));
    int struck = 0;
    for (int block = 0; block < 100; ++block)
        for (const auto& n : runBlock (player, block % 2 == 0, block * 7.0, 480, 120.0))
            struck += isNoteOn (n) ? 1 : 0;
    EXPECT_EQ (struck, 2) << "100 blocks of 0.02 beats span two passes of the 1-beat loop";
}

TEST (GrooveFreeRunning, StartsAtItsBeatZeroAtTheTempoItIsGiven)
{
    GroovePlayer player;
    player.loadPattern (parsePattern (R"({"freeRun":true,"events":[{"note":62,"beat":0.5}, {"beat":0}]})"));

    // The host position 37 must be ignored: the player starts at its own beat 0 and strikes at
    // sample 0, even though the pattern lists that event last.
    const auto first = runBlock (player, false, 37.0, 480, 90.0);
    ASSERT_FALSE (first.empty());
    EXPECT_EQ (first.front(), (SentNote { 0x90, 60, 100, 0 }));

    // Half a beat at 90 bpm is a third of a second: 16000 samples from the start.
    EXPECT_NEAR (480 + samplesUntilNoteOn (player, 62, 90.0), 16000, 1);
}

TEST (GrooveFreeRunning, TheClockGoesOnWhereItStoodUnlessABlockScheduledNothing)
{
    const auto pattern = R"({"freeRun":true,"events":[{"note":62,"beat":1.5}, {"beat":0}]})";

    struct Case
    {
        const char* name;
        std::function<void (GroovePlayer&)> afterOneBeat;
        long samplesUntilBeat1Point5;
    };

    // At 120 bpm half a beat is 12000 samples; a clock restarted at 0 takes 36000.
    const std::vector<Case> cases {
        { "a new pattern is loaded", [&] (GroovePlayer& p) { p.loadPattern (parsePattern (pattern)); }, 12000 },
        { "the host played and stopped again", [] (GroovePlayer& p) {
              // While the host plays, the pattern follows the host's beats from 100 on, and the
              // free-running clock waits at beat 1 to be taken up again.
              for (int block = 0; block < 10; ++block)
                  runBlock (p, true, 100.0 + block * 0.02);
          }, 12000 },
        { "a stop and a silent block came between", [&] (GroovePlayer& p) {
              p.stop();
              // With the pattern stopped this block schedules nothing, which sends the
              // free-running clock back to 0. The first case loads a pattern without such a block
              // and keeps beat 1.
              runBlock (p, false, 0.0);
              p.loadPattern (parsePattern (pattern));
          }, 36000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GroovePlayer player;
        player.loadPattern (parsePattern (pattern));

        // 50 blocks of 0.02 beats bring the free-running clock to beat 1.
        for (int block = 0; block < 50; ++block)
            runBlock (player, false, 0.0);

        c.afterOneBeat (player);

        // One sample of tolerance covers the rounding of 50 or more added block lengths.
        EXPECT_NEAR (samplesUntilNoteOn (player, 62), c.samplesUntilBeat1Point5, 1);
    }
}

TEST (GroovePlayback, BlocksWithoutLengthSampleRateOrTempoScheduleNothingButStillStop)
{
    struct Case
    {
        const char* name;
        int samples;
        double sampleRate, bpm;
    };

    // Each row makes one input unusable while the others stay normal, so that every limit is
    // tested alone.
    const std::vector<Case> cases {
        { "no samples", 0, 48000.0, 120.0 },      { "negative samples", -64, 48000.0, 120.0 },
        { "no sample rate", 480, 0.0, 120.0 },    { "negative sample rate", 480, -48000.0, 120.0 },
        { "a tempo of 0", 480, 48000.0, 0.0 },    { "a negative tempo", 480, 48000.0, -120.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        GroovePlayer idle;
        idle.loadPattern (parsePattern (threeHeldNotes));
        // Beat 0 would strike three notes in a normal block, and the next line repeats this with
        // the host stopped, where the free-running clock would apply.
        EXPECT_TRUE (runBlock (idle, true, 0.0, c.samples, c.bpm, c.sampleRate).empty());
        EXPECT_TRUE (runBlock (idle, false, 0.0, c.samples, c.bpm, c.sampleRate).empty());

        GroovePlayer stopping;
        stopping.loadPattern (parsePattern (threeHeldNotes));
        runBlock (stopping, true, 0.0);
        stopping.stop();
        // Releasing notes must not depend on the block being usable: the note-offs go out at
        // sample 0 even when the block has 0 or -64 samples.
        EXPECT_EQ (runBlock (stopping, true, 0.02, c.samples, c.bpm, c.sampleRate), threeNotesOff);
    }
}

namespace
{
// A plain scan of every record of every pass, as the player's rendering is
// described: the reference for the player's searched rendering.
struct PlainRecord
{
    double beat;
    int note, velocity;
    bool noteOn;
};

// held carries over from one render call to the next, so the windows must be rendered in playing
// order with the same object. It has one bit per note and no channel, as the random patterns use
// channel 1 only.
struct PlainPattern
{
    double length;
    std::vector<PlainRecord> records; // sorted by beat, note-offs first at equal beats
    std::bitset<128> held;

    std::vector<SentNote> render (double start, double end, int samples)
    {
        std::vector<SentNote> sent;

        // Visits each pass that the window touches. With length 4, a window from 3.99 to 4.01
        // covers passes 0 and 1, and floor also gives the right pass for positions below 0, such
        // as -1 for beat -0.5.
        for (double pass = std::floor (start / length); pass <= std::floor (end / length); pass += 1.0)
        {
            for (const auto& r : records)
            {
                const double t = pass * length + r.beat;
                // The start belongs to the window and the end does not, so a record on the border
                // of two adjoining blocks is played once, by the later block.
                if (! (start <= t && t < end))
                    continue;

                // Scales the time into the block and cuts off the fraction: beat 4 in a window
                // from 3.99 to 4.01 is halfway, about sample 240 of 480. The clamp keeps a
                // rounded-up result from landing past the last sample.
                const int offset = std::clamp ((int) ((t - start) / (end - start) * samples), 0, samples - 1);
                if (r.noteOn)
                {
                    // A note that is still sounding is released at the same sample before it is
                    // struck again, so no note is struck twice without a note-off between.
                    if (held[(size_t) r.note])
                        sent.push_back ({ 0x80, r.note, 0, offset });
                    sent.push_back ({ 0x90, r.note, r.velocity, offset });
                    held.set ((size_t) r.note);
                }
                else if (held[(size_t) r.note])
                {
                    // Sent only while the note is held; an overlapping note of the same number may
                    // already have ended it.
                    sent.push_back ({ 0x80, r.note, 0, offset });
                    held.reset ((size_t) r.note);
                }
            }
        }

        return sent;
    }
};

// Builds a random pattern for the player and the same records for the scan.
// Beats come from beatOf and durations from durOf, both given a random source.
template <typename BeatSource, typename DurSource>
std::pair<juce::var, PlainPattern> randomPattern (std::mt19937& random, double length, int eventCount,
                                                  BeatSource beatOf, DurSource durOf)
{
    PlainPattern plain { length, {}, {} };
    juce::Array<juce::var> events;
    // Six note numbers for up to several hundred events make overlaps on the same note common.
    std::uniform_int_distribution<int> noteDist (60, 65);

    for (int i = 0; i < eventCount; ++i)
    {
        const double beat = beatOf (random), dur = durOf (random);
        const int note = noteDist (random), velocity = 1 + i % 127;
        // The var created below takes shared ownership of this object, so it is not deleted here.
        auto* event = new juce::DynamicObject();
        event->setProperty ("beat", beat);
        event->setProperty ("dur", dur);
        event->setProperty ("note", note);
        event->setProperty ("vel", velocity);
        events.add (juce::var (event));
        plain.records.push_back ({ beat, note, velocity, true });
        // A note that runs past the loop end has its note-off early in the next pass: beat 3.5
        // with dur 1 and length 4 gives 4.5, stored as 0.5. In the very first pass played, such a
        // note-off can come before its note-on and is skipped because nothing is held.
        plain.records.push_back ({ std::fmod (beat + dur, length), note, 0, false });
    }

    // At equal beats note-offs go first, so a note ending where the next begins does not cut it.
    // The sort is stable, so records equal in both respects stay in the order they were added.
    std::stable_sort (plain.records.begin(), plain.records.end(), [] (const PlainRecord& a, const PlainRecord& b)
                      {
                          if (a.beat < b.beat || b.beat < a.beat)
                              return a.beat < b.beat;
                          return ! a.noteOn && b.noteOn;
                      });

    auto* pattern = new juce::DynamicObject();
    pattern->setProperty ("lengthBeats", length);
    pattern->setProperty ("events", events);
    return { juce::var (pattern), plain };
}
} // namespace

// The player searches its sorted records for each window; this checks it
// against the plain scan over random patterns and block sizes, including
// windows that span several passes.
TEST (GroovePlayback, RenderingMatchesAPlainScanOfEveryRecord)
{
    // A fixed seed makes the generator give the same sequence on each run, so a failing round can
    // be repeated.
    std::mt19937 random (20261220);

    for (int round = 0; round < 24; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        std::uniform_real_distribution<double> lengthDist (0.25, 16.0);
        // Every fourth round uses the shortest length the player accepts. The largest block, 4096
        // samples at 900 bpm, lasts 1.28 beats and so runs through more than five such passes.
        const double length = round % 4 == 0 ? 0.25 : lengthDist (random);
        // Durations stay within the limits the player applies itself; otherwise it would shorten
        // or lengthen notes and the plain records would no longer match.
        std::uniform_real_distribution<double> beatDist (0.0, length), durDist (0.01, length - 0.001);

        auto [pattern, plain] = randomPattern (random, length, 1 + round * 20, beatDist, durDist);

        // Random beats lie far apart, so the order of equal beats never matters.
        for (size_t i = 1; i < plain.records.size(); ++i)
            ASSERT_GT (plain.records[i].beat - plain.records[i - 1].beat, 1.0e-9);

        GroovePlayer player;
        player.loadPattern (pattern);

        std::uniform_int_distribution<int> samplesDist (1, 4096);
        std::uniform_real_distribution<double> bpmDist (20.0, 900.0);
        // Starts almost three passes before beat 0, so negative positions and the crossing into
        // positive ones are covered too.
        double ppq = -3.0 * length + 0.125;

        for (int block = 0; block < 100; ++block)
        {
            const int samples = samplesDist (random);
            const double bpm = bpmDist (random);
            // Samples to seconds to beats. This end also becomes the next block's start, because a
            // gap would count as a jump and send note-offs that the plain scan does not produce.
            const double end = ppq + samples / 48000.0 * (bpm / 60.0);

            ASSERT_EQ (runBlock (player, true, ppq, samples, bpm, 48000.0), plain.render (ppq, end, samples))
                << "block " << block;
            ppq = end;
        }
    }
}

// Records on a grid of sixteenths share beats, and blocks of 1/64 beat put
// many of them exactly on a window's first beat (inside) or its end (outside).
// Records at one beat may leave in either order, so each block is compared
// as a set of messages per sample.
TEST (GroovePlayback, RenderingMatchesAPlainScanWhenRecordsShareBeatsAndWindowEdges)
{
    std::mt19937 random (1220);

    const auto sorted = [] (std::vector<SentNote> notes)
    {
        // Sample first, so that messages may change places only within one sample; a message at
        // the wrong sample still fails the comparison.
        std::sort (notes.begin(), notes.end(), [] (const SentNote& a, const SentNote& b)
                   { return std::tie (a.sample, a.status, a.data1, a.data2) < std::tie (b.sample, b.status, b.data1, b.data2); });
        return notes;
    };

    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        // Lengths run from 0.25 to 2 beats in quarter steps, giving 4 to 32 grid places. These are
        // exact in binary, as are the beats and durations, so records that should meet on an edge
        // really do.
        const double length = 0.25 * (1 + round % 8);
        const int sixteenths = (int) (length * 16);
        std::uniform_int_distribution<int> beatDist (0, sixteenths - 1), durDist (1, sixteenths - 1);

        // With 4 to 114 events on at most 32 places, shared beats are certain in the larger
        // rounds. The longest duration is one sixteenth short of the length, within the player's
        // limit.
        auto [pattern, plain] = randomPattern (
            random, length, 4 + round * 10, [&] (std::mt19937& r) { return beatDist (r) / 16.0; },
            [&] (std::mt19937& r) { return durDist (r) / 16.0; });

        GroovePlayer player;
        player.loadPattern (pattern);

        // 375 samples at 48 kHz and 120 bpm are exactly 1/64 beat.
        std::uniform_int_distribution<int> blockDist (1, 80);
        double ppq = -length;

        for (int block = 0; block < 300; ++block)
        {
            const int samples = 375 * blockDist (random);
            // 120 bpm is 2 beats a second, so 375 samples give 375 / 48000 * 2 = 1/64 beat. Sums
            // of such steps stay exact, and the window edges do not drift off the grid over 300
            // blocks.
            const double end = ppq + samples / 48000.0 * 2.0;

            ASSERT_EQ (sorted (runBlock (player, true, ppq, samples)), sorted (plain.render (ppq, end, samples)))
                << "block " << block;
            ppq = end;
        }
    }
}

namespace
{
// Blocks of 375 samples at 48 kHz and 120 bpm span 1/64 beat, which adds up
// exactly in binary.
constexpr int blocksPerBeat = 64, samplesPerBlock = 375;

std::vector<SentNote> runSixtyFourth (GroovePlayer& player, bool hostPlaying, double ppq)
{
    return runBlock (player, hostPlaying, ppq, samplesPerBlock);
}

// Every note-on of that many beats of such blocks, as {beat, note}, the beat
// counted from the first block.
std::vector<std::pair<double, int>> struckOverBeats (GroovePlayer& player, double beats, bool hostPlaying, double fromPpq = 0.0)
{
    std::vector<std::pair<double, int>> struck;

    for (int block = 0; block < (int) (beats * blocksPerBeat); ++block)
        for (const auto& n : runSixtyFourth (player, hostPlaying, fromPpq + (double) block / blocksPerBeat))
            if (isNoteOn (n))
                struck.emplace_back ((double) block / blocksPerBeat + n.sample / 24000.0, n.data1);

    return struck;
}

// A one-bar loop of note 36 on every beat, and a fill of note 38 on every
// half beat; bars of 4 beats.
constexpr const char* loopWithFill =
    R"({"lengthBeats":4,"barBeats":4,"events":[{"note":36},{"beat":1,"note":36},{"beat":2,"note":36},{"beat":3,"note":36}],)"
    R"("fill":[{"note":38},{"beat":0.5,"note":38},{"beat":1,"note":38},{"beat":1.5,"note":38},)"
    R"({"beat":2,"note":38},{"beat":2.5,"note":38},{"beat":3,"note":38},{"beat":3.5,"note":38}]})";

std::vector<std::pair<double, int>> onBeats (std::initializer_list<double> beats, int note)
{
    std::vector<std::pair<double, int>> notes;
    for (const auto beat : beats)
        notes.emplace_back (beat, note);
    return notes;
}

std::vector<std::pair<double, int>> joined (std::vector<std::pair<double, int>> a, const std::vector<std::pair<double, int>>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace

// A fill sent with a pattern that starts on the player's own clock is a
// count-in: its bar plays first and the loop then starts from its beat 0.
// Asked for while the loop plays, it waits for the next bar line, takes that
// bar, and the loop goes on where it would have been.
TEST (GrooveFills, AFillPlaysOnceOnTheNextBarLineInPlaceOfTheLoop)
{
    const auto fillBar = [] (double from) {
        return onBeats ({ from, from + 0.5, from + 1, from + 1.5, from + 2, from + 2.5, from + 3, from + 3.5 }, 38);
    };

    {
        SCOPED_TRACE ("a count-in on the own clock");
        GroovePlayer player (GroovePlayer::Clock::ownOnly);
        player.loadPattern (parsePattern (loopWithFill));
        EXPECT_EQ (struckOverBeats (player, 8.0, false), joined (fillBar (0.0), onBeats ({ 4, 5, 6, 7 }, 36)));
    }
    {
        SCOPED_TRACE ("a fill asked for in the middle of the second bar");
        GroovePlayer player (GroovePlayer::Clock::ownOnly);
        player.loadPattern (parsePattern (R"({"lengthBeats":4,"barBeats":4,"events":[{"note":36},{"beat":1,"note":36},{"beat":2,"note":36},{"beat":3,"note":36}]})"));
        auto heard = struckOverBeats (player, 5.5, false);
        player.loadPattern (parsePattern (loopWithFill));
        for (const auto& [beat, note] : struckOverBeats (player, 10.5, false))
            heard.emplace_back (beat + 5.5, note);
        EXPECT_EQ (heard, joined (joined (onBeats ({ 0, 1, 2, 3, 4, 5 }, 36), joined (onBeats ({ 6, 7 }, 36), fillBar (8.0))),
                                  onBeats ({ 12, 13, 14, 15 }, 36)));
    }
    {
        SCOPED_TRACE ("following the host, the fill takes the host's next bar");
        GroovePlayer player;
        player.loadPattern (parsePattern (loopWithFill));
        EXPECT_EQ (struckOverBeats (player, 6.0, true, 6.5),
                   joined (onBeats ({ 0.5 }, 36), joined (fillBar (1.5), onBeats ({ 5.5 }, 36))));
    }
}

// The loop's notes still held on the bar line end there, and so do the
// fill's at its end; a stop drops a waiting fill, and a pattern sent again
// without a fill keeps it waiting.
TEST (GrooveFills, NothingIsLeftHangingAcrossTheFillAndAStopDropsIt)
{
    GroovePlayer player (GroovePlayer::Clock::ownOnly);
    player.loadPattern (parsePattern (R"({"lengthBeats":4,"events":[{"beat":3,"note":40,"dur":2.5}]})"));
    struckOverBeats (player, 3.5, false);
    player.loadPattern (parsePattern (R"({"lengthBeats":4,"barBeats":4,"events":[{"beat":3,"note":40,"dur":2.5}],"fill":[{"beat":3.5,"note":41,"dur":2}]})"));
    player.loadPattern (parsePattern (R"({"lengthBeats":4,"barBeats":4,"events":[{"beat":3,"note":40,"dur":2.5}]})"));

    // From beat 3.5, the bar line at 4 is half a beat on and the fill's end
    // four beats later.
    std::vector<SentNote> atBarLine, atFillEnd;
    for (int block = 0; block < 5 * blocksPerBeat; ++block)
    {
        const auto sent = runSixtyFourth (player, false, 0.0);
        if (block == blocksPerBeat / 2) atBarLine = sent;
        if (block == blocksPerBeat / 2 + 4 * blocksPerBeat) atFillEnd = sent;
    }

    EXPECT_EQ (atBarLine, (std::vector<SentNote> { { 0x80, 40, 0, 0 } })) << "the loop's held note ends on the bar line";
    EXPECT_EQ (atFillEnd, (std::vector<SentNote> { { 0x80, 41, 0, 0 } })) << "the fill's note ends with its bar";

    GroovePlayer stopped (GroovePlayer::Clock::ownOnly);
    stopped.loadPattern (parsePattern (loopWithFill));
    stopped.stop();
    stopped.loadPattern (parsePattern (R"({"lengthBeats":4,"events":[{"note":36}]})"));
    EXPECT_EQ (struckOverBeats (stopped, 4.0, false), onBeats ({ 0 }, 36)) << "no count-in after a stop";
}
