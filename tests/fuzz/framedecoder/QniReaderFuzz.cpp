// libFuzzer target: QNTWDEC's camera file reader followed by the codec, on arbitrary files.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoder/CameraImage.h"
#include "driver/framedecoder/FrameDecoder.h"
#include "platform/qn6codec/Qn6Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // Width covers 0 to 313 and height 0 to 234, so empty images and sides that are no multiple of 8
  // reach the reader too.
  const int width = (data[0] % 40) * 8 + (data[2] & 1);
  const int height = (data[1] % 30) * 8 + (data[2] & 2);
  const bool isQni = (data[2] & 4) == 0;
  std::vector<uint8_t> file(data + 3, data + size);
  CameraImage image;
  if (!ParseCameraImage(file.data(), file.size(), isQni, width, height, image)) return 0;
  // The plane must already hold width x height bytes, because QN6_Decode below gets its pointer
  // without a size.
  if (image.plane.size() != static_cast<size_t>(width) * height) __builtin_trap();
  if (image.NeedsCodec()) {
    uint8_t table[64];
    BuildQuantTable(image.header.quality, table);
    // Bits 0 to 2 are used up above, so the phase is 0 to 31.
    const int32_t h = Open_QN6_Decode(table, table, data[2] >> 3, width, height);
    QN6_Decode(h, image.payload.data(), static_cast<int32_t>(image.payload.size()), image.plane.data());
    QN6_CheckData(h, image.payload.data(), static_cast<int32_t>(image.payload.size()));
    Close_QN6_Decode(h);
  }
  return 0;
}
