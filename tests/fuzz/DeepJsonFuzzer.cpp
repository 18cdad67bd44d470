// JSON from outside reaches the parser as a host's state, a page's message
// or a download. However deeply it nests, parsing it on a thread with a small
// stack (as hosts' loader threads have) must not overflow that stack, nothing
// parses deeper than 64 levels, and a state text that does not parse changes
// nothing.
//
// Input: a text in which 0xFF, a count byte n and a piece up to the next 0xFF
// stand for that piece n * 100 times, so short inputs make deep texts.
#include "FuzzSupport.h"
#include "processor/BrelvonProcessor.h"
#include "processor/PluginState.h"
#include "tests/support/NoMidiPorts.h"
#include "tests/support/SmallStack.h"

#include <string>

namespace
{
constexpr int maximumNesting = 64;

std::string expand (const uint8_t* data, size_t size)
{
    std::string text;

    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] != 0xFF || i + 1 >= size)
        {
            text += (char) data[i];
            continue;
        }

        const size_t times = (size_t) data[i + 1] * 100;
        size_t end = i + 2;
        while (end < size && data[end] != 0xFF)
            ++end;

        const std::string piece (reinterpret_cast<const char*> (data) + i + 2, end - i - 2);
        for (size_t k = 0; k < times && text.size() < (1u << 22); ++k)
            text += piece;

        i = end;
    }

    return text;
}

int depthOf (const juce::var& value)
{
    int deepest = 0;

    if (const auto* array = value.getArray())
        for (const auto& element : *array)
            deepest = std::max (deepest, depthOf (element));
    else if (const auto* object = value.getDynamicObject())
        for (const auto& property : object->getProperties())
            deepest = std::max (deepest, depthOf (property.value));
    else
        return 0;

    return deepest + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto bytes = expand (data, size);
    const auto text = Fuzz::wellFormedText (reinterpret_cast<const uint8_t*> (bytes.data()), bytes.size());
    const auto detail = juce::String ((int) bytes.size()) + " bytes: " + text.substring (0, 300).quoted()
                      + (text.length() > 300 ? "..." : "");

    static BrelvonProcessor processor (std::make_unique<NoMidiPorts>());
    juce::MemoryBlock before, after;
    processor.getStateInformation (before);

    juce::var document, value;
    bool documentParsed = false;

    const bool ran = runOnSmallStack (256 * 1024, [&]
    {
        documentParsed = juce::JSON::parse (text, document).wasOk();
        value = juce::JSON::fromString (text);
        processor.setStateInformation (bytes.data(), (int) bytes.size());
    });
    Fuzz::require (ran, "a thread with a small stack starts");

    Fuzz::require (depthOf (document) <= maximumNesting && depthOf (value) <= maximumNesting,
                   "nothing parses deeper than the limit", detail);

    // Only a text that parses as an object, is strict UTF-8 and within the
    // size limit can change the state.
    const bool couldApply = documentParsed && document.getDynamicObject() != nullptr
                         && Fuzz::isStrictUtf8 (reinterpret_cast<const uint8_t*> (bytes.data()), bytes.size())
                         && bytes.size() <= (size_t) PluginState::maximumBytes;
    processor.getStateInformation (after);

    if (! couldApply)
        Fuzz::require (before == after, "a state that does not parse changes nothing", detail);

    return 0;
}
