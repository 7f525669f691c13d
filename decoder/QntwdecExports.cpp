#include "decoder/Qntwdec.h"

#include <string>
#include <vector>

#include "decoder/CameraImage.h"
#include "decoder/CodecLibrary.h"
#include "decoder/EngineChoice.h"
#include "driver/framedecoder/FrameDecoder.h"
#include "platform/module/DynamicLibrary.h"

namespace {

typedef int32_t (*IP_SetProcessingMode_t)(int32_t);
typedef HGLOBAL (*IP_hDIB_Ex_t)(const char*, IPImageInfo*, uint8_t*, int32_t);
typedef int32_t (*IP_pRGB24_Ex_t)(const char*, IPImageInfo*, uint8_t*, uint8_t*, int32_t);

const char kEngineRegistryKey[] = "SOFTWARE\\QN7310C";

int32_t g_processingMode = 0;

const void* Anchor() { return reinterpret_cast<const void*>(&QNTWDEC_SetMode); }

// Captured when the library is loaded into the process.
const std::string g_moduleFolder = QnModuleFolder(Anchor());

// Reads the file and, for a compressed one, decodes it through the codec. False when nothing can
// be processed (bad size, missing file, QNI file shorter than its header).
bool LoadImage(const char* fileName, const IPImageInfo& info, CameraImage& image) {
  if (!IsAcceptedFrameSize(info.Width, info.Height)) return false;
  const bool isQni = IsQniFileName(fileName);
  std::vector<uint8_t> bytes;
  if (!ReadCameraFileBytes(fileName, CameraFileReadLimit(isQni, info.Width, info.Height), bytes)) return false;
  if (!ParseCameraImage(bytes.data(), bytes.size(), isQni, info.Width, info.Height, image)) return false;
  if (image.NeedsCodec()) {
    uint8_t luma[64], chroma[64];
    BuildQuantTable(image.header.quality, luma);
    BuildQuantTable(image.header.quality, chroma);
    CodecLibrary codec(Anchor());
    codec.Decode(luma, chroma, info, image.payload, image.plane);  // a missing codec leaves the zeroed plane
    std::vector<uint8_t>().swap(image.payload);
  }
  return true;
}

// Loads the engine the INI names, runs `call` on it and unloads it again.
template <typename Call>
auto RunEngine(const CameraImage& image, const IPImageInfo& info, Call call) -> decltype(call(nullptr)) {
  const EngineChoice choice = ChooseEngineIni(g_moduleFolder, info.SensorId, image.header.gammaOn);
  WriteGammaScratch(image.header.gammaOn);
  const std::string engineName = ReadEngineName(choice);
  HMODULE engine = QnLoadLibrary(engineName.c_str(), Anchor());  // refuses paths and ".."
  if (!engine) return decltype(call(nullptr))();
  if (auto setMode = reinterpret_cast<IP_SetProcessingMode_t>(GetProcAddress(engine, "IP_SetProcessingMode")))
    setMode(g_processingMode);
  auto result = call(engine);
  FreeLibrary(engine);
  return result;
}

}  // namespace

int32_t QNTWDEC_SetMode(int32_t mode) {
  const int32_t previous = g_processingMode;
  g_processingMode = mode;
  return previous;
}

HGLOBAL QNTWDEC_hDIB(const char* fileName, IPImageInfo* info) {
  if (!info) return nullptr;
  CameraImage image;
  if (!LoadImage(fileName, *info, image)) return nullptr;
  return RunEngine(image, *info, [&](HMODULE engine) -> HGLOBAL {
    if (!engine) return nullptr;
    auto export_ = reinterpret_cast<IP_hDIB_Ex_t>(GetProcAddress(engine, "IP_hDIB_Ex"));
    return export_ ? export_(kEngineRegistryKey, info, image.plane.data(), image.header.quality) : nullptr;
  });
}

int32_t QNTWDEC_pRGB24(const char* fileName, IPImageInfo* info, uint8_t* rgb) {
  if (!info || !rgb) return 0;
  CameraImage image;
  if (!LoadImage(fileName, *info, image)) return 0;
  return RunEngine(image, *info, [&](HMODULE engine) -> int32_t {
    if (!engine) return 0;
    auto export_ = reinterpret_cast<IP_pRGB24_Ex_t>(GetProcAddress(engine, "IP_pRGB24_Ex"));
    return export_ ? export_(kEngineRegistryKey, info, image.plane.data(), rgb, image.header.quality) : 0;
  });
}

int32_t QNCheck_Data(const char* fileName, IPImageInfo* info) {
  if (!info || !IsAcceptedFrameSize(info->Width, info->Height)) return 0;
  // A file that is not a QNI file is a bare plane: it has no header to check.
  if (!IsQniFileName(fileName)) {
    std::vector<uint8_t> probe;
    return ReadCameraFileBytes(fileName, 1, probe) ? 1 : 0;
  }
  std::vector<uint8_t> bytes;
  if (!ReadCameraFileBytes(fileName, CameraFileReadLimit(true, info->Width, info->Height), bytes)) return 0;
  CameraImage image;
  if (!ParseCameraImage(bytes.data(), bytes.size(), true, info->Width, info->Height, image)) return 0;
  if (image.header.uncompressed) return 1;
  uint8_t luma[64], chroma[64];
  BuildQuantTable(image.header.quality, luma);
  BuildQuantTable(image.header.quality, chroma);
  CodecLibrary codec(Anchor());
  return codec.Check(luma, chroma, *info, image.payload);
}
