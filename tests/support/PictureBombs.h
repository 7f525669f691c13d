// Small picture files whose headers declare a huge size: well-formed as far as a reader gets before it
// would allocate the picture, with about a kilobyte of data behind the header.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace picture_bombs {

inline std::string Be32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
inline std::string Le16(uint32_t v) { return {char(v), char(v >> 8)}; }
inline std::string Le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

inline uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string Filler(size_t count)
{
    std::string bytes(count, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 16);
    }
    return bytes;
}

inline std::string PngChunk(const std::string& type, const std::string& data)
{
    return Be32(uint32_t(data.size())) + type + data + Be32(Crc32(type + data));
}

// 8-bit RGB; the data is a stored (uncompressed) deflate block of zero bytes, valid as far as it goes.
inline std::string Png(uint32_t width, uint32_t height)
{
    const std::string ihdr = Be32(width) + Be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    const uint16_t stored = 1000;
    std::string idat("\x78\x01\x00", 3);  // zlib header, a stored block that is not the last
    idat += Le16(stored) + Le16(uint16_t(~stored)) + std::string(stored, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", idat) +
           PngChunk("IEND", "");
}

inline std::string Gif(uint32_t width, uint32_t height)
{
    std::string gif = "GIF89a" + Le16(width) + Le16(height) + std::string("\x80\x00\x00", 3) +
                      std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
    gif += "\x2C" + Le16(0) + Le16(0) + Le16(width) + Le16(height) + std::string(1, '\0');
    gif += std::string(1, '\x02');  // LZW minimum code size
    const std::string data = Filler(1000);
    for (size_t at = 0; at < data.size(); at += 250)
        gif += char(250) + data.substr(at, 250);
    return gif + std::string(1, '\0') + ";";
}

// 24-bit uncompressed, bottom-up.
inline std::string Bmp(uint32_t width, uint32_t height)
{
    const std::string pixels = Filler(1000);
    std::string bmp = "BM" + Le32(uint32_t(54 + pixels.size())) + Le32(0) + Le32(54);
    bmp += Le32(40) + Le32(width) + Le32(height) + Le16(1) + Le16(24) + Le32(0) + Le32(0) + Le32(2835) +
           Le32(2835) + Le32(0) + Le32(0);
    return bmp + pixels;
}

// 8-bit grey, uncompressed, one strip.
inline std::string Tiff(uint32_t width, uint32_t height)
{
    struct Entry { uint16_t tag, type; uint32_t count, value; };
    const uint32_t dataAt = 8 + 2 + 9 * 12 + 4;
    const std::string pixels = Filler(1000);
    const std::vector<Entry> entries = {
        {256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
        {273, 4, 1, dataAt}, {277, 3, 1, 1}, {278, 4, 1, height}, {279, 4, 1, uint32_t(pixels.size())}};
    std::string tiff = std::string("II*\0", 4) + Le32(8) + Le16(uint32_t(entries.size()));
    for (const Entry& e : entries)
        tiff += Le16(e.tag) + Le16(e.type) + Le32(e.count) +
                (e.type == 3 ? Le16(e.value) + Le16(0) : Le32(e.value));
    return tiff + Le32(0) + pixels;
}

inline void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace picture_bombs
