// TwainFolder end to end: our data source manager (bin/libTWAIN_32.so) and the test data source
// (bin/twain_32/QnTestSource.ds) driven through the program's hidden window and message loop.
#include "tools/twainfolder/TwainFolderApp.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <sstream>

#include "TwainFolderTestSupport.h"
#include "platform/registry/Registry.h"
#include "tests/support/WaitUntil.h"
#include "tools/twainfolder/JpegEncoder.h"
#include "tools/twainfolder/SingleInstance.h"
#include "VynTestPaths.h"

using namespace twainfolder;
using namespace twainfolder_test;

extern char** environ;

namespace {

const std::string kProgramDir = VYN_PROGRAM_DIR;

class TwainFolderRun : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QN_REGISTRY_ROOT", (tmp_ / "").c_str(), 1);
    setenv("QN_TWAIN_DS_PATH", (kProgramDir + "/twain_32").c_str(), 1);
    setenv("QN_TWAIN_TEST_SCRIPT", script_.c_str(), 1);
    setenv("QN_TWAIN_DSM_LOG", dsmLog_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", tmp_.path().c_str(), 1);
    QnRegistryReload();
    std::filesystem::create_directory(out_);
    ui_.chosenFolder = out_;
  }

  void SetRegistry(const std::string& device, const std::vector<std::pair<std::string, std::string>>& values) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\" + device).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const auto& [name, value] : values)
      RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(key);
  }

  void Script(const std::string& text) { WriteFile(script_, text + "log " + sourceLog_ + "\n"); }

  int Run(const std::string& commandLine = "") {
    TwainFolderApp app(ui_);
    app.SetManagerLibraryPath(kProgramDir + "/libTWAIN_32.so");
    const int rc = app.Run(commandLine);
    saved_ = app.ImagesSaved();
    folder_ = app.Saver().SaveFolder();
    caption_ = app.Caption();
    return rc;
  }

  std::string Log(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TempFolder tmp_;
  std::string script_ = tmp_ / "source.script", dsmLog_ = tmp_ / "dsm.log", sourceLog_ = tmp_ / "source.log";
  std::string out_ = tmp_ / "photos";
  RecordingUi ui_;
  uint16_t saved_ = 0;
  std::string folder_, caption_;
};

}  // namespace

