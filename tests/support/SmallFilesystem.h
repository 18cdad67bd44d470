#pragma once

#include <string>

// Moves this process into a mount namespace of its own (nothing outside sees
// its mounts) and mounts a tmpfs of `size` (as mount's "size=" option takes
// it, e.g. "16m") over `folder`, so that writes there find a full disk once
// it is filled. Call before any thread starts: a process with threads cannot
// leave its mount namespace. Needs root. Empty when mounted, else why not.
std::string mountSmallFilesystem (const std::string& folder, const std::string& size);
