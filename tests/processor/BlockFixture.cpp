/*
 * Feeds one block to the processor and turns the MIDI buffer it leaves behind into plain values
 * that tests can compare and print. runBlock builds the input, calls processBlock and converts the
 * result with toTimedBytes; describe prints such a list in failure messages.
 */
#include "BlockFixture.h"
#include "tests/support/NoMidiPorts.h"

#include <sstream>

std::vector<TimedBytes> toTimedBytes (const juce::MidiBuffer& buffer)
{
    std::vector<TimedBytes> result;

    for (const auto metadata : buffer)
    {
        TimedBytes message;
        message.bytes.assign (metadata.data, metadata.data + metadata.numBytes);
        message.sample = metadata.samplePosition;
        result.push_back (message);
    }

    return result;
}

std::string describe (const std::vector<TimedBytes>& messages)
{
    std::ostringstream out;

    for (const auto& message : messages)
    {
        out << "[";
        for (auto byte : message.bytes)
            out << " " << std::hex << byte;
        // The hex flag stays set on the stream, so the sample position needs an explicit switch
        // back to decimal.
        out << " @" << std::dec << message.sample << " ]";
    }

    return out.str();
}

ProcessorFixture::ProcessorFixture()
    : processor (std::make_unique<NoMidiPorts>())
{
}

std::vector<TimedBytes> ProcessorFixture::runBlock (const std::vector<TimedBytes>& incoming, int samples)
{
    audio.setSize (2, samples, false, false, true);

    // A non-zero fill lets a test tell a cleared block from an untouched one.
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        juce::FloatVectorOperations::fill (audio.getWritePointer (channel), 0.5f, samples);

    juce::MidiBuffer midi;

    for (const auto& message : incoming)
    {
        std::vector<juce::uint8> raw (message.bytes.begin(), message.bytes.end());
        midi.addEvent (raw.data(), (int) raw.size(), message.sample);
    }

    // processBlock edits midi in place, so incoming messages it does not remove would be returned
    // as output.
    processor.processBlock (audio, midi);
    return toTimedBytes (midi);
}