// A source with nothing to serve closes at once; it says why on standard error instead of
// leaving the user with a program that did nothing.
TEST_F(TwainFolderRun, ASourceWithNothingToServeSaysWhy) {
  SetRegistry("QN7310", {});
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), 0);  // no script at the path the variable names
  const std::string noScript = testing::internal::GetCapturedStderr();
  EXPECT_EQ(saved_, 0);
  EXPECT_NE(noScript.find("no images to serve"), std::string::npos) << noScript;
  EXPECT_NE(noScript.find("QN_TWAIN_TEST_SCRIPT"), std::string::npos) << noScript;

  Script("name QN7310 Test Source\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), 0);
  const std::string empty = testing::internal::GetCapturedStderr();
  EXPECT_EQ(saved_, 0);
  EXPECT_NE(empty.find("the script " + script_ + " names no image"), std::string::npos) << empty;

  // A source asked to close by its script is not taken for one that has nothing.
  Script("closereq\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("no images to serve"), std::string::npos);
}

TEST_F(TwainFolderRun, SavesEveryImageAsNumberedJpegInTodaysFolder) {
  SetRegistry("QN7310", {});
  Script("image 640 480 gradient 1\nimage 320 240 gradient 2\nimage 64 48 noise 3\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(saved_, 3);
  EXPECT_EQ(caption_, "TWAIN Video/Photo Folder");
  EXPECT_EQ(folder_, out_ + "/" + TodayFolderName());
  EXPECT_EQ(FilesIn(folder_), (std::vector<std::string>{"0000.jpg", "0001.jpg", "0002.jpg"}));
  EXPECT_EQ(ui_.opened, std::vector<std::string>{folder_});
  // The protocol ran in order: the manager refused nothing as out of sequence.
  const std::string dsm = Log(dsmLog_);
  EXPECT_EQ(dsm.find("cc=11"), std::string::npos) << dsm;
  EXPECT_NE(dsm.find("CONTROL CAPABILITY SET -> 1"), std::string::npos);
  EXPECT_NE(dsm.find("CONTROL USERINTERFACE DISABLEDS -> 0\nCONTROL IDENTITY CLOSEDS -> 0\nCONTROL PARENT CLOSEDSM -> 0"),
            std::string::npos);
  // The transfer count went to the manager only; the source kept its own and sent all three.
  EXPECT_EQ(Log(sourceLog_).find("CAPABILITY"), std::string::npos);

  // Each file decodes and matches the transferred picture; its tables are (base + 2) >> 2.
  const int sizes[3][2] = {{640, 480}, {320, 240}, {64, 48}};
  // Measured 33.9, 34.1 and 12.8 dB (uniform noise keeps little at this quality).
  const double minPsnr[3] = {31, 31, 10};
  for (int i = 0; i < 3; ++i) {
    const std::vector<uint8_t> file = ReadFile(folder_ + "/" + FilesIn(folder_)[size_t(i)]);
    DecodedImage img;
    ASSERT_TRUE(DecodeJpeg(file, img));
    EXPECT_EQ(img.warnings, 0);
    ASSERT_EQ(img.width, sizes[i][0]);
    ASSERT_EQ(img.height, sizes[i][1]);
    // The source's picture, top row first.
    const int w = sizes[i][0], h = sizes[i][1];
    std::vector<uint8_t> expected(size_t(w) * size_t(h) * 3);
    uint32_t state = unsigned(i + 1) * 2654435761u + 1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &expected[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 3];
        if (i == 2) {
          for (int c = 0; c < 3; ++c) {
            state = state * 1664525u + 1013904223u;
            p[c] = uint8_t(state >> 24);
          }
        } else {
          p[0] = uint8_t(x * 255 / (w - 1));
          p[1] = uint8_t(y * 255 / (h - 1));
          p[2] = uint8_t((x + y + (i + 1) * 37) & 0xff);
        }
      }
    const double psnr = Psnr(img.pixels.data(), expected.data(), expected.size());
    RecordProperty("psnr" + std::to_string(i), std::to_string(psnr));
    EXPECT_GE(psnr, minPsnr[i]) << i;
    const auto segs = JpegSegments(file);
    ASSERT_EQ(segs[0].first, 0xDB);
    static const uint8_t kLumaZigzagStart[] = {16, 11, 12, 14, 12, 10, 16, 14};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(segs[0].second[1 + size_t(k)], (kLumaZigzagStart[k] + 2) >> 2);
    EXPECT_EQ(segs[0].second[66], (17 + 2) >> 2);
  }
}

TEST_F(TwainFolderRun, CommandsFromTheSourceChooseTheFolderAndBmp) {
  SetRegistry("QN7310", {});
  const std::string given = tmp_ / "given";
  std::filesystem::create_directory(given);
  Script("send 107 " + given + "\nsend 108 0\nimage 640 480\nimage 3 5 noise\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(folder_, given);
  EXPECT_TRUE(ui_.dialogTitles.empty());
  EXPECT_EQ(FilesIn(given), (std::vector<std::string>{"0000.bmp", "0001.bmp"}));
  EXPECT_EQ(ReadFile(given + "/0000.bmp").size(), 921654u);
  EXPECT_EQ(ui_.opened, std::vector<std::string>{given});

  // A second run into the same folder numbers on instead of replacing the first run's photos.
  Script("send 107 " + given + "\nimage 8 8\nimage 8 8\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(FilesIn(given), (std::vector<std::string>{"0000.bmp", "0001.bmp", "0002.jpg", "0003.jpg"}));
}

TEST_F(TwainFolderRun, ASecondRunWithTheDialogGetsItsOwnDatedFolder) {
  SetRegistry("QN7310", {});
  Script("image 16 16\n");
  Run();
  const std::string first = folder_;
  Run();
  EXPECT_EQ(first, out_ + "/" + TodayFolderName());
  EXPECT_EQ(folder_, first + ".000");
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"0000.jpg"});
}

TEST_F(TwainFolderRun, TheNamedSourceIsFoundWithoutRegardToCase) {
  SetRegistry("MYCAM", {{"TwainName", "qn7310 TEST source"}, {"Caption", "My camera"}});
  Script("image 8 8\n");
  EXPECT_EQ(Run("MYCAM"), 0);
  EXPECT_EQ(caption_, "My camera");
  EXPECT_EQ(saved_, 1);

  // An unknown name opens nothing, still closes the manager and saves nothing.
  SetRegistry("OTHER", {{"TwainName", "No Such Scanner"}});
  std::filesystem::remove(dsmLog_);
  EXPECT_EQ(Run("OTHER"), 0);
  EXPECT_EQ(saved_, 0);
  const std::string dsm = Log(dsmLog_);
  EXPECT_EQ(dsm.find("OPENDS -> 0"), std::string::npos);
  EXPECT_NE(dsm.find("CONTROL PARENT CLOSEDSM -> 0"), std::string::npos);
  EXPECT_EQ(ui_.opened.size(), 1u);  // only the first run's folder
}

TEST_F(TwainFolderRun, ACloseRequestEndsWithoutImages) {
  SetRegistry("QN7310", {});
  Script("closereq\nimage 8 8\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(saved_, 0);
  EXPECT_TRUE(ui_.opened.empty());
  EXPECT_TRUE(ui_.dialogTitles.empty());
  EXPECT_EQ(Log(dsmLog_).find("IMAGENATIVEXFER"), std::string::npos);

  // With a folder from the source the folder is opened even though nothing was saved.
  const std::string given = tmp_ / "given";
  Script("closereq\nsend 107 " + given + "\n");
  Run();
  EXPECT_EQ(ui_.opened, std::vector<std::string>{given});
}

TEST_F(TwainFolderRun, TransfersThatFailMidwaySaveNothingAndTheRestGoOn) {
  SetRegistry("QN7310", {});
  Script("image 8 8\nimage 8 8\nimage 8 8\nimage 8 8\nimage 8 8\nfail 1\ncancel 2\nshort 3\nunknowncount\n");
  EXPECT_EQ(Run(), 0);
  // Transfers 0, 3 and 4 complete; 3 carries a header its block cannot hold and is not saved.
  EXPECT_EQ(saved_, 3);
  EXPECT_EQ(FilesIn(folder_), (std::vector<std::string>{"0000.jpg", "0002.jpg"}));
  EXPECT_EQ(Log(dsmLog_).find("cc=11"), std::string::npos);
}

TEST_F(TwainFolderRun, SmallOddAndLargeImages) {
  SetRegistry("QN7310", {});
  Script("image 1 1\nimage 3 7 noise\nimage 101 33\nimage 4000 3000 noise\n");
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(FilesIn(folder_).size(), 4u);
  const int sizes[4][2] = {{1, 1}, {3, 7}, {101, 33}, {4000, 3000}};
  for (int i = 0; i < 4; ++i) {
    const std::vector<uint8_t> file = ReadFile(folder_ + "/" + FilesIn(folder_)[size_t(i)]);
    DecodedImage img;
    ASSERT_TRUE(DecodeJpeg(file, img)) << i;
    EXPECT_EQ(img.width, sizes[i][0]);
    EXPECT_EQ(img.height, sizes[i][1]);
    if (i == 3) {
      EXPECT_GT(file.size(), 153600u);
    }
  }
}

TEST_F(TwainFolderRun, StartFailures) {
  // No registry key for the device.
  EXPECT_EQ(Run("NOTPLUGGED"), 0);
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_EQ(ui_.errors[0], "Error|Device is not plug-in or driver is not installed properly.\n");
  // A device name that would reach outside Software is treated as a missing key.
  SetRegistry("QN7310", {});
  EXPECT_EQ(Run("..\\QN7310"), 0);
  EXPECT_EQ(ui_.errors.size(), 2u);

  // No manager library.
  {
    TwainFolderApp app(ui_);
    app.SetManagerLibraryPath(tmp_ / "libTWAIN_32.so");
    EXPECT_EQ(app.Run(""), 0);
  }
  ASSERT_EQ(ui_.errors.size(), 3u);
  EXPECT_EQ(ui_.errors[2], "Error|No TWAIN Data Source Manager is found!\n");

  // Another instance of the same user is running.
  {
    Script("image 8 8\n");
    SingleInstance other(kWindowClassName);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ui_.beeps, 1);
    EXPECT_EQ(saved_, 0);
  }
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(saved_, 1);
}

TEST_F(TwainFolderRun, TheProgramOpensTheFolderThroughTheConfiguredCommand) {
  SetRegistry("QN7310", {});
  Script("image 8 8\nimage 8 8\n");
  const std::string recorder = tmp_ / "recorder.sh", record = tmp_ / "opened.txt";
  WriteFile(recorder, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + record + "'\n");
  std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
  setenv("QN_TWAINFOLDER_OPEN_COMMAND", recorder.c_str(), 1);
  setenv("QN_TWAINFOLDER_PARENT", out_.c_str(), 1);
  const std::string program = kProgramDir + "/TwainFolder";
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  // Without a display the program takes the console interface, whose folder dialog reads
  // $QN_TWAINFOLDER_PARENT; with one it would wait for a user at the real dialog.
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) env.push_back(*e);
  env.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, env.data()), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string folder = out_ + "/" + TodayFolderName();
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"0000.jpg", "0001.jpg"}));
  // The launcher is not waited for: its record comes when it comes.
  const auto recorded = [&] {
    const std::vector<uint8_t> r = ReadFile(record);
    return std::string(r.begin(), r.end());
  };
  WaitUntil([&] { return recorded() == "1|" + folder; }, "the launcher's record");
  EXPECT_EQ(recorded(), "1|" + folder);
  unsetenv("QN_TWAINFOLDER_OPEN_COMMAND");
  unsetenv("QN_TWAINFOLDER_PARENT");
}

