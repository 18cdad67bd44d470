// A write that fails part-way (the disk is full, or the file may grow no
// further) must leave every file the product writes as it was, with no
// temporary file left beside it; once there is room again the next write
// succeeds. Each file is written through the product's own code path.
//
// "Disk full" is a small tmpfs mounted over the data folder in a private mount
// namespace (FullDiskMain.cpp, which needs root); "file size limit" is
// RLIMIT_FSIZE, which makes any process's writes fail past a size.
#include "AtomicWritesContent.h"
#include "FullDisk.h"
#include "common/AtomicFile.h"
#include "common/DataFolder.h"
#include "editor/OfflineResources.h"
#include "editor/OnlineRefresh.h"
#include "editor/WindowSize.h"
#include "processor/BrelvonProcessor.h"
#include "tests/support/FakeMidiOutputSystem.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
enum class Failure { diskFull, fileSizeLimit };
enum class Room { none, halfTheNewFile };

struct WrittenFile
{
    const char* name;
    // Writes version 0 or 1 of the file (or files) through the product's code.
    std::function<void (int variant)> write;
    // The file names and what each holds after version 0 or 1 was written.
    std::function<std::vector<std::pair<juce::String, juce::String>> (int variant)> expected;
};

using AtomicWritesContent::asWritten;

class FilesOnAFullDisk : public testing::TestWithParam<std::tuple<Failure, Room>>
{
protected:
    void SetUp() override
    {
        if (std::get<0> (GetParam()) == Failure::diskFull && ! FullDisk::smallFilesystemMounted())
            GTEST_SKIP() << "no small filesystem over the data folder: " << FullDisk::whyNotMounted();

        clearDataFolder();
        std::signal (SIGXFSZ, SIG_IGN);

        for (int variant = 0; variant < 2; ++variant)
        {
            const juce::String prefix (variant == 0 ? "/a" : "/b");
            services[variant].root = server.root() + prefix;
            services[variant].connectionTimeoutMs = 2000;
            services[variant].plainHttpAllowed = true;
            server.set (prefix + "/studio/plugin/app/", { 200, AtomicWritesContent::appPage (variant) });

            for (const auto& path : studioScriptPaths())
                server.set (prefix + path, { 200, AtomicWritesContent::script (variant, path) });
        }
    }

    void TearDown() override
    {
        giveRoomBack();
        clearDataFolder();
    }

    static void clearDataFolder()
    {
        for (const auto& file : getDataFolder().findChildFiles (juce::File::findFiles, false, "*"))
            file.deleteFile();
    }

