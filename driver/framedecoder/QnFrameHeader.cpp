/*
 * Unpacks the camera's fixed-layout header into plain fields; when it returns false, the caller's
 * header is left untouched.
 */
#include "driver/framedecoder/QnFrameHeader.h"

bool ParseQnFrameHeader(const uint8_t* data, size_t size, QnFrameHeader& header) {
  if (!data || size < kQnFrameHeaderBytes || data[0] != 'Q' || data[1] != 'N') return false;
  header.uncompressed = (data[2] & 0x80) != 0;
  header.height = data[4] * 8;
  header.width = data[5] * 8;
  // Bytes 0x01, 0x02 give 258 x 512 = 132096.
  header.payloadBytes = ((static_cast<uint32_t>(data[6]) << 8) | data[7]) * 512u;
  header.bayerPhase = data[11] & 0x0F;
  header.quality = data[13];
  return true;
}
