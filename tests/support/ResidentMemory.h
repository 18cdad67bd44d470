#pragma once

#include <fstream>
#include <string>

// This process's resident size in kilobytes (VmRSS), or -1 where unknown.
inline long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));

    return -1;
}
