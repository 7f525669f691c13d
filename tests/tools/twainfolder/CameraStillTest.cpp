// Camera still files end to end: the test data source serves .QNI files made from a known scene
// through bin/libQNTWDEC.so (the codec, the engine and the shipped INI files beside it), and
// TwainFolder saves what it receives. The JPEG files are judged against the scene, the BMP files
// against the decoder's own bitmap.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "TwainFolderTestSupport.h"
#include "decoder/Qntwdec.h"
#include "tests/decoder/endtoend/CameraScene.h"
#include "platform/registry/Registry.h"
#include "platform/win/Dib.h"
#include "tools/twainfolder/TwainFolderApp.h"
#include "VynTestPaths.h"

using namespace twainfolder;
using namespace twainfolder_test;
namespace fs = std::filesystem;

namespace {

const std::string kProgramDir = VYN_PROGRAM_DIR;
constexpr int kQuality = 90;

// Measured against the scene (through the engine's tone curve, fitted): 39.1 dB at 640 x 480 and
// 37.1 dB at 320 x 240, where the frame edges weigh more; the shipped INI's false-colour
// suppression averages colour over 5 x 5, which costs about 3.5 dB on the scene's sharp colour
// edges.
constexpr double kSceneFloor = 35.0;
// Against the bitmap the source transferred, the encoder's own loss: measured 43.6 and 42.5 dB.
constexpr double kBitmapFloor = 40.5;

struct Size {
  int width, height;
};
const Size kSizes[] = {{640, 480}, {320, 240}};

// An uncompressed still file of the scene seen through the RGGB mosaic. Bytes 4 and 5 carry the
// frame size in 8-pixel units as in the camera's frame header; the data source reads the size
// from there (the decoder itself takes it from its caller).
std::vector<uint8_t> StillFile(const endtoend::Scene& scene) {
  std::vector<uint8_t> file = endtoend::QniFile(endtoend::Mosaic(scene.image, 0), true, kQuality, false);
  file[4] = uint8_t(scene.image.height / 8);
  file[5] = uint8_t(scene.image.width / 8);
  return file;
}

endtoend::RgbImage FromTopDownBgr(const std::vector<uint8_t>& bgr, int width, int height) {
  endtoend::RgbImage img;
  img.width = width;
  img.height = height;
  img.px.resize(bgr.size());
  for (size_t i = 0; i + 2 < bgr.size(); i += 3) {
    img.px[i] = bgr[i + 2];
    img.px[i + 1] = bgr[i + 1];
    img.px[i + 2] = bgr[i];
  }
  return img;
}

class CameraStills : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* needed : {"libQNTWDEC.so", "libdec_QN6.so", "libQN7310_IP.so", "QNTWDEC.INI"})
      if (!fs::exists(kProgramDir + "/" + needed)) GTEST_SKIP() << needed << " is not in the program folder";
    setenv("QN_REGISTRY_ROOT", (tmp_ / "").c_str(), 1);
    setenv("QN_TWAIN_DS_PATH", (kProgramDir + "/twain_32").c_str(), 1);
    setenv("QN_TWAIN_TEST_SCRIPT", (tmp_ / "source.script").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", tmp_.path().c_str(), 1);
    QnRegistryReload();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QN7310", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    fs::create_directory(camera_);
    fs::create_directory(out_);
    ui_.chosenFolder = out_;
    for (size_t i = 0; i < std::size(kSizes); ++i) {
      scenes_.push_back(endtoend::MakeScene(kSizes[i].width, kSizes[i].height));
      const std::vector<uint8_t> bytes = StillFile(scenes_.back());
      char name[32];
      std::snprintf(name, sizeof name, "%04zu.QNI", i);
      files_.push_back(camera_ + "/" + name);
      std::ofstream(files_.back(), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
  }

  void TearDown() override {
    if (decoder_) dlclose(decoder_);
  }

  // Runs TwainFolder with the source serving the camera folder; returns the save folder.
  std::string Run(const std::string& extraScript = "") {
    WriteFile(tmp_ / "source.script", extraScript + "folder " + camera_ + "\n");
    TwainFolderApp app(ui_);
    app.SetManagerLibraryPath(kProgramDir + "/libTWAIN_32.so");
    EXPECT_EQ(app.Run(""), 0);
    EXPECT_EQ(app.ImagesSaved(), std::size(kSizes));
    return app.Saver().SaveFolder();
  }

  // The bitmap the decoder makes of still file `i` for the source: bottom row first, B, G, R.
  std::vector<uint8_t> DecoderBitmap(size_t i) {
    if (!decoder_) decoder_ = dlopen((kProgramDir + "/libQNTWDEC.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!decoder_) return {};
    auto decode = reinterpret_cast<QNTWDEC_hDIB_t>(dlsym(decoder_, "QNTWDEC_hDIB"));
    IPImageInfo info{};
    info.Width = kSizes[i].width;
    info.Height = kSizes[i].height;
    HGLOBAL dib = decode ? decode(files_[i].c_str(), &info) : nullptr;
    if (!dib) return {};
    const auto* p = static_cast<const uint8_t*>(GlobalLock(dib));
    std::vector<uint8_t> pixels(p + sizeof(BITMAPINFOHEADER), p + GlobalSize(dib));
    while (GlobalUnlock(dib)) {
    }
    GlobalFree(dib);
    return pixels;
  }

  TempFolder tmp_;
  std::string camera_ = tmp_ / "camera", out_ = tmp_ / "photos";
  std::vector<endtoend::Scene> scenes_;
  std::vector<std::string> files_;
  RecordingUi ui_;
  void* decoder_ = nullptr;
};

TEST_F(CameraStills, AreSavedAsJpegFilesThatShowTheScene) {
  const std::string folder = Run();
  EXPECT_EQ(folder, out_ + "/" + TodayFolderName());
  ASSERT_EQ(FilesIn(folder), (std::vector<std::string>{"0000.jpg", "0001.jpg"}));
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    const Size s = kSizes[i];
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    DecodedImage jpeg;
    ASSERT_TRUE(DecodeJpeg(ReadFile(folder + "/" + FilesIn(folder)[i]), jpeg));
    EXPECT_EQ(jpeg.warnings, 0);
    ASSERT_EQ(jpeg.width, s.width);
    ASSERT_EQ(jpeg.height, s.height);
    const endtoend::RgbImage picture = FromTopDownBgr(jpeg.pixels, s.width, s.height);

    // The engine's tone curve is its own business: the scene is compared through a fitted one.
    const endtoend::Scene& scene = scenes_[i];
    const double scenePsnr = endtoend::Psnr(scene.image, picture, endtoend::FitSharedToneCurve(scene.image, picture));
    RecordProperty("scene_psnr_" + std::to_string(s.width), std::to_string(scenePsnr));
    EXPECT_GE(scenePsnr, kSceneFloor);

    // The transferred bitmap, turned top row first, against the saved file.
    const std::vector<uint8_t> bitmap = DecoderBitmap(i);
    ASSERT_EQ(bitmap.size(), size_t(s.width) * size_t(s.height) * 3);
    const endtoend::RgbImage transferred = endtoend::FromBottomUpBgr(bitmap.data(), s.width, s.height);
    const double bitmapPsnr = Psnr(transferred.px.data(), picture.px.data(), picture.px.size());
    RecordProperty("bitmap_psnr_" + std::to_string(s.width), std::to_string(bitmapPsnr));
    EXPECT_GE(bitmapPsnr, kBitmapFloor);
    std::printf("%dx%d: %.2f dB against the scene, %.2f dB against the transferred bitmap\n", s.width, s.height,
                scenePsnr, bitmapPsnr);
  }
}

TEST_F(CameraStills, AreSavedAsBmpFilesWithTheDecodersPixels) {
  const std::string folder = Run("send 108 0\n");
  ASSERT_EQ(FilesIn(folder), (std::vector<std::string>{"0000.bmp", "0001.bmp"}));
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    const std::vector<uint8_t> file = ReadFile(folder + "/" + FilesIn(folder)[i]);
    const std::vector<uint8_t> bitmap = DecoderBitmap(i);
    ASSERT_EQ(bitmap.size(), size_t(kSizes[i].width) * size_t(kSizes[i].height) * 3);
    ASSERT_EQ(file.size(), 54 + bitmap.size());
    EXPECT_TRUE(std::equal(bitmap.begin(), bitmap.end(), file.begin() + 54)) << i;
  }
}

}  // namespace
