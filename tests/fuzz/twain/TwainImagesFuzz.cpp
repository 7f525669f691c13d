// libFuzzer target: the TWAIN test source's script and image files, and whatever block a source hands
// TwainFolder as an image. The first byte chooses: 0 a script, 1 a BMP file, 2 a JPEG file (each file
// read as the source reads it and, when it reads, made into the block it serves), 3 the bytes
// themselves as the block. TwainFolder saves every block as a BMP and as a JPEG: nothing may read
// outside a block or ask for memory its header does not justify, a served image holds exactly its
// pixels, and a saved JPEG decodes (with libjpeg) at the size the block's header gives.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
// After <cstdio>: libjpeg's header uses FILE.
#include <jpeglib.h>
#include <cstring>
#include <optional>
#include <string>

#include "platform/win/Dib.h"
#include "platform/win/GlobalMemory.h"
#include "sim/twainsource/ImageLoader.h"
#include "sim/twainsource/SourceScript.h"
#include "tests/fuzz/FuzzScratch.h"
#include "tests/fuzz/textreaders/FuzzChecks.h"
#include "tools/twainfolder/ImageSaver.h"

namespace {

// TwainFolder's port without a screen: it says nothing and chooses no folder.
class QuietUserInterface : public twainfolder::UserInterface {
 public:
  void ShowError(const std::string&, const std::string&) override {}
  void InformationBeep() override {}
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
  void OpenFolder(const std::string&) override {}
};

std::string SaveFolder() {
  static const std::string folder = [] {
    const std::string path = FuzzScratchFolder() + "/saved";
    mkdir(path.c_str(), 0700);
    return path;
  }();
  return folder;
}

void EmptySaveFolder() {
  if (DIR* dir = opendir(SaveFolder().c_str())) {
    while (const dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') unlink((SaveFolder() + "/" + entry->d_name).c_str());
    closedir(dir);
  }
}

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// The width and height libjpeg reads from a saved file; false when it cannot read it.
bool JpegSize(const std::string& path, int& width, int& height) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = [](j_common_ptr common) { longjmp(reinterpret_cast<JpegError*>(common->err)->jump, 1); };
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  width = static_cast<int>(info.image_width);
  height = static_cast<int>(info.image_height);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return true;
}

HGLOBAL CopyBlock(const void* data, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return nullptr;
  std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  return block;
}

// Saves the block as TwainFolder does, as a BMP and as a JPEG; the handle is taken over.
void SaveBlock(HGLOBAL block) {
  if (!block) return;
  const size_t size = GlobalSize(block);
  std::vector<uint8_t> copy(size);
  std::memcpy(copy.data(), GlobalLock(block), size);
  GlobalUnlock(block);
  BITMAPINFOHEADER header{};
  if (size >= sizeof header) std::memcpy(&header, copy.data(), sizeof header);

  EmptySaveFolder();
  QuietUserInterface ui;
  twainfolder::ImageSaver saver(ui);
  saver.SetSaveFolder(SaveFolder());
  saver.SetJpegFlag(0);
  saver.Save(block, 1);
  saver.SetJpegFlag(1);
  if (saver.Save(CopyBlock(copy.data(), copy.size()), 2)) {
    int width = 0, height = 0;
    if (!JpegSize(saver.LastFile(), width, height)) Fail("a saved JPEG that libjpeg cannot read");
    if (width != header.biWidth || height != (header.biHeight < 0 ? -header.biHeight : header.biHeight))
      Fail("a saved JPEG of another size than the block's header gives");
  }
}

void ServeFile(const std::string& name, const uint8_t* data, size_t size, bool jpeg) {
  const std::string path = WriteFuzzFile(name, data, size);
  twainsource::BgrImage image;
  if (!(jpeg ? twainsource::LoadJpeg(path, image) : twainsource::LoadBmp(path, image))) return;
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height * 3)
    Fail("a served image that does not hold exactly its pixels");
  SaveBlock(twainsource::MakeDib(image));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* rest = data + 1;
  const size_t length = size - 1;
  switch (data[0] % 4) {
    case 0:
      twainsource::SourceScript::Load(WriteFuzzFile("source.script", rest, length));
      break;
    case 1:
      ServeFile("image.bmp", rest, length, false);
      break;
    case 2:
      ServeFile("image.jpg", rest, length, true);
      break;
    default:
      SaveBlock(length ? CopyBlock(rest, length) : nullptr);
      break;
  }
  return 0;
}
