/*
 * Scans /proc for the processes whose parent is this one; the check for leftovers reaps first,
 * then relies on that scan.
 */
#include "tests/support/LiveChildren.h"

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

std::vector<std::string> liveChildren()
{
    std::vector<std::string> found;
    auto* proc = ::opendir ("/proc");

    while (auto* entry = ::readdir (proc))
    {
        std::ifstream stat (std::string ("/proc/") + entry->d_name + "/stat");
        std::string line;

        // Entries without a stat file, and processes that ended meanwhile, are skipped here.
        if (! std::getline (stat, line))
            continue;

        // A name may itself hold ")": in "42 (a) b) S 7" the last one ends it.
        const auto afterName = line.rfind (')');

        if (afterName == std::string::npos)
            continue;

        std::istringstream rest (line.substr (afterName + 1));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;

        if (parent == ::getpid() && state != 'Z')
            found.push_back (line.substr (0, afterName + 1));
    }

    ::closedir (proc);
    return found;
}

bool noChildrenLeft()
{
    while (::waitpid (-1, nullptr, WNOHANG) > 0) {}
    return liveChildren().empty();
}
