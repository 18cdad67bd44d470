// The full-disk tests' main: before JUCE starts any thread, the process moves
// into a mount namespace of its own (so nothing outside sees the mount) and
// mounts a small tmpfs over the data folder. That needs root; without it the
// tests that need a full disk skip and the others run.
#include "FullDisk.h"
#include "common/DataFolder.h"
#include "tests/support/SmallFilesystem.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace
{
std::string mountProblem = "not tried";
} // namespace

bool FullDisk::smallFilesystemMounted() { return mountProblem.empty(); }
std::string FullDisk::whyNotMounted() { return mountProblem; }

int main (int argc, char** argv)
{
    mountProblem = mountSmallFilesystem (getDataFolder().getFullPathName().toStdString(), FullDisk::size);
    const juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
