// Camera still files to pictures through the real libraries, as the TWAIN source would use them:
// libQNTWDEC.so loaded with dlopen from a private copy of the program folder (its libraries and
// the shipped INI files), QN.TXT in a private scratch folder. A known scene is mosaicked for each
// Bayer phase, written as uncompressed and compressed QNI files of each camera frame size, and
// the decoded pictures are judged against the scene.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "decoder/Qntwdec.h"
#include "tests/decoder/endtoend/CameraScene.h"
#include "platform/win/Dib.h"
#include "platform/win/GlobalMemory.h"
#include "VynTestPaths.h"

namespace fs = std::filesystem;
using namespace endtoend;

namespace {

// The INI files the program folder ships for QNTWDEC and both engines.
const char* const kShippedIni[] = {"QNTWDEC.INI", "QN7310.INI", "QNISP.INI", "QNISP-GOn.INI", "Unknown.INI"};

constexpr int kQuality = 90;

// About 2.5 dB below the lowest PSNR measured over every size, phase, form and engine (37.7 dB,
// QNISP's linear 5x5 method at 160 x 120; the frame edges and the patch edges cost the most).
// Compression at this quality costs less than 0.1 dB.
constexpr double kPsnrFloor = 35.0;
// Inside a flat patch (8 pixels in from its edges, beyond the reach of the demosaic windows) no
// channel strays from its mean by more than the mean's own rounding. Patch edges lie on the
// compression tiles, so compression adds nothing here either ...
constexpr int kFlatTolerance = 1;
// ... and the channel means of a grey patch stay within this many levels of each other.
constexpr double kGreyTolerance = 2.0;
// The first engine's false-colour step (on in the shipped INI) goes through a fixed-point
// luma/chroma round trip that itself moves a grey's channels up to 3 levels apart (grey 100
// comes back as 99, 98, 100).
constexpr double kFalseColourGreyShift = 3.0;
constexpr int kPatchInset = 8;

struct EngineCase {
  const char* engine;  // library stem, as QNTWDEC's INI names it
  int width, height;
};

class CameraFolder {
 public:
  CameraFolder() {
    char pattern[] = "/tmp/qn-endtoend-XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
    fs::create_directory(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    for (const auto& entry : fs::directory_iterator(VYN_PROGRAM_DIR)) {
      const std::string name = entry.path().filename().string();
      // libqnplatform.so stays shared with this program: one allocator for GlobalFree.
      if (entry.is_regular_file() && name.rfind("lib", 0) == 0 && entry.path().extension() == ".so" &&
          name != "libqnplatform.so")
        fs::copy_file(entry.path(), dir_ / name);
    }
    for (const char* ini : kShippedIni) {
      const fs::path shipped = fs::path(VYN_PROGRAM_DIR) / ini;
      if (fs::exists(shipped)) fs::copy_file(shipped, dir_ / ini);
      else missing_.push_back(ini);
    }
  }
  ~CameraFolder() {
    if (lib_) dlclose(lib_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Empty when every shipped INI file was found in the program folder.
  const std::vector<std::string>& MissingIni() const { return missing_; }
  const fs::path& Dir() const { return dir_; }

  bool Load() {
    lib_ = dlopen((dir_ / "libQNTWDEC.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib_) return false;
    hDib = reinterpret_cast<QNTWDEC_hDIB_t>(dlsym(lib_, "QNTWDEC_hDIB"));
    pRgb = reinterpret_cast<QNTWDEC_pRGB24_t>(dlsym(lib_, "QNTWDEC_pRGB24"));
    return hDib && pRgb;
  }

  // Makes `engine` the only engine in the folder, so a wrong choice cannot pass unnoticed. The
  // shipped QNTWDEC.INI names QN7310_IP; QNISP is chosen by per-sensor files, as an installation
  // that wants it for a sensor would do.
  void UseEngine(const std::string& engine, int sensor) {
    for (const char* other : {"QN7310_IP", "QNISP"})
      if (engine != other) fs::remove(dir_ / (std::string("lib") + other + ".so"));
    if (engine == "QN7310_IP") return;
    for (const char* gamma : {"GOn", "GOff"}) {
      const std::string section = std::to_string(sensor) + "." + gamma;
      std::ofstream(dir_ / ("QNTWDEC-" + section + ".INI")) << "[" << section << "]\nENGINE=" << engine << ".DLL\n";
    }
  }

  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (dir_ / name).string();
  }

  // Chooses the first engine's demosaic method in the tuning section of sensor 0, with the
  // contrast stretch, saturation and false-colour suppression after it off so that the picture
  // shows the method alone.
  void SetMethod(int method) {
    std::ifstream in(dir_ / "QN7310.INI");
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::string ini = text.str();
    const size_t key = ini.find("PH_BAR_INTERPOLATE=", ini.find("\n[0]"));
    ini.replace(key, ini.find('\n', key) - key, "PH_BAR_INTERPOLATE=" + std::to_string(method));
    const size_t order = ini.find("PH_HS_Priority=", ini.find("\n[0]"));
    ini.replace(order, ini.find('\n', order) - order, "PH_HS_Priority=2");
    const size_t fcs = ini.find("PH_FCS=", ini.find("\n[0]"));
    ini.replace(fcs, ini.find('\n', fcs) - fcs, "PH_FCS=0");
    std::ofstream(dir_ / "QN7310.INI", std::ios::trunc) << ini;
  }

  QNTWDEC_hDIB_t hDib = nullptr;
  QNTWDEC_pRGB24_t pRgb = nullptr;

 private:
  fs::path dir_;
  void* lib_ = nullptr;
  std::vector<std::string> missing_;
};

IPImageInfo Info(int w, int h, int phase, int exposureIndex) {
  IPImageInfo info{};
  info.Width = w;
  info.Height = h;
  info.BayerPhase = phase;
  info.ExposureIndex = exposureIndex;
  return info;
}

// Decodes `file` through QNTWDEC_hDIB, checks the bitmap block and its header, and returns the
// picture; the pixels of QNTWDEC_pRGB24 must be the same bytes.
RgbImage DecodeAndCheck(CameraFolder& folder, const std::string& file, IPImageInfo info) {
  const int w = info.Width, h = info.Height;
  const size_t imageBytes = static_cast<size_t>(w) * h * 3;
  IPImageInfo first = info;
  HGLOBAL dib = folder.hDib(file.c_str(), &first);
  if (!dib) {
    ADD_FAILURE() << "no bitmap";
    return RgbImage{};
  }
  EXPECT_EQ(GlobalSize(dib), sizeof(BITMAPINFOHEADER) + imageBytes);
  const auto* hdr = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  EXPECT_EQ(hdr->biSize, 40u);
  EXPECT_EQ(hdr->biWidth, w);
  EXPECT_EQ(hdr->biHeight, h);  // positive: bottom-up
  EXPECT_EQ(hdr->biPlanes, 1);
  EXPECT_EQ(hdr->biBitCount, 24);
  EXPECT_EQ(hdr->biCompression, BI_RGB);
  EXPECT_EQ(hdr->biSizeImage, imageBytes);
  EXPECT_EQ(hdr->biXPelsPerMeter, 3937);
  EXPECT_EQ(hdr->biYPelsPerMeter, 3937);
  EXPECT_EQ(hdr->biClrUsed, 0u);
  const uint8_t* px = reinterpret_cast<const uint8_t*>(hdr + 1);
  RgbImage picture = FromBottomUpBgr(px, w, h);

  std::vector<uint8_t> rgb(imageBytes);
  IPImageInfo second = info;
  EXPECT_EQ(folder.pRgb(file.c_str(), &second, rgb.data()), 1);
  EXPECT_EQ(std::memcmp(rgb.data(), px, imageBytes), 0) << "QNTWDEC_pRGB24 differs from the bitmap";

  // The engine hands the block over with its filling lock still held: ours, then that one.
  EXPECT_NE(GlobalUnlock(dib), FALSE);
  EXPECT_EQ(GlobalUnlock(dib), FALSE);
  EXPECT_EQ(GlobalFree(dib), nullptr);
  return picture;
}

class CameraFiles : public testing::TestWithParam<EngineCase> {};

TEST_P(CameraFiles, EveryPhaseUncompressedAndCompressedGivesTheScene) {
  const EngineCase c = GetParam();
  CameraFolder folder;
  ASSERT_FALSE(folder.Dir().empty());
  ASSERT_TRUE(folder.MissingIni().empty()) << "not in the program folder: " << folder.MissingIni().front();
  if (!fs::exists(folder.Dir() / (std::string("lib") + c.engine + ".so"))) GTEST_SKIP() << c.engine << " not built";
  folder.UseEngine(c.engine, 0);
  ASSERT_TRUE(folder.Load()) << dlerror();

  const Scene scene = MakeScene(c.width, c.height);
  const int exposures[4] = {0, 48, 133, 255};  // each its own tuning section of QNISP
  for (int phase = 0; phase < 4; ++phase) {
    const std::vector<uint8_t> raw = Mosaic(scene.image, phase);
    for (int compressed = 0; compressed < 2; ++compressed) {
      const bool gammaOn = (phase & 1) != 0;  // both engine-choice sections and both QNISP tunings
      SCOPED_TRACE(testing::Message() << c.engine << " " << c.width << "x" << c.height << " phase " << phase
                                      << (compressed ? " compressed" : " uncompressed"));
      const std::vector<uint8_t> bytes =
          compressed ? QniFile(CompressPlane(raw, c.width, c.height, phase, kQuality), false, kQuality, gammaOn)
                     : QniFile(raw, true, kQuality, gammaOn);
      const std::string file = folder.WriteFile("still.QNI", bytes);
      const RgbImage picture =
          DecodeAndCheck(folder, file, Info(c.width, c.height, phase, exposures[phase]));
      ASSERT_EQ(picture.px.size(), scene.image.px.size());

      const std::vector<double> curve = FitSharedToneCurve(scene.image, picture);
      const double psnr = Psnr(scene.image, picture, curve);
      std::printf("%-9s %3dx%-3d phase %d %-12s PSNR %.2f dB\n", c.engine, c.width, c.height, phase,
                  compressed ? "compressed" : "uncompressed", psnr);
      EXPECT_GE(psnr, kPsnrFloor);

      double greyLevel[3] = {0, 0, 0};
      int greys = 0;
      for (const Patch& p : scene.patches) {
        const PatchStats st = MeasurePatch(picture, p, kPatchInset);
        EXPECT_LE(st.worstDeviation, kFlatTolerance) << "patch at x " << p.x0;
        if (!p.neutral) continue;
        const double greyTolerance =
            kGreyTolerance + (std::string(c.engine) == "QN7310_IP" ? kFalseColourGreyShift : 0.0);
        EXPECT_NEAR(st.mean[0], st.mean[1], greyTolerance) << "grey " << int(p.g);
        EXPECT_NEAR(st.mean[2], st.mean[1], greyTolerance) << "grey " << int(p.g);
        greyLevel[greys++] = st.mean[1];
      }
      // A fitted curve would excuse a blank or flattened picture: the greys must stay apart.
      ASSERT_EQ(greys, 3);
      EXPECT_LT(greyLevel[0], greyLevel[1]);
      EXPECT_LT(greyLevel[1], greyLevel[2]);
      EXPECT_GE(greyLevel[2] - greyLevel[0], 64.0);
    }
  }
}

const EngineCase kEngineCases[] = {
    {"QN7310_IP", 640, 480}, {"QN7310_IP", 352, 288}, {"QN7310_IP", 320, 240}, {"QN7310_IP", 176, 144},
    {"QN7310_IP", 160, 120}, {"QNISP", 640, 480},     {"QNISP", 352, 288},     {"QNISP", 320, 240},
    {"QNISP", 176, 144},     {"QNISP", 160, 120},
};

std::string CaseName(const testing::TestParamInfo<EngineCase>& info) {
  return std::string(info.param.engine) + "_" + std::to_string(info.param.width) + "x" +
         std::to_string(info.param.height);
}

INSTANTIATE_TEST_SUITE_P(Engines, CameraFiles, testing::ValuesIn(kEngineCases), CaseName);

// Bayer phases the camera never sends: both engines give a well-formed, defined picture (the same
// bytes on every run, so nothing uninitialised shows through) and read nothing outside a buffer.
class OutOfRangePhase : public testing::TestWithParam<const char*> {};

TEST_P(OutOfRangePhase, GivesAWellFormedDefinedPicture) {
  const std::string engine = GetParam();
  CameraFolder folder;
  ASSERT_FALSE(folder.Dir().empty());
  if (!fs::exists(folder.Dir() / ("lib" + engine + ".so"))) GTEST_SKIP() << engine << " not built";
  folder.UseEngine(engine, 0);
  ASSERT_TRUE(folder.Load()) << dlerror();

  const int w = 176, h = 144;
  const Scene scene = MakeScene(w, h);
  const std::vector<uint8_t> raw = Mosaic(scene.image, 0);
  const std::string plain = folder.WriteFile("plain.QNI", QniFile(raw, true, kQuality, false));
  const std::string packed =
      folder.WriteFile("packed.QNI", QniFile(CompressPlane(raw, w, h, 0, kQuality), false, kQuality, false));
  for (int phase : {4, 5, 7, 127, 128, 255, 256, -1, INT_MIN}) {
    for (const std::string& file : {plain, packed}) {
      SCOPED_TRACE(testing::Message() << engine << " phase " << phase << " " << file);
      const RgbImage a = DecodeAndCheck(folder, file, Info(w, h, phase, 0));
      const RgbImage b = DecodeAndCheck(folder, file, Info(w, h, phase, 0));
      EXPECT_EQ(a.px, b.px);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, OutOfRangePhase, testing::Values("QN7310_IP", "QNISP"));

// Every demosaic method of the first engine through the real libraries: each camera frame size,
// the phases taken in turn, the method chosen in the shipped sensor INI's tuning section.
class DemosaicMethods : public testing::TestWithParam<int> {};

TEST_P(DemosaicMethods, EveryFrameSizeGivesTheScene) {
  const int method = GetParam();
  CameraFolder folder;
  ASSERT_FALSE(folder.Dir().empty());
  if (!fs::exists(folder.Dir() / "libQN7310_IP.so")) GTEST_SKIP() << "QN7310_IP not built";
  folder.UseEngine("QN7310_IP", 0);
  folder.SetMethod(method);
  ASSERT_TRUE(folder.Load()) << dlerror();
  const int sizes[5][2] = {{640, 480}, {352, 288}, {320, 240}, {176, 144}, {160, 120}};
  for (int s = 0; s < 5; ++s) {
    const int w = sizes[s][0], h = sizes[s][1], phase = (method + s) % 4;
    SCOPED_TRACE(testing::Message() << "method " << method << " " << w << "x" << h << " phase " << phase);
    const Scene scene = MakeScene(w, h);
    const std::string file = folder.WriteFile("still.QNI", QniFile(Mosaic(scene.image, phase), true, kQuality, false));
    const RgbImage picture = DecodeAndCheck(folder, file, Info(w, h, phase, 0));
    ASSERT_EQ(picture.px.size(), scene.image.px.size());
    const double psnr = Psnr(scene.image, picture, FitSharedToneCurve(scene.image, picture));
    std::printf("QN7310_IP method %2d %3dx%-3d phase %d PSNR %.2f dB\n", method, w, h, phase, psnr);
    EXPECT_GE(psnr, kPsnrFloor);
  }
}

INSTANTIATE_TEST_SUITE_P(QN7310_IP, DemosaicMethods, testing::Range(0, 15));

}  // namespace
