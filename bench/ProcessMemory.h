// The benchmark process's own memory as the kernel reports it: a field of /proc/self/status in kilobytes,
// and the peak resident size started again from the current one.
#pragma once
#include <fstream>
#include <string>

inline long StatusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == key) {
            long value = 0;
            status >> value;
            return value;
        }
    return -1;
}

inline bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear);
}
