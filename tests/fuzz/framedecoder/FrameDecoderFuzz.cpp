// libFuzzer target: the camera frame decoder on arbitrary payloads. The first four bytes choose
// the frame size, phase and quality; the plane is exactly width x height so ASan sees overruns.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/framedecoder/FrameDecoder.h"
#include "driver/framedecoder/QnFrameHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int width = (data[0] % 48 + 1) * 8 / (data[2] & 0x40 ? 3 : 1);
  const int height = (data[1] % 36 + 1) * 8 - (data[2] & 0x20 ? 3 : 0);
  const int phase = data[2];
  uint8_t table[64];
  BuildQuantTable(data[3] - 10, table);
  FrameDecoder ctx;
  OpenFrameDecoder(ctx, table, table, phase, width, height);
  std::vector<uint8_t> plane(static_cast<size_t>(width) * height);
  std::vector<uint8_t> payload(data + 4, data + size);  // an exact-size copy: no slack to read into
  DecodeFramePayload(ctx, payload.data(), payload.size(), plane.data(), plane.size());
  QnFrameHeader header;
  ParseQnFrameHeader(payload.data(), payload.size(), header);
  return 0;
}
