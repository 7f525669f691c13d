/*
 * Checks how a transferred bitmap becomes a numbered file in a dated folder. Most tests build a
 * DIB in global memory, hand it to the saver and read the resulting files back from a temporary
 * folder. A recording user interface stands in for the folder dialog, and a fixed date keeps
 * folder names predictable. The saver keeps its folder and file kind between calls, so these are
 * set before the first save. Failed saves must leave the folder empty.
 */
#include "tools/twainfolder/ImageSaver.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "TwainFolderTestSupport.h"
#include "platform/win/Dib.h"

using namespace twainfolder;
using namespace twainfolder_test;

namespace {

// A DIB block as the data source hands it over: header, then packed rows bottom row first.
HGLOBAL MakeDib(int w, int h, std::vector<uint8_t>* pixelsOut = nullptr, int bitCount = 24, size_t extra = 0) {
  // Rows are packed without padding. A negative width counts as 0 and a negative height by its
  // size, so a malformed header still gets a valid block. The pixel bytes stay at three per pixel
  // whatever bitCount says.
  const size_t bytes = size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : -h) * 3;
  HGLOBAL hg = GlobalAlloc(GHND, 40 + bytes + extra);
  auto* p = static_cast<uint8_t*>(GlobalLock(hg));
  BITMAPINFOHEADER bih{};
  bih.biSize = 40;
  bih.biWidth = w;
  bih.biHeight = h;
  bih.biPlanes = 1;
  bih.biBitCount = WORD(bitCount);
  std::memcpy(p, &bih, 40);
  // The product alone repeats every 256 bytes; the shifted term changes the pattern every 512, so
  // moved or swapped rows are noticed.
  for (size_t i = 0; i < bytes; ++i) p[40 + i] = uint8_t((i * 7) ^ (i >> 9));
  if (pixelsOut) pixelsOut->assign(p + 40, p + 40 + bytes);
  // Unlocked before it is handed on. The tests do not touch a handle again once Save has had it.
  GlobalUnlock(hg);
  return hg;
}

// Passed to the saver as its clock, so folder names do not depend on the day of the run.
LocalDate March24() { return LocalDate{2008, 3, 24}; }

}  // namespace

// A megabyte is 1048576 bytes, and the figure is rounded to the nearest: 5000000000 gives 4768.
// 700000 bytes also show as 1 MB but leave OK disabled, so the decision rests on the bytes and not
// on the rounded text.
TEST(SaveFolder, FreeSpaceStatusText) {
  const struct {
    std::optional<uint64_t> bytes;
    const char* text;
    bool ok;
  } cases[] = {{5000000000ull, "/d    [4768 MB free]", true},
               {700000, "/d    [1 MB free]", false},
               {1048576, "/d    [1 MB free]", true},
               {0, "/d    [0 MB free]", false},
               {std::nullopt, "/d    [Not available]", false}};
  for (const auto& c : cases) {
    const FolderStatus s = FolderStatusFor("/d", c.bytes);
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.okEnabled, c.ok) << c.text;
  }
}

// The plain date comes first, then the suffixes .000 and .001. A slash at the end of the parent
// does not double in the result.
TEST(SaveFolder, DatedFoldersNumberOnWhenTheNameIsTaken) {
  TempFolder tmp;
  EXPECT_EQ(MakeDatedFolder(tmp.path(), March24()), tmp / "2008-03-24");
  EXPECT_EQ(MakeDatedFolder(tmp.path(), March24()), tmp / "2008-03-24.000");
  EXPECT_EQ(MakeDatedFolder(tmp.path() + "/", March24()), tmp / "2008-03-24.001");
  // A parent that is not a folder fails at once instead of trying names forever.
  WriteFile(tmp / "file", "x");
  EXPECT_EQ(MakeDatedFolder(tmp / "file", March24()), "");
}

