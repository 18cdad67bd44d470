// Every file the product writes must be replaced whole: a writer killed at a
// random moment leaves the old content or the new one, never a part of either
// and never an empty file.
#include "AtomicWritesContent.h"
#include "common/DataFolder.h"
#include "editor/OfflineResources.h"
#include "editor/WindowSize.h"
#include "processor/BrelvonProcessor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// The pass mark at the end derives from this count: with 100 kills, kills / 4 is 25, so at least
// 26 rounds must show a changed file.
constexpr int kills = 100;

struct WrittenFile
{
    juce::File file;
    juce::StringArray completeVersions;
};

using AtomicWritesContent::asWritten;

// Pairs each file with the exact texts that count as whole. The port name is compared as it
// stands, the window size as formatted text, and the page and scripts through asWritten, with one
// entry per script path.
std::vector<WrittenFile> writtenFiles()
{
    std::vector<WrittenFile> files;
    files.push_back ({ DirectPort::directOutputFile(), { AtomicWritesContent::portName (0), AtomicWritesContent::portName (1) } });
    files.push_back ({ WindowSize::sizeFile(), { WindowSize::formatSizeText (AtomicWritesContent::windowSize (0)),
                                                 WindowSize::formatSizeText (AtomicWritesContent::windowSize (1)) } });
    files.push_back ({ getDataFolder().getChildFile ("offline.html"), { asWritten (AtomicWritesContent::appPage (0)), asWritten (AtomicWritesContent::appPage (1)) } });

    for (const auto& path : studioScriptPaths())
        files.push_back ({ getDataFolder().getChildFile (offlineCacheFileName (path)),
                           { asWritten (AtomicWritesContent::script (0, path)), asWritten (AtomicWritesContent::script (1, path)) } });
    return files;
}

// Forks and execs the separate writer program, passing the version it writes first. If exec fails,
// _exit ends the child without running exit handlers or flushing streams copied from the test
// process. Returns -1 when fork fails, which the callers assert against.
pid_t startWriter (int firstVariant)
{
    const auto pid = ::fork();
    if (pid == 0)
    {
        ::execl (BRELVON_ATOMIC_WRITER, BRELVON_ATOMIC_WRITER, firstVariant == 0 ? "0" : "1", (char*) nullptr);
        ::_exit (127);
    }
    return pid;
}
} // namespace

TEST (NothingLost, AWriterKilledAtRandomMomentsLeavesEveryFileWhole)
{
    const auto files = writtenFiles();

    // A first writer runs until every file stands complete once.
    {
        const auto pid = startWriter (0);
        ASSERT_GT (pid, 0);
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        auto allThere = [&files]
        {
            for (const auto& written : files)
                if (! written.completeVersions.contains (written.file.loadFileAsString()))
                    return false;
            return true;
        };
        while (! allThere() && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        // Checked again once the writer is dead and reaped, so it also covers what this first kill
        // left behind.
        ASSERT_TRUE (allThere()) << "the writer never wrote every file";
    }

    juce::Random random (4242);
    int roundsThatWrote = 0;

    for (int round = 0; round < kills; ++round)
    {
        // Read while no writer runs, to tell later whether the round changed anything.
        std::vector<juce::String> before;
        for (const auto& written : files)
            before.push_back (written.file.loadFileAsString());

        // Writers start with one version and the other in turn, so a first write usually shows.
        const auto pid = startWriter ((round + 1) % 2);
        ASSERT_GT (pid, 0);
        // The delay is 0 to 399999 microseconds, so a kill may land during the writer's startup as
        // well as between or inside its writes.
        std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (400000)));
        ::kill (pid, SIGKILL);
        int status = 0;
        ::waitpid (pid, &status, 0);
        // A child that had already exited, for example with 127 after a failed exec, is not
        // changed by the signal and reports a normal exit, so the round would not have tested a
        // kill.
        ASSERT_TRUE (WIFSIGNALED (status)) << "the writer ended by itself in round " << round;

        bool wrote = false;
        for (size_t i = 0; i < files.size(); ++i)
        {
            const auto content = files[i].file.loadFileAsString();
            ASSERT_TRUE (files[i].completeVersions.contains (content))
                << files[i].file.getFileName() << " holds " << content.length() << " characters after round " << round
                << ", not one of its complete versions";
            // Only the round's start and end are compared: a writer that came back to the old
            // version is not counted, which makes the total a lower bound.
            wrote = wrote || content != before[i];
        }
        roundsThatWrote += wrote ? 1 : 0;
    }

    // A killed process cannot tidy up after itself, so leftovers are reported here but do not fail
    // the test.
    const auto leftovers = getDataFolder().findChildFiles (juce::File::findFiles, false, ".*");
    std::printf ("%d kills, %d of them after the writer had replaced a file; %d hidden temporary files left behind\n",
                 kills, roundsThatWrote, leftovers.size());
    EXPECT_GT (roundsThatWrote, kills / 4) << "too few kills landed while the writer was writing";
}
