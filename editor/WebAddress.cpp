#include "editor/WebAddress.h"

namespace
{
// Browsers drop control characters and blanks at an address's ends, and tabs
// and line breaks anywhere in it, before they read it.
juce::String asBrowserReadsIt (const juce::String& address)
{
    const auto text = address.removeCharacters ("\t\n\r");
    int index = 0, first = -1, end = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p, ++index)
    {
        if (*p > 0x20)
        {
            first = first < 0 ? index : first;
            end = index + 1;
        }
    }

    return first < 0 ? juce::String() : text.substring (first, end);
}

bool startsWithAny (const juce::String& address, std::initializer_list<const char*> prefixes)
{
    for (auto* prefix : prefixes)
        if (address.startsWithIgnoreCase (prefix))
            return true;

    return false;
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

// A port as the browser reads it: decimal digits, leading zeros allowed, at
// most 65535; an empty port is the scheme's default.
std::optional<int> readPort (const juce::String& text, int defaultPort)
{
    if (text.isEmpty())
        return defaultPort;

    if (! text.containsOnly ("0123456789"))
        return std::nullopt;

    const auto digits = text.trimCharactersAtStart ("0");

    if (digits.length() > 5 || digits.getIntValue() > 65535)
        return std::nullopt;

    return digits.getIntValue();
}

// Characters a browser escapes when it sends a path or a query (controls,
// blanks, quotes, angle brackets, backticks, braces and everything beyond
// ASCII, as UTF-8); an escape that is already there stays as it is.
bool isUnsafeInAddress (juce::uint8 c)
{
    return c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}';
}

juce::String escapeUnsafe (const juce::String& text)
{
    return percentEscaped (text, isUnsafeInAddress);
}

// "." and ".." also in their escaped forms ("%2e", ".%2E", ...).
bool isSingleDot (const juce::String& segment)
{
    return segment == "." || segment.equalsIgnoreCase ("%2e");
}

bool isDoubleDot (const juce::String& segment)
{
    for (auto* form : { "..", ".%2e", "%2e.", "%2e%2e" })
        if (segment.equalsIgnoreCase (form))
            return true;

    return false;
}

// The path as the browser requests it: backslashes read as slashes, "." and
// ".." segments resolved (".." never climbs above the root).
juce::String normalisePath (const juce::String& rawPath)
{
    const auto path = rawPath.replaceCharacter ('\\', '/');

    if (path.isEmpty())
        return "/";

    const auto segments = juce::StringArray::fromTokens (path.substring (1), "/", "");
    juce::StringArray kept;

    for (int i = 0; i < segments.size(); ++i)
    {
        const bool last = i == segments.size() - 1;

        if (isDoubleDot (segments[i]))
        {
            if (! kept.isEmpty())
                kept.remove (kept.size() - 1);

            if (last)
                kept.add ({});
        }
        else if (isSingleDot (segments[i]))
        {
            if (last)
                kept.add ({});
        }
        else
        {
            kept.add (segments[i]);
        }
    }

    return escapeUnsafe ("/" + kept.joinIntoString ("/"));
}

int defaultPortOf (const juce::String& scheme)
{
    return scheme == "https" ? 443 : 80;
}
} // namespace

juce::String WebAddress::origin() const
{
    return scheme + "://" + host + (port == defaultPortOf (scheme) ? juce::String() : ":" + juce::String (port));
}

juce::String WebAddress::withoutFragment() const
{
    return origin() + path + query;
}

bool WebAddress::isSameOrigin (const WebAddress& other) const
{
    return scheme == other.scheme && host == other.host && port == other.port;
}

std::optional<WebAddress> parseWebAddress (const juce::String& address)
{
    const auto text = asBrowserReadsIt (address);
    const auto schemeEnd = text.indexOf ("://");

    if (schemeEnd < 0 || ! startsWithAny (text, { "https://", "http://" }))
        return std::nullopt;

    WebAddress result;
    result.scheme = text.substring (0, schemeEnd).toLowerCase();

    // Web browsers read further slashes after the scheme, and backslashes
    // anywhere before the query, as plain slashes.
    auto rest = text.substring (schemeEnd + 3).trimCharactersAtStart ("/\\");
    const auto authorityEnd = rest.indexOfAnyOf ("/?#\\");
    auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);
    const auto afterAuthority = authorityEnd < 0 ? juce::String() : rest.substring (authorityEnd);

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

    const auto portInEffect = readPort (port, defaultPortOf (result.scheme));

    if (host.isEmpty() || ! portInEffect.has_value())
        return std::nullopt;

    result.host = host;
    result.port = *portInEffect;

    const auto beforeFragment = afterAuthority.upToFirstOccurrenceOf ("#", false, false);
    const auto queryStart = beforeFragment.indexOfChar ('?');

    result.path = normalisePath (queryStart < 0 ? beforeFragment : beforeFragment.substring (0, queryStart));
    result.query = queryStart < 0 ? juce::String() : escapeUnsafe (beforeFragment.substring (queryStart));
    return result;
}

std::optional<WebAddress> resolveWebAddress (const WebAddress& base, const juce::String& reference)
{
    const auto text = asBrowserReadsIt (reference);

    // A reference with a scheme of its own stands alone; one that is not a web
    // address, or that the browser would read against the base in some other
    // way ("https:path"), resolves to nothing.
    const auto colon = text.indexOfChar (':');
    const auto firstOther = text.indexOfAnyOf ("/\\?#");

    if (colon > 0 && (firstOther < 0 || colon < firstOther))
        return parseWebAddress (text);

    if (text.startsWith ("//") || text.startsWith ("\\\\") || text.startsWith ("/\\") || text.startsWith ("\\/"))
        return parseWebAddress (base.scheme + "://" + text.trimCharactersAtStart ("/\\"));

    if (text.startsWithChar ('/') || text.startsWithChar ('\\'))
        return parseWebAddress (base.origin() + text);

    if (text.isEmpty() || text.startsWithChar ('#'))
        return parseWebAddress (base.withoutFragment());

    if (text.startsWithChar ('?'))
        return parseWebAddress (base.origin() + base.path + text);

    return parseWebAddress (base.origin() + base.path.upToLastOccurrenceOf ("/", true, false) + text);
}

juce::String percentEscaped (const juce::String& text, bool (*mustEscape) (juce::uint8 byte))
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";

    // A stream: appending to a String copies all of it each time, and an
    // address from a page may be megabytes long.
    juce::MemoryOutputStream escaped;

    for (const auto* bytes = reinterpret_cast<const juce::uint8*> (text.toRawUTF8()); *bytes != 0; ++bytes)
    {
        const auto c = *bytes;

        if (mustEscape (c))
            escaped << '%' << hexDigits[c >> 4] << hexDigits[c & 0x0f];
        else
            escaped.writeByte ((char) c);
    }

    return escaped.toUTF8();
}
