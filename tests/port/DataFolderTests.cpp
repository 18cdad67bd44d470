#include "processor/BrelvonProcessor.h"
#include "processor/DataFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace
{
// Every test program runs with a HOME of its own; if that ever breaks, the
// tests would read and overwrite the real user's remembered port.
TEST (DataFolder, IsInsideTheTestsOwnHome)
{
    const auto* testHome = std::getenv ("BRELVON_TEST_HOME");
    ASSERT_NE (testHome, nullptr) << "run through ctest, which gives the test a HOME of its own";

    const auto* account = getpwuid (getuid());
    ASSERT_NE (account, nullptr);
    const juce::File realHome { juce::String (account->pw_dir) };
    const juce::File home { juce::String (testHome) };

    EXPECT_NE (home, realHome);
    EXPECT_NE (getDataFolder(), realHome.getChildFile (".config/Brelvon"));
    EXPECT_TRUE (getDataFolder().isAChildOf (home)) << getDataFolder().getFullPathName();
    EXPECT_TRUE (getDataFolder().isDirectory());
    EXPECT_EQ (DirectPort::directOutputFile(), getDataFolder().getChildFile ("direct-output.txt"));
}
} // namespace