    // Leaves only `room` bytes to write: the filesystem filled up, or the
    // process's file size limit lowered.
    void takeRoomAway (int room)
    {
        if (std::get<0> (GetParam()) == Failure::fileSizeLimit)
        {
            ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &savedLimit), 0);
            const rlimit lowered { (rlim_t) room, savedLimit.rlim_max };
            ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &lowered), 0);
            limitLowered = true;
            return;
        }

        const auto filler = getDataFolder().getChildFile ("filler").getFullPathName();
        const int fd = ::open (filler.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE (fd, 0);
        std::vector<char> block (1 << 16, 'x');
        off_t size = 0;

        for (ssize_t written; (written = ::write (fd, block.data(), block.size())) > 0;)
            size += written;

        // tmpfs hands out whole pages: freeing `room` bytes leaves about that much.
        ASSERT_EQ (::ftruncate (fd, std::max<off_t> (0, size - room)), 0);
        ::close (fd);
    }

    void giveRoomBack()
    {
        if (limitLowered)
            ::setrlimit (RLIMIT_FSIZE, &savedLimit);

        limitLowered = false;
        getDataFolder().getChildFile ("filler").deleteFile();
    }

    std::vector<WrittenFile> writtenFiles()
    {
        return {
            { "direct-output.txt",
              [this] (int variant) { processor.selectDirectOutput (AtomicWritesContent::portName (variant)); },
              [] (int variant) { return std::vector<std::pair<juce::String, juce::String>> {
                  { "direct-output.txt", AtomicWritesContent::portName (variant) } }; } },
            { "window-size.txt",
              [] (int variant) { WindowSize::writeSizeFile (AtomicWritesContent::windowSize (variant)); },
              [] (int variant) { return std::vector<std::pair<juce::String, juce::String>> {
                  { "window-size.txt", WindowSize::formatSizeText (AtomicWritesContent::windowSize (variant)) } }; } },
            { "offline.html",
              [this] (int variant) { RefreshJob job; cacheOfflinePage (services[variant], job); },
              [] (int variant) { return std::vector<std::pair<juce::String, juce::String>> {
                  { "offline.html", asWritten (AtomicWritesContent::appPage (variant)) } }; } },
            { "the four cached scripts",
              [this] (int variant) { RefreshJob job; cacheOfflineScripts (services[variant], job); },
              [] (int variant)
              {
                  std::vector<std::pair<juce::String, juce::String>> files;
                  for (const auto& path : studioScriptPaths())
                      files.push_back ({ offlineCacheFileName (path), asWritten (AtomicWritesContent::script (variant, path)) });
                  return files;
              } },
            // The writer of the files the page saves through the save dialog,
            // which keeps their bytes as they are.
            { "a saved file",
              [] (int variant)
              {
                  const auto text = AtomicWritesContent::appPage (variant);
                  replaceFileContent (getDataFolder().getChildFile ("export.midnam"), text.toRawUTF8(), text.getNumBytesAsUTF8());
              },
              [] (int variant) { return std::vector<std::pair<juce::String, juce::String>> {
                  { "export.midnam", AtomicWritesContent::appPage (variant) } }; } },
        };
    }

    static void expectFiles (const std::vector<std::pair<juce::String, juce::String>>& files, const char* when)
    {
        for (const auto& [name, content] : files)
        {
            const auto actual = getDataFolder().getChildFile (name).loadFileAsString();
            EXPECT_TRUE (actual == content) << name << " " << when << ": " << actual.length()
                                            << " characters, expected " << content.length();
        }
    }

    static juce::StringArray hiddenFiles()
    {
        juce::StringArray names;

        for (const auto& file : getDataFolder().findChildFiles (juce::File::findFiles, false, ".*"))
            names.add (file.getFileName());

        return names;
    }

    LocalHttpServer server;
    ServiceSettings services[2];
    FakeMidiOutputs ports { { AtomicWritesContent::portName (0), AtomicWritesContent::portName (1) } };
    BrelvonProcessor processor { ports.createSystem() };
    rlimit savedLimit {};
    bool limitLowered = false;
};

TEST_P (FilesOnAFullDisk, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    for (auto& file : writtenFiles())
    {
        SCOPED_TRACE (file.name);

        // Room for half of the new file's first part. A tmpfs hands out whole
        // pages, so there a file of a few pages or less has room or none.
        int room = 0;

        if (std::get<1> (GetParam()) == Room::halfTheNewFile)
        {
            room = (int) file.expected (1).front().second.getNumBytesAsUTF8() / 2;

            if (std::get<0> (GetParam()) == Failure::diskFull && room < 4 * 4096)
                continue;
        }

        file.write (0);
        expectFiles (file.expected (0), "before the disk filled");

        takeRoomAway (room);
        file.write (1);
        giveRoomBack();

        expectFiles (file.expected (0), "after a write that found no room");
        EXPECT_TRUE (hiddenFiles().isEmpty()) << hiddenFiles().joinIntoString (", ");

        file.write (1);
        expectFiles (file.expected (1), "once there was room again");
    }
}

INSTANTIATE_TEST_SUITE_P (Failures, FilesOnAFullDisk,
                          testing::Combine (testing::Values (Failure::diskFull, Failure::fileSizeLimit),
                                            testing::Values (Room::none, Room::halfTheNewFile)),
                          [] (const auto& test)
                          {
                              return std::string (std::get<0> (test.param) == Failure::diskFull ? "DiskFull" : "FileSizeLimit")
                                   + (std::get<1> (test.param) == Room::none ? "_NoRoom" : "_RoomForHalf");
                          });
} // namespace
