/*
 * Exercises the lookup of the scratch folder and the opening of files in it, against real folders,
 * links and pipes on disk. The fixture points XDG_RUNTIME_DIR at a fresh temporary folder, so each
 * test starts without a scratch folder and prepares the state it needs before the first call. The
 * tests then compare the returned path, the permission bits and the file contents. One test takes
 * the variable away again and so works in the shared /tmp.
 */
#include "platform/module/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/platform/TempFolder.h"

namespace {

// Uses lstat, so a link is described itself and not its target. The mask 07777 keeps the set-id
// and sticky bits too, so a comparison with 0700 also fails if one of them is set. A path that
// cannot be looked up gives 0.
mode_t modeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class ScratchFolder : public ::testing::Test {
 protected:
  TempFolder runtime;
  // Must stay declared after runtime, whose path it reads. Destruction runs in reverse, so the
  // variable is restored before the folder is removed.
  ScopedEnv env{"XDG_RUNTIME_DIR", runtime.path().c_str()};
  // Ends in a slash, so a file name can be appended directly. Calls to modeOf on the folder use
  // the path without it, because a trailing slash would make lstat follow a link.
  std::string expected() const { return runtime.file("qn7310") + "/"; }
};

}  // namespace

TEST_F(ScratchFolder, CreatedPrivateUnderTheRuntimeFolder) {
  EXPECT_EQ(QnScratchFolder(), expected());
  EXPECT_EQ(modeOf(runtime.file("qn7310")), 0700u);
  EXPECT_EQ(QnScratchFolder(), expected()) << "existing folder is reused";
}

TEST_F(ScratchFolder, OpenedUpFolderOfOursIsClosedAgain) {
  ASSERT_EQ(::mkdir(runtime.file("qn7310").c_str(), 0700), 0);
  // A separate chmod is needed because mkdir reduces its mode by the umask: 0777 under 022 would
  // give only 0755.
  ASSERT_EQ(::chmod(runtime.file("qn7310").c_str(), 0777), 0);
  EXPECT_EQ(QnScratchFolder(), expected());
  EXPECT_EQ(modeOf(runtime.file("qn7310")), 0700u);
}

TEST_F(ScratchFolder, RefusesALinkOrAFile) {
  TempFolder elsewhere;
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), runtime.file("qn7310").c_str()), 0);
  // The link leads to a folder of the same user with mode 0700, as mkdtemp makes it, so only the
  // link itself can be the reason for the refusal.
  EXPECT_EQ(QnScratchFolder(), "");
  EXPECT_EQ(QnOpenScratchFile("QN.TXT", "w"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(elsewhere.file("QN.TXT")));
  // Removes the link, not its target, and frees the name for the plain file.
  ASSERT_EQ(::unlink(runtime.file("qn7310").c_str()), 0);
  WriteTextFile(runtime.file("qn7310"), "not a folder");
  EXPECT_EQ(QnScratchFolder(), "");
}

TEST_F(ScratchFolder, FallsBackToAPerUserTmpFolder) {
  // Nested in the fixture's own setting: this one ends first and puts the fixture's path back,
  // then the fixture restores the value from before the test.
  ScopedEnv none("XDG_RUNTIME_DIR", nullptr);
  const std::string folder = QnScratchFolder();
  EXPECT_EQ(folder, "/tmp/qn7310-" + std::to_string(::getuid()) + "/");
  // The slash at the end is cut off before the lookup. The mask 077 tests just the bits of group
  // and others.
  if (!folder.empty()) {
    EXPECT_EQ(modeOf(folder.substr(0, folder.size() - 1)) & 077, 0u);
  }
}

TEST_F(ScratchFolder, FilesRoundTripAndUnsafeNamesAreRefused) {
  FILE* out = QnOpenScratchFile("QN.TXT", "w");
  ASSERT_NE(out, nullptr);
  std::fputs("hand-off", out);
  std::fclose(out);
  // A plain fopen would create the file with 0666 less the umask, commonly 0644, so 0600 has to be
  // asked for explicitly.
  EXPECT_EQ(modeOf(expected() + "QN.TXT"), 0600u);
  FILE* in = QnOpenScratchFile("QN.TXT", "rb");
  ASSERT_NE(in, nullptr);
  char buffer[32] = {};
  // Reads at most 31 bytes into the zeroed buffer, so the text stays terminated for the string
  // comparison below.
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer - 1, in), 8u);
  std::fclose(in);
  EXPECT_STREQ(buffer, "hand-off");
  FILE* append = QnOpenScratchFile("QN.TXT", "a");
  ASSERT_NE(append, nullptr);
  std::fputs("+", append);
  std::fclose(append);
  EXPECT_EQ(ReadTextFile(expected() + "QN.TXT"), "hand-off+");
  // Opening for reading must not create the file.
  EXPECT_EQ(QnOpenScratchFile("missing.txt", "r"), nullptr);

  // QN.TXT exists by now, and /etc/passwd does on common systems, so a null result comes from the
  // form of the name and not from a missing file.
  for (const char* name : {"", ".", "..", "../QN.TXT", "sub/QN.TXT", "/etc/passwd"})
    EXPECT_EQ(QnOpenScratchFile(name, "r"), nullptr) << name;
  EXPECT_EQ(QnOpenScratchFile("QN.TXT", "x"), nullptr);
  EXPECT_EQ(QnOpenScratchFile("QN.TXT", nullptr), nullptr);
}

TEST_F(ScratchFolder, LinksInsideAreNotFollowed) {
  // The call also creates the folder that the link below is placed in.
  ASSERT_FALSE(QnScratchFolder().empty());
  TempFolder elsewhere;
  // The target exists and is readable, so a refused read cannot be blamed on a dangling link. A
  // followed "w" would have emptied it.
  WriteTextFile(elsewhere.file("target"), "precious");
  ASSERT_EQ(::symlink(elsewhere.file("target").c_str(), (expected() + "QN.TXT").c_str()), 0);
  EXPECT_EQ(QnOpenScratchFile("QN.TXT", "w"), nullptr);
  EXPECT_EQ(QnOpenScratchFile("QN.TXT", "r"), nullptr);
  EXPECT_EQ(ReadTextFile(elsewhere.file("target")), "precious");
  // No process writes to this pipe. An ordinary blocking open for reading would wait for a writer
  // and hang the test.
  ASSERT_EQ(::mkfifo((expected() + "pipe").c_str(), 0600), 0);
  EXPECT_EQ(QnOpenScratchFile("pipe", "r"), nullptr) << "only plain files";
}
