/*
 * Keeps up to sixteen open frame decoders in one table and hands out slot number plus one as the
 * handle, so that 0 can mean failure. Each exported function holds the table's single lock until
 * it returns, so decodes run one at a time even on different handles. That also keeps a decoder
 * from being closed while it is in use, and lets QN6_CheckData read the tile counts its own decode
 * left in the decoder.
 */
#include "platform/qn6codec/Qn6Codec.h"

#include <memory>
#include <mutex>
#include <vector>

#include "driver/framedecoder/FrameDecoder.h"

namespace {

constexpr int kMaxDecoders = 16;
constexpr int32_t kMaxSide = 16384;

struct DecoderTable {
  std::mutex mutex;
  std::unique_ptr<FrameDecoder> slots[kMaxDecoders];
};

// Goes with the library: the codec is loaded and unloaded for every image.
DecoderTable g_table;

DecoderTable& Table() { return g_table; }

// The slot's decoder, or null for a handle that is not open. The caller holds the lock.
FrameDecoder* Lookup(DecoderTable& t, int32_t handle) {
  if (handle < 1 || handle > kMaxDecoders) return nullptr;
  return t.slots[handle - 1].get();
}

}  // namespace

int32_t Open_QN6_Decode(const uint8_t* lumaTable, const uint8_t* chromaTable, int32_t bayerPhase, int32_t width,
                        int32_t height) {
  if (!lumaTable || !chromaTable || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return 0;
  DecoderTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  for (int i = 0; i < kMaxDecoders; ++i) {
    // The lowest free slot is taken, so the number of a closed handle is given out again.
    if (t.slots[i]) continue;
    t.slots[i] = std::make_unique<FrameDecoder>();
    OpenFrameDecoder(*t.slots[i], lumaTable, chromaTable, bayerPhase, width, height);
    return i + 1;
  }
  return 0;
}

int32_t QN6_Decode(int32_t handle, const uint8_t* payload, int32_t payloadBytes, uint8_t* plane) {
  DecoderTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  FrameDecoder* d = Lookup(t, handle);
  if (!d || !plane) return 0;
  // A null payload or a length of zero or less counts as no bytes; a negative length cast directly
  // would become huge. The decode still runs, and 1 says only that it ran.
  const size_t bytes = payload && payloadBytes > 0 ? static_cast<size_t>(payloadBytes) : 0;
  const size_t planeBytes = static_cast<size_t>(d->width) * static_cast<size_t>(d->height);
  DecodeFramePayload(*d, payload, bytes, plane, planeBytes);
  return 1;
}

int32_t QN6_CheckData(int32_t handle, const uint8_t* payload, int32_t payloadBytes) {
  DecoderTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  FrameDecoder* d = Lookup(t, handle);
  if (!d || !payload || payloadBytes <= 0) return 0;
  const size_t planeBytes = static_cast<size_t>(d->width) * static_cast<size_t>(d->height);
  // Decodes into a plane of its own, since the caller passes none.
  std::vector<uint8_t> scratch(planeBytes);
  DecodeFramePayload(*d, payload, static_cast<size_t>(payloadBytes), scratch.data(), planeBytes);
  // Tiles are 16 by 16, with partial ones at the edges counted whole: 100 x 50 gives 7 * 4 = 28.
  const int tiles = ((d->width + 15) / 16) * ((d->height + 15) / 16);
  return d->tilesWritten == tiles && d->tilesDamaged == 0 && !d->markerSeen ? 1 : 0;
}

int32_t Close_QN6_Decode(int32_t handle) {
  DecoderTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (!Lookup(t, handle)) return 0;
  // Destroys the decoder and frees the slot; closing the handle again then gives 0.
  t.slots[handle - 1].reset();
  return 1;
}
