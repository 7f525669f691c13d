/*
 * Wraps the codec's C functions behind two calls. The constructor looks up the entry points, and
 * each call then opens a codec handle, uses it and closes it, so no handle outlives a call. The
 * destructor unloads the library, after which the stored pointers would be invalid.
 */
#include "decoder/CodecLibrary.h"

#include <climits>

namespace {
// The codec takes a signed 32-bit length, so a larger payload is cut to INT32_MAX instead of
// turning negative.
int32_t PayloadLength(const std::vector<uint8_t>& payload) {
  return payload.size() > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(payload.size());
}
}  // namespace

CodecLibrary::CodecLibrary(const void* anchor) {
  module_ = QnLoadLibrary("dec_QN6.DLL", anchor);
  if (!module_) return;
  open_ = reinterpret_cast<Open_QN6_Decode_t>(GetProcAddress(module_, "Open_QN6_Decode"));
  decode_ = reinterpret_cast<QN6_Decode_t>(GetProcAddress(module_, "QN6_Decode"));
  check_ = reinterpret_cast<QN6_CheckData_t>(GetProcAddress(module_, "QN6_CheckData"));
  close_ = reinterpret_cast<Close_QN6_Decode_t>(GetProcAddress(module_, "Close_QN6_Decode"));
}

CodecLibrary::~CodecLibrary() {
  if (module_) FreeLibrary(module_);
}

bool CodecLibrary::Decode(const uint8_t lumaTable[64], const uint8_t chromaTable[64], const IPImageInfo& info,
                          const std::vector<uint8_t>& payload, std::vector<uint8_t>& plane) {
  if (!open_ || !decode_ || !close_) return false;
  // The codec is given no plane size, so a buffer smaller than width x height is refused before
  // anything is opened.
  if (plane.size() < static_cast<size_t>(info.Width) * static_cast<size_t>(info.Height)) return false;
  const int32_t handle = open_(lumaTable, chromaTable, info.BayerPhase, info.Width, info.Height);
  decode_(handle, payload.data(), PayloadLength(payload), plane.data());
  close_(handle);
  return true;
}

int32_t CodecLibrary::Check(const uint8_t lumaTable[64], const uint8_t chromaTable[64], const IPImageInfo& info,
                            const std::vector<uint8_t>& payload) {
  if (!open_ || !check_ || !close_) return 0;
  const int32_t handle = open_(lumaTable, chromaTable, info.BayerPhase, info.Width, info.Height);
  const int32_t result = check_(handle, payload.data(), PayloadLength(payload));
  close_(handle);
  return result;
}
