#include "editor/AppAddress.h"

#include <cstdlib>

juce::String makeAppAddress (const std::optional<juce::String>& environmentValue)
{
    if (environmentValue.has_value())
        return *environmentValue;

    return juce::String (serviceRoot) + "/studio/plugin/app/?host=plugin&v=" + pluginVersion;
}

static std::optional<juce::String> readAddressVariable()
{
   #if JUCE_WINDOWS
    // The wide form keeps addresses outside the ANSI code page intact
    // (Windows only, not exercised on the Linux build machines).
    if (const auto* value = _wgetenv (L"BRELVON_URL"))
        return juce::String (value);
   #else
    if (const auto* value = std::getenv ("BRELVON_URL"))
        return juce::String::fromUTF8 (value);
   #endif

    return std::nullopt;
}

const juce::String appAddress = makeAppAddress (readAddressVariable());
