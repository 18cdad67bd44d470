#include "editor/AppAddress.h"
#include "editor/NavigationPolicy.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

namespace
{
const juce::String builtInApp = makeAppAddress (std::nullopt);

struct AddressCase
{
    const char* address;
    bool allowed;
};

void PrintTo (const AddressCase& c, std::ostream* os) { *os << c.address; }

class AllowListWithBuiltInAppAddress : public testing::TestWithParam<AddressCase> {};

TEST_P (AllowListWithBuiltInAppAddress, AdmitsOnlyTheServiceAndFixedKindsOfAddress)
{
    EXPECT_EQ (isAllowedAddress (GetParam().address, builtInApp), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P (ServiceAndFixedKinds, AllowListWithBuiltInAppAddress, testing::Values (
    AddressCase { "https://brelvon.studio/", true },
    AddressCase { "https://brelvon.studio/any/path?x=1#y", true },
    AddressCase { "https://brelvon.studio", true },
    AddressCase { "https://brelvon.studio:443/studio/", true },
    AddressCase { "HTTPS://BRELVON.Studio/studio/", true },
    AddressCase { "https://brelvon.studio?only=query", true },
    AddressCase { "https://brelvon.studio#only-fragment", true },
    AddressCase { "https://shop.brelvon.studio/", true },
    AddressCase { "https://a.b.brelvon.studio/", true },
    AddressCase { "https://brelvon.app/", true },
    AddressCase { "https://www.brelvon.app/x", true },
    AddressCase { "https://shop.brelvon.app/", false },
    AddressCase { "https://brelvon.studio.evil.example/", false },
    AddressCase { "https://evilbrelvon.studio/", false },
    AddressCase { "http://brelvon.studio/", false },
    AddressCase { "http://brelvon.studio/studio/plugin/app/", false },
    AddressCase { "https://brelvon.studio/studio/plugin/app/?host=plugin&v=" BRELVON_TEST_VERSION, true },
    AddressCase { "https://brelvon.studio/studio/plugin/appendix", true },
    AddressCase { "about:blank", true },
    AddressCase { "data:text/html,<p>hi</p>", true },
    AddressCase { "ABOUT:blank", false },
    AddressCase { "Data:text/html,x", false },
    AddressCase { "juce://juce.backend/offline", true },
    AddressCase { "JUCE://juce.backend/offline", false },
    AddressCase { "file:///etc/passwd", false },
    AddressCase { "mailto:someone@brelvon.studio", false },
    AddressCase { "", false }));

// Hosts read the way a web browser reads them: a prefix match on the text
// after "://" would let these pages from other hosts drive the keyboard.
INSTANTIATE_TEST_SUITE_P (HostsAsBrowsersReadThem, AllowListWithBuiltInAppAddress, testing::Values (
    AddressCase { "https://brelvon.studio@evil.example/", false },
    AddressCase { "https://brelvon.studio:443@evil.example/", false },
    AddressCase { "https://user:pass@brelvon.studio/", true },
    AddressCase { "https://evil.example@brelvon.studio/", true },
    AddressCase { "https://a@b@evil.example/", false },
    AddressCase { "https://brelvon.studio\\@evil.example/", true },
    AddressCase { "https://evil.example\\@brelvon.studio/", false },
    AddressCase { "https://evil.example\\.brelvon.studio/", false },
    AddressCase { "https:///brelvon.studio/", true },
    AddressCase { "https:\\\\brelvon.studio/", false },
    AddressCase { "https://brelvon%2Estudio/", true },
    AddressCase { "https://evil%2Eexample/", false },
    AddressCase { "https://evil.example%2F.brelvon.studio/", false },
    AddressCase { "https://evil.example%2540brelvon.studio/", false },
    AddressCase { "https://brelvon.studio%zz/", false },
    AddressCase { "https://brelvon.studio%00.evil.example/", false },
    AddressCase { "https://brelvon.studio%20.evil.example/", false },
    AddressCase { "https://%42RELVON.studio/", true },
    AddressCase { "https://brelvon.studio./", false },
    AddressCase { "https://brelvon.studio.:443/", false },
    AddressCase { "https://BRELVON.STUDIO:8443/", true },
    AddressCase { "https://brelvon.studio:/", true },
    AddressCase { "https://brelvon.studio:evil.example/", false },
    AddressCase { "https://[::1]/", false },
    AddressCase { "https://[brelvon.studio]/", false },
    AddressCase { "https://[::1]:443@brelvon.studio/", true },
    AddressCase { "https://[::1/", false },
    AddressCase { "https://", false },
    AddressCase { "https:///", false },
    AddressCase { "https://:443/", false },
    AddressCase { "https://brelvon.studio@/", false },
    AddressCase { "https://brel\tvon.studio/", true },
    AddressCase { "https://brelvon.studio\t.evil.example/", false },
    AddressCase { "https://brelvon.studio .evil.example/", false },
    AddressCase { "\x01 https://brelvon.studio/\x1f", true },
    AddressCase { "\x01https://evil.example/", false }));

struct AppPrefixCase
{
    const char* appAddress;
    const char* address;
    bool allowed;
};

void PrintTo (const AppPrefixCase& c, std::ostream* os) { *os << "app " << c.appAddress << ", " << c.address; }

class AllowListBelowTheAppAddress : public testing::TestWithParam<AppPrefixCase> {};

TEST_P (AllowListBelowTheAppAddress, AdmitsTheAppAddressFolderOnItsOwnOrigin)
{
    EXPECT_EQ (isAllowedAddress (GetParam().address, GetParam().appAddress), GetParam().allowed);
}

// The app address admits its own folder on its own origin, read as the
// browser reads both addresses: text that merely starts like the app address
// ("http:/" from "http://localhost:5173", a longer port, user information)
// must not let another page drive the keyboard.
INSTANTIATE_TEST_SUITE_P (ReplacedAppAddress, AllowListBelowTheAppAddress, testing::Values (
    AppPrefixCase { "http://127.0.0.1:8765/dev/app?x=1", "http://127.0.0.1:8765/dev/other.html", true },
    AppPrefixCase { "http://127.0.0.1:8765/dev/app?x=1", "http://127.0.0.1:8765/dev/", true },
    AppPrefixCase { "http://127.0.0.1:8765/dev/app?x=1", "http://127.0.0.1:8765/dev/deeper/page?q=1#f", true },
    AppPrefixCase { "http://127.0.0.1:8765/dev/app?x=1", "http://127.0.0.1:8765/elsewhere", false },
    AppPrefixCase { "http://127.0.0.1:8765/dev/app?x=1", "http://127.0.0.1:8765/dev", false },
    AppPrefixCase { "http://127.0.0.1:8765/dev/app?x=1", "http://127.0.0.1:8765/devious/", false },
    // The scheme and host are read without regard to case, as the browser reads them.
    AppPrefixCase { "http://127.0.0.1:8765/dev/app?x=1", "HTTP://127.0.0.1:8765/dev/", true },
    AppPrefixCase { "http://LocalHost:5173/", "http://localhost:5173/x", true },
    // No path: the whole origin, and nothing else of http.
    AppPrefixCase { "http://localhost:5173", "http://localhost:5173/", true },
    AppPrefixCase { "http://localhost:5173", "http://localhost:5173/any/page.html", true },
    AppPrefixCase { "http://localhost:5173", "http://localhost:5173?only=query", true },
    AppPrefixCase { "http://localhost:5173", "http://evil.example/", false },
    AppPrefixCase { "http://localhost:5173", "http:/evil.example/", false },
    // A query on the app address is no part of its folder.
    AppPrefixCase { "http://localhost:5173/app/?host=plugin&v=1/2", "http://localhost:5173/app/other", true },
    AppPrefixCase { "http://localhost:5173/app/?host=plugin&v=1/2", "http://localhost:5173/app/?host=plugin&v=1/", true },
    AppPrefixCase { "http://localhost:5173/dev/app?next=/x/", "http://localhost:5173/x/", false },
    AppPrefixCase { "http://localhost:5173/dev/app?next=/x/", "http://localhost:5173/dev/app?next=/x/y", true },
    // Ports: the number in effect, exactly.
    AppPrefixCase { "http://localhost:5173/", "http://localhost:51730/", false },
    AppPrefixCase { "http://localhost:5173/", "http://localhost:517/", false },
    AppPrefixCase { "http://localhost:5173/", "http://localhost:8080/", false },
    AppPrefixCase { "http://localhost:5173/", "http://localhost/", false },
    AppPrefixCase { "http://localhost:5173/", "http://localhost:05173/", true },
    AppPrefixCase { "http://localhost/", "http://localhost:80/x", true },
    AppPrefixCase { "https://dev.example/app/", "https://dev.example:443/app/x", true },
    AppPrefixCase { "https://dev.example/app/", "https://dev.example:80/app/x", false },
    AppPrefixCase { "http://localhost:5173/", "http://localhost:99999/", false },
    // User information is not the host.
    AppPrefixCase { "http://localhost:5173/", "http://localhost:5173@evil.example/", false },
    AppPrefixCase { "http://localhost:5173/", "http://localhost:5173:pw@evil.example:5173/", false },
    AppPrefixCase { "http://localhost:5173/", "http://user:pw@localhost:5173/", true },
    AppPrefixCase { "http://localhost:5173/", "http://evil.example\\@localhost:5173/", false },
    AppPrefixCase { "http://localhost:5173/", "http://localhost:5173\\@evil.example/", true },
    // Other hosts and schemes.
    AppPrefixCase { "http://localhost:5173/", "http://localhost.evil.example:5173/", false },
    AppPrefixCase { "http://localhost:5173/", "http://127.0.0.1:5173/", false },
    AppPrefixCase { "http://localhost:5173/", "https://localhost:5173/", false },
    AppPrefixCase { "https://dev.example/app/", "http://dev.example/app/", false },
    AppPrefixCase { "http://localhost:5173/", "ws://localhost:5173/", false },
    AppPrefixCase { "http://localhost:5173/", "file:///etc/passwd", false },
    // ".." and its escaped forms climb out of the folder before the browser requests the page.
    AppPrefixCase { "http://localhost:5173/dev/app", "http://localhost:5173/dev/../admin", false },
    AppPrefixCase { "http://localhost:5173/dev/app", "http://localhost:5173/dev/%2e%2e/admin", false },
    AppPrefixCase { "http://localhost:5173/dev/app", "http://localhost:5173/dev/.%2E/admin", false },
    AppPrefixCase { "http://localhost:5173/dev/app", "http://localhost:5173/dev\\..\\admin", false },
    AppPrefixCase { "http://localhost:5173/dev/app", "http://localhost:5173/dev/sub/../page", true },
    AppPrefixCase { "http://localhost:5173/dev/app", "http://localhost:5173/dev/./page", true },
    AppPrefixCase { "http://localhost:5173/dev/app", "http://localhost:5173/other/../dev/page", true },
    AppPrefixCase { "http://localhost:5173/dev/app", "http://localhost:5173/dev/..", false },
    // Percent escapes in the path are not decoded by the browser: an escaped
    // slash is no folder boundary.
    AppPrefixCase { "http://localhost:5173/dev/app", "http://localhost:5173/dev%2Fpage", false },
    AppPrefixCase { "http://localhost:5173/dev/app", "http://localhost:5173/%64ev/page", false },
    AppPrefixCase { "http://localhost:5173/my%20app/", "http://localhost:5173/my app/page", true },
    AppPrefixCase { "http://localhost:5173/%7Eme/", "http://localhost:5173/%7Eme/page", true },
    // The host itself is decoded, as the browser decodes it.
    AppPrefixCase { "http://localhost:5173/", "http://local%68ost:5173/", true },
    // Addresses that are no web address admit nothing by their folder.
    AppPrefixCase { "file:///home/me/app/index.html", "file:///home/me/app/page2.html", false },
    AppPrefixCase { "file:///home/me/app/index.html", "file:///etc/passwd", false },
    AppPrefixCase { "about:blank", "about:blank", true },
    AppPrefixCase { "noslash", "noslash-and-more", false },
    AppPrefixCase { "http://127.0.0.1:8765/dev/app", "https://brelvon.studio/", true },
    // An empty app address admits nothing by its prefix; the other rules stay.
    AppPrefixCase { "", "http://evil.example/", false },
    AppPrefixCase { "", "file:///etc/passwd", false },
    AppPrefixCase { "", "https://evil.example/", false },
    AppPrefixCase { "", "https://brelvon.studio/", true },
    AppPrefixCase { "", "about:blank", true }));

struct SchemeCase
{
    const char* address;
    bool webOrMail;
};

void PrintTo (const SchemeCase& c, std::ostream* os) { *os << c.address; }

class RefusedAddressHandOff : public testing::TestWithParam<SchemeCase> {};

TEST_P (RefusedAddressHandOff, GoesOutsideOnlyForWebAndMailAddresses)
{
    EXPECT_EQ (isWebOrMailAddress (GetParam().address), GetParam().webOrMail);
}

INSTANTIATE_TEST_SUITE_P (Schemes, RefusedAddressHandOff, testing::Values (
    SchemeCase { "https://evil.example/", true },
    SchemeCase { "HTTP://evil.example/", true },
    SchemeCase { "MailTo:someone@example.com", true },
    SchemeCase { "file:///etc/passwd", false },
    SchemeCase { "ftp://example.com/", false },
    SchemeCase { "ABOUT:blank", false },
    SchemeCase { "javascript:alert(1)", false },
    SchemeCase { "", false }));

TEST (AllowList, ResourceRootIsTheOneTheWebViewServes)
{
    EXPECT_TRUE (isAllowedAddress (juce::WebBrowserComponent::getResourceProviderRoot() + "offline", builtInApp));
}
} // namespace
