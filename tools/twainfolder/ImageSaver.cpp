/*
 * Turns a transferred bitmap handle into a numbered file. Save locks the block, has ParseDib check
 * it, settles the folder through EnsureFolder, then codes the pixels as JPEG or BMP and hands a
 * writer callback to WriteNumbered. That method fills a temporary file and links it under a free
 * number. The folder and the count of skipped numbers last from one image to the next, so later
 * files follow on in the same place.
 */
#include "tools/twainfolder/ImageSaver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win/Dib.h"
#include "platform/win/Trace.h"
#include "tools/twainfolder/JpegEncoder.h"

namespace twainfolder {
namespace {

const char kDialogTitle[] = "Select a directory to save photos/AVIs,\nor choose Cancel to abort.";

// Pixels of a transferred DIB, checked against the block that holds them.
struct DibPixels {
  uint8_t* base = nullptr;  // first stored row
  int width = 0, height = 0;
  size_t stride = 0;        // bytes from one stored row to the next
  bool topDown = false;     // a negative height stores the top row first
};

// Fills `out` only once every check has passed, so a null base afterwards means the block was
// rejected.
bool ParseDib(uint8_t* block, size_t blockSize, DibPixels& out) {
  if (blockSize < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER bih;
  // Copied out rather than cast, so the block needs no particular alignment.
  std::memcpy(&bih, block, sizeof bih);
  // INT32_MIN is refused because it has no positive 32-bit counterpart to use as a height.
  if (bih.biSize < sizeof bih || bih.biSize > blockSize || bih.biBitCount != 24 || bih.biCompression != BI_RGB ||
      bih.biPlanes > 1 || bih.biWidth <= 0 || bih.biHeight == 0 || bih.biHeight == INT32_MIN || bih.biClrUsed > 256)
    return false;
  // The pixels start after the header and any colour table, at four bytes an entry.
  const size_t offset = size_t(bih.biSize) + size_t(bih.biClrUsed) * 4;
  if (offset > blockSize) return false;
  const uint64_t width = uint64_t(bih.biWidth);
  const uint64_t height = uint64_t(bih.biHeight < 0 ? -int64_t(bih.biHeight) : bih.biHeight);
  const uint64_t packed = width * 3, padded = DibStride24(bih.biWidth);
  const uint64_t room = blockSize - offset;
  // In 64 bits the product cannot overflow: both factors come from 31-bit sizes, and 3 * 2^62
  // still fits.
  if (packed * height > room) return false;
  out.base = block + offset;
  out.width = int(width);
  out.height = int(height);
  // Rows are packed unless the header says plainly that they are padded to four bytes.
  out.stride = (padded != packed && bih.biSizeImage == padded * height && padded * height <= room) ? padded : packed;
  out.topDown = bih.biHeight < 0;
  return true;
}

const uint8_t* RowTopDown(const DibPixels& d, int y) {
  // In a bottom-up image of height 4, the top row y = 0 is stored row 3.
  const int stored = d.topDown ? y : d.height - 1 - y;
  return d.base + size_t(stored) * d.stride;
}

bool WriteAll(int fd, const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (bytes > 0) {
    const ssize_t n = ::write(fd, p, bytes);
    // An interrupted write is repeated, and a short one continues from where it stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    bytes -= size_t(n);
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so even a dangling symbolic link counts as a taken name.
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

ImageSaver::ImageSaver(UserInterface& ui, std::function<LocalDate()> today) : ui_(ui), today_(std::move(today)) {}

// Cancelling the dialog does not stop the save: the dated folder then goes under the documents
// folder. On failure folder_ stays empty, so the next image asks again.
bool ImageSaver::EnsureFolder() {
  if (!folder_.empty()) return true;
  const LocalDate date = today_();
  const std::string documents = DocumentsFolder();
  std::optional<std::string> parent = ui_.ChooseFolder(kDialogTitle, documents);
  const std::string made = MakeDatedFolder(parent ? *parent : documents, date);
  if (made.empty()) {
    QnTrace("TwainFolder: no dated folder could be made under %s\n", (parent ? *parent : documents).c_str());
    return false;
  }
  folder_ = made;
  return true;
}

bool ImageSaver::WriteNumbered(uint16_t number, const char* extension, const std::function<bool(int)>& write) {
  std::string dir = folder_;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  // The temporary file lies in the target folder because link() cannot cross file systems.
  std::string temp = dir + ".twainfolder-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  // mkstemp creates the file for its owner alone; the finished image should be readable by others
  // too.
  fchmod(fd, 0644);
  bool ok = write(fd);
  // close() can report a write error that came late, so it counts as a failed write.
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // Publish under the first free number; link() never replaces a file that is already there.
  for (unsigned attempt = 0; attempt < 100000; ++attempt) {
    char name[32];
    // skipped_ carries over: if 0001 is taken, image 1 becomes 0002 and image 2 then becomes 0003.
    const unsigned n = unsigned(number) + skipped_;
    std::snprintf(name, sizeof name, "%04u.", n);
    const std::string stem = dir + name;
    // Both extensions are checked so that a JPEG and a BMP never share a number.
    if (Exists(stem + "jpg") || Exists(stem + "bmp")) {
      ++skipped_;
      continue;
    }
    const std::string target = stem + extension;
    if (::link(temp.c_str(), target.c_str()) == 0) {
      unlink(temp.c_str());
      lastFile_ = target;
      return true;
    }
    // EEXIST means the name was taken after the check above, so the next number is tried; other
    // errors end the search.
    if (errno != EEXIST) break;
    ++skipped_;
  }
  unlink(temp.c_str());
  return false;
}

bool ImageSaver::Save(HGLOBAL image, uint16_t number) {
  auto* block = static_cast<uint8_t*>(GlobalLock(image));
  bool saved = false;
  DibPixels dib;
  if (!block) {
    QnTrace("TwainFolder: image %u has no memory\n", unsigned(number));
  } else if (!ParseDib(block, GlobalSize(image), dib)) {
    QnTrace("TwainFolder: image %u is not a 24-bit bitmap that fits its block\n", unsigned(number));
  } else if (EnsureFolder()) {
    if (jpegFlag_ != 0) {
      // The encoder wants the top row first and packed rows; turn the block itself over when it
      // already is packed, as a copy costs as much memory again.
      uint8_t* pixels = dib.base;
      std::vector<uint8_t> copy;
      const size_t rowBytes = size_t(dib.width) * 3;
      if (dib.stride == rowBytes && !dib.topDown) {
        std::vector<uint8_t> row(rowBytes);
        // Swaps rows from both ends towards the middle; with an odd height the middle row stays
        // put.
        for (int i = 0; i < dib.height / 2; ++i) {
          uint8_t* a = pixels + size_t(i) * rowBytes;
          uint8_t* b = pixels + size_t(dib.height - 1 - i) * rowBytes;
          std::memcpy(row.data(), a, rowBytes);
          std::memcpy(a, b, rowBytes);
          std::memcpy(b, row.data(), rowBytes);
        }
      } else if (!(dib.stride == rowBytes && dib.topDown)) {
        copy.resize(rowBytes * size_t(dib.height));
        for (int y = 0; y < dib.height; ++y) std::memcpy(&copy[size_t(y) * rowBytes], RowTopDown(dib, y), rowBytes);
        pixels = copy.data();
      }
      std::vector<uint8_t> jpeg;
      JpegEncoder encoder;
      // Scale 256 quarters the base quantisation tables. Encode may overwrite `pixels`, which is
      // acceptable because the block is freed below.
      if (encoder.Encode(pixels, rowBytes * size_t(dib.height), 256, kJpegBgrTo422, dib.width, dib.height, jpeg)) {
        saved = WriteNumbered(number, "jpg", [&](int fd) { return WriteAll(fd, jpeg.data(), jpeg.size()); });
      } else {
        QnTrace("TwainFolder: image %u (%dx%d) cannot be coded as JPEG\n", unsigned(number), dib.width, dib.height);
      }
    } else {
      const uint64_t stride = DibStride24(dib.width);
      const uint64_t imageBytes = stride * uint64_t(dib.height);
      // 54 is the 14-byte file header plus the 40-byte info header; the total must fit the 32-bit
      // bfSize.
      if (imageBytes + 54 <= 0xFFFFFFFFu) {
        saved = WriteNumbered(number, "bmp", [&](int fd) {
          BITMAPFILEHEADER bfh{};
          // Stored little-endian, this gives the signature bytes "BM".
          bfh.bfType = 0x4D42;
          bfh.bfSize = DWORD(54 + imageBytes);
          bfh.bfOffBits = 54;
          BITMAPINFOHEADER bih{};
          bih.biSize = 40;
          bih.biWidth = dib.width;
          bih.biHeight = dib.height;
          bih.biPlanes = 1;
          bih.biBitCount = 24;
          bih.biCompression = BI_RGB;
          bih.biSizeImage = DWORD(imageBytes);
          if (!WriteAll(fd, &bfh, sizeof bfh) || !WriteAll(fd, &bih, sizeof bih)) return false;
          const size_t rowBytes = size_t(dib.width) * 3;
          if (dib.stride == stride && !dib.topDown) return WriteAll(fd, dib.base, size_t(imageBytes));
          // Rows padded to four bytes, bottom row first, as every BMP reader expects.
          std::vector<uint8_t> row(stride, 0);
          for (int y = dib.height - 1; y >= 0; --y) {
            std::memcpy(row.data(), RowTopDown(dib, y), rowBytes);
            if (!WriteAll(fd, row.data(), row.size())) return false;
          }
          return true;
        });
      }
    }
    if (!saved) QnTrace("TwainFolder: image %u was not saved\n", unsigned(number));
  }
  // base is set only for an accepted bitmap, which keeps other transfers out of the list.
  if (!saved && dib.base) unsaved_.push_back(number);
  if (block) GlobalUnlock(image);
  GlobalFree(image);
  return saved;
}

}  // namespace twainfolder
