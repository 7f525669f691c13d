/*
 * Turns one image entry of the script into a global-memory DIB. LoadAsDib picks the route:
 * synthetic, BMP and JPEG pictures become a BgrImage that MakeDib copies behind a header, while a
 * camera file goes to the decoder library, whose handle is returned as it comes. The BMP and JPEG
 * loaders compare the size a header declares with the bytes in the file before they allocate
 * pixels. A failure on any route reaches the caller as a null handle.
 */
#include "sim/twainsource/ImageLoader.h"

#include <dlfcn.h>
#include <strings.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <jpeglib.h>

#include "engine/common/IPImageInfo.h"
#include "platform/win/Dib.h"

namespace twainsource {
namespace {

bool HasExtension(const std::string& path, const char* ext) {
  const size_t n = std::strlen(ext);
  return path.size() > n && strcasecmp(path.c_str() + path.size() - n, ext) == 0;
}

// mgr has to stay the first member: libjpeg hands back a pointer to it, and OnJpegError casts that
// pointer to the whole struct to find the jump buffer.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default handler ends the process; the jump
// brings control back to LoadJpeg instead.
void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// No image the source serves is larger than this; a header may declare anything.
constexpr uint64_t kMaxServedImageBytes = uint64_t(1) << 30;

// Puts the file position back afterwards, since the decoder goes on reading from the same FILE.
long FileBytes(FILE* file) {
  const long at = std::ftell(file);
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(file);
  std::fseek(file, at, SEEK_SET);
  return size;
}

// Huffman coding spends at least one bit on every block's DC value, so a file smaller than one bit a
// block cannot hold the size its header declares (arithmetic coding has no such floor).
bool DeclaredSizeFits(const jpeg_decompress_struct& info, long fileBytes) {
  if (info.image_width == 0 || info.image_height == 0 || fileBytes < 0) return false;
  // Widened to 64 bits first: 65535 x 65535 x 3 is about 12.9 billion and would wrap in 32 bits,
  // slipping under the limit.
  if (uint64_t(info.image_width) * info.image_height * 3 > kMaxServedImageBytes) return false;
  if (info.arith_code) return true;
  uint64_t blocks = 0;
  // A grey 640 x 480 picture has 80 x 60 = 4800 blocks, so a file under 600 bytes is refused.
  for (int c = 0; c < info.num_components; ++c)
    blocks += uint64_t(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
  return blocks <= uint64_t(fileBytes) * 8;
}

uint32_t ReadLe32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Camera still files carry the frame size in 8-pixel units at bytes 5 (width) and 4 (height).
HGLOBAL LoadCameraFile(const std::string& path, const std::vector<std::string>& folders) {
  uint8_t header[16];
  {
    std::ifstream f(path, std::ios::binary);
    if (!f.read(reinterpret_cast<char*>(header), sizeof header)) return nullptr;
  }
  for (const std::string& folder : folders) {
    // The name is appended directly, so each folder must end in a slash. The first library that
    // loads settles the result: if it lacks the function or cannot decode, null is returned
    // without trying the later folders.
    void* lib = dlopen((folder + "libQNTWDEC.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) continue;
    using DecodeFn = HGLOBAL (*)(const char*, IPImageInfo*);
    auto decode = reinterpret_cast<DecodeFn>(dlsym(lib, "QNTWDEC_hDIB"));
    HGLOBAL dib = nullptr;
    if (decode) {
      IPImageInfo info{};
      // A byte of 80 stands for 640 pixels; a zero in either byte leaves the decoder uncalled.
      info.Width = header[5] * 8;
      info.Height = header[4] * 8;
      if (info.Width > 0 && info.Height > 0) dib = decode(path.c_str(), &info);
    }
    dlclose(lib);
    return dib;
  }
  return nullptr;
}

}  // namespace

BgrImage SyntheticImage(int width, int height, const std::string& pattern, unsigned seed) {
  BgrImage img;
  img.width = width;
  img.height = height;
  img.pixels.resize(size_t(width) * size_t(height) * 3);
  uint32_t state = seed * 2654435761u + 1;
  uint8_t* p = img.pixels.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, p += 3) {
      if (pattern == "noise") {
        for (int c = 0; c < 3; ++c) {
          state = state * 1664525u + 1013904223u;
          // The low bits of a generator of this kind repeat after short periods, so the top byte
          // is taken. The same seed gives the same picture.
          p[c] = uint8_t(state >> 24);
        }
      } else if (pattern == "flat") {
        p[0] = p[1] = p[2] = 128;
      } else {
        // Any pattern name other than "noise" and "flat" ends up here. A width or height of 1
        // would divide by zero, hence the tests.
        p[0] = uint8_t(width > 1 ? x * 255 / (width - 1) : 0);
        p[1] = uint8_t(height > 1 ? y * 255 / (height - 1) : 0);
        p[2] = uint8_t((x + y + int(seed) * 37) & 0xff);
      }
    }
  }
  return img;
}

bool LoadBmp(const std::string& path, BgrImage& out) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // 54 bytes are the 14-byte file header plus the 40-byte info header, so the fixed offsets read
  // below all exist.
  if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t offBits = ReadLe32(&data[10]);
  const int32_t width = int32_t(ReadLe32(&data[18]));
  const int32_t rawHeight = int32_t(ReadLe32(&data[22]));
  const uint16_t bits = uint16_t(data[28] | data[29] << 8);
  const uint32_t compression = ReadLe32(&data[30]);
  // INT32_MIN has no positive counterpart, so negating it in the next step would overflow.
  if (bits != 24 || compression != BI_RGB || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return false;
  const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
  // File rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, stored as 16.
  const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  // Dividing the bytes left by the stride avoids a product of stride and height that could
  // overflow; offBits is checked first so that the subtraction cannot wrap.
  if (offBits > data.size() || (data.size() - offBits) / stride < size_t(height)) return false;
  out.width = width;
  out.height = height;
  out.pixels.resize(size_t(width) * 3 * size_t(height));
  for (int32_t r = 0; r < height; ++r) {
    const int32_t src = rawHeight > 0 ? r : height - 1 - r;  // out is bottom row first
    std::memcpy(&out.pixels[size_t(r) * size_t(width) * 3], &data[offBits + size_t(src) * stride], size_t(width) * 3);
  }
  return true;
}

bool LoadJpeg(const std::string& path, BgrImage& out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // Has to come after the header is read, which fills in the sizes, and before the pixel buffer is
  // sized from them.
  if (!DeclaredSizeFits(info, FileBytes(file))) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return false;
  }
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  out.width = int(info.output_width);
  out.height = int(info.output_height);
  out.pixels.resize(size_t(out.width) * size_t(out.height) * 3);
  while (info.output_scanline < info.output_height) {
    // The decoder delivers the top row first: at height 480, scanline 0 goes to row 479 of the
    // buffer.
    JSAMPROW row = &out.pixels[size_t(out.height - 1 - int(info.output_scanline)) * size_t(out.width) * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return true;
}

HGLOBAL MakeDib(const BgrImage& image) {
  const size_t bytes = image.pixels.size();
  HGLOBAL h = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + bytes);
  if (!h) return nullptr;
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  BITMAPINFOHEADER bih{};
  bih.biSize = sizeof bih;
  bih.biWidth = image.width;
  bih.biHeight = image.height;
  bih.biPlanes = 1;
  bih.biBitCount = 24;
  bih.biCompression = BI_RGB;
  bih.biSizeImage = DWORD(bytes);
  std::memcpy(p, &bih, sizeof bih);
  if (bytes) std::memcpy(p + sizeof bih, image.pixels.data(), bytes);
  GlobalUnlock(h);
  return h;
}

HGLOBAL LoadAsDib(const ScriptImage& image, const std::vector<std::string>& libraryFolders) {
  BgrImage img;
  if (image.file.empty()) {
    if (image.width <= 0 || image.height <= 0) return nullptr;
    return MakeDib(SyntheticImage(image.width, image.height, image.pattern, image.seed));
  }
  if (HasExtension(image.file, ".qni")) return LoadCameraFile(image.file, libraryFolders);
  // A file with any extension other than .qni and .bmp is tried as a JPEG.
  const bool ok = HasExtension(image.file, ".bmp") ? LoadBmp(image.file, img) : LoadJpeg(image.file, img);
  return ok ? MakeDib(img) : nullptr;
}

}  // namespace twainsource
