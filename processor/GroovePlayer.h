#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <bitset>
#include <vector>

// One stored note-on or note-off of a groove pattern.
struct GrooveEvent
{
    double beat = 0.0;   // 0 <= beat < lengthBeats
    int32_t channel = 1; // 1..16
    int32_t note = 60;   // 0..127
    int32_t velocity = 0;
    bool noteOn = false;
};

// Plays a looping note pattern from the page in time with the host, or on its
// own clock while the host is stopped. The message thread loads and stops;
// the audio thread only tries the lock and skips a block when it is taken.
class GroovePlayer
{
public:
    // Where the beat comes from: the host's transport, with free-running
    // patterns on the player's own clock while the host is stopped; or, in a
    // program with no host (the standalone program), the own clock alone, for
    // every pattern.
    enum class Clock { followsHost, ownOnly };

    explicit GroovePlayer (Clock clockToUse = Clock::followsHost);

    Clock getClock() const;

    // Message thread: parses and sorts outside the lock, then swaps it in.
    void loadPattern (const juce::var& pattern);

    // Message thread: the next block turns off every held note.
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
    void renderWindow (juce::MidiBuffer& buffer, double startBeat, double endBeat, int numSamples);
    void allNotesOff (juce::MidiBuffer& buffer);

    const Clock clock;
    juce::SpinLock lock;
    std::vector<GrooveEvent> events;
    double lengthBeats = 4.0;
    bool freeRun = false;
    bool active = false;
    bool stopPending = false;
    bool releasePending = false;
    std::bitset<2048> activeNotes;
    double lastEndPpq = -1.0;
    double freeRunPosition = 0.0;
    bool running = false;
};
