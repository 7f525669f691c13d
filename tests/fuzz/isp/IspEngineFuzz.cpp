// libFuzzer target: one image through the second-generation engine with a random stage script
// and random values for the keys the stages read, on frames of 1 to 24 pixels a side. Each input
// runs twice from the same frame; the two outputs must be equal (an unset byte read would differ).
// Where the demosaic runs on raw stages only, a third run into a differently filled output must
// give the same bytes again: every byte written.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/isp/IspImage.h"
#include "engine/isp/IspSettings.h"

namespace {

// Keys of the stages; extend the list as stages are added.
const char* const kKeys[] = {
    "CI", "CI_A", "CI_B", "I0_A", "I0_B", "EdgeGain", "ND1_3B_2th",
    "ND1_A", "ND1_B", "ND1_C", "ND1_V", "ND1_3A_1th", "ND1_3B_1th", "ND1_3V_1th", "ND1_3A_2th",
    "ND1_3V_2th", "ND1_5A_1th", "ND1_5C_1th", "ND1_5V_1th",
    "ND2_A", "ND2_B", "ND2_C", "ND2_V", "ND2_3A_1th", "ND2_3V_1th", "ND2_3D_1th_A", "ND2_3D_1th_B",
    "ND2_3D_1th_C", "ND2_5A_1th", "ND2_5C_1th", "ND2_5D_2th_A", "ND2_5D_2th_B", "ND2_5D_2th_C",
    "ND1D2_3V_1th", "ND1D2_3V_1th_A", "ND1D2_3V_1th_B", "ND1D2_3V_1th_C", "ND1D2_3V_2th",
    "ND1D2_5V_1th", "ND1D2_5V_1th_A", "ND1D2_5V_1th_B", "ND1D2_5V_1th_C", "ND1D2_5V_2th",
    "NL3D1_V", "NL3D1_D", "NL5D1_V", "NL5D1_D", "NL3D2_V", "NL3D2_D", "NL5D2_V", "NL5D2_D",
    "NB0_A", "O0_A", "G0", "E0_A", "E0_B", "E0_C", "E0_D", "E0_E", "E0_F",
    "H0_A", "H0_B", "H0_C", "H0_D", "H1_A", "H1_B", "HQ", "HG",
    "B0_A", "B0_B", "B0_C", "B0_D", "B0_E", "B1_A", "B1_B", "B2_A", "B3_A",
    "L0_A", "L0_B", "L1_A", "L1_C", "L1_D", "L2_A", "L2_B", "L2_E", "L3_A", "L3_F", "L3_G", "L4_A",
    "L4_I", "L4_J", "L5_A", "L5_K", "L5_L", "L6_A", "L6_M", "L7_A", "L7_B", "L7_C", "L7_N", "L7_O",
    "L8_A", "L8_N", "L8_O", "L9_A", "L9_P", "AWBbDebug", "A",
    "C0_A", "C1_A", "C1_B", "C1_E", "C1_I", "S0_A", "S0_B", "LS_0",
    "D0_A", "D0_B", "D1_A", "D1_B", "D1_C", "D1_D", "D2_A", "D2_B", "D3_A", "D4_A", "D5_A", "D5_B",
    "D6_A", "D6_B", "D7_A", "D8_A", "D9_A", "D10_A", "D10_B", "D11_A", "D0_AF_A", "D1_FF_B", "D2_F_A", "D2_F_AB",
};
const char* const kCommonKeys[] = {"BPC Th", "H", "H1", "A", "B", "C1_A", "C1_F", "CS0_A", "CS0_D", "CS1_B", "LS_C",
                                   "Brightness", "Contrast",
                                   "CS1_E", "LS_A", "LS_B", "LS_D", "LS_E", "NLS_0", "NLS_G", "NCS0_0",
                                   "NCS1_5", "NCS2_255", "NCS1_191"};
const char* const kValues[] = {
    "0", "1", "2", "-1", "3", "5.0", "0.5", "-5", "16", "255", "1000", "46341", "-46341", "100000000",
    "2147483647", "-2147483648", "99999999999", "nan", "inf", "-inf", "1e400", "abc", "", " 7", "9", "10",
};

struct Folder {
  Folder() {
    char pattern[] = "/tmp/qnisp-fuzz-XXXXXX";
    path = std::string(mkdtemp(pattern)) + "/";
    setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    std::ofstream(path + "QNISP.INI") << "[SensorType]\n1=Fuzz.INI\n";
    SetMasterIniPath(path + "QNISP.INI");
  }
  std::string path;
};

// Codes that read and write the raw plane only.
bool IsRawPlaneStage(int code) {
  switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 44: case 47: case 52: case 66: case 68:
    case 71: case 72: case 73: case 74: case 75: case 77: case 78: case 79: case 80:
      return true;
    default:
      return false;
  }
}

