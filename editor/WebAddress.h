#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// An http or https address as a web browser reads it: user information,
// backslashes, percent escapes in the host, default ports and "." and ".."
// path segments all taken as the browser takes them, so that two addresses
// compare equal here only when the browser would send both to one place.
struct WebAddress
{
    juce::String scheme; // "http" or "https"
    juce::String host;   // lower-cased, percent escapes decoded
    int port = 0;        // the port in effect: 80 or 443 when the address names none
    juce::String path;   // from its first "/", dot segments resolved, unsafe characters escaped
    juce::String query;  // "?" and what follows up to "#"; empty when there is no "?"

    juce::String origin() const;          // scheme, host and port, as an address without a path
    juce::String withoutFragment() const; // the address a request for it is sent to
    bool isSameOrigin (const WebAddress& other) const;
};

// Nothing for other schemes, and for addresses the browser refuses or that
// have no usable host (an IPv6 host is kept lower-cased as it is written).
std::optional<WebAddress> parseWebAddress (const juce::String& address);

// The address that a link or a redirect's "Location" names, read against the
// address it came from; nothing when the result is no http or https address.
std::optional<WebAddress> resolveWebAddress (const WebAddress& base, const juce::String& reference);

// The text with every UTF-8 byte that mustEscape picks written as "%XX"
// (upper-case hex digits) and every other byte as it is.
juce::String percentEscaped (const juce::String& text, bool (*mustEscape) (juce::uint8 byte));
