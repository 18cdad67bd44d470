#pragma once

#include <juce_core/juce_core.h>

// Which addresses may load inside the web view. Every page that loads there can
// call every native function, so only the service's own https pages, the
// resource root, "about:" and "data:" pages, and pages in the app address's
// folder on the app address's own origin are allowed. Hosts, ports and paths
// are read as a web browser reads them (editor/WebAddress.h).
bool isAllowedAddress (const juce::String& address, const juce::String& appAddress);

// "https://", "http://" or "mailto:", in any letter case.
bool isWebOrMailAddress (const juce::String& address);
