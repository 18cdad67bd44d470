#pragma once

// How a web browser reads an http or https address, modelled on its own after
// the URL standard's parser for special schemes, independently of the
// product's code; for the fuzz targets that check what the product admits.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace BrowserModel
{
struct BrowserReading
{
    std::string scheme;          // lower-cased; empty when the address has none
    std::optional<std::string> host; // none when the browser refuses the address
    int port = 0;                // the port in effect
    std::string path;            // dot segments resolved, escaped as the browser sends it
};

inline bool isAsciiAlpha (unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool isAsciiDigit (unsigned char c) { return c >= '0' && c <= '9'; }
inline int hexValue (unsigned char c)
{
    if (isAsciiDigit (c)) return c - '0';
    c |= 0x20;
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

inline std::string lowerAscii (std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c + 32);
    return s;
}

// The URL standard's IPv4 parser: one to four parts, each decimal, octal
// (leading 0) or hexadecimal (0x); the result in dotted form, or nothing.
inline std::optional<std::string> ipv4Address (std::string host)
{
    if (! host.empty() && host.back() == '.')
        host.pop_back();
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const auto dot = host.find ('.', start);
        parts.push_back (host.substr (start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() > 4)
        return std::nullopt;
    std::vector<unsigned long long> numbers;
    for (auto part : parts)
    {
        if (part.empty())
            return std::nullopt;
        int radix = 10;
        if (part.size() >= 2 && part[0] == '0' && (part[1] | 0x20) == 'x') { radix = 16; part = part.substr (2); }
        else if (part.size() >= 2 && part[0] == '0') { radix = 8; part = part.substr (1); }
        unsigned long long value = 0;
        for (auto c : part)
        {
            const int digit = hexValue ((unsigned char) c);
            if (digit < 0 || digit >= radix)
                return std::nullopt;
            value = value * (unsigned) radix + (unsigned) digit;
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
        }
        numbers.push_back (value);
    }
    unsigned long long address = 0;
    for (size_t i = 0; i + 1 < numbers.size(); ++i)
    {
        if (numbers[i] > 255)
            return std::nullopt;
        address += numbers[i] << (8 * (3 - i));
    }
    if (numbers.back() >= (1ull << (8 * (5 - numbers.size()))))
        return std::nullopt;
    address += numbers.back();
    return std::to_string (address >> 24) + "." + std::to_string ((address >> 16) & 255) + "."
         + std::to_string ((address >> 8) & 255) + "." + std::to_string (address & 255);
}

// The path as the browser sends it: backslashes as slashes, "." and ".."
// segments (also escaped, "%2e") resolved, then unsafe bytes escaped.
inline std::string browserPath (std::string raw)
{
    for (auto& c : raw)
        if (c == '\\')
            c = '/';
    if (raw.empty())
        return "/";
    auto is = [] (const std::string& segment, std::initializer_list<const char*> forms)
    {
        const auto lower = lowerAscii (segment);
        for (auto* form : forms)
            if (lower == form)
                return true;
        return false;
    };
    std::vector<std::string> kept;
    size_t start = 1;
    for (;;)
    {
        const auto slash = raw.find ('/', start);
        const auto segment = raw.substr (start, slash == std::string::npos ? std::string::npos : slash - start);
        const bool last = slash == std::string::npos;
        if (is (segment, { "..", ".%2e", "%2e.", "%2e%2e" }))
        {
            if (! kept.empty())
                kept.pop_back();
            if (last)
                kept.emplace_back();
        }
        else if (is (segment, { ".", "%2e" }))
        {
            if (last)
                kept.emplace_back();
        }
        else
        {
            kept.push_back (segment);
        }
        if (last)
            break;
        start = slash + 1;
    }
    std::string path;
    for (const auto& segment : kept)
        path += "/" + segment;
    if (path.empty())
        path = "/";
    std::string escaped;
    static const char hex[] = "0123456789ABCDEF";
    for (auto c : path)
    {
        const auto u = (unsigned char) c;
        if (u <= 0x20 || u >= 0x7F || std::string ("\"<>`{}").find (c) != std::string::npos)
            escaped += std::string ("%") + hex[u >> 4] + hex[u & 15];
        else
            escaped += c;
    }
    return escaped;
}

inline bool endsInANumber (const std::string& host)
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

// Leading and trailing C0 controls and spaces go, then every tab and line break.
inline std::string asBrowserInput (const std::string& raw)
{
    size_t begin = 0, end = raw.size();
    while (begin < end && (unsigned char) raw[begin] <= 0x20) ++begin;
    while (end > begin && (unsigned char) raw[end - 1] <= 0x20) --end;
    std::string input;
    for (size_t i = begin; i < end; ++i)
        if (raw[i] != '\t' && raw[i] != '\n' && raw[i] != '\r')
            input += raw[i];
    return input;
}

inline BrowserReading readAsBrowser (const std::string& raw)
{
    BrowserReading reading;

    const auto input = asBrowserInput (raw);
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
    reading.port = reading.scheme == "https" ? 443 : 80;
    if (k < authority.size())
    {
        auto port = authority.substr (k + 1);
        for (auto c : port)
            if (! isAsciiDigit ((unsigned char) c))
                return reading;
        while (port.size() > 1 && port[0] == '0')
            port.erase (0, 1);
        if (port.size() > 5 || (! port.empty() && std::stol (port) > 65535))
            return reading;
        if (! port.empty())
            reading.port = (int) std::stol (port);
    }

    const auto rest = stop == std::string::npos ? std::string() : input.substr (stop);
    reading.path = browserPath (rest.substr (0, rest.find_first_of ("?#")));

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
    if (endsInANumber (decoded))
    {
        // A host that ends in a number and is no IPv4 address is refused.
        const auto ipv4 = ipv4Address (decoded);
        if (ipv4.has_value())
            reading.host = *ipv4;
        return reading;
    }
    reading.host = decoded;
    return reading;
}

} // namespace BrowserModel
