#include "processor/GroovePlayer.h"
#include "common/VarNumbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Beats closer than this count as the same beat when ordering records.
constexpr double sameBeat = 1.0e-9;

// Sorted by beat; among records at the same beat the note-offs come first, so
// a note that ends where the next one starts is released before it is struck
// again. Each group is anchored at its lowest beat, so every pair inside it
// lies within sameBeat and the groups themselves keep ascending beats: any
// record is at most sameBeat below one stored before it, which is what lets
// renderWindow search the list.
void sortRecords (std::vector<GrooveEvent>& records)
{
    std::sort (records.begin(), records.end(),
               [] (const GrooveEvent& a, const GrooveEvent& b) { return a.beat < b.beat; });

    for (auto group = records.begin(); group != records.end();)
    {
        const double anchor = group->beat;
        auto groupEnd = std::find_if (group, records.end(),
                                      [anchor] (const GrooveEvent& e) { return e.beat - anchor > sameBeat; });
        std::stable_partition (group, groupEnd, [] (const GrooveEvent& e) { return ! e.noteOn; });
        group = groupEnd;
    }
}
} // namespace

GroovePlayer::GroovePlayer (Clock clockToUse) : clock (clockToUse) {}

GroovePlayer::Clock GroovePlayer::getClock() const { return clock; }

void GroovePlayer::loadPattern (const juce::var& pattern)
{
    double length = pattern.getProperty ("lengthBeats", 4.0);
    if (! (length > 0.25))
        length = 0.25;

    std::vector<GrooveEvent> records;
    if (const auto* elements = pattern.getProperty ("events", {}).getArray())
    {
        records.reserve ((size_t) elements->size() * 2);

        for (const auto& element : *elements)
        {
            double beat = element.getProperty ("beat", 0.0);
            double dur = element.getProperty ("dur", 0.25);
            const int channel = juce::jlimit (1, 16, toInt (element.getProperty ("ch", 1)));
            const int note = juce::jlimit (0, 127, toInt (element.getProperty ("note", 60)));
            const int velocity = juce::jlimit (1, 127, toInt (element.getProperty ("vel", 100)));

            beat = std::fmod (std::max (beat, 0.0), length);
            dur = dur < 0.01 ? 0.01 : std::min (dur, length - 0.001);

            records.push_back ({ beat, channel, note, velocity, true });
            records.push_back ({ std::fmod (beat + dur, length), channel, note, 0, false });
        }
    }

    // A beat that is not a number (from an infinite "beat" or "dur") never
    // falls inside a window; dropping it keeps the ordering well defined.
    records.erase (std::remove_if (records.begin(), records.end(),
                                   [] (const GrooveEvent& e) { return std::isnan (e.beat); }),
                   records.end());
    sortRecords (records);

    const bool runsFree = pattern.getProperty ("freeRun", false);

    // Swapped, not moved: the replaced pattern is freed when records goes, after
    // the lock is let go, since freeing can wait on the allocator's own lock
    // and every block that finds this one held plays no groove.
    const juce::SpinLock::ScopedLockType hold (lock);
    std::swap (events, records);
    lengthBeats = length;
    freeRun = runsFree;
    active = true;
    stopPending = false;
}

void GroovePlayer::stop()
{
    const juce::SpinLock::ScopedLockType hold (lock);
    active = false;
    stopPending = true;
}

void GroovePlayer::releaseNotes()
{
    const juce::SpinLock::ScopedLockType hold (lock);
    releasePending = true;
}

bool GroovePlayer::isHoldingNotes()
{
    const juce::SpinLock::ScopedLockType hold (lock);
    return activeNotes.any();
}

