// Every page the web view loads may call every native function, so the
// allow-list must never admit an https address whose host, as a web browser
// reads it, is not one of ours. The browser's reading is modelled here on its
// own, after the URL standard's parser for special schemes, independently of
// the product's code.
#include "FuzzSupport.h"
#include "editor/AppAddress.h"
#include "editor/NavigationPolicy.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <string>

namespace
{
struct BrowserReading
{
    std::string scheme;          // lower-cased; empty when the address has none
    std::optional<std::string> host; // none when the browser refuses the address
};

bool isAsciiAlpha (unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool isAsciiDigit (unsigned char c) { return c >= '0' && c <= '9'; }
int hexValue (unsigned char c)
{
    if (isAsciiDigit (c)) return c - '0';
    c |= 0x20;
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string lowerAscii (std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c + 32);
    return s;
}

bool endsInANumber (const std::string& host)
{
    // The last label (ignoring one trailing dot) decides whether the host is an IPv4 address.
    auto text = host;
    if (! text.empty() && text.back() == '.')
        text.pop_back();
    const auto dot = text.rfind ('.');
    const auto last = dot == std::string::npos ? text : text.substr (dot + 1);
    if (last.empty())
        return false;
    bool digits = true;
    for (auto c : last)
        digits = digits && isAsciiDigit ((unsigned char) c);
    if (digits)
        return true;
    if (last.size() >= 2 && last[0] == '0' && (last[1] | 0x20) == 'x')
    {
        for (size_t i = 2; i < last.size(); ++i)
            if (hexValue ((unsigned char) last[i]) < 0)
                return false;
        return true;
    }
    return false;
}

BrowserReading readAsBrowser (const std::string& raw)
{
    BrowserReading reading;

    // Leading and trailing C0 controls and spaces go, then every tab and line break.
    size_t begin = 0, end = raw.size();
    while (begin < end && (unsigned char) raw[begin] <= 0x20) ++begin;
    while (end > begin && (unsigned char) raw[end - 1] <= 0x20) --end;
    std::string input;
    for (size_t i = begin; i < end; ++i)
        if (raw[i] != '\t' && raw[i] != '\n' && raw[i] != '\r')
            input += raw[i];

    size_t i = 0;
    if (input.empty() || ! isAsciiAlpha ((unsigned char) input[0]))
        return reading;
    while (i < input.size() && (isAsciiAlpha ((unsigned char) input[i]) || isAsciiDigit ((unsigned char) input[i])
                                || input[i] == '+' || input[i] == '-' || input[i] == '.'))
        ++i;
    if (i >= input.size() || input[i] != ':')
        return reading;

    reading.scheme = lowerAscii (input.substr (0, i));
    if (reading.scheme != "https" && reading.scheme != "http")
        return reading;

    // Special schemes: any run of slashes and backslashes, then the authority
    // up to the first slash, backslash, "?" or "#".
    ++i;
    while (i < input.size() && (input[i] == '/' || input[i] == '\\'))
        ++i;
    auto stop = input.find_first_of ("/\\?#", i);
    auto authority = input.substr (i, stop == std::string::npos ? std::string::npos : stop - i);

    const auto at = authority.rfind ('@');
    if (at != std::string::npos)
    {
        authority = authority.substr (at + 1);
        if (authority.empty())
            return reading;
    }

    // The port starts at the first ":" outside brackets.
    std::string hostText;
    bool inBrackets = false;
    size_t k = 0;
    for (; k < authority.size(); ++k)
    {
        const char c = authority[k];
        if (c == ':' && ! inBrackets)
            break;
        if (c == '[') inBrackets = true;
        if (c == ']') inBrackets = false;
        hostText += c;
    }
    if (k < authority.size())
    {
        const auto port = authority.substr (k + 1);
        for (auto c : port)
            if (! isAsciiDigit ((unsigned char) c))
                return reading;
        if (port.size() > 5 || (! port.empty() && std::stol (port) > 65535))
            return reading;
    }

    if (hostText.empty())
        return reading;

    if (hostText[0] == '[')
    {
        reading.host = lowerAscii (hostText); // an IPv6 address is never one of our hosts
        return reading;
    }

    std::string decoded;
    for (size_t p = 0; p < hostText.size(); ++p)
    {
        if (hostText[p] == '%' && p + 2 < hostText.size() && hexValue ((unsigned char) hostText[p + 1]) >= 0
            && hexValue ((unsigned char) hostText[p + 2]) >= 0)
        {
            decoded += (char) (hexValue ((unsigned char) hostText[p + 1]) * 16 + hexValue ((unsigned char) hostText[p + 2]));
            p += 2;
        }
        else
        {
            decoded += hostText[p];
        }
    }

    for (auto c : decoded)
    {
        const auto u = (unsigned char) c;
        if (u >= 0x80)
        {
            // International names go through IDNA mapping, which this model
            // does not follow; such a host is never taken for one of ours.
            reading.host = "(international name)";
            return reading;
        }
        if (u <= 0x20 || u == 0x7F || std::string ("#%/:<>?@[\\]^|").find (c) != std::string::npos)
            return reading; // a forbidden code point: the browser refuses the address
    }

    decoded = lowerAscii (decoded);
    reading.host = endsInANumber (decoded) ? std::string ("(IPv4 address)") : decoded;
    return reading;
}

bool isOneOfOurHosts (const std::string& host)
{
    const std::string service (serviceHost), second (secondAllowedHost);
    const auto subdomain = "." + service;
    return host == service || host == second || host == "www." + second
        || (host.size() >= subdomain.size() && host.compare (host.size() - subdomain.size(), subdomain.size(), subdomain) == 0);
}

void check (const juce::String& address)
{
    if (! isAllowedAddress (address, appAddress))
        return;

    const std::string raw (address.toRawUTF8());
    if (address.startsWith (juce::WebBrowserComponent::getResourceProviderRoot())
        || address.startsWith ("about:") || address.startsWith ("data:"))
        return;

    const auto reading = readAsBrowser (raw);
    const auto detail = "address: " + address + "\nbrowser scheme: " + juce::String (reading.scheme)
                      + "\nbrowser host: " + (reading.host ? juce::String (*reading.host) : juce::String ("(refused)"));

    Fuzz::require (reading.scheme == "https", "only https addresses are admitted, apart from the fixed kinds", detail);
    Fuzz::require (! reading.host.has_value() || isOneOfOurHosts (*reading.host),
                   "an admitted address names one of our hosts, as the browser reads it", detail);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Web views hand over addresses as well-formed text.
    const auto text = Fuzz::wellFormedText (data, size);
    check (text);
    check ("https://" + text);
    check (juce::String (serviceRoot) + text);
    return 0;
}
