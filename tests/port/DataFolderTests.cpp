#include "processor/BrelvonProcessor.h"
#include "common/AtomicFile.h"
#include "common/DataFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <string>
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

// Files written by earlier versions were written with File::replaceWithText;
// the checked writer keeps its bytes exactly, so readers see no difference.
TEST (AtomicFile, WritesWhatReplaceWithTextWrote)
{
    const auto folder = getDataFolder();

    for (const auto* text : { "", "CASIO USB-MIDI", "a\nb\n", "a\r\nb", "lone\rcarriage", "\n\n",
                              "Digital Piano \xc3\xa9\xe2\x9c\xa8 MIDI 1" })
    {
        const auto value = juce::String::fromUTF8 (text);
        const auto ours = folder.getChildFile ("checked.txt"), theirs = folder.getChildFile ("framework.txt");
        ASSERT_TRUE (replaceTextFile (ours, value));
        ASSERT_TRUE (theirs.replaceWithText (value));

        juce::MemoryBlock written, expected;
        ASSERT_TRUE (ours.loadFileAsData (written));
        ASSERT_TRUE (theirs.loadFileAsData (expected));
        EXPECT_EQ (std::string (written.begin(), written.end()), std::string (expected.begin(), expected.end())) << text;
    }

    // Replacing keeps nothing of the longer old content.
    const auto file = folder.getChildFile ("checked.txt");
    ASSERT_TRUE (replaceTextFile (file, "a much longer first content"));
    ASSERT_TRUE (replaceTextFile (file, "short"));
    EXPECT_EQ (file.loadFileAsString(), "short");
}
} // namespace
