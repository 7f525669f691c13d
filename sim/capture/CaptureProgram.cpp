// Opens the camera's capture stream the way a capture application does and writes the frames it
// receives as PNG files, so that a person can look at what the camera delivers.
//   qn7310c-capture [--frames N] [--size WxH] [--variant 0|1|2] [--real] [--out DIR]
// Raw or compressed frames follow the driver's registry setting "Quality" (128 and above: raw).
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "driver/CameraDevice.h"
#include "platform/usb/UsbPort.h"
#include "sim/camera/SimCamera.h"

namespace {

bool WritePng(const std::string& path, const uint8_t* bgr, int w, int h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp, so a failure in a png call further
  // down also lands in this branch, which frees the structures and closes the file.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    // With h = 480, picture row 0 is read from driver row 479; the inner loop then swaps B, G, R
    // into the R, G, B order that PNG stores.
    const uint8_t* src = bgr + size_t(h - 1 - y) * w * 3;  // the driver's rows are bottom-up
    for (int x = 0; x < w; ++x) {
      row[x * 3] = src[x * 3 + 2];
      row[x * 3 + 1] = src[x * 3 + 1];
      row[x * 3 + 2] = src[x * 3];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so a full disk can show up here first and
  // has to count as a failed write.
  return std::fclose(f) == 0;
}

int Usage() {
  std::fprintf(stderr, "usage: qn7310c-capture [--frames N] [--size WxH] [--variant 0|1|2] [--real] [--out DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 10, width = 640, height = 480, variant = 0;
  bool real = false;
  std::string out = ".";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    // An option that takes a value matches only when another argument follows, so a trailing
    // "--frames" falls through to Usage. A --size that does not parse ends there too, because a
    // still holds "--size" and matches none of the later branches.
    if (a == "--frames" && more) frames = std::atoi(argv[++i]);
    else if (a == "--size" && more && std::sscanf(argv[++i], "%dx%d", &width, &height) == 2) {}
    else if (a == "--variant" && more) variant = std::atoi(argv[++i]);
    else if (a == "--real") real = true;
    else if (a == "--out" && more) out = argv[++i];
    else return Usage();
  }
  // atoi gives 0 for text that is no number, so "--frames abc" is refused here.
  if (frames < 1 || variant < 0 || variant > 2) return Usage();
  std::error_code error;
  std::filesystem::create_directories(out, error);
  if (error || !std::filesystem::is_directory(out)) {
    std::fprintf(stderr, "cannot make the folder %s: %s\n", out.c_str(),
                 error ? error.message().c_str() : "a file of that name is in the way");
    return 1;
  }
  if (real) qnk::SetClockMode(qnk::ClockMode::Real);
  qnk::SleepMs(1);  // count this thread for the kernel clock before the bus starts
  // Stays 1 through each early way out of the block; only a loop that wrote all the requested
  // frames sets it to 0.
  int status = 1;
  {
    // The port keeps a pointer to the camera, so the camera is declared first and, as locals die
    // in reverse order, outlives the port.
    SimCamera camera({variant, 0, 0x0208, 0, true});
    UsbPort port(&camera, UsbSpeed::High);
    qnk::StreamClass& sc = qnk::StreamClass::get();
    DRIVER_OBJECT driver{};
    qn7310c::DriverEntry(&driver, nullptr);
    if (!NT_SUCCESS(sc.initializeDevice(port.deviceObject()))) {
      std::fprintf(stderr, "the camera did not start\n");
      return 1;
    }
    const HW_STREAM_DESCRIPTOR* desc = sc.streamDescriptor();
    const KS_DATARANGE_VIDEO* range = nullptr;
    std::string offered;
    // The loop goes on after a match so that offered lists each size for the error message; if two
    // entries have the wanted size, the later one is used.
    for (ULONG i = 0; desc && i < desc->StreamInfo.NumberOfFormatArrayEntries; ++i) {
      auto* r = reinterpret_cast<const KS_DATARANGE_VIDEO*>(desc->StreamInfo.StreamFormatsArray[i]);
      const auto& header = r->VideoInfoHeader.bmiHeader;
      if (header.biWidth == width && header.biHeight == height) range = r;
      offered += (offered.empty() ? "" : ", ") + std::to_string(header.biWidth) + "x" + std::to_string(header.biHeight);
    }
    if (!range) {
      std::fprintf(stderr, "the camera offers no %dx%d format; it offers %s (--size WxH)\n", width, height,
                   offered.c_str());
    } else {
      KS_DATAFORMAT_VIDEOINFOHEADER format{};
      format.DataFormat = range->DataRange;
      // The size copied along with the data range describes the range structure, so it is replaced
      // by the size of the format structure passed to openStream.
      format.DataFormat.FormatSize = sizeof format;
      format.VideoInfoHeader = range->VideoInfoHeader;
      if (NT_SUCCESS(sc.openStream(format)) && NT_SUCCESS(sc.setState(KSSTATE_PAUSE)) &&
          NT_SUCCESS(sc.setState(KSSTATE_RUN))) {
        const ULONG bytes = ULONG(width) * ULONG(height) * 3;
        int written = 0, empty = 0;
        // Reads stay queued, as a capture application keeps them, so no frame arrives unread.
        constexpr int kReadsInFlight = 3;
        std::vector<std::vector<uint8_t>> buffers(kReadsInFlight, std::vector<uint8_t>(bytes));
        std::deque<std::pair<decltype(sc.submitRead(nullptr, 0)), uint8_t*>> reads;
        for (auto& b : buffers) reads.emplace_back(sc.submitRead(b.data(), bytes), b.data());
        int64_t start = qnk::KernelTimeMs();
        // Empty reads do not count as frames, so the number of reads is bounded as well: with the
        // default 10 frames the loop gives up after 40 reads.
        for (int n = 0; written < frames && n < frames * 4; ++n) {
          // Reads are taken in the order they were queued, each paired with its buffer so that the
          // buffer can be queued again below.
          auto [read, data] = reads.front();
          reads.pop_front();
          if (!sc.wait(*read, 10000)) {
            std::fprintf(stderr, "no frame within 10 s\n");
            break;
          }
          // Only a read filled to the last byte is a picture, 921600 bytes at 640 x 480; a partly
          // filled one is counted with the empty reads.
          const bool full = read->streamHeader()->DataUsed == bytes;
          if (full) {
            char name[64];
            std::snprintf(name, sizeof name, "/frame%04d.png", written);
            if (!WritePng(out + name, data, width, height)) {
              std::fprintf(stderr, "cannot write %s%s\n", out.c_str(), name);
              break;
            }
            ++written;
          } else {
            ++empty;
          }
          // The buffer goes back to the driver only now, after the PNG is written; queued earlier,
          // it could be overwritten by the next frame while WritePng still reads it.
          reads.emplace_back(sc.submitRead(data, bytes), data);
        }
        int64_t elapsed = qnk::KernelTimeMs() - start;
        // Elapsed time comes from the kernel clock, so the rate is in virtual time unless --real
        // is given: 50 frames in 2000 ms print as 25.0.
        std::printf("%d frames written, %d empty reads, %.1f frames per second (%s time)\n", written, empty,
                    elapsed > 0 ? written * 1000.0 / double(elapsed) : 0.0, real ? "real" : "virtual");
        status = written == frames ? 0 : 1;
        sc.setState(KSSTATE_STOP);
        // Reads left in the queue still point into buffers, so each gets a second to finish and is
        // cancelled otherwise, before buffers goes out of scope.
        for (auto& pending : reads)
          if (!sc.wait(*pending.first, 1000)) sc.cancel(*pending.first);
      }
      sc.closeStream();
    }
    sc.uninitializeDevice();
  }
  return status;
}
