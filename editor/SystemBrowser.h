#pragma once

#include <juce_core/juce_core.h>

// Opens the address with the system's default handler, as the text it is (on
// Linux only escaped where a shell would read it); the result is ignored.
void handToSystemBrowser (const juce::String& address);
