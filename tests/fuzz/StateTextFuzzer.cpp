// The state text comes from the host's project file. Whatever it holds, the
// processor must go on writing a valid text with exactly its five members,
// and what it writes must load back with its tone and page string intact.
#include "FuzzSupport.h"
#include "tests/support/NoMidiPorts.h"
#include "processor/BrelvonProcessor.h"

namespace
{
juce::String stateOf (BrelvonProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

void checkWrittenState (const juce::String& text, const juce::String& loaded)
{
    const auto detail = "loaded: " + loaded + "\nwritten: " + text;
    Fuzz::require (! text.containsChar ('\n') && ! text.containsChar ('\r'), "the state text is one line", detail);

    juce::var parsed;
    Fuzz::require (juce::JSON::parse (text, parsed).wasOk(), "the state text is valid JSON", detail);

    const auto* object = parsed.getDynamicObject();
    Fuzz::require (object != nullptr, "the state text is an object", detail);

    const auto& members = object->getProperties();
    const char* const expected[] { "tone", "ui", "w", "h", "v" };
    Fuzz::require (members.size() == 5, "the state text has exactly five members", detail);

    for (int i = 0; i < 5; ++i)
        Fuzz::require (members.getName (i).toString() == expected[i], "the members come in their order", detail);

    const auto& tone = members.getValueAt (0);
    Fuzz::require (tone.isVoid() || tone.isObject(), "\"tone\" is null or an object", detail);
    Fuzz::require (members.getValueAt (1).isString(), "\"ui\" is a string", detail);

    Fuzz::require (members.getValueAt (2).isInt() && members.getValueAt (3).isInt(), "the size is in integers", detail);
    const int w = members.getValueAt (2), h = members.getValueAt (3);
    Fuzz::require (w == 0 || (w >= 360 && w <= 3000), "\"w\" is 0 or within 360..3000", detail);
    Fuzz::require (h == 0 || (h >= 420 && h <= 2000), "\"h\" is 0 or within 420..2000", detail);
    Fuzz::require ((w == 0) == (h == 0), "the size is stored whole or not at all", detail);
    Fuzz::require (members.getValueAt (4).isInt() && (int) members.getValueAt (4) == 2, "\"v\" is 2", detail);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    BrelvonProcessor first (std::make_unique<NoMidiPorts>());
    first.setStateInformation (data, (int) size);
    const auto written = stateOf (first);
    checkWrittenState (written, Fuzz::wellFormedText (data, size));

    // A state the processor wrote loads back to a state that stays the same
    // from then on (the first load may still limit a stored size of 0).
    BrelvonProcessor second (std::make_unique<NoMidiPorts>());
    second.setStateInformation (written.toRawUTF8(), (int) written.getNumBytesAsUTF8());
    const auto rewritten = stateOf (second);
    checkWrittenState (rewritten, written);

    BrelvonProcessor third (std::make_unique<NoMidiPorts>());
    third.setStateInformation (rewritten.toRawUTF8(), (int) rewritten.getNumBytesAsUTF8());
    Fuzz::require (stateOf (third) == rewritten, "a reloaded state loads back to the same text",
                   "first: " + written + "\nsecond: " + rewritten + "\nthird: " + stateOf (third));
    Fuzz::require (juce::JSON::toString (juce::JSON::parse (rewritten)["tone"], true)
                       == juce::JSON::toString (juce::JSON::parse (written)["tone"], true)
                   && juce::JSON::parse (rewritten)["ui"].toString() == juce::JSON::parse (written)["ui"].toString(),
                   "tone and page string survive a reload", "first: " + written + "\nsecond: " + rewritten);

    // Loading a state over another leaves a processor that still writes a valid text.
    first.setStateInformation (data, (int) size);
    checkWrittenState (stateOf (first), "the same input, loaded twice");
    return 0;
}
