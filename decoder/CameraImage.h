// One camera still image as QNTWDEC reads it: the Bayer plane (or, for a compressed file, the
// payload that the codec turns into it) and the header values the engine choice needs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decoder/QniHeader.h"

struct CameraImage {
  bool isQni = false;
  QniHeader header;                // all zero for a file that is not a QNI file
  std::vector<uint8_t> plane;      // width x height, zero where the file holds no samples
  std::vector<uint8_t> payload;    // compressed QNI files: the payload bytes the file really has
  bool NeedsCodec() const { return isQni && !header.uncompressed; }
};

// Plane sizes QNTWDEC accepts: even, 8 to 16384 on each side.
bool IsAcceptedFrameSize(int width, int height);

// Builds the image from the file's bytes. A QNI file shorter than its header is refused; a short
// plane or payload is used as far as it goes.
bool ParseCameraImage(const uint8_t* data, size_t size, bool isQni, int width, int height, CameraImage& out);

// Reads what ParseCameraImage needs of the file (never more than the header, the plane and the
// largest payload). False when the file cannot be opened.
bool ReadCameraFileBytes(const char* fileName, size_t maxBytes, std::vector<uint8_t>& bytes);

// The bytes to read for a file of this kind and frame size.
size_t CameraFileReadLimit(bool isQni, int width, int height);
