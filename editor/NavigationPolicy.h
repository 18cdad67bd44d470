#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The service host and the second host whose https pages load in the web view.
inline const char* const serviceHost = BRELVON_SERVICE_HOST;
inline const char* const secondAllowedHost = BRELVON_SECOND_ALLOWED_HOST;

// Which addresses may load inside the web view. Every page that loads there can
// call every native function, so only the service's own pages, the resource
// root, "about:" and "data:" pages, and pages below the app address are allowed.
bool isAllowedAddress (const juce::String& address, const juce::String& appAddress);

// The host an https or http address really names, read the way a web browser
// reads it (user information, port, backslashes, percent escapes), lower-cased;
// nothing when the address has no usable host.
std::optional<juce::String> hostOfWebAddress (const juce::String& address);

// "https://", "http://" or "mailto:", in any letter case.
bool isWebOrMailAddress (const juce::String& address);
