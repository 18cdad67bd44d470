// Every page the web view loads may call every native function, so the
// allow-list must never admit an address that, as a web browser reads it, is
// neither an https page of one of our hosts nor a page in the app address's
// folder on the app address's own scheme, host and port. The browser's
// reading is modelled on its own (BrowserAddressModel.h).
//
// Input: the address; or an app address, a zero byte, then the address.
#include "BrowserAddressModel.h"
#include "FuzzSupport.h"
#include "editor/AppAddress.h"
#include "editor/NavigationPolicy.h"

#include <BrelvonIdentity.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstring>

namespace
{
using namespace BrowserModel;

bool isOneOfOurHosts (const std::string& host)
{
    const std::string service (BrelvonIdentity::serviceHost), second (BrelvonIdentity::secondAllowedHost);
    const auto subdomain = "." + service;
    return host == service || host == second || host == "www." + second
        || (host.size() >= subdomain.size() && host.compare (host.size() - subdomain.size(), subdomain.size(), subdomain) == 0);
}

bool isInTheAppFolder (const BrowserReading& page, const BrowserReading& app)
{
    if (! page.host.has_value() || ! app.host.has_value() || page.scheme != app.scheme
        || *page.host != *app.host || page.port != app.port)
        return false;
    const auto folder = app.path.substr (0, app.path.rfind ('/') + 1);
    return page.path.compare (0, folder.size(), folder) == 0;
}

juce::String describe (const BrowserReading& reading)
{
    return juce::String (reading.scheme) + " " + (reading.host ? juce::String (*reading.host) : juce::String ("(refused)"))
         + " port " + juce::String (reading.port) + " path " + juce::String (reading.path);
}

void check (const juce::String& address, const juce::String& app)
{
    if (! isAllowedAddress (address, app))
        return;

    const std::string raw (address.toRawUTF8());
    if (address.startsWith (juce::WebBrowserComponent::getResourceProviderRoot())
        || address.startsWith ("about:") || address.startsWith ("data:"))
        return;

    const auto reading = readAsBrowser (raw);
    const auto appReading = readAsBrowser (app.toRawUTF8());
    const auto detail = "address: " + address + "\napp address: " + app
                      + "\nbrowser reads the address as: " + describe (reading)
                      + "\nbrowser reads the app address as: " + describe (appReading);

    // An address the browser refuses loads nothing, whatever the list says.
    if (! reading.host.has_value() || isInTheAppFolder (reading, appReading))
        return;

    Fuzz::require (reading.scheme == "https", "only https addresses are admitted, apart from the fixed kinds and the app folder", detail);
    Fuzz::require (isOneOfOurHosts (*reading.host),
                   "an admitted address names one of our hosts or lies in the app folder, as the browser reads it", detail);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Web views hand over addresses as well-formed text.
    const auto text = Fuzz::wellFormedText (data, size);
    const auto* zero = static_cast<const uint8_t*> (std::memchr (data, 0, size));

    if (zero != nullptr)
    {
        // A developer's app address of any form, against an address of any form.
        const auto app = Fuzz::wellFormedText (data, (size_t) (zero - data));
        const auto address = Fuzz::wellFormedText (zero + 1, size - (size_t) (zero - data) - 1);
        check (address, app);
        check ("http://127.0.0.1:8765/" + address, app);
        return 0;
    }

    for (const auto& app : { appAddress, juce::String ("http://127.0.0.1:8765/dev/app?x=1"), juce::String ("http://localhost:5173") })
    {
        check (text, app);
        check ("https://" + text, app);
        check (juce::String (BrelvonIdentity::serviceRoot) + text, app);
        check ("http://127.0.0.1:8765/dev/" + text, app);
        check ("http://localhost:5173" + text, app);
    }
    return 0;
}
