// Bytes mapped in place through a 256-entry table: data[i] = table[data[i]]. With AVX-512 byte
// permutes (VBMI) 64 bytes a step, else byte by byte; the same bytes either way.
#pragma once
#include <cstddef>
#include <cstdint>

void MapBytes(const uint8_t table[256], uint8_t* data, size_t n);
// Byte by byte: what the fast form is held to.
void MapBytesReference(const uint8_t table[256], uint8_t* data, size_t n);
