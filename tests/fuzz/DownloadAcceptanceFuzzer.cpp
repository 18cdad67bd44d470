// The refresh job's verdict on each answer decides what ends up served with
// the native bridge: it keeps exactly the bodies of 2xx answers, follows only
// redirects, at most 5, and only to an address that a web browser, reading
// the "Location" against the address it came from, takes for the asked
// origin; and the address it then requests names that origin too. The
// browser's reading is modelled on its own (BrowserAddressModel.h).
//
// Input: the asked address, the address the answer came from and the
// "Location" text, each up to a zero byte, then a status byte (an index into
// the statuses below, or 100 plus the byte) and the redirects so far.
#include "BrowserAddressModel.h"
#include "FuzzSupport.h"
#include "editor/OnlineRefresh.h"

namespace
{
using namespace BrowserModel;

const int statuses[] { 200, 201, 204, 299, 300, 301, 302, 303, 304, 305, 306, 307, 308, 400, 404, 500, 503 };

struct Origin
{
    std::string scheme, host;
    int port = 0;

    bool operator== (const Origin& other) const { return scheme == other.scheme && host == other.host && port == other.port; }
};

std::optional<Origin> originOf (const BrowserReading& reading)
{
    if ((reading.scheme != "http" && reading.scheme != "https") || ! reading.host.has_value())
        return std::nullopt;

    return Origin { reading.scheme, *reading.host, reading.port };
}

// The origin of a reference read against a base, as the URL standard resolves
// it for special schemes: a reference with a scheme of its own stands alone
// (unless it is the base's scheme without slashes, which is relative); one
// that starts with two slashes or backslashes names an authority; any other
// keeps the base's origin.
std::optional<Origin> originOfReference (const BrowserReading& base, const std::string& raw)
{
    const auto reference = asBrowserInput (raw);
    size_t i = 0;
    if (! reference.empty() && isAsciiAlpha ((unsigned char) reference[0]))
    {
        while (i < reference.size() && (isAsciiAlpha ((unsigned char) reference[i]) || isAsciiDigit ((unsigned char) reference[i])
                                        || reference[i] == '+' || reference[i] == '-' || reference[i] == '.'))
            ++i;

        if (i < reference.size() && reference[i] == ':')
        {
            const auto scheme = lowerAscii (reference.substr (0, i));
            const bool slashes = i + 1 < reference.size() && (reference[i + 1] == '/' || reference[i + 1] == '\\');

            if (scheme == base.scheme && ! slashes)
                return originOf (base);

            return originOf (readAsBrowser (reference));
        }
    }

    const auto isSlash = [&] (size_t at) { return at < reference.size() && (reference[at] == '/' || reference[at] == '\\'); };

    if (isSlash (0) && isSlash (1))
        return originOf (readAsBrowser (base.scheme + ":" + reference));

    return originOf (base);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Fuzz::Bytes input (data, size);
    const auto askedText = input.textUpToZero();
    const auto currentText = input.textUpToZero();
    const auto location = input.textUpToZero();
    const auto selector = input.byte();
    const int status = selector < 200 ? statuses[selector % std::size (statuses)] : 100 + selector;
    const int redirects = input.byte() % 8;

    const auto asked = parseWebAddress (askedText);
    const auto current = parseWebAddress (currentText);

    if (! asked.has_value() || ! current.has_value())
        return 0;

    const auto verdict = judgeAnswer (*asked, *current, status, location, redirects);
    const auto detail = "asked " + askedText.quoted() + ", answer from " + currentText.quoted() + ", status "
                      + juce::String (status) + ", Location " + location.quoted() + ", after " + juce::String (redirects)
                      + " redirects\nnext: " + verdict.next.withoutFragment().quoted();

    const bool success = status >= 200 && status <= 299;
    Fuzz::require ((verdict.action == AnswerVerdict::Action::keepBody) == success, "exactly the 2xx bodies are kept", detail);

    if (verdict.action != AnswerVerdict::Action::follow)
        return 0;

    Fuzz::require (status == 301 || status == 302 || status == 303 || status == 307 || status == 308,
                   "only redirects are followed", detail);
    Fuzz::require (redirects < 5, "at most 5 redirects are followed", detail);

    // The job only ever asks for the service's own addresses; one the browser
    // would refuse (such as the host ".2", which the product reads as a name)
    // tells nothing here.
    const auto askedOrigin = originOf (readAsBrowser (asked->withoutFragment().toStdString()));

    if (! askedOrigin.has_value())
        return 0;

    // Where the next request goes, and where the browser would say the
    // redirect pointed.
    Fuzz::require (originOf (readAsBrowser (verdict.next.withoutFragment().toStdString())) == askedOrigin,
                   "the next request names the asked origin", detail);
    Fuzz::require (originOfReference (readAsBrowser (current->withoutFragment().toStdString()), location.toStdString()) == askedOrigin,
                   "a followed redirect points to the asked origin, as the browser reads it", detail);
    return 0;
}
