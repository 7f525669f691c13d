// Saves each transferred image of a run as a numbered BMP or JPEG file in the run's save folder,
// which the first image settles (unless the data source named one). A file appears only once it
// is complete, and an existing file is never replaced: the numbering moves on past it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/GlobalMemory.h"
#include "tools/twainfolder/SaveFolder.h"
#include "tools/twainfolder/UserInterface.h"

namespace twainfolder {

class ImageSaver {
 public:
  explicit ImageSaver(UserInterface& ui, std::function<LocalDate()> today = Today);

  void SetSaveFolder(const std::string& folder) { folder_ = folder; }
  const std::string& SaveFolder() const { return folder_; }
  // Nonzero: JPEG files; 0: BMP files.
  void SetJpegFlag(uint32_t flag) { jpegFlag_ = flag; }
  uint32_t JpegFlag() const { return jpegFlag_; }

  // Takes the handle (a 24-bit DIB) over and frees it in every case. False when nothing was saved.
  bool Save(HGLOBAL image, uint16_t number);
  // The file the latest successful Save wrote.
  const std::string& LastFile() const { return lastFile_; }
  // The numbers of the images that could not be written (no folder, a full disk, no JPEG code), in
  // the order they came; a transfer that was not a bitmap is not among them.
  const std::vector<uint16_t>& Unsaved() const { return unsaved_; }

 private:
  bool EnsureFolder();
  bool WriteNumbered(uint16_t number, const char* extension, const std::function<bool(int fd)>& write);

  UserInterface& ui_;
  std::function<LocalDate()> today_;
  std::string folder_;
  uint32_t jpegFlag_ = 1;
  unsigned skipped_ = 0;  // numbers passed over because their files existed
  std::string lastFile_;
  std::vector<uint16_t> unsaved_;
};

}  // namespace twainfolder
