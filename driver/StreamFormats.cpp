// The capture pin's RGB24 formats per chip variant, the format check and the data intersection.
#include <cstring>

#include "driver/CameraDevice.h"

namespace qn7310c {
namespace {
// Holds the fixed list of picture formats and answers questions about it. SelectFormatList picks
// the list for the chip, and the other functions work on that choice through one shared pointer
// and count, so it belongs before them. IsOfferedFormat judges a complete format, while
// IntersectFormat turns a data range that a client picked from the list into a complete format.
constexpr LONGLONG kMinFrameInterval = 400000;
// Frame times count units of 100 ns: 400000 is 40 ms, or 25 frames a second, and 1666667 is about
// 6 frames a second.
constexpr LONGLONG kMaxFrameInterval = 1666667;

KS_DATARANGE_VIDEO MakeFormat(int w, int h) {
  KS_DATARANGE_VIDEO f;
  // Clears padding as well as fields, which matters because IntersectFormat compares ConfigCaps
  // byte by byte.
  std::memset(&f, 0, sizeof f);
  f.DataRange.FormatSize = sizeof(KS_DATARANGE_VIDEO);
  // 640 x 480 gives 921600 bytes. No row padding is counted: the widths in use all give rows that
  // are a multiple of 4 bytes, and a new width must do so too.
  f.DataRange.SampleSize = ULONG(w * h * 3);
  f.DataRange.MajorFormat = KSDATAFORMAT_TYPE_VIDEO;
  f.DataRange.SubFormat = MEDIASUBTYPE_RGB24;
  f.DataRange.Specifier = KSDATAFORMAT_SPECIFIER_VIDEOINFO;
  f.bFixedSizeSamples = 1;
  f.bTemporalCompression = 1;
  f.StreamDescriptionFlags = KS_VIDEOSTREAM_CAPTURE;
  KS_VIDEO_STREAM_CONFIG_CAPS& c = f.ConfigCaps;
  c.guid = KSDATAFORMAT_SPECIFIER_VIDEOINFO;
  // Input, cropping and output share one size, so a format offers neither scaling nor cropping.
  c.InputSize = c.MinCroppingSize = c.MaxCroppingSize = c.MinOutputSize = c.MaxOutputSize = SIZE_K{w, h};
  c.CropGranularityX = c.CropGranularityY = c.CropAlignX = c.CropAlignY = 1;
  c.OutputGranularityX = c.OutputGranularityY = 1;
  c.MinFrameInterval = kMinFrameInterval;
  c.MaxFrameInterval = kMaxFrameInterval;
  c.MinBitsPerSecond = c.MaxBitsPerSecond = w * h * 24 * 30;
  KS_VIDEOINFOHEADER& v = f.VideoInfoHeader;
  v.dwBitRate = uint32_t(w * h * 3 * 30);
  v.AvgTimePerFrame = kMinFrameInterval;
  v.bmiHeader.biSize = sizeof(KS_BITMAPINFOHEADER);
  v.bmiHeader.biWidth = w;
  v.bmiHeader.biHeight = h;
  v.bmiHeader.biPlanes = 1;
  v.bmiHeader.biBitCount = 24;
  v.bmiHeader.biCompression = KS_BI_RGB;
  v.bmiHeader.biSizeImage = uint32_t(w * h * 3);
  return f;
}

KS_DATARANGE_VIDEO gFormatsCD[3] = {MakeFormat(640, 480), MakeFormat(320, 240), MakeFormat(160, 120)};
KS_DATARANGE_VIDEO gFormatsB[2] = {MakeFormat(352, 288), MakeFormat(176, 144)};
KS_DATARANGE_VIDEO* gFormats = gFormatsCD;
ULONG gFormatCount = 3;
}  // namespace

// Any variant other than 2 gets the three-entry list. Pointer and count must change together, or
// FormatAt would check an index against the wrong list.
void SelectFormatList(int chipVariant) {
  if (chipVariant == 2) {
    gFormats = gFormatsB;
    gFormatCount = 2;
  } else {
    gFormats = gFormatsCD;
    gFormatCount = 3;
  }
}

ULONG FormatCount() { return gFormatCount; }
const KS_DATARANGE_VIDEO* FormatAt(ULONG index) { return index < gFormatCount ? &gFormats[index] : nullptr; }

// The length is checked before the cast, so the header fields can be read. Size, type and image
// bytes must equal an entry of the current list; the frame interval may be anything in the range.
bool IsOfferedFormat(ULONG streamNumber, const KSDATAFORMAT* format, ULONG formatBytes) {
  if (streamNumber != 0 || !format || formatBytes < sizeof(KS_DATAFORMAT_VIDEOINFOHEADER)) return false;
  auto* v = reinterpret_cast<const KS_DATAFORMAT_VIDEOINFOHEADER*>(format);
  // A frame interval outside the offered range (0 above all) would divide the picture numbers by it.
  LONGLONG interval = v->VideoInfoHeader.AvgTimePerFrame;
  if (interval < kMinFrameInterval || interval > kMaxFrameInterval) return false;
  if (v->VideoInfoHeader.bmiHeader.biSize != sizeof(KS_BITMAPINFOHEADER)) return false;
  for (ULONG i = 0; i < gFormatCount; ++i) {
    const KS_DATARANGE_VIDEO& f = gFormats[i];
    if (IsEqualGUID(f.DataRange.MajorFormat, format->MajorFormat) &&
        IsEqualGUID(f.DataRange.SubFormat, format->SubFormat) &&
        IsEqualGUID(f.DataRange.Specifier, format->Specifier) &&
        f.VideoInfoHeader.bmiHeader.biWidth == v->VideoInfoHeader.bmiHeader.biWidth &&
        f.VideoInfoHeader.bmiHeader.biHeight == v->VideoInfoHeader.bmiHeader.biHeight &&
        f.VideoInfoHeader.bmiHeader.biSizeImage == v->VideoInfoHeader.bmiHeader.biSizeImage)
      return true;
  }
  return false;
}

// A client first passes a buffer of one ULONG to learn the size, then a buffer of at least that
// size to get the format. The range must repeat a listed entry, capabilities included, but may
// choose its own frame interval.
NTSTATUS IntersectFormat(STREAM_DATA_INTERSECT_INFO* info, ULONG* bytes) {
  *bytes = 0;
  if (info->StreamNumber != 0 || !info->DataRange) return STATUS_NO_MATCH;
  auto* range = reinterpret_cast<const KS_DATARANGE_VIDEO*>(info->DataRange);
  if (range->DataRange.FormatSize != sizeof(KS_DATARANGE_VIDEO)) return STATUS_NO_MATCH;
  const KS_DATARANGE_VIDEO* match = nullptr;
  for (ULONG i = 0; i < gFormatCount && !match; ++i) {
    const KS_DATARANGE_VIDEO& f = gFormats[i];
    if (IsEqualGUID(f.DataRange.MajorFormat, range->DataRange.MajorFormat) &&
        IsEqualGUID(f.DataRange.SubFormat, range->DataRange.SubFormat) &&
        IsEqualGUID(f.DataRange.Specifier, range->DataRange.Specifier) &&
        f.bFixedSizeSamples == range->bFixedSizeSamples && f.bTemporalCompression == range->bTemporalCompression &&
        f.StreamDescriptionFlags == range->StreamDescriptionFlags &&
        f.MemoryAllocationFlags == range->MemoryAllocationFlags &&
        std::memcmp(&f.ConfigCaps, &range->ConfigCaps, sizeof f.ConfigCaps) == 0)
      match = &f;
  }
  if (!match) return STATUS_NO_MATCH;
  // The range is a fixed-size structure: only the bitmap header it holds can be copied out.
  if (range->VideoInfoHeader.bmiHeader.biSize != sizeof(KS_BITMAPINFOHEADER)) return STATUS_NO_MATCH;
  LONGLONG interval = range->VideoInfoHeader.AvgTimePerFrame;
  if (interval < match->ConfigCaps.MinFrameInterval || interval > match->ConfigCaps.MaxFrameInterval)
    return STATUS_NO_MATCH;
  ULONG needed = sizeof(KSDATAFORMAT) + KS_VIDEOINFOHEADER_FIXED + range->VideoInfoHeader.bmiHeader.biSize;
  if (info->SizeOfDataFormatBuffer == sizeof(ULONG)) {
    std::memcpy(info->DataFormatBuffer, &needed, sizeof needed);
    *bytes = sizeof(ULONG);
    return STATUS_SUCCESS;
  }
  if (info->SizeOfDataFormatBuffer < needed) return STATUS_BUFFER_TOO_SMALL;
  auto* out = static_cast<KS_DATAFORMAT_VIDEOINFOHEADER*>(info->DataFormatBuffer);
  std::memcpy(&out->DataFormat, &range->DataRange, sizeof(KSDATAFORMAT));
  // The copied header still carries the size of the larger data range structure.
  out->DataFormat.FormatSize = needed;
  std::memcpy(&out->VideoInfoHeader, &range->VideoInfoHeader, KS_VIDEOINFOHEADER_FIXED + sizeof(KS_BITMAPINFOHEADER));
  KS_BITMAPINFOHEADER& b = out->VideoInfoHeader.bmiHeader;
  // Rows are rounded up to 4 bytes: 176 pixels of 24 bits are 4224 bits, or 528 bytes. A negative
  // height marks a top-down picture, so its magnitude is used.
  ULONG row = ((ULONG(b.biBitCount) * ULONG(b.biWidth) + 31) / 32) * 4;
  b.biSizeImage = row * ULONG(b.biHeight < 0 ? -b.biHeight : b.biHeight);
  out->DataFormat.SampleSize = b.biSizeImage;
  *bytes = needed;
  return STATUS_SUCCESS;
}

}  // namespace qn7310c
