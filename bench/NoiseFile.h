// The upload benchmarks' input: a file of pseudo-random bytes (no compression along the way can
// shorten it), written in 1 MB blocks.
#pragma once
#include <fstream>
#include <string>

inline void WriteNoiseFile(const std::string& path, size_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t k = 0; k < block.size(); ++k)
        block[k] = static_cast<char>((k * 2654435761u) >> 13);
    for (size_t written = 0; written < bytes; written += block.size())
        out << block;
}
