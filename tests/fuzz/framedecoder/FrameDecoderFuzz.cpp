// libFuzzer target: the camera frame decoder on arbitrary payloads, checked against its plain
// reference. The first four bytes choose the frame size, phase and quality; the plane is exactly
// width x height so ASan sees overruns.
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
  static FrameDecoder ctx, reference;
  OpenFrameDecoder(ctx, table, table, phase, width, height);
  OpenFrameDecoder(reference, table, table, phase, width, height);
  std::vector<uint8_t> plane(static_cast<size_t>(width) * height), expected(plane.size());
  std::vector<uint8_t> payload(data + 4, data + size);  // an exact-size copy: no slack to read into
  const size_t left = DecodeFramePayload(ctx, payload.data(), payload.size(), plane.data(), plane.size());
  // The fast decoder must do exactly what the plain reference does.
  if (left != DecodeFramePayloadReference(reference, payload.data(), payload.size(), expected.data(), expected.size()) ||
      plane != expected || ctx.tilesWritten != reference.tilesWritten || ctx.tilesDamaged != reference.tilesDamaged ||
      ctx.markerSeen != reference.markerSeen)
    __builtin_trap();
  QnFrameHeader header;
  ParseQnFrameHeader(payload.data(), payload.size(), header);
  return 0;
}
