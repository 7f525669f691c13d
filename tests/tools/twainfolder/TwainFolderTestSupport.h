// Helpers of the TwainFolder tests: temporary folders, a recording user interface, JPEG decoding
// with libjpeg and image comparison.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/twainfolder/UserInterface.h"

namespace twainfolder_test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class RecordingUi : public twainfolder::UserInterface {
 public:
  void ShowError(const std::string& text, const std::string& caption) override { errors.push_back(caption + "|" + text); }
  void InformationBeep() override { ++beeps; }
  std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initial) override {
    dialogTitles.push_back(title);
    dialogInitial = initial;
    return chosenFolder;
  }
  void OpenFolder(const std::string& folder) override { opened.push_back(folder); }

  std::optional<std::string> chosenFolder;  // what the dialog answers; nothing = Cancel
  std::vector<std::string> errors, dialogTitles, opened;
  std::string dialogInitial;
  int beeps = 0;
};

struct DecodedImage {
  int width = 0, height = 0, components = 0;
  long warnings = 0;
  std::vector<uint8_t> pixels;  // top row first; BGR for colour files unless asked for YCbCr
};

std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
// Decodes with libjpeg; false when libjpeg reports an error.
bool DecodeJpeg(const std::vector<uint8_t>& data, DecodedImage& out, bool asYCbCr = false);
double Psnr(const uint8_t* a, const uint8_t* b, size_t n);
// Segments of a JPEG file from SOI up to SOS: marker -> payload (without the length bytes).
std::vector<std::pair<uint8_t, std::vector<uint8_t>>> JpegSegments(const std::vector<uint8_t>& file);
std::vector<std::string> FilesIn(const std::string& folder);  // sorted names, no dot files
std::string TodayFolderName();

}  // namespace twainfolder_test
