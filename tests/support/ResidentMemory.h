#pragma once

#include <fstream>
#include <string>

// A size of this process's status in kilobytes ("VmRSS", "VmHWM"), or -1
// where unknown.
inline long statusKilobytes (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (field + ":", 0) == 0)
            return std::stol (line.substr (field.size() + 1));

    return -1;
}

// This process's resident size in kilobytes, or -1 where unknown.
inline long residentKilobytes() { return statusKilobytes ("VmRSS"); }

// This process's peak resident size in kilobytes, or -1 where unknown.
inline long peakResidentKilobytes() { return statusKilobytes ("VmHWM"); }

// Makes the peak resident size the current one (Linux 4.0 and later).
inline bool resetPeakResidentSize()
{
    std::ofstream clearRefs ("/proc/self/clear_refs");
    clearRefs << "5";
    return clearRefs.good();
}