void GroovePlayer::process (juce::MidiBuffer& buffer, int numSamples, double sampleRate,
                            bool hostPlaying, double hostPpq, double bpm)
{
    const juce::SpinLock::ScopedTryLockType hold (lock);
    if (! hold.isLocked())
        return;

    if (stopPending)
    {
        allNotesOff (buffer);
        stopPending = false;
        running = false;
    }

    if (releasePending)
    {
        allNotesOff (buffer);
        releasePending = false;
    }

    if (! active || numSamples <= 0 || ! (sampleRate > 0.0))
        return;

    const double beats = numSamples / sampleRate * (bpm / 60.0);

    if (hostPlaying && clock == Clock::followsHost)
    {
        if (running && std::abs (hostPpq - lastEndPpq) > 0.001)
            allNotesOff (buffer);

        renderWindow (buffer, hostPpq, hostPpq + beats, numSamples);
        lastEndPpq = hostPpq + beats;
        running = true;
    }
    else if (freeRun || clock == Clock::ownOnly)
    {
        if (! running)
            freeRunPosition = 0.0;

        renderWindow (buffer, freeRunPosition, freeRunPosition + beats, numSamples);
        freeRunPosition += beats;
        running = true;
        lastEndPpq = -1.0;
    }
    else
    {
        if (running)
            allNotesOff (buffer);

        running = false;
    }
}

void GroovePlayer::renderWindow (juce::MidiBuffer& buffer, double startBeat, double endBeat, int numSamples)
{
    const double span = endBeat - startBeat;
    if (! (span > 0.0) || events.empty())
        return;

    const double length = lengthBeats;
    const double firstPass = std::floor (startBeat / length);
    const auto passes = (int64_t) (std::floor (endBeat / length) - firstPass) + 1;

    // Records are visited in time order, but a note-off placed before a note-on
    // within sameBeat may lie a hair later and truncate to the next sample;
    // keeping offsets from going back keeps the buffer in the order the
    // messages were made, so a note struck where it ended is not cut at once.
    int earliestOffset = 0;

    // Counted in integers: at very large positions adding 1.0 to a pass
    // number may no longer change it.
    for (int64_t i = 0; i < passes; ++i)
    {
        const double passStart = (firstPass + (double) i) * length;

        // Searching on beats relative to the pass start rounds differently from
        // the exact test below, and a record may sit up to sameBeat below one
        // stored before it; the margin covers both, so every record skipped or
        // left unvisited here would fail that test anyway.
        const double margin = 2.0 * sameBeat
                              + 8.0 * std::numeric_limits<double>::epsilon()
                                    * (std::abs (startBeat) + std::abs (endBeat) + std::abs (passStart));
        const double searchFrom = startBeat - passStart - margin;
        const double searchTo = endBeat - passStart + margin;

        auto record = std::partition_point (events.begin(), events.end(),
                                            [searchFrom] (const GrooveEvent& e) { return e.beat < searchFrom; });

        for (; record != events.end() && record->beat < searchTo; ++record)
        {
            const double t = passStart + record->beat;
            if (! (startBeat <= t && t < endBeat))
                continue;

            const int offset = std::max (earliestOffset,
                                         juce::jlimit (0, numSamples - 1, (int) ((t - startBeat) / span * numSamples)));
            earliestOffset = offset;
            const int channel = juce::jlimit (1, 16, record->channel);
            const int note = record->note & 0x7f;
            const auto index = (size_t) ((channel - 1) * 128 + note);

            if (record->noteOn)
            {
                if (activeNotes.test (index))
                    buffer.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), offset);

                buffer.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) std::min (record->velocity, 127)),
                                 offset);
                activeNotes.set (index);
            }
            else if (activeNotes.test (index))
            {
                buffer.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), offset);
                activeNotes.reset (index);
            }
        }
    }
}

void GroovePlayer::allNotesOff (juce::MidiBuffer& buffer)
{
    if (activeNotes.none())
        return;

    for (size_t index = 0; index < activeNotes.size(); ++index)
    {
        if (! activeNotes.test (index))
            continue;

        const juce::uint8 message[] { (juce::uint8) (0x80 + index / 128), (juce::uint8) (index % 128), 0 };
        buffer.addEvent (message, 3, 0);
    }

    activeNotes.reset();
}