TEST_F(TwainFolderRun, AnImageThatCannotBeWrittenIsNamedAndTheRunFails) {
  SetRegistry("QN7310", {});
  // In a child whose files may hold 64 KiB at most, as on a disk that is nearly full: the large
  // second image cannot be written, the small ones around it can.
  Script("image 8 8\nimage 1280 960 noise\nimage 8 8\n");
  const std::string report = tmp_ / "errors.txt";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{65536, 65536};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int rc = Run();
    std::ofstream out(report);
    for (const std::string& e : ui_.errors) out << e;
    out << "folder " << folder_;
    out.close();
    _exit(rc);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string folder = out_ + "/" + TodayFolderName();
  EXPECT_EQ(Log(report), "Error|Image 0001 could not be saved in " + folder + ".\nfolder " + folder);
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"0000.jpg", "0002.jpg"}));
}

namespace {

// A small real JPEG whose frame header then declares another size: the file stays a few hundred bytes.
std::string JpegDeclaring(uint16_t width, uint16_t height) {
  std::vector<uint8_t> pixels(16 * 8 * 3, 90);
  std::vector<uint8_t> jpeg;
  EXPECT_TRUE(JpegEncoder().Encode(pixels.data(), pixels.size(), 256, kJpegBgrTo422, 16, 8, jpeg));
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
      jpeg[i + 5] = uint8_t(height >> 8);
      jpeg[i + 6] = uint8_t(height);
      jpeg[i + 7] = uint8_t(width >> 8);
      jpeg[i + 8] = uint8_t(width);
      break;
    }
  }
  return std::string(jpeg.begin(), jpeg.end());
}

}  // namespace

// A served file whose header asks for gigabytes it cannot hold fails its transfer; the others are saved.
TEST_F(TwainFolderRun, AnImageDeclaringMoreThanItsFileHoldsIsNotServed) {
  SetRegistry("QN7310", {});
  const std::string served = tmp_ / "served";
  std::filesystem::create_directory(served);
  WriteFile(served + "/a.jpg", JpegDeclaring(16, 8));
  WriteFile(served + "/b.jpg", JpegDeclaring(65535, 65535));  // 12.9 GB of pixels
  WriteFile(served + "/c.jpg", JpegDeclaring(16000, 16000));  // 768 MB, four million blocks in a few hundred bytes
  WriteFile(served + "/d.jpg", JpegDeclaring(16, 8));
  EXPECT_LT(ReadFile(served + "/b.jpg").size(), 1000u);
  Script("folder " + served + "\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(saved_, 2);
  ASSERT_EQ(FilesIn(folder_), (std::vector<std::string>{"0000.jpg", "0001.jpg"}));
  DecodedImage img;
  ASSERT_TRUE(DecodeJpeg(ReadFile(folder_ + "/0001.jpg"), img));
  EXPECT_EQ(img.width, 16);
  EXPECT_EQ(img.height, 8);
}
