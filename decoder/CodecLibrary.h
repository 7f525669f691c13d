// The camera codec library (dec_QN6.DLL -> libdec_QN6.so in QNTWDEC's folder), loaded for one
// call and unloaded when this object goes.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/common/IPImageInfo.h"
#include "platform/module/DynamicLibrary.h"
#include "platform/qn6codec/Qn6Codec.h"

class CodecLibrary {
 public:
  // `anchor`: an address inside the library whose folder holds the codec.
  explicit CodecLibrary(const void* anchor);
  ~CodecLibrary();
  CodecLibrary(const CodecLibrary&) = delete;
  CodecLibrary& operator=(const CodecLibrary&) = delete;

  // Decodes the payload into the plane (info words 1-3 size and phase). False when the library
  // or one of the functions it needs is missing; the plane is then untouched.
  bool Decode(const uint8_t lumaTable[64], const uint8_t chromaTable[64], const IPImageInfo& info,
              const std::vector<uint8_t>& payload, std::vector<uint8_t>& plane);
  // The codec's check result, or 0 when the library or a function is missing.
  int32_t Check(const uint8_t lumaTable[64], const uint8_t chromaTable[64], const IPImageInfo& info,
                const std::vector<uint8_t>& payload);

 private:
  HMODULE module_ = nullptr;
  Open_QN6_Decode_t open_ = nullptr;
  QN6_Decode_t decode_ = nullptr;
  QN6_CheckData_t check_ = nullptr;
  Close_QN6_Decode_t close_ = nullptr;
};
