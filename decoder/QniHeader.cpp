/*
 * Decodes the header's bit fields and recognises QNI files by name alone.
 */
#include "decoder/QniHeader.h"

#include <cstring>
#include <strings.h>

QniHeader ParseQniHeader(const uint8_t header[kQniHeaderBytes]) {
  QniHeader h;
  h.gammaOn = (header[1] & 0x10) != 0;
  h.uncompressed = (header[3] & 0x80) != 0;
  // A byte 3 of 0xD0 means uncompressed with quality 0x50, which is 80.
  h.quality = header[3] & 0x7F;
  h.payloadUnits = (static_cast<uint32_t>(header[6]) << 8) | header[7];
  return h;
}

bool IsQniFileName(const char* fileName) {
  if (!fileName) return false;
  const size_t n = std::strlen(fileName);
  return n >= 4 && strcasecmp(fileName + n - 4, ".qni") == 0;
}
