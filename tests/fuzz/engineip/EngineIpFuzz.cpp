// libFuzzer target: the first engine's IP_pRGB24_Ex on small frames of any size and phase, with
// the tuning values that steer the demosaic, the noise filters and the edge step taken from the
// input. The output buffer has exactly the size the export promises to fill, so ASan sees any
// write beyond it.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/common/IPImageInfo.h"
#include "engine/ip/EngineState.h"

extern "C" int32_t IP_pRGB24_Ex(const char* key, IPImageInfo* info, uint8_t* raw, uint8_t* rgb, int32_t quality);

namespace {

std::string gFolder;

// Reads the input front to back; bytes past its end read as 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<int32_t>(v);
  }
  // A setting: mostly small values near the useful range, sometimes any 32-bit value.
  int32_t Setting() {
    const uint8_t kind = Byte();
    if (kind & 0x80) return Int();
    return static_cast<int32_t>(static_cast<int8_t>(Byte())) * (kind & 0x7F);
  }
  const uint8_t* Rest(size_t& n) const {
    n = pos_ < size_ ? size_ - pos_ : 0;
    return data_ + pos_;
  }

 private:
  const uint8_t* data_;
  size_t size_, pos_ = 0;
};

// INI keys whose values come from the input, in this order.
const char* const kKeys[] = {"PH_BAR_INTERPOLATE", "PH_CI_K1",         "PH_CI_K2",       "PH_CI_R",
                             "PH_CI_NR",           "PH_CI_MS",         "PH_CI_FE",       "PH_CI_SR",
                             "NR_Type",            "PH_EdgeEnhanceType", "PH_SensorCorrection", "PH_AM",
                             "PH_DefectClass",     "PH_RetinexDomain", "PH_GGNA",        "PH_VD_iterate",
                             "PH_AutoOB",          "PH_AwbMinRGain",   "PH_AwbMaxBGain", "PH_Saturation",
                             "PG",                 "CSP_a_I",          "Lens_d",         "PH_D_M_GR",
                             "NR_Type0",           "NR_Type1",         "PH_NR_Iterate0", "PH_FCS",
                             "PH_Edge",            "PH_ESLevel",       "PH_MaxEdgeAddIn", "PH_SmoothSigma",
                             "PH_SmoothRadius",    "PH_SmoothMaxDiff", "PH_SmoothSigma0", "PH_SmoothRadius0",
                             "PH_SmoothSigma1",    "PH_SmoothRadius1", "PH_Ar",          "PH_Sr",
                             "PH_Br",              "PH_SOG"};
// Keys of the white balance's light table.
const char* const kTableKeys[] = {"NL", "style", "L0_GR", "L0_RG", "CR"};
// Ring weights of the noise filters, in the exposure section of the frame (exposure index 0).
const char* const kRingKeys[] = {"rs", "r0w", "r1w", "r2w", "r3w"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/qn-ip-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) abort();
  gFolder = pattern;
  setenv("QN_REGISTRY_ROOT", (gFolder + "/registry").c_str(), 1);
  // White-balance series go to a state folder of the run; nothing is written elsewhere.
  setenv("XDG_STATE_HOME", (gFolder + "/state").c_str(), 1);
  unsetenv("QN_DUMP_DIR");
  AttachEngine(gFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  IPImageInfo info = {};
  info.Width = in.Byte() % 24 + 1;
  info.Height = in.Byte() % 24 + 1;
  info.BayerPhase = static_cast<int8_t>(in.Byte());
  info.SensorId = 1;
  const int32_t quality = in.Byte();
  info.ContinueAwb = (in.Byte() & 1) ? 1 : 17;

  std::string ini = "[1]\nPH_Resize=0\n";
  for (const char* key : kKeys) ini += std::string(key) + "=" + std::to_string(in.Setting()) + "\n";
  ini += "[AWB]\n";
  for (const char* key : kTableKeys) ini += std::string(key) + "=" + std::to_string(in.Setting()) + "\n";
  ini += "[1.0]\n";
  for (const char* key : kRingKeys) ini += std::string(key) + "=" + std::to_string(in.Setting()) + "\n";
  std::ofstream(gFolder + "/QN7310.ini", std::ios::trunc) << ini;

  const size_t pixels = static_cast<size_t>(info.Width) * info.Height;
  std::vector<uint8_t> raw(pixels);
  size_t n;
  const uint8_t* rest = in.Rest(n);
  for (size_t i = 0; i < pixels; ++i) raw[i] = n ? rest[i % n] : static_cast<uint8_t>(i * 37);
  // Two runs into buffers of different filling give the same bytes: every byte is written and
  // nothing depends on memory the call did not set. The stored gains are reset between them.
  std::vector<uint8_t> first;
  for (uint8_t fill : {0x00, 0xFF}) {
    ::unlink((gFolder + "/state/qn7310/white-balance.ini").c_str());
    IPImageInfo run = info;
    std::vector<uint8_t> frame = raw, rgb(pixels * 3, fill);
    if (IP_pRGB24_Ex("SOFTWARE\\QN7310C", &run, frame.data(), rgb.data(), quality) != 1) __builtin_trap();
    if (fill == 0x00) first = rgb;
    else if (rgb != first) __builtin_trap();
  }
  return 0;
}
