#pragma once

#include <string>

// Whether FullDiskMain.cpp could mount a small filesystem over the data
// folder for this run, and why not.
namespace FullDisk
{
    bool smallFilesystemMounted();
    std::string whyNotMounted();

    // The small filesystem's size: both versions of every file fit at once.
    constexpr const char* size = "16m";
}
