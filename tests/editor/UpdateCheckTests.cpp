/*
 * Checks how version text becomes one comparable integer, and which versions count as newer than
 * the plugin's own. A table of texts and expected numbers drives the first test; the other two
 * start from BRELVON_TEST_VERSION.
 */
#include "editor/UpdateCheck.h"

#include <BrelvonIdentity.h>
#include <gtest/gtest.h>

namespace
{
struct VersionCase
{
    const char* text;
    int number;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in VersionCase's namespace.
void PrintTo (const VersionCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class LatestVersion : public testing::TestWithParam<VersionCase> {};

TEST_P (LatestVersion, IsReadPerComponent)
{
    EXPECT_EQ (versionToNumber (GetParam().text), GetParam().number);
}

// The number is major * 1000000 + minor * 1000 + patch; a part without a leading number counts as
// 0 and a fourth part is ignored. Parts are not clamped: 0.2.1500 gives 2000 + 1500 = 3500, and
// 1.-2.3x gives 1000000 - 2000 + 3 = 998003.
INSTANTIATE_TEST_SUITE_P (Examples, LatestVersion, testing::Values (
    VersionCase { "0.3.9", 3009 },
    VersionCase { "0.3.10", 3010 },
    VersionCase { "0.4", 4000 },
    VersionCase { "1.0", 1000000 },
    VersionCase { "0.3.9.1", 3009 },
    VersionCase { "0.2.1500", 3500 },
    VersionCase { "v1.0.0", 0 },
    VersionCase { "v1.2.3", 2003 },
    VersionCase { "0..10", 10 },
    VersionCase { " 1.-2.3x", 998003 },
    VersionCase { "1", 1000000 },
    VersionCase { "abc", 0 },
    VersionCase { "", 0 }));

TEST (PluginVersion, IsVersionsTextAndReadsAsANumber)
{
    EXPECT_STREQ (BrelvonIdentity::version, BRELVON_TEST_VERSION);
    EXPECT_GT (versionToNumber (BrelvonIdentity::version), 0);
}

// Versions around the product's own, from VERSION.
TEST (LatestVersion, IsAnnouncedOnlyAboveThePluginsOwn)
{
    const auto own = juce::StringArray::fromTokens (BRELVON_TEST_VERSION, ".", {});
    ASSERT_EQ (own.size(), 3);
    const int major = own[0].getIntValue(), minor = own[1].getIntValue(), patch = own[2].getIntValue();
    const auto version = [] (int a, int b, int c) { return juce::String (a) + "." + juce::String (b) + "." + juce::String (c); };

    // A fourth part leaves the number equal, so nothing is announced. The lowered row holds even
    // for patch 0: 1.2.-1 gives 1001999, below 1002000.
    const std::pair<juce::String, bool> cases[] = {
        { BRELVON_TEST_VERSION, false },
        { juce::String (BRELVON_TEST_VERSION) + ".1", false },
        { version (major, minor, patch + 1), true },
        { juce::String (major) + "." + juce::String (minor + 1), true },
        { juce::String (major + 1), true },
        { version (major, minor, patch - 1), false },
        { "abc", false },
        { "", false },
    };

    for (const auto& [latest, announces] : cases)
        EXPECT_EQ (isNewerThanPluginVersion (latest), announces) << '"' << latest << '"';
}
} // namespace
