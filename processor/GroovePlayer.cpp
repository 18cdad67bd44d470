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
void sortRecords (std::vector<GrooveRecord>& records)
{
    std::sort (records.begin(), records.end(),
               [] (const GrooveRecord& a, const GrooveRecord& b) { return a.beat < b.beat; });

    for (auto group = records.begin(); group != records.end();)
    {
        const double anchor = group->beat;
        auto groupEnd = std::find_if (group, records.end(),
                                      [anchor] (const GrooveRecord& e) { return e.beat - anchor > sameBeat; });
        std::stable_partition (group, groupEnd, [] (const GrooveRecord& e) { return ! e.noteOn; });
        group = groupEnd;
    }
}
// The records of a list of event objects in a loop of that length, sorted.
std::vector<GrooveRecord> readRecords (const juce::var& list, double length)
{
    std::vector<GrooveRecord> records;
    const auto* elements = list.getArray();

    if (elements == nullptr)
        return records;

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

    // A beat that is not a number (from an infinite "beat" or "dur") never
    // falls inside a window; dropping it keeps the ordering well defined.
    records.erase (std::remove_if (records.begin(), records.end(),
                                   [] (const GrooveRecord& e) { return std::isnan (e.beat); }),
                   records.end());
    sortRecords (records);
    return records;
}

double atLeastAQuarterBeat (const juce::var& value, double fallback)
{
    const double beats = value.isVoid() ? fallback : (double) value;
    return beats > 0.25 ? beats : 0.25;
}
} // namespace

GroovePlayer::GroovePlayer (Clock clockToUse) : clock (clockToUse) {}

GroovePlayer::Clock GroovePlayer::getClock() const { return clock; }

void GroovePlayer::loadPattern (const juce::var& pattern)
{
    const double length = atLeastAQuarterBeat (pattern.getProperty ("lengthBeats", {}), 4.0);
    const double bar = atLeastAQuarterBeat (pattern.getProperty ("barBeats", {}), 4.0);
    auto loop = readRecords (pattern.getProperty ("events", {}), length);

    const auto fill = pattern.getProperty ("fill", {});
    const bool fillGiven = fill.isArray();
    auto fillLoop = readRecords (fill, bar);

    const bool runsFree = pattern.getProperty ("freeRun", false);

    // Swapped, not moved: the replaced lists are freed when loop and
    // fillLoop go, after the lock is let go, since freeing can wait on the
    // allocator's own lock and every block that finds this one held plays no
    // groove.
    const juce::SpinLock::ScopedLockType hold (lock);
    std::swap (records, loop);
    lengthBeats = length;
    barBeats = bar;
    freeRun = runsFree;
    playing = true;
    stopPending = false;

    if (fillGiven)
    {
        std::swap (fillRecords, fillLoop);
        fillQueued = true;
    }
}

void GroovePlayer::stop()
{
    const juce::SpinLock::ScopedLockType hold (lock);
    playing = false;
    stopPending = true;
    fillQueued = false;
    fillPlaying = false;
}

void GroovePlayer::releaseNotes()
{
    const juce::SpinLock::ScopedLockType hold (lock);
    releasePending = true;
}

bool GroovePlayer::isHoldingNotes()
{
    const juce::SpinLock::ScopedLockType hold (lock);
    return heldNotes.any();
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
        playedLastBlock = false;
    }

    if (releasePending)
    {
        allNotesOff (buffer);
        releasePending = false;
    }

    if (! playing || numSamples <= 0 || ! (sampleRate > 0.0))
        return;

    const double beats = numSamples / sampleRate * (bpm / 60.0);

    if (hostPlaying && clock == Clock::followsHost)
    {
        if (playedLastBlock && std::abs (hostPpq - lastEndPpq) > 0.001)
        {
            allNotesOff (buffer);
            fillPlaying = false;
        }

        Block block { hostPpq, hostPpq + beats, numSamples };
        renderSpan (buffer, block, Source::host);
        lastEndPpq = hostPpq + beats;
        playedLastBlock = true;
    }
    else if (freeRun || clock == Clock::ownOnly)
    {
        // A fill waiting as the clock starts is the count-in: it takes the
        // bar before the loop's beat 0.
        if (! playedLastBlock)
        {
            fillPlaying = false;
            freeRunPosition = fillQueued ? -barBeats : 0.0;
        }

        Block block { freeRunPosition, freeRunPosition + beats, numSamples };
        renderSpan (buffer, block, Source::own);
        freeRunPosition += beats;
        playedLastBlock = true;
        lastEndPpq = -1.0;
    }
    else
    {
        if (playedLastBlock)
            allNotesOff (buffer);

        playedLastBlock = false;
    }
}

