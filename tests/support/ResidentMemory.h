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

// This process's peak resident size in kilobytes (VmHWM), or -1 where unknown.
inline long peakResidentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stol (line.substr (6));

    return -1;
}

// Makes the peak resident size the current one (Linux 4.0 and later).
inline bool resetPeakResidentSize()
{
    std::ofstream clearRefs ("/proc/self/clear_refs");
    clearRefs << "5";
    return clearRefs.good();
}
