/*
 * Hides a folder behind a tmpfs of limited size in three system calls, stopping at the first that
 * fails and returning its name with the errno text.
 */
#include "tests/support/SmallFilesystem.h"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

std::string mountSmallFilesystem (const std::string& folder, const std::string& size)
{
    if (::unshare (CLONE_NEWNS) != 0)
        return std::string ("a mount namespace of its own: ") + std::strerror (errno);

    // A new namespace may inherit shared mounts, which would pass the tmpfs on.
    if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string ("private mounts: ") + std::strerror (errno);

    const auto options = "size=" + size + ",mode=0700";

    if (::mount ("brelvon-full-disk", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return "a tmpfs over " + folder + ": " + std::strerror (errno);

    return {};
}
