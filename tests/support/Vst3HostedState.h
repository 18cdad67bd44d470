#pragma once

// What the test hosts on JUCE's VST3 hosting need to talk to the built
// Brelvon.vst3 in the plug-in's own terms: the MIDI a block sent, and the
// processor's state text inside the host's wrapping.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

struct TimedMessage
{
    int samplePosition;
    std::vector<juce::uint8> bytes;

    bool operator== (const TimedMessage& other) const
    {
        return samplePosition == other.samplePosition && bytes == other.bytes;
    }
};

inline juce::String describe (const TimedMessage& message)
{
    juce::String text = "@" + juce::String (message.samplePosition) + ":";
    for (auto byte : message.bytes)
        text << " " << juce::String::toHexString ((int) byte).paddedLeft ('0', 2);
    return text;
}

inline std::vector<TimedMessage> messagesIn (const juce::MidiBuffer& buffer)
{
    std::vector<TimedMessage> messages;
    for (const auto metadata : buffer)
        messages.push_back ({ metadata.samplePosition,
                              { metadata.data, metadata.data + metadata.numBytes } });
    return messages;
}

// A host hands the plug-in's component state around inside JUCE's own
// "VST3PluginState" document; these two unwrap and wrap that document.
inline std::optional<juce::MemoryBlock> componentStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto document = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (document == nullptr || document->getChildByName ("IComponent") == nullptr)
        return std::nullopt;

    juce::MemoryBlock componentState;
    if (! componentState.fromBase64Encoding (document->getChildByName ("IComponent")->getAllSubText()))
        return std::nullopt;
    return componentState;
}

inline void setComponentState (juce::AudioPluginInstance& instance, const juce::String& text)
{
    juce::XmlElement document ("VST3PluginState");
    document.createNewChildElement ("IComponent")
        ->addTextElement (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()).toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (document, hostState);
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

// JUCE's VST3 wrapper appends its private data to the processor's bytes:
// eight zero bytes, the data, its size as eight bytes, then "JUCEPrivateData".
// Returns the processor's own bytes, or nothing when the trailer is not there.
inline std::optional<std::string> processorBytesOf (const juce::MemoryBlock& componentState)
{
    const std::string all (static_cast<const char*> (componentState.getData()), componentState.getSize());
    const std::string magic = "JUCEPrivateData";
    const auto sizeBytes = sizeof (juce::int64);
    if (all.size() < magic.size() + 2 * sizeBytes || all.compare (all.size() - magic.size(), magic.size(), magic) != 0)
        return std::nullopt;

    juce::int64 privateSize = 0;
    std::memcpy (&privateSize, all.data() + all.size() - magic.size() - sizeBytes, sizeBytes);
    privateSize = (juce::int64) juce::ByteOrder::swapIfBigEndian ((juce::uint64) privateSize);
    const auto trailerSize = magic.size() + 2 * sizeBytes + (size_t) privateSize;
    if (privateSize < 0 || trailerSize > all.size())
        return std::nullopt;

    const auto processorSize = all.size() - trailerSize;
    juce::int64 marker = -1;
    std::memcpy (&marker, all.data() + processorSize, sizeBytes);
    if (marker != 0)
        return std::nullopt;
    return all.substr (0, processorSize);
}

// The processor's state text as the host would store it now, or nothing when
// the host's state does not hold it.
inline std::optional<std::string> processorStateOf (juce::AudioPluginInstance& instance)
{
    if (const auto componentState = componentStateOf (instance))
        return processorBytesOf (*componentState);
    return std::nullopt;
}
