// The process's memory and thread figures as /proc reports them.
#pragma once

#include <fstream>
#include <string>

// The number after "<field>:" in /proc/self/status; -1 when unreadable.
inline long ProcessStatusFigure(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// VmPeak in kB, the most memory ever mapped: a picture buffer asked for counts even where the decoder gives
// up before touching it. -1 when unreadable.
inline long PeakMappedKilobytes() { return ProcessStatusFigure("VmPeak"); }

// VmHWM in kB, the most memory ever resident: what work really held, without the address space a thread
// reserves for its stack and heap. -1 when unreadable.
inline long PeakResidentKilobytes() { return ProcessStatusFigure("VmHWM"); }

// The process's threads as the kernel counts them, the calling one included. -1 when unreadable.
inline long ProcessThreadCount() { return ProcessStatusFigure("Threads"); }