int GroovePlayer::Block::offsetOf (double beat)
{
    const int offset = juce::jlimit (0, numSamples - 1, (int) ((beat - startBeat) / (endBeat - startBeat) * numSamples));
    earliestOffset = std::max (earliestOffset, offset);
    return earliestOffset;
}

// The block in spans: the loop up to the bar line where a waiting fill
// starts, the fill for its bar, then the loop again. Each change releases
// what the part before it holds, on the bar line.
void GroovePlayer::renderSpan (juce::MidiBuffer& buffer, Block& block, Source source)
{
    const double end = block.endBeat;

    if (! (end - block.startBeat > 0.0))
        return;

    if (fillPlaying && fillSource != source)
    {
        allNotesOff (buffer);
        fillPlaying = false;
    }

    for (double position = block.startBeat; position < end;)
    {
        if (fillPlaying)
        {
            const double fillEnd = fillStart + barBeats;
            const double until = std::min (end, fillEnd);
            renderWindow (buffer, block, fillRecords, barBeats, fillStart, position, until);

            if (fillEnd < end)
            {
                allNotesOff (buffer, block.offsetOf (fillEnd));
                fillPlaying = false;
            }

            position = until;
        }
        else if (fillQueued)
        {
            const double barLine = std::ceil ((position - sameBeat) / barBeats) * barBeats;
            const double until = std::min (end, barLine);
            renderWindow (buffer, block, records, lengthBeats, 0.0, position, until);

            if (barLine < end)
            {
                allNotesOff (buffer, block.offsetOf (barLine));
                fillQueued = false;
                fillPlaying = true;
                fillSource = source;
                fillStart = barLine;
            }

            position = until;
        }
        else
        {
            renderWindow (buffer, block, records, lengthBeats, 0.0, position, end);
            position = end;
        }
    }
}

void GroovePlayer::renderWindow (juce::MidiBuffer& buffer, Block& block, const std::vector<GrooveRecord>& list,
                                 double length, double origin, double startBeat, double endBeat)
{
    const double span = endBeat - startBeat;
    if (! (span > 0.0) || list.empty())
        return;

    const double firstPass = std::floor ((startBeat - origin) / length);
    const auto passes = (int64_t) (std::floor ((endBeat - origin) / length) - firstPass) + 1;

    // Counted in integers: at very large positions adding 1.0 to a pass
    // number may no longer change it.
    for (int64_t i = 0; i < passes; ++i)
    {
        const double passStart = origin + (firstPass + (double) i) * length;

        // Searching on beats relative to the pass start rounds differently from
        // the exact test below, and a record may sit up to sameBeat below one
        // stored before it; the margin covers both, so every record skipped or
        // left unvisited here would fail that test anyway.
        const double margin = 2.0 * sameBeat
                              + 8.0 * std::numeric_limits<double>::epsilon()
                                    * (std::abs (startBeat) + std::abs (endBeat) + std::abs (passStart));
        const double searchFrom = startBeat - passStart - margin;
        const double searchTo = endBeat - passStart + margin;

        auto record = std::partition_point (list.begin(), list.end(),
                                            [searchFrom] (const GrooveRecord& e) { return e.beat < searchFrom; });

        for (; record != list.end() && record->beat < searchTo; ++record)
        {
            const double t = passStart + record->beat;
            if (! (startBeat <= t && t < endBeat))
                continue;

            // Records are visited in time order, but a note-off placed before
            // a note-on within sameBeat may lie a hair later and truncate to
            // the next sample; offsets that never go back keep the buffer in
            // the order the messages were made, so a note struck where it
            // ended is not cut at once.
            const int offset = block.offsetOf (t);
            const int channel = juce::jlimit (1, 16, record->channel);
            const int note = record->note & 0x7f;
            const auto index = (size_t) ((channel - 1) * 128 + note);

            if (record->noteOn)
            {
                if (heldNotes.test (index))
                    buffer.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), offset);

                buffer.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) std::min (record->velocity, 127)),
                                 offset);
                heldNotes.set (index);
            }
            else if (heldNotes.test (index))
            {
                buffer.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), offset);
                heldNotes.reset (index);
            }
        }
    }
}

void GroovePlayer::allNotesOff (juce::MidiBuffer& buffer, int offset)
{
    if (heldNotes.none())
        return;

    for (size_t index = 0; index < heldNotes.size(); ++index)
    {
        if (! heldNotes.test (index))
            continue;

        const juce::uint8 message[] { (juce::uint8) (0x80 + index / 128), (juce::uint8) (index % 128), 0 };
        buffer.addEvent (message, 3, offset);
    }

    heldNotes.reset();
}