TEST(ImageSaver, FirstImageMakesTheDatedFolderUnderTheChosenParent) {
  TempFolder tmp;
  RecordingUi ui;
  ui.chosenFolder = tmp.path();
  ImageSaver saver(ui, March24);
  // Eleven saves but one dialog: the folder is settled by the first save and kept for the others.
  for (uint16_t n = 0; n < 11; ++n) ASSERT_TRUE(saver.Save(MakeDib(16, 8), n));
  ASSERT_EQ(ui.dialogTitles.size(), 1u);
  EXPECT_EQ(ui.dialogTitles[0], "Select a directory to save photos/AVIs,\nor choose Cancel to abort.");
  EXPECT_EQ(saver.SaveFolder(), tmp / "2008-03-24");
  // The last number is 10, padded to four digits.
  EXPECT_EQ(saver.LastFile(), tmp / "2008-03-24/0010.jpg");
  EXPECT_EQ(FilesIn(saver.SaveFolder()).size(), 11u);
}

TEST(ImageSaver, CancellingTheDialogSavesIntoTheDocumentsFolder) {
  TempFolder tmp;
  // Makes the temporary folder the documents folder, so nothing lands in the real one. It is unset
  // at the end because later tests share the process.
  setenv("XDG_DOCUMENTS_DIR", tmp.path().c_str(), 1);
  RecordingUi ui;
  ImageSaver saver(ui, March24);
  ASSERT_TRUE(saver.Save(MakeDib(4, 4), 0));
  EXPECT_EQ(ui.dialogInitial, tmp.path());
  EXPECT_EQ(saver.LastFile(), tmp / "2008-03-24/0000.jpg");
  unsetenv("XDG_DOCUMENTS_DIR");
}

TEST(ImageSaver, BmpFilesKeepTheTransferredRows) {
  TempFolder tmp;
  RecordingUi ui;
  ImageSaver saver(ui);
  saver.SetSaveFolder(tmp.path());
  // 0 selects BMP; without this call the saver writes JPEG.
  saver.SetJpegFlag(0);
  std::vector<uint8_t> pixels;
  ASSERT_TRUE(saver.Save(MakeDib(640, 480, &pixels), 0));
  const std::vector<uint8_t> file = ReadFile(tmp / "0000.bmp");
  // 14 bytes of file header, 40 of bitmap header and 640 x 480 x 3 = 921600 of pixels.
  ASSERT_EQ(file.size(), 921654u);
  BITMAPFILEHEADER bfh;
  BITMAPINFOHEADER bih;
  std::memcpy(&bfh, file.data(), 14);
  std::memcpy(&bih, file.data() + 14, 40);
  const WORD type = bfh.bfType;  // packed fields: copy before comparing
  const DWORD fileSize = bfh.bfSize, offBits = bfh.bfOffBits;
  EXPECT_EQ(type, 0x4D42);
  EXPECT_EQ(fileSize, 921654u);
  EXPECT_EQ(offBits, 54u);
  EXPECT_EQ(bih.biSizeImage, 921600u);
  EXPECT_EQ(bih.biBitCount, 24);
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), file.begin() + 54));

  // A width whose rows are not a multiple of four bytes is written with padded rows.
  ASSERT_TRUE(saver.Save(MakeDib(3, 2, &pixels), 1));
  const std::vector<uint8_t> odd = ReadFile(tmp / "0001.bmp");
  // Three pixels take 9 bytes and are padded to 12, so the second row starts at 54 + 12 = 66 while
  // in the source it starts at byte 9.
  ASSERT_EQ(odd.size(), 54u + 2 * 12);
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 9, odd.begin() + 54));
  EXPECT_TRUE(std::equal(pixels.begin() + 9, pixels.end(), odd.begin() + 54 + 12));
}

TEST(ImageSaver, JpegFilesRunTopRowFirst) {
  TempFolder tmp;
  RecordingUi ui;
  ImageSaver saver(ui);
  saver.SetSaveFolder(tmp.path());
  // Bottom half (stored first) black, top half white.
  HGLOBAL dib = MakeDib(32, 32);
  auto* p = static_cast<uint8_t*>(GlobalLock(dib)) + 40;
  // The first 16 rows of 32 pixels take 1536 bytes. They are stored first, so they form the bottom
  // of the picture.
  for (int i = 0; i < 32 * 32 * 3; ++i) p[i] = i < 16 * 32 * 3 ? 0 : 255;
  GlobalUnlock(dib);
  ASSERT_TRUE(saver.Save(dib, 0));
  DecodedImage img;
  ASSERT_TRUE(DecodeJpeg(ReadFile(tmp / "0000.jpg"), img));
  // The limits leave room for JPEG loss; rows written in stored order would swap the two results.
  EXPECT_GT(img.pixels[0], 240);
  EXPECT_LT(img.pixels.back(), 15);
}

