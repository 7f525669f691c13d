// The process's memory figures as /proc reports them.
#pragma once

#include <fstream>
#include <string>

// VmPeak in kB, the most memory ever mapped: a picture buffer asked for counts even where the decoder gives
// up before touching it. -1 when unreadable.
inline long PeakMappedKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmPeak:", 0) == 0)
            return std::stol(line.substr(7));
    return -1;
}

// VmHWM in kB, the most memory ever resident: what work really held, without the address space a thread
// reserves for its stack and heap. -1 when unreadable.
inline long PeakResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}
