// The camera still-image file ("*.QNI"): a 16-byte header, then the payload at offset 16.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kQniHeaderBytes = 16;
constexpr size_t kQniPayloadUnit = 512;

struct QniHeader {
  bool gammaOn = false;       // byte 1, bit 4
  bool uncompressed = false;  // byte 3, bit 7
  int quality = 0;            // byte 3, bits 0-6
  uint32_t payloadUnits = 0;  // bytes 6-7, big-endian, 512-byte units (compressed files only)
};

QniHeader ParseQniHeader(const uint8_t header[kQniHeaderBytes]);

// True for a name ending in ".QNI" in any letter case.
bool IsQniFileName(const char* fileName);