TEST(ImageSaver, NumbersMovePastFilesAlreadyInTheFolder) {
  TempFolder tmp;
  WriteFile(tmp / "0000.jpg", "earlier run");
  WriteFile(tmp / "0001.bmp", "earlier run");
  RecordingUi ui;
  ImageSaver saver(ui);
  saver.SetSaveFolder(tmp.path());
  ASSERT_TRUE(saver.Save(MakeDib(8, 8), 0));
  ASSERT_TRUE(saver.Save(MakeDib(8, 8), 1));
  // A number is taken if either kind of file has it, so the first image moves on to 2 and the
  // second, asked for as 1, to 3.
  EXPECT_EQ(FilesIn(tmp.path()), (std::vector<std::string>{"0000.jpg", "0001.bmp", "0002.jpg", "0003.jpg"}));
  // Still the 11 bytes of "earlier run", so the old file was not overwritten.
  EXPECT_EQ(ReadFile(tmp / "0000.jpg").size(), 11u);
}

TEST(ImageSaver, MalformedBitmapsAreRefused) {
  TempFolder tmp;
  RecordingUi ui;
  ImageSaver saver(ui);
  saver.SetSaveFolder(tmp.path());
  struct Case {
    const char* what;
    HGLOBAL dib;
  } cases[] = {{"8 bits", MakeDib(8, 8, nullptr, 8)},
               {"zero width", MakeDib(0, 8)},
               {"negative width", MakeDib(-8, 8)},
               {"zero height", MakeDib(8, 0)},
               {"block shorter than header", GlobalAlloc(GHND, 20)},
               {"null handle", nullptr}};
  for (const Case& c : cases) EXPECT_FALSE(saver.Save(c.dib, 0)) << c.what;
  // A header that claims more rows than the block holds.
  HGLOBAL tall = MakeDib(8, 8);
  // Claims 8 x 1048576 x 3 bytes of pixels where the block has 192, so the size must be checked
  // before the rows are read.
  static_cast<BITMAPINFOHEADER*>(GlobalLock(tall))->biHeight = 1 << 20;
  GlobalUnlock(tall);
  EXPECT_FALSE(saver.Save(tall, 0));
  EXPECT_TRUE(FilesIn(tmp.path()).empty());
  EXPECT_TRUE(ui.dialogTitles.empty());
}

TEST(ImageSaver, AWriteThatFailsLeavesNoFileBehind) {
  // In a child limited to 4 KiB per file, both kinds of image stop part-way through.
  TempFolder tmp;
  for (uint32_t jpeg : {0u, 1u}) {
    // The file size limit and the ignored signal apply to a whole process, so they are set in a
    // child and do not reach the other tests.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Past the limit the default action of this signal ends the process; ignored, the write
      // returns an error that the saver has to handle.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      RecordingUi ui;
      ImageSaver saver(ui);
      saver.SetSaveFolder(tmp.path());
      saver.SetJpegFlag(jpeg);
      HGLOBAL dib = GlobalAlloc(GHND, 40 + 200 * 100 * 3);
      auto* p = static_cast<uint8_t*>(GlobalLock(dib));
      BITMAPINFOHEADER bih{40, 200, 100, 1, 24, 0, 0, 0, 0, 0, 0};
      std::memcpy(p, &bih, 40);
      // Keeps the top byte of a wrapping product. Such noise compresses badly, so the JPEG passes
      // 4096 bytes too; the BMP needs 60054.
      for (int i = 0; i < 200 * 100 * 3; ++i) p[40 + i] = uint8_t(i * 2654435761u >> 24);
      GlobalUnlock(dib);
      // Skips destructors and exit handlers, so the child does not remove the shared folder or run
      // the test program's own ending. Code 1 means that the failed write was reported as saved.
      _exit(saver.Save(dib, 0) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "reported as saved, jpeg=" << jpeg;
    std::vector<std::string> all;
    // Lists every name, so a leftover under a temporary name would be caught as well.
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) all.push_back(e.path().filename());
    EXPECT_TRUE(all.empty()) << all.front();
  }
}
