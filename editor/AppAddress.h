#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The web application's address: the built-in one, or the value of
// "BRELVON_URL" as a whole (even an empty one) when that variable exists.
juce::String makeAppAddress (const std::optional<juce::String>& environmentValue);

// Where the online refresh job downloads the offline cache and the version
// document from: the service root, or, for development against a local service,
// the value of "BRELVON_SERVICE" without trailing slashes when that variable
// is set and not empty.
juce::String makeRefreshServiceRoot (const std::optional<juce::String>& environmentValue);

// Both computed once when the module is loaded, before any editor exists.
extern const juce::String appAddress;
extern const juce::String refreshServiceRoot;
