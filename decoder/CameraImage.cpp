/*
 * Turns the bytes of a camera file into a CameraImage. A caller gets the read limit for the file
 * kind and frame size, reads up to that many bytes, then parses them with the same kind and size.
 * Missing samples stay zero, so a truncated file still gives a full-size plane.
 */
#include "decoder/CameraImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr size_t kRawPlaneOffset = 5;
constexpr int kMaxSide = 16384;
}  // namespace

bool IsAcceptedFrameSize(int width, int height) {
  return width >= 8 && height >= 8 && width <= kMaxSide && height <= kMaxSide && width % 2 == 0 && height % 2 == 0;
}

// For 640 x 480 this is 5 + 307200 = 307205 bytes for a bare plane, and 16 + 65535 * 512 =
// 33553936 for a QNI file, where the largest payload outweighs the plane.
size_t CameraFileReadLimit(bool isQni, int width, int height) {
  const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (!isQni) return kRawPlaneOffset + plane;
  return kQniHeaderBytes + std::max(plane, static_cast<size_t>(0xFFFF) * kQniPayloadUnit);
}

bool ParseCameraImage(const uint8_t* data, size_t size, bool isQni, int width, int height, CameraImage& out) {
  if (!IsAcceptedFrameSize(width, height)) return false;
  out = CameraImage();
  out.isQni = isQni;
  const size_t planeBytes = static_cast<size_t>(width) * static_cast<size_t>(height);
  out.plane.assign(planeBytes, 0);
  if (!isQni) {
    if (size > kRawPlaneOffset)
      std::memcpy(out.plane.data(), data + kRawPlaneOffset, std::min(planeBytes, size - kRawPlaneOffset));
    return true;
  }
  if (size < kQniHeaderBytes) return false;
  out.header = ParseQniHeader(data);
  const uint8_t* body = data + kQniHeaderBytes;
  const size_t available = size - kQniHeaderBytes;
  if (out.header.uncompressed) {
    std::memcpy(out.plane.data(), body, std::min(planeBytes, available));
  } else {
    // The header may declare more than the file holds: 4 units mean 2048 bytes, but only the bytes
    // present are copied.
    const size_t declared = static_cast<size_t>(out.header.payloadUnits) * kQniPayloadUnit;
    out.payload.assign(body, body + std::min(declared, available));
  }
  return true;
}

bool ReadCameraFileBytes(const char* fileName, size_t maxBytes, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (!fileName || !fileName[0]) return false;
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the regular-file check then
  // refuses it.
  const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  const size_t want = std::min(maxBytes, static_cast<size_t>(st.st_size));
  bytes.resize(want);
  size_t got = 0;
  // A read may return fewer bytes than asked for, so it repeats until done, retrying after a
  // signal.
  while (got < want) {
    const ssize_t n = ::read(fd, bytes.data() + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  ::close(fd);
  return true;
}
