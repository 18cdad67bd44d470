// Groove patterns come from the page. Any pattern, played through thousands
// of blocks of a wandering host transport, must give well-formed note
// messages only, never strike a held note twice or release one it does not
// hold, and leave nothing sounding once stopped.
//
// Input: the pattern's JSON text up to a zero byte; the bytes after it steer
// the transport, and a generator seeded from the whole input takes over when
// they run out.
#include "FuzzSupport.h"
#include "processor/GroovePlayer.h"

#include <bitset>

namespace
{
// Each block draws at least two choices of four bytes, so short inputs play most of these blocks
// from the generator.
constexpr int blocksPerInput = 3000;

// Choices come from the input while it lasts, then from a generator with a fixed seed, so the same
// input replays the same run.
class Steering
{
public:
    // The reader is copied with its position, so the pattern text must already have been taken
    // from it.
    Steering (Fuzz::Bytes bytesToUse, juce::int64 seed) : bytes (bytesToUse), random (seed) {}

    // Gives 0 to limit - 1; limit must be at least 1. A draw takes four bytes, and missing ones
    // count as zero: a lone last byte 0x05 reads as 0x05000000, which for a limit of 24 gives 8.
    int next (int limit)
    {
        return bytes.empty() ? random.nextInt (limit) : bytes.range (0, limit - 1);
    }

    double fraction() { return bytes.empty() ? random.nextDouble() : bytes.fraction(); }

private:
    Fuzz::Bytes bytes;
    juce::Random random;
};

struct Transport
{
    bool playing = false;
    double ppq = 0.0;
    double bpm = 120.0;
    int samples = 512;
    double sampleRate = 48000.0;
};

// Ten of the 24 outcomes change something; the other fourteen let the transport run on.
void steer (Transport& transport, Steering& steering, double previousBeats)
{
    // Mostly a host that plays on; now and then it stops, jumps, loops or
    // changes tempo and block size, within what hosts report (tempos up to
    // 999 beats per minute, blocks up to 8192 samples).
    static constexpr double tempos[] { 120.0, 60.0, 174.0, 0.0, -30.0, 1.0e-6, 999.0, 960.5 };
    static constexpr int blockSizes[] { 512, 480, 64, 1, 0, 1024, 4096, -1, 32 };
    static constexpr double sampleRates[] { 48000.0, 44100.0, 96000.0, 8000.0, 0.0, -44100.0 };

    // The advance comes before the switch, so a jump in cases 1 and 2 replaces it, while cases 3
    // and 9 shift the position the block would have had.
    transport.ppq += previousBeats;

    switch (steering.next (24))
    {
        case 0:  transport.playing = ! transport.playing; break;
        case 1:  transport.ppq = steering.fraction() * 64.0; break;
        case 2:  transport.ppq = (steering.fraction() - 0.5) * 1.0e7; break;
        case 3:  transport.ppq -= steering.fraction() * 8.0; break;
        case 4:  transport.bpm = tempos[steering.next ((int) std::size (tempos))]; break;
        case 5:  transport.bpm = 20.0 + steering.fraction() * 979.0; break;
        case 6:  transport.samples = blockSizes[steering.next ((int) std::size (blockSizes))]; break;
        case 7:  transport.samples = steering.next (8193); break;
        case 8:  transport.sampleRate = sampleRates[steering.next ((int) std::size (sampleRates))]; break;
        // A tiny slip forward: at 120 beats per minute and 48000 Hz, 0.0005 beats are 12 samples.
        case 9:  transport.ppq += 0.0005 * steering.fraction(); break;
        default: break;
    }
}

struct HeldNotes
{
    // One bit for each of 128 notes on 16 channels. It outlives the single block, so a note may be
    // struck in one and released in a later one.
    std::bitset<2048> held;

