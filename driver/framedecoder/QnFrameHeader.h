// The 16-byte header in front of every frame the camera sends.
#pragma once
#include <cstddef>
#include <cstdint>

struct QnFrameHeader {
  bool uncompressed = false;  // byte 2, bit 7
  int height = 0;             // byte 4 x 8
  int width = 0;              // byte 5 x 8
  uint32_t payloadBytes = 0;  // bytes 6-7 (big-endian) x 512; compressed frames only
  int bayerPhase = 0;         // byte 11, bits 0-3 (values above 3 are not a phase)
  int quality = 0;            // byte 13
};

constexpr size_t kQnFrameHeaderBytes = 16;

// False when fewer than 16 bytes are given or the magic "QN" is missing.
bool ParseQnFrameHeader(const uint8_t* data, size_t size, QnFrameHeader& header);
