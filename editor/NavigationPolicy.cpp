#include "editor/NavigationPolicy.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
// Browsers drop tabs and line breaks anywhere in an address and blanks or
// control characters at its ends before they read it.
juce::String asBrowserReadsIt (const juce::String& address)
{
    return address.removeCharacters ("\t\n\r")
                  .trimCharactersAtStart (juce::String::charToString (' '))
                  .trimCharactersAtEnd (juce::String::charToString (' '));
}

bool isDigits (const juce::String& text)
{
    return text.containsOnly ("0123456789");
}

bool isHostNameCharacter (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

// Percent escapes in a host name are decoded by the browser before it is used.
std::optional<juce::String> decodeHostName (const juce::String& name)
{
    juce::MemoryOutputStream bytes;
    auto* p = name.toRawUTF8();

    for (; *p != 0; ++p)
    {
        if (*p != '%')
        {
            bytes.writeByte (*p);
            continue;
        }

        const auto high = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) p[1]);
        const auto low = high < 0 ? -1 : juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) p[2]);

        // A decoded control byte, blank or non-ASCII byte is no host name
        // character (and a NUL would end the text early).
        const auto decoded = high * 16 + low;

        if (low < 0 || decoded <= 0x20 || decoded >= 0x7f)
            return std::nullopt;

        bytes.writeByte ((char) decoded);
        p += 2;
    }

    auto decoded = bytes.toUTF8().toLowerCase();

    for (auto c : decoded)
        if (! isHostNameCharacter (c))
            return std::nullopt;

    return decoded;
}

bool startsWithAny (const juce::String& address, std::initializer_list<const char*> prefixes)
{
    for (auto* prefix : prefixes)
        if (address.startsWithIgnoreCase (prefix))
            return true;

    return false;
}
} // namespace

std::optional<juce::String> hostOfWebAddress (const juce::String& address)
{
    const auto text = asBrowserReadsIt (address);
    const auto schemeEnd = text.indexOf ("://");

    if (schemeEnd < 0 || ! startsWithAny (text, { "https://", "http://" }))
        return std::nullopt;

    // Web browsers read further slashes after the scheme, and backslashes
    // anywhere before the path, as plain slashes.
    auto rest = text.substring (schemeEnd + 3).trimCharactersAtStart ("/\\");
    const auto authorityEnd = rest.indexOfAnyOf ("/?#\\");
    auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);

    // User information ends at the last "@", so "https://a.example@b.example/" comes from b.example.
    authority = authority.fromLastOccurrenceOf ("@", false, false);

    juce::String host, port;

    if (authority.startsWithChar ('['))
    {
        const auto close = authority.indexOfChar (']');

        if (close < 0)
            return std::nullopt;

        host = authority.substring (0, close + 1).toLowerCase();
        const auto afterHost = authority.substring (close + 1);

        if (afterHost.isNotEmpty() && ! afterHost.startsWithChar (':'))
            return std::nullopt;

        port = afterHost.substring (1);
    }
    else
    {
        const auto colon = authority.lastIndexOfChar (':');
        host = colon < 0 ? authority : authority.substring (0, colon);
        port = colon < 0 ? juce::String() : authority.substring (colon + 1);

        const auto decoded = decodeHostName (host);

        if (! decoded.has_value())
            return std::nullopt;

        host = *decoded;
    }

    if (host.isEmpty() || ! isDigits (port))
        return std::nullopt;

    return host;
}

bool isAllowedAddress (const juce::String& address, const juce::String& appAddress)
{
    if (address.startsWith (juce::WebBrowserComponent::getResourceProviderRoot())
        || address.startsWith ("about:")
        || address.startsWith ("data:"))
        return true;

    // Pages below the app address, whatever their host. An empty app address
    // gives an empty prefix, which must not admit every address.
    const auto appPrefix = appAddress.containsChar ('/') ? appAddress.upToLastOccurrenceOf ("/", false, false)
                                                         : appAddress;

    if (appPrefix.isNotEmpty() && address.startsWith (appPrefix))
        return true;

    if (! address.startsWithIgnoreCase ("https://"))
        return false;

    const auto host = hostOfWebAddress (address);

    if (! host.has_value())
        return false;

    const juce::String service (serviceHost), second (secondAllowedHost);

    return *host == service
        || host->endsWith ("." + service)
        || *host == second
        || *host == "www." + second;
}

bool isWebOrMailAddress (const juce::String& address)
{
    return startsWithAny (address, { "https://", "http://", "mailto:" });
}
