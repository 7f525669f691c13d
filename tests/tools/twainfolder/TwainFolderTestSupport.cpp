/*
 * Backs the tests with real files and a small JPEG reader. A TempFolder owns a fresh directory for
 * its lifetime, and the free functions read, write and list what lies there. DecodeJpeg turns
 * libjpeg's fatal errors into a false return by jumping back out of the library, while
 * JpegSegments walks the raw marker structure without decoding.
 */
#include "TwainFolderTestSupport.h"

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

namespace twainfolder_test {
namespace {

// mgr must stay the first member: libjpeg hands back only a pointer to it, and OnError casts that
// pointer to the whole struct to reach jump.
struct ErrorManager {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
// libjpeg requires error_exit not to return, so this leaves by longjmp to the setjmp in
// DecodeJpeg.
void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void Silent(j_common_ptr, int level) {
  (void)level;
}

}  // namespace

TempFolder::TempFolder() {
  // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "h7test-XXXXXX").string();
  path_ = mkdtemp(pattern.data());
}

TempFolder::~TempFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool DecodeJpeg(const std::vector<uint8_t>& data, DecodedImage& out, bool asYCbCr) {
  jpeg_decompress_struct info;
  ErrorManager err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnError;
  err.mgr.emit_message = Silent;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  // The output colour space must be chosen after the header is read, which sets a default, and
  // before decompression starts. One-component files keep that default.
  if (info.num_components == 3) info.out_color_space = asYCbCr ? JCS_YCbCr : JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  out.width = int(info.output_width);
  out.height = int(info.output_height);
  out.components = info.output_components;
  out.pixels.resize(size_t(out.width) * size_t(out.height) * size_t(out.components));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &out.pixels[size_t(info.output_scanline) * size_t(out.width) * size_t(out.components)];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  out.warnings = err.mgr.num_warnings;
  jpeg_destroy_decompress(&info);
  return true;
}

double Psnr(const uint8_t* a, const uint8_t* b, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  // Identical buffers would divide by zero, so they score a fixed 99. A difference of 1 in every
  // byte gives a mean square of 1 and about 48.1 dB.
  if (sum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

std::vector<std::pair<uint8_t, std::vector<uint8_t>>> JpegSegments(const std::vector<uint8_t>& file) {
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> segments;
  size_t p = 2;
  while (p + 4 <= file.size() && file[p] == 0xFF) {
    const uint8_t marker = file[p + 1];
    // The big-endian length counts its own two bytes but not the marker. A length of 16 therefore
    // means 14 payload bytes, with the next marker 18 bytes further on.
    const size_t length = size_t(file[p + 2]) << 8 | file[p + 3];
    if (p + 2 + length > file.size()) break;
    segments.emplace_back(marker, std::vector<uint8_t>(file.begin() + long(p + 4), file.begin() + long(p + 2 + length)));
    p += 2 + length;
    // Entropy-coded data follows the SOS header, and it is not laid out in segments.
    if (marker == 0xDA) break;
  }
  return segments;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string TodayFolderName() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return buf;
}

}  // namespace twainfolder_test
