// The full-disk tests' main: before JUCE starts any thread, the process moves
// into a mount namespace of its own (so nothing outside sees the mount) and
// mounts a small tmpfs over the data folder. That needs root; without it the
// tests that need a full disk skip and the others run.
#include "FullDisk.h"
#include "common/DataFolder.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace
{
std::string mountProblem = "not tried";

std::string mountSmallFilesystem()
{
    const auto folder = getDataFolder().getFullPathName().toStdString();

    if (::unshare (CLONE_NEWNS) != 0)
        return std::string ("a mount namespace of its own: ") + std::strerror (errno);

    if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string ("private mounts: ") + std::strerror (errno);

    const auto options = std::string ("size=") + FullDisk::size + ",mode=0700";

    if (::mount ("brelvon-full-disk", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return std::string ("a tmpfs over ") + folder + ": " + std::strerror (errno);

    return {};
}
} // namespace

bool FullDisk::smallFilesystemMounted() { return mountProblem.empty(); }
std::string FullDisk::whyNotMounted() { return mountProblem; }

int main (int argc, char** argv)
{
    mountProblem = mountSmallFilesystem();
    const juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
