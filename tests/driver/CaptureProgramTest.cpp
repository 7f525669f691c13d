// The capture program as a user starts it: the folder it is told to write into is made when it is
// missing, and a frame size the camera does not offer is answered with the sizes it does.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "VynTestPaths.h"

namespace {

struct Result {
  int status = -1;
  std::string output;  // standard output and standard error
};

Result Capture(const std::string& arguments) {
  Result r;
  const std::string command = std::string(VYN_PROGRAM_DIR) + "/qn7310c-capture " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) r.output.append(buffer, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::filesystem::path TempFolder() {
  char pattern[] = "/tmp/qn7310c-capture-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made ? made : "";
}

TEST(CaptureProgram, MakesAMissingOutputFolder) {
  const std::filesystem::path root = TempFolder();
  ASSERT_FALSE(root.empty());
  const std::filesystem::path out = root / "frames" / "today";
  const Result r = Capture("--frames 2 --size 160x120 --out " + out.string());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(std::filesystem::exists(out / "frame0000.png")) << r.output;
  EXPECT_TRUE(std::filesystem::exists(out / "frame0001.png")) << r.output;
  // A file where the folder should be is said, not written through.
  const Result blocked = Capture("--frames 1 --out " + (out / "frame0000.png").string());
  EXPECT_EQ(blocked.status, 1);
  EXPECT_NE(blocked.output.find("cannot make the folder"), std::string::npos) << blocked.output;
  std::filesystem::remove_all(root);
}

TEST(CaptureProgram, AnUnofferedSizeListsTheSizesOnOffer) {
  const struct {
    const char* variant;
    const char* offered;
  } cases[] = {{"0", "it offers 640x480, 320x240, 160x120"}, {"2", "it offers 352x288, 176x144"}};
  const std::filesystem::path root = TempFolder();
  for (const auto& c : cases) {
    const Result r =
        Capture(std::string("--frames 1 --size 800x600 --variant ") + c.variant + " --out " + root.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("offers no 800x600 format"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.offered), std::string::npos) << r.output;
  }
  std::filesystem::remove_all(root);
}

}  // namespace
