#pragma once

#include <juce_core/juce_core.h>

// Browsers take addresses up to about this many bytes; longer ones are not
// handed over at all.
inline constexpr int maximumHandedOffAddressBytes = 8 * 1024;

// Opens the address, exactly as written, with the system's default handler: on
// Linux "xdg-open" from the PATH, started with the address as its one argument
// (no shell reads it) in a process of its own that is no child of this one.
// False when the address is longer than maximumHandedOffAddressBytes as UTF-8,
// or the handler cannot be started.
bool handToSystemBrowser (const juce::String& address);
