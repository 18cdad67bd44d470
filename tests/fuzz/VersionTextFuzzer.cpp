// "latest" in the version document is any text the service sends. Its number
// is major * 1000000 + minor * 1000 + patch, each component read like C's
// atoi (limited to the int range here), wrapped to 32 bits, and only a
// higher number than the plug-in's own announces an update.
#include "FuzzSupport.h"
#include "editor/UpdateCheck.h"

#include <BrelvonIdentity.h>

namespace
{
juce::int64 readComponent (const std::string& component)
{
    size_t i = 0;
    while (i < component.size() && (component[i] == ' ' || (component[i] >= '\t' && component[i] <= '\r')))
        ++i;
    const bool negative = i < component.size() && component[i] == '-';
    if (i < component.size() && (component[i] == '-' || component[i] == '+'))
        ++i;
    juce::int64 value = 0;
    for (; i < component.size() && component[i] >= '0' && component[i] <= '9'; ++i)
        value = std::min<juce::int64> (value * 10 + (component[i] - '0'), (juce::int64) 1 << 40);
    value = negative ? -value : value;
    return std::clamp<juce::int64> (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

int referenceNumber (const juce::String& version)
{
    const std::string text (version.toRawUTF8());
    std::vector<std::string> components (1);
    for (char c : text)
    {
        if (c == '.')
            components.emplace_back();
        else
            components.back() += c;
    }

    juce::int64 result = 0;
    for (size_t i = 0; i < 3; ++i)
        result = result * 1000 + (i < components.size() ? readComponent (components[i]) : 0);
    return (int) (uint32_t) (uint64_t) result;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The text arrives from the JSON parser, always well-formed.
    const auto text = Fuzz::wellFormedText (data, size);
    const auto number = versionToNumber (text);
    Fuzz::require (number == referenceNumber (text), "a version's number follows its components",
                   text.quoted() + " gave " + juce::String (number) + ", expected " + juce::String (referenceNumber (text)));
    Fuzz::require (isNewerThanPluginVersion (text) == (text.isNotEmpty() && versionToNumber (BrelvonIdentity::version) < number),
                   "only a higher number announces an update", text.quoted());
    return 0;
}
