#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <bitset>
#include <vector>

// One stored note-on or note-off of a groove pattern: each of the page's
// events becomes two.
struct GrooveRecord
{
    double beat = 0.0;   // 0 <= beat < lengthBeats
    int32_t channel = 1; // 1..16
    int32_t note = 60;   // 0..127
    int32_t velocity = 0;
    bool noteOn = false;
};

// Plays a looping note pattern from the page in time with the host, or on its
// own clock while the host is stopped. A pattern may bring a fill: one bar of
// its own, played once in place of the loop from the next bar line (a
// multiple of the pattern's "barBeats" on the clock). A fill that comes with
// a pattern starting on the player's own clock plays at once, as a count-in,
// and the loop then starts from its beginning. The message thread loads and
// stops; the audio thread only tries the lock and skips a block when it is
// taken.
class GroovePlayer
{
public:
    // Where the beat comes from: the host's transport, with free-playedLastBlock
    // patterns on the player's own clock while the host is stopped; or, in a
    // program with no host (the standalone program), the own clock alone, for
    // every pattern.
    enum class Clock { followsHost, ownOnly };

    explicit GroovePlayer (Clock clockToUse = Clock::followsHost);

    Clock getClock() const;

    // Message thread: parses and sorts outside the lock, then swaps it in.
    // A pattern without a "fill" leaves a fill that is waiting or playing as
    // it is; one with a fill queues it for the next bar line.
    void loadPattern (const juce::var& pattern);

    // Message thread: the next block turns off every held note, and a fill
    // waiting or playing is dropped.
    void stop();

    // Message thread: the next block turns off every held note, and the
    // pattern plays on.
    void releaseNotes();

    // Message thread: whether the player holds any note on.
    bool isHoldingNotes();

    // Audio thread, once per block.
    void process (juce::MidiBuffer& buffer, int numSamples, double sampleRate,
                  bool hostPlaying, double hostPpq, double bpm);

private:
    // The block being rendered: the beats it spans, its samples, and the
    // earliest offset the next message may take, so that messages leave in
    // the order they were made.
    struct Block
    {
        double startBeat, endBeat;
        int numSamples;
        int earliestOffset = 0;

        int offsetOf (double beat);
    };

    // Where the clock's position comes from; a fill belongs to the clock it
    // started on.
    enum class Source { host, own };

    void renderSpan (juce::MidiBuffer& buffer, Block& block, Source source);
    void renderWindow (juce::MidiBuffer& buffer, Block& block, const std::vector<GrooveRecord>& list,
                       double length, double origin, double startBeat, double endBeat);
    void allNotesOff (juce::MidiBuffer& buffer, int offset = 0);

    const Clock clock;
    juce::SpinLock lock;
    std::vector<GrooveRecord> records;
    std::vector<GrooveRecord> fillRecords;
    double lengthBeats = 4.0;
    double barBeats = 4.0;
    bool freeRun = false;
    bool fillQueued = false;
    bool fillPlaying = false;
    Source fillSource = Source::own;
    double fillStart = 0.0;
    bool playing = false;
    bool stopPending = false;
    bool releasePending = false;
    std::bitset<2048> heldNotes;
    double lastEndPpq = -1.0;
    double freeRunPosition = 0.0;
    bool playedLastBlock = false;
};
