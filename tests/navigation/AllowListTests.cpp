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
    AddressCase { "https://brelvon.studio/studio/plugin/app/?host=plugin&v=0.3.9", true },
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
    AddressCase { "https://brelvon.studio .evil.example/", false }));

struct AppPrefixCase
{
    const char* appAddress;
    const char* address;
    bool allowed;
};

void PrintTo (const AppPrefixCase& c, std::ostream* os) { *os << "app " << c.appAddress << ", " << c.address; }

class AllowListBelowTheAppAddress : public testing::TestWithParam<AppPrefixCase> {};

TEST_P (AllowListBelowTheAppAddress, FollowsTheAppAddressWhateverItsHost)
{
    EXPECT_EQ (isAllowedAddress (GetParam().address, GetParam().appAddress), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P (ReplacedAppAddress, AllowListBelowTheAppAddress, testing::Values (
    AppPrefixCase { "http://127.0.0.1:8765/dev/app?x=1", "http://127.0.0.1:8765/dev/other.html", true },
    AppPrefixCase { "http://127.0.0.1:8765/dev/app?x=1", "http://127.0.0.1:8765/elsewhere", false },
    AppPrefixCase { "http://127.0.0.1:8765/dev/app?x=1", "HTTP://127.0.0.1:8765/dev/", false },
    AppPrefixCase { "file:///home/me/app/index.html", "file:///home/me/app/page2.html", true },
    AppPrefixCase { "file:///home/me/app/index.html", "file:///etc/passwd", false },
    AppPrefixCase { "about:blank", "about:blank", true },
    AppPrefixCase { "noslash", "noslash-and-more", true },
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
