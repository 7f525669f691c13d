// QNTWDEC as its caller sees it: loaded with dlopen from a private folder that holds copies of
// the program folder's libraries, INI files written there, QN.TXT in a private scratch folder.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "decoder/Qntwdec.h"
#include "driver/framedecoder/FrameDecoder.h"
#include "tests/driver/framedecoder/TileColumnEncoder.h"
#include "platform/win/Dib.h"
#include "platform/win/GlobalMemory.h"
#include "VynTestPaths.h"

namespace fs = std::filesystem;

namespace {

struct FrameSize {
  int w, h;
};
// Widths and heights are all multiples of 16, so the scenes can go to EncodeFrame without added
// rows.
const FrameSize kCameraSizes[] = {{640, 480}, {320, 240}, {352, 288}, {176, 144}};

// Puts a 16-byte header before the body. Byte 1 carries gamma in bit 4, and byte 3 the
// uncompressed flag in bit 7 above seven bits of quality: uncompressed at quality 70 is 0x80 |
// 0x46 = 0xC6. Bytes 6 and 7 hold the length in 512-byte units, high byte first, so 300 units
// become 01 2C. The length is passed apart from the body so that a test can claim a wrong one.
std::vector<uint8_t> QniFile(const std::vector<uint8_t>& body, bool uncompressed, int quality, bool gamma,
                             size_t units) {
  std::vector<uint8_t> f(16 + body.size(), 0);
  std::copy(body.begin(), body.end(), f.begin() + 16);
  f[0] = 'Q';
  f[1] = gamma ? 0x10 : 0;
  f[3] = static_cast<uint8_t>((uncompressed ? 0x80 : 0) | (quality & 0x7F));
  f[6] = static_cast<uint8_t>(units >> 8);
  f[7] = static_cast<uint8_t>(units);
  return f;
}

// Gives each test its own folder of libraries, which it may change freely. SetUp ends with Load,
// yet the tests write INI files and add or remove engines and the codec afterwards, so they rely
// on QNTWDEC finding those during its calls.
class Qntwdec : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/qntwdec-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "run");
    // The XDG specification wants the runtime folder to be accessible to its owner alone. The
    // variable is set before Load, so the library does not see the user's own folder.
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    for (const auto& entry : fs::directory_iterator(VYN_PROGRAM_DIR)) {
      const std::string name = entry.path().filename().string();
      // Takes names that begin with lib and end in .so, so a versioned name such as libx.so.1 is
      // passed over. libqnplatform.so is not copied because the test frees blocks that the library
      // allocated, and both must use one allocator.
      if (entry.is_regular_file() && name.rfind("lib", 0) == 0 && name.size() > 3 &&
          name.compare(name.size() - 3, 3, ".so") == 0 && name != "libqnplatform.so")
        fs::copy_file(entry.path(), dir_ / name);
    }
    fs::copy_file(QN_PROBE_ENGINE, dir_ / "libQNPROBE.so");
    Load();
  }
  // Also runs when an assertion stopped SetUp, hence the check of lib_. The error_code overload
  // keeps a failed removal from throwing.
  void TearDown() override {
    if (lib_) dlclose(lib_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void Load() {
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test. RTLD_LOCAL
    // keeps the library's symbols out of the global scope; the tests reach them through dlsym.
    lib_ = dlopen((dir_ / "libQNTWDEC.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    check_ = reinterpret_cast<QNCheck_Data_t>(dlsym(lib_, "QNCheck_Data"));
    setMode_ = reinterpret_cast<QNTWDEC_SetMode_t>(dlsym(lib_, "QNTWDEC_SetMode"));
    hDib_ = reinterpret_cast<QNTWDEC_hDIB_t>(dlsym(lib_, "QNTWDEC_hDIB"));
    pRgb_ = reinterpret_cast<QNTWDEC_pRGB24_t>(dlsym(lib_, "QNTWDEC_pRGB24"));
    ASSERT_TRUE(check_ && setMode_ && hDib_ && pRgb_);
  }

  // Replaces the whole file, so a second call with the same name drops the earlier section. The
  // temporary stream closes at the end of the statement, which puts the text on disk before the
  // next decode.
  void WriteIni(const std::string& name, const std::string& section, const std::string& engine) {
    std::ofstream(dir_ / name) << "[" << section << "]\nENGINE=" << engine << "\n";
  }
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (dir_ / name).string();
  }
  // Reads the file anew on each call and gives an empty string when it does not exist, so a search
  // in it then fails.
  std::string ScratchText() {
    std::ifstream in(dir_ / "run" / "qn7310" / "QN.TXT");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static IPImageInfo Info(int w, int h, int phase, int sensor = 0) {
    // The braces zero the fields not set below.
    IPImageInfo info{};
    info.Width = w;
    info.Height = h;
    info.BayerPhase = phase;
    info.SensorId = sensor;
    return info;
  }

  // The plane the probe engine received, top row first; empty when no DIB came back.
  struct ProbeResult {
    std::vector<uint8_t> plane;
    BITMAPINFOHEADER header{};
  };
  // Calls QNTWDEC_hDIB and turns the probe's bottom-up picture back into the plane: row y of the
  // bitmap is row Height - 1 - y of the plane. The probe writes each sample three times, so the
  // first byte of a pixel is enough. The record is taken by value, so changes made to it by the
  // library do not reach the caller.
  ProbeResult RunProbe(const std::string& file, IPImageInfo info) {
    ProbeResult r;
    HGLOBAL h = hDib_(file.c_str(), &info);
    if (!h) return r;
    const auto* hdr = static_cast<const BITMAPINFOHEADER*>(GlobalLock(h));
    r.header = *hdr;
    EXPECT_EQ(GlobalSize(h), 40u + 3u * info.Width * info.Height);
    const uint8_t* px = reinterpret_cast<const uint8_t*>(hdr + 1);
    r.plane.resize(static_cast<size_t>(info.Width) * info.Height);
    for (int y = 0; y < info.Height; ++y)
      for (int x = 0; x < info.Width; ++x)
        r.plane[static_cast<size_t>(info.Height - 1 - y) * info.Width + x] = px[(static_cast<size_t>(y) * info.Width + x) * 3];
    // The probe engine returns the block with its own lock still held, so the count is two here.
    // The first call drops the lock taken above; the second must reach zero, for which
    // GlobalUnlock returns FALSE. An extra or missing lock in QNTWDEC would show here.
    GlobalUnlock(h);
    EXPECT_EQ(GlobalUnlock(h), FALSE);
    // GlobalFree returns null on success.
    EXPECT_EQ(GlobalFree(h), nullptr);
    return r;
  }

  fs::path dir_;
  void* lib_ = nullptr;
  QNCheck_Data_t check_ = nullptr;
  QNTWDEC_SetMode_t setMode_ = nullptr;
  QNTWDEC_hDIB_t hDib_ = nullptr;
  QNTWDEC_pRGB24_t pRgb_ = nullptr;
};

TEST_F(Qntwdec, EveryCameraSizeAndPhaseCompressedAndUncompressed) {
  WriteIni("QNTWDEC.INI", "0.GOff", "QNPROBE.DLL");
  for (const FrameSize& s : kCameraSizes) {
    for (int phase = 0; phase < 4; ++phase) {
      SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " phase " << phase);
      const auto scene = testkit::MakeScene(s.w, s.h, phase, static_cast<unsigned>(s.w + phase));
      const auto enc = testkit::EncodeFrame(scene, s.w, s.h, phase, 70, 16, 512);
      const std::string packed = WriteFile("c.QNI", QniFile(enc.payload, false, 70, false, enc.payload.size() / 512));
      const std::string plain = WriteFile("u.QNI", QniFile(scene, true, 70, false, 0));

      // Even a good file is answered with 0 when no image record is given.
      EXPECT_EQ(check_(packed.c_str(), nullptr), 0);
      IPImageInfo info = Info(s.w, s.h, phase);
      EXPECT_EQ(check_(packed.c_str(), &info), 1);
      EXPECT_EQ(check_(plain.c_str(), &info), 1);

      ProbeResult c = RunProbe(packed, info);
      ASSERT_EQ(c.plane.size(), scene.size());
      EXPECT_EQ(c.header.biSize, 40u);
      EXPECT_EQ(c.header.biWidth, s.w);
      EXPECT_EQ(c.header.biHeight, s.h);
      EXPECT_EQ(c.header.biBitCount, 24);
      EXPECT_EQ(c.header.biXPelsPerMeter, 70);  // the header's quality reaches the engine
      int worst = 0;
      // Compression loses detail, so the plane is compared with enc.expected and not with the
      // scene, and one level of difference is allowed. The uncompressed plane below must match
      // byte for byte.
      for (size_t i = 0; i < scene.size(); ++i) worst = std::max(worst, std::abs(c.plane[i] - enc.expected[i]));
      EXPECT_LE(worst, 1);

      ProbeResult u = RunProbe(plain, info);
      EXPECT_EQ(u.plane, scene);

      // The caller supplies the buffer, three bytes a pixel. At 640 x 480 its first byte comes
      // from sample 479 * 640 = 306560 of the scene.
      std::vector<uint8_t> rgb(static_cast<size_t>(s.w) * s.h * 3, 0);
      EXPECT_EQ(pRgb_(plain.c_str(), &info, rgb.data()), 1);
      EXPECT_EQ(rgb[0], scene[static_cast<size_t>(s.h - 1) * s.w]);  // bottom row first
    }
  }
}

TEST_F(Qntwdec, EngineChoiceFollowsSensorLowByteAndGammaFlag) {
  const auto scene = testkit::MakeScene(32, 32, 0, 1);
  std::vector<uint8_t> copy = scene;
  const std::string gammaOn = WriteFile("g1.qni", QniFile(scene, true, 40, true, 0));
  const std::string gammaOff = WriteFile("g0.Qni", QniFile(scene, true, 40, false, 0));
  // Named for the cut INI entry further down: QNPROBE and eight X make 15 characters, which leaves
  // nothing of the extension.
  fs::copy_file(dir_ / "libQNPROBE.so", dir_ / "libQNPROBEXXXXXXXX.so");

  // No INI at all: the default engine, which is not in this folder.
  fs::remove(dir_ / "libQN7310_IP.so");
  EXPECT_TRUE(RunProbe(gammaOff, Info(32, 32, 0)).plane.empty());

  WriteIni("QNTWDEC-44.GOn.INI", "44.GOn", "QNPROBE.DLL");
  WriteIni("QNTWDEC-44.GOff.INI", "44.GOff", "QNPROBEXXXXXXXXX.DLL");  // 20 characters, cut to 15
  // The same section in the general file names an engine that does not exist. A picture for sensor
  // 44 therefore proves that the per-sensor file comes first.
  WriteIni("QNTWDEC.INI", "44.GOff", "nothing.dll");

  // Sensor 300 is 0x12C and its low byte 0x2C is 44, so the files for 44 apply. The .qni and .Qni
  // names also show that the case of the extension does not matter.
  ProbeResult on = RunProbe(gammaOn, Info(32, 32, 0, 300));
  EXPECT_EQ(on.plane, scene);
  EXPECT_EQ(on.header.biClrUsed, 300u);  // the record reaches the engine unchanged
  EXPECT_NE(ScratchText().find("Gamma=1"), std::string::npos) << ScratchText();

  ProbeResult off = RunProbe(gammaOff, Info(32, 32, 0, 300));
  EXPECT_EQ(off.plane, scene);
  EXPECT_NE(ScratchText().find("Gamma=0"), std::string::npos) << ScratchText();

  // Sensor 45 has no file of its own: QNTWDEC.INI, whose section is for 44 only -> default engine.
  EXPECT_TRUE(RunProbe(gammaOff, Info(32, 32, 0, 45)).plane.empty());
  WriteIni("QNTWDEC.INI", "45.GOff", "QNPROBE.DLL");
  EXPECT_EQ(RunProbe(gammaOff, Info(32, 32, 0, 45)).plane, scene);
}

TEST_F(Qntwdec, EngineNamesThatLeaveTheFolderAreRefused) {
  const std::string file = WriteFile("a.QNI", QniFile(testkit::MakeScene(16, 16, 0, 1), true, 50, false, 0));
  fs::create_directory(dir_ / "sub");
  // A real engine in the subfolder makes the test meaningful: if the path were followed, this
  // library would load and give a picture.
  fs::copy_file(dir_ / "libQNPROBE.so", dir_ / "sub" / "libQNPROBE.so");
  for (const char* name : {"../QNPROBE.DLL", "sub/QNPROBE.DLL", "sub\\QNPROBE.DLL", "/tmp/x.so", ""}) {
    WriteIni("QNTWDEC.INI", "0.GOff", name);
    // Without the default engine a fallback cannot produce a picture either. From the second pass
    // on the file is already gone, which fs::remove reports without throwing.
    fs::remove(dir_ / "libQN7310_IP.so");
    IPImageInfo info = Info(16, 16, 0);
    EXPECT_EQ(hDib_(file.c_str(), &info), nullptr) << name;
  }
}

TEST_F(Qntwdec, ProcessingModeReachesEnginesThatTakeIt) {
  WriteIni("QNTWDEC.INI", "0.GOff", "QNPROBE.DLL");
  const std::string file = WriteFile("a.QNI", QniFile(testkit::MakeScene(16, 16, 0, 1), true, 50, false, 0));
  // The probe starts with mode -1, so a 0 in this field shows that QNTWDEC passes its mode on even
  // before the first SetMode call.
  EXPECT_EQ(RunProbe(file, Info(16, 16, 0)).header.biYPelsPerMeter, 0);
  EXPECT_EQ(setMode_(1), 0);
  EXPECT_EQ(RunProbe(file, Info(16, 16, 0)).header.biYPelsPerMeter, 1);
  // SetMode returns the mode it replaces, so the chain 1, 7, 0 reads back 0, 1, 7.
  EXPECT_EQ(setMode_(7), 1);
  EXPECT_EQ(setMode_(0), 7);
}

TEST_F(Qntwdec, WithoutTheCodecCompressedFilesGiveAZeroPlane) {
  WriteIni("QNTWDEC.INI", "0.GOff", "QNPROBE.DLL");
  const auto scene = testkit::MakeScene(32, 32, 0, 4);
  const auto enc = testkit::EncodeFrame(scene, 32, 32, 0, 50, 16, 512);
  const std::string packed = WriteFile("c.QNI", QniFile(enc.payload, false, 50, false, enc.payload.size() / 512));
  const std::string plain = WriteFile("u.QNI", QniFile(scene, true, 50, false, 0));
  // Removed after Load, so the codec must not be needed for loading QNTWDEC itself.
  fs::remove(dir_ / "libdec_QN6.so");
  IPImageInfo info = Info(32, 32, 0);
  EXPECT_EQ(check_(packed.c_str(), &info), 0);
  EXPECT_EQ(check_(plain.c_str(), &info), 1);  // never needs the codec
  // The check reports the file as bad, yet decoding still returns a bitmap: the engine runs on
  // 1024 zero samples.
  EXPECT_EQ(RunProbe(packed, info).plane, std::vector<uint8_t>(32 * 32, 0));
  EXPECT_EQ(RunProbe(plain, info).plane, scene);
}

TEST_F(Qntwdec, FilesThatAreNotQniAreReadFromOffsetFive) {
  WriteIni("QNTWDEC.INI", "0.GOff", "QNPROBE.DLL");
  const auto scene = testkit::MakeScene(16, 16, 0, 8);
  // As a QNI header these bytes would mean gamma on (byte 1, bit 4) and a compressed payload of
  // quality 50 (byte 3): the engine of "0.GOn" (none is named), the codec, Gamma=1 in QN.TXT.
  // Skipped unread, they leave gamma off, quality 0 and the plane as it stands from offset 5.
  std::vector<uint8_t> raw = {0x00, 0x10, 0x00, 0x32, 0x00};
  raw.insert(raw.end(), scene.begin(), scene.end());
  IPImageInfo info = Info(16, 16, 0);
  // Only a name that ends in the extension, dot included, counts as a QNI file; these three just
  // contain the letters.
  for (const char* name : {"frame.raw", "frame.QNI.bak", "frameQNI"}) {
    const std::string file = WriteFile(name, raw);
    ProbeResult r = RunProbe(file, info);
    EXPECT_EQ(r.plane, scene) << name;
    EXPECT_EQ(r.header.biXPelsPerMeter, 0) << name;  // quality 0
    EXPECT_NE(ScratchText().find("Gamma=0"), std::string::npos) << name;
  }
  // The same bytes in a file named as a QNI file are read as a header.
  const std::string qni = WriteFile("frame.qni", raw);
  // The picture is ignored because gamma on selects a section that the INI does not have. QN.TXT
  // alone tells that the header was read.
  RunProbe(qni, info);
  EXPECT_NE(ScratchText().find("Gamma=1"), std::string::npos);

  // QNCheck_Data reads the header whatever the name: byte 3, bit 7 set is an uncompressed file.
  raw[3] = 0x80;
  for (const char* name : {"frame.raw", "frame.QNI.bak"}) EXPECT_EQ(check_(WriteFile(name, raw).c_str(), &info), 1) << name;
}

// Never a crash or a read outside a buffer; missing data reads as zeros.
TEST_F(Qntwdec, BadInputTable) {
  WriteIni("QNTWDEC.INI", "0.GOff", "QNPROBE.DLL");
  const auto scene = testkit::MakeScene(32, 32, 0, 6);
  const auto enc = testkit::EncodeFrame(scene, 32, 32, 0, 50, 16, 512);
  // Claims 65535 units, about 33.5 million bytes, far more than the file holds.
  std::vector<uint8_t> longClaim = QniFile(enc.payload, false, 50, false, 0xFFFF);
  // Holds 100 of the 1024 samples that a 32 x 32 frame needs.
  std::vector<uint8_t> shortPlain = QniFile(std::vector<uint8_t>(scene.begin(), scene.begin() + 100), true, 50, false, 0);
  // The length is right here, two units for 1024 bytes; it is the content that makes no sense to
  // the codec.
  std::vector<uint8_t> ffPayload = QniFile(std::vector<uint8_t>(1024, 0xFF), false, 50, false, 2);
  // The image field says whether a bitmap must come back. Bad content behind a complete header
  // still gives one, while a file shorter than the header or an impossible frame size gives none.
  // The huge size asks for 2^40 pixels, more than 32-bit arithmetic can count.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int w, h;
    bool image;
  } cases[] = {
      {"payload length past the end", longClaim, 32, 32, true},
      {"plane shorter than the frame", shortPlain, 32, 32, true},
      {"0xFF payload", ffPayload, 32, 32, true},
      {"shorter than the header", {0, 0, 0, 0x80}, 32, 32, false},
      {"empty file", {}, 32, 32, false},
      {"width 0", longClaim, 0, 32, false},
      {"width 1", longClaim, 1, 32, false},
      {"odd height", longClaim, 32, 33, false},
      {"negative size", longClaim, -32, 32, false},
      {"huge size", longClaim, 1 << 20, 1 << 20, false},
      {"larger than the file", shortPlain, 640, 480, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = WriteFile("bad.QNI", c.bytes);
    IPImageInfo info = Info(c.w, c.h, 0);
    ProbeResult r = RunProbe(file, info);
    EXPECT_EQ(!r.plane.empty(), c.image);
    // The result is not compared; the call only has to return. RunProbe leaves before it uses the
    // frame size when no bitmap comes back, so the negative width never reaches its resize.
    check_(file.c_str(), &info);
  }
  IPImageInfo info = Info(32, 32, 0);
  EXPECT_EQ(hDib_((dir_ / "missing.QNI").c_str(), &info), nullptr);
  EXPECT_EQ(hDib_(nullptr, &info), nullptr);
  EXPECT_EQ(check_((dir_ / "missing.QNI").c_str(), &info), 0);
  EXPECT_EQ(check_((dir_ / "missing.raw").c_str(), &info), 0);
  std::vector<uint8_t> rgb(32 * 32 * 3);
  EXPECT_EQ(pRgb_((dir_ / "missing.QNI").c_str(), &info, rgb.data()), 0);

  const std::string shortFile = WriteFile("short.QNI", shortPlain);
  ProbeResult r = RunProbe(shortFile, info);
  ASSERT_EQ(r.plane.size(), scene.size());
  // The samples that are present stay in place, and the first one after them, at index 100, reads
  // as zero.
  EXPECT_TRUE(std::equal(scene.begin(), scene.begin() + 100, r.plane.begin()));
  EXPECT_EQ(r.plane[100], 0);
}

// The real engines, as far as they are built: a DIB of the right shape, bright top rows last.
TEST_F(Qntwdec, RealEnginesGiveBottomUpDibs) {
  int ran = 0;
  for (const char* engine : {"QN7310_IP", "QNISP"}) {
    if (!fs::exists(dir_ / (std::string("lib") + engine + ".so"))) {
      std::printf("engine %s is not built yet; skipped\n", engine);
      continue;
    }
    ++ran;
    // SetUp copies libraries only, so the engines' own INI files are brought in here. Overwriting
    // is needed because the second engine's pass copies them again.
    for (const char* ini : {"QN7310.INI", "QNISP.INI", "QNISP-GOn.INI", "Unknown.INI"}) {
      const fs::path shipped = fs::path(VYN_PROGRAM_DIR) / ini;
      ASSERT_TRUE(fs::exists(shipped)) << ini << " is not shipped in the program folder";
      fs::copy_file(shipped, dir_ / ini, fs::copy_options::overwrite_existing);
    }
    WriteIni("QNTWDEC.INI", "0.GOff", std::string(engine) + ".DLL");
    for (bool compressed : {false, true}) {
      SCOPED_TRACE(testing::Message() << engine << (compressed ? " compressed" : " uncompressed"));
      const int w = 320, h = 240;
      std::vector<uint8_t> scene(static_cast<size_t>(w) * h);
      // Each Bayer site of a row holds the same value, so the scene is grey: 220 in the upper half
      // and 20 in the lower.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) scene[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(y < h / 2 ? 220 : 20);
      std::string file;
      if (compressed) {
        const auto enc = testkit::EncodeFrame(scene, w, h, 0, 80, 16, 512);
        file = WriteFile("e.QNI", QniFile(enc.payload, false, 80, false, enc.payload.size() / 512));
      } else {
        file = WriteFile("e.QNI", QniFile(scene, true, 80, false, 0));
      }
      IPImageInfo info = Info(w, h, 0);
      HGLOBAL dib = hDib_(file.c_str(), &info);
      ASSERT_NE(dib, nullptr);
      const auto* hdr = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
      EXPECT_EQ(hdr->biSize, 40u);
      EXPECT_EQ(hdr->biBitCount, 24);
      EXPECT_GT(hdr->biWidth, 0);
      EXPECT_GT(hdr->biHeight, 0);
      // Size and stride come from the header, so this test does not insist on the frame size of
      // the input.
      const size_t row = static_cast<size_t>(hdr->biWidth) * 3;
      ASSERT_GE(GlobalSize(dib), 40u + row * hdr->biHeight);
      const uint8_t* px = reinterpret_cast<const uint8_t*>(hdr + 1);
      // Rows are counted in memory order, where row 0 is the bottom of the picture.
      auto rowMean = [&](int r) {
        long sum = 0;
        for (size_t i = 0; i < row; ++i) sum += px[static_cast<size_t>(r) * row + i];
        return sum / static_cast<long>(row);
      };
      long total = 0;
      for (int r = 0; r < hdr->biHeight; ++r) total += rowMean(r);
      EXPECT_GT(total, 0) << engine << " gave a blank image";
      // Compares rows an eighth in from both ends, clear of the borders and of the step in the
      // middle. With 240 rows these are 30, in the dark lower half, and 209, in the bright upper
      // one.
      EXPECT_LT(rowMean(hdr->biHeight / 8), rowMean(hdr->biHeight - 1 - hdr->biHeight / 8));
      // Engines may leave locks of their own on the block, so it is unlocked until the count is
      // zero before it is freed.
      while (GlobalUnlock(dib)) {
      }
      EXPECT_EQ(GlobalFree(dib), nullptr);
    }
  }
  // A single engine is enough for the test to count; it is skipped only when neither was there.
  if (!ran) GTEST_SKIP() << "no raw-image engine is built yet";
}

}  // namespace