    void apply (const juce::MidiBuffer& buffer, int numSamples, const juce::String& context)
    {
        for (const auto metadata : buffer)
        {
            const auto* d = metadata.data;
            const auto detail = context + " bytes " + juce::String::toHexString (d, metadata.numBytes)
                              + " at " + juce::String (metadata.samplePosition);

            Fuzz::require (metadata.numBytes == 3, "every message is three bytes", detail);
            const int kind = d[0] & 0xF0;
            Fuzz::require (kind == 0x80 || kind == 0x90, "only note-ons and note-offs", detail);
            Fuzz::require (d[1] < 0x80 && d[2] < 0x80, "data bytes below 128", detail);
            // Blocks of 0 or -1 samples may still carry messages, but only at position 0.
            Fuzz::require (metadata.samplePosition >= 0
                               && metadata.samplePosition < std::max (numSamples, 1),
                           "messages lie inside the block", detail);

            // Channel times 128 plus note: status 0x99 with note 36 gives 9 * 128 + 36 = 1188.
            const auto index = (size_t) ((d[0] & 0x0F) * 128 + d[1]);

            if (kind == 0x90)
            {
                Fuzz::require (d[2] > 0, "note-ons carry a velocity", detail);
                // Messages are checked in buffer order, so a release at the same sample must stand
                // before the new strike.
                Fuzz::require (! held.test (index), "a held note is released before it is struck again", detail);
                held.set (index);
            }
            else
            {
                Fuzz::require (d[2] == 0, "note-offs have velocity 0", detail);
                Fuzz::require (held.test (index), "only held notes are released", detail);
                held.reset (index);
            }
        }
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Fuzz::Bytes input (data, size);
    const auto text = input.textUpToZero();
    const auto pattern = juce::JSON::parse (text);
    // The pattern's bytes count too, so inputs differing only there usually get different
    // generator runs as well.
    uint64_t seed = 1469598103934665603ULL;
    for (size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 1099511628211ULL;
    // The shift clears the top bit, so the seed fits a signed 64-bit integer without turning
    // negative.
    Steering steering (input, (juce::int64) (seed >> 1));

    GroovePlayer player;
    player.loadPattern (pattern);

    Transport transport;
    HeldNotes notes;
    juce::MidiBuffer buffer;
    double previousBeats = 0.0;
    bool stopped = false;

    for (int block = 0; block < blocksPerInput; ++block)
    {
        steer (transport, steering, previousBeats);

        // Only a stop with no reload after it sets the flag, because a freshly loaded pattern may
        // sound in the same block.
        switch (steering.next (64))
        {
            case 0:  player.stop(); stopped = true; break;
            case 1:  player.loadPattern (pattern); stopped = false; break;
            case 2:  player.stop(); player.loadPattern (pattern); stopped = false; break;
            default: break;
        }

        // Without this, apply could count the previous block's messages again.
        buffer.clear();
        player.process (buffer, transport.samples, transport.sampleRate, transport.playing, transport.ppq, transport.bpm);

        const auto context = "block " + juce::String (block) + " playing " + juce::String ((int) transport.playing)
                           + " ppq " + juce::String (transport.ppq, 6) + " bpm " + juce::String (transport.bpm)
                           + " samples " + juce::String (transport.samples) + " rate " + juce::String (transport.sampleRate);
        notes.apply (buffer, transport.samples, context);

        // The releases must all come in the first block after the stop, even if that block has no
        // samples.
        if (stopped)
            Fuzz::require (notes.held.none(), "nothing sounds after a stop", context);

        stopped = false;
        // Beats the next steer call adds: 512 samples at 48000 Hz and 120 beats per minute give
        // about 0.0213. A size or rate of zero or less gives none, which also avoids dividing by
        // zero; a negative tempo moves the position back.
        previousBeats = transport.samples > 0 && transport.sampleRate > 0.0
                      ? transport.samples / transport.sampleRate * transport.bpm / 60.0
                      : 0.0;
    }

    player.stop();
    buffer.clear();
    // The transport keeps its last drawn values, so the release must work even when the host is
    // halted or the block is empty.
    player.process (buffer, transport.samples, transport.sampleRate, transport.playing, transport.ppq, transport.bpm);
    notes.apply (buffer, transport.samples, "the block after the last stop");
    Fuzz::require (notes.held.none(), "nothing sounds after the last stop");
    return 0;
}
