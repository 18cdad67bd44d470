#include "editor/AppAddress.h"

#include <BrelvonIdentity.h>

#include <cstdlib>

juce::String makeAppAddress (const std::optional<juce::String>& environmentValue)
{
    if (environmentValue.has_value())
        return *environmentValue;

    return juce::String (BrelvonIdentity::serviceRoot) + "/studio/plugin/app/?host=plugin&v=" + BrelvonIdentity::version;
}

juce::String makeRefreshServiceRoot (const std::optional<juce::String>& environmentValue)
{
    const auto root = environmentValue.value_or (juce::String()).trimCharactersAtEnd ("/");
    return root.isNotEmpty() ? root : juce::String (BrelvonIdentity::serviceRoot);
}

static std::optional<juce::String> readEnvironmentVariable (const char* name)
{
   #if JUCE_WINDOWS
    // The wide form keeps values outside the ANSI code page intact
    // (Windows only, not exercised on the Linux build machines).
    if (const auto* value = _wgetenv (juce::String (name).toWideCharPointer()))
        return juce::String (value);
   #elif JUCE_LINUX
    // Not for a program that runs with more rights than its user's (set-user-ID
    // and the like), where the environment is the user's to choose.
    if (const auto* value = secure_getenv (name))
        return juce::String::fromUTF8 (value);
   #else
    if (const auto* value = std::getenv (name))
        return juce::String::fromUTF8 (value);
   #endif

    return std::nullopt;
}

// Set during static initialisation: later changes to the variables have no effect, and static
// initialisers in other files cannot count on these values.
const juce::String appAddress = makeAppAddress (readEnvironmentVariable ("BRELVON_URL"));
const juce::String refreshServiceRoot = makeRefreshServiceRoot (readEnvironmentVariable ("BRELVON_SERVICE"));