struct Reader {
  const uint8_t* data;
  size_t size, pos = 0;
  uint8_t Next() { return pos < size ? data[pos++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folder folder;
  if (size < 8) return 0;
  Reader in{data, size};
  IPImageInfo info{};
  info.Width = 1 + in.Next() % 24;
  info.Height = 1 + in.Next() % 24;
  info.BayerPhase = in.Next() % 6;  // 4 and 5 are not phases
  info.SensorId = 1;
  info.ExposureIndex = 48;
  info.SceneVariant = in.Next() % 4;
  const uint8_t flagByte = in.Next();
  info.ContinueAwb = flagByte % 3 == 0 ? 17 : flagByte % 3;  // white-balance series: start, next, none
  const uint8_t modeByte = in.Next();
  SetProcessingMode((modeByte & 1) ? (modeByte >> 1) - 64 : 0);
  const int quality = static_cast<int8_t>(in.Next()) * 3;

  std::string section = "[48]\n";
  const int codes = in.Next() % 10;
  // Whether the first demosaic follows raw-plane stages only, so that nothing before it reads
  // the output plane.
  bool demosaicFromRaw = false, rawOnly = true;
  const bool leadingDemosaic = (in.Next() & 1) != 0;  // half the scripts start with it
  for (int i = 0; i < codes; ++i) {
    const int code = i == 0 && leadingDemosaic ? 6 : 1 + in.Next() % 84;
    section += "f" + std::to_string(i) + "=" + std::to_string(code) + "\n";
    if (code == 6 && rawOnly) demosaicFromRaw = true;
    if (code != 6 && !IsRawPlaneStage(code)) rawOnly = false;
    if (code == 6) rawOnly = false;
  }
  const int keys = in.Next() % 12;
  std::string common = "[common]\n";
  for (int i = 0; i < keys; ++i) {
    const uint8_t which = in.Next();
    const char* value = kValues[in.Next() % (sizeof kValues / sizeof *kValues)];
    const char* key = kKeys[which % (sizeof kKeys / sizeof *kKeys)];
    if (which % 4 != 3 && std::strcmp(key, "CI") == 0) demosaicFromRaw = false;  // may name no method
    if (which % 4 == 3)
      common += std::string(kCommonKeys[which % (sizeof kCommonKeys / sizeof *kCommonKeys)]) + "=" + value + "\n";
    else
      section += std::string(key) + "=" + value + "\n";
  }
  std::ofstream(folder.path + "Fuzz.INI", std::ios::trunc) << common << section;

  const size_t pixels = static_cast<size_t>(info.Width) * info.Height;
  std::vector<uint8_t> frame(pixels);
  const size_t rest = size - in.pos;
  for (size_t i = 0; i < pixels; ++i) frame[i] = rest ? data[in.pos + i % rest] : static_cast<uint8_t>(i * 37);

  std::vector<uint8_t> raw1 = frame, raw2 = frame;
  std::vector<uint8_t> rgb1(pixels * 3, 0x5A), rgb2(pixels * 3, 0x5A);
  // Both runs start without stored series gains, which the first would otherwise leave.
  const std::string scratch = folder.path + "qn7310/QN.TXT";
  unlink(scratch.c_str());
  ProcessIspImage(&info, raw1.data(), rgb1.data(), quality);
  unlink(scratch.c_str());
  ProcessIspImage(&info, raw2.data(), rgb2.data(), quality);
  if (rgb1 != rgb2 || raw1 != raw2) __builtin_trap();
  if (demosaicFromRaw && info.BayerPhase < 4) {
    std::vector<uint8_t> raw3 = frame, rgb3(pixels * 3, 0xA5);
    unlink(scratch.c_str());
    ProcessIspImage(&info, raw3.data(), rgb3.data(), quality);
    if (rgb3 != rgb1) __builtin_trap();
  }
  return 0;
}
