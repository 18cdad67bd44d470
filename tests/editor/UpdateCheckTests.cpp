/*
 * Checks one table of latest-version texts two ways, as the number versionToNumber makes of them
 * and as the yes or no of isNewerThanPluginVersion.
 */
#include "editor/UpdateCheck.h"

#include <gtest/gtest.h>

namespace
{
struct VersionCase
{
    const char* text;
    int number;
    bool announces;
};

void PrintTo (const VersionCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class LatestVersion : public testing::TestWithParam<VersionCase> {};

TEST_P (LatestVersion, IsReadPerComponentAndAnnouncedWhenAbove0_3_9)
{
    EXPECT_EQ (versionToNumber (GetParam().text), GetParam().number);
    EXPECT_EQ (isNewerThanPluginVersion (GetParam().text), GetParam().announces);
}

// Components weigh 1000000, 1000 and 1 with no cap: "0.2.1500" is 2000 + 1500 = 3500, above 3009.
// " 1.-2.3x" is 1000000 - 2000 + 3 = 998003.
INSTANTIATE_TEST_SUITE_P (Examples, LatestVersion, testing::Values (
    VersionCase { "0.3.9", 3009, false },
    VersionCase { "0.3.10", 3010, true },
    VersionCase { "0.4", 4000, true },
    VersionCase { "1.0", 1000000, true },
    VersionCase { "0.3.9.1", 3009, false },
    VersionCase { "0.2.1500", 3500, true },
    VersionCase { "v1.0.0", 0, false },
    VersionCase { "v1.2.3", 2003, false },
    VersionCase { "0.3.8", 3008, false },
    VersionCase { "0..10", 10, false },
    VersionCase { " 1.-2.3x", 998003, true },
    VersionCase { "1", 1000000, true },
    VersionCase { "abc", 0, false },
    VersionCase { "", 0, false }));

// The table's announce flags hold only for this plugin version, so raising it means revisiting
// both.
TEST (PluginVersion, Is3009)
{
    EXPECT_EQ (versionToNumber (pluginVersion), 3009);
}
} // namespace
