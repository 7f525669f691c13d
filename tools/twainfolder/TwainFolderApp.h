// TwainFolder: reads its settings from HKEY_LOCAL_MACHINE\Software\<device>, makes a hidden
// window that parents the TWAIN session and takes the data source's commands, runs one
// acquisition, opens the save folder and ends.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/module/DynamicLibrary.h"
#include "platform/twain/Twain.h"
#include "platform/twain/WindowMessages.h"
#include "tools/twainfolder/ImageSaver.h"
#include "tools/twainfolder/TwainAcquisition.h"
#include "tools/twainfolder/UserInterface.h"

namespace twainfolder {

constexpr char kWindowClassName[] = "GOTWAINWNDCLASS";
constexpr char kDefaultDeviceName[] = "QN7310";
constexpr char kDefaultCaption[] = "TWAIN Video/Photo Folder";
constexpr WORD kCommandAcquire = 100;
constexpr WORD kCommandSetFolder = 107;
constexpr WORD kCommandSetJpeg = 108;

class TwainFolderApp : public TransferSink {
 public:
  explicit TwainFolderApp(UserInterface& ui, std::function<LocalDate()> today = Today);
  ~TwainFolderApp() override;

  // Loads the manager from this file instead of "TWAIN_32.DLL" beside the program.
  void SetManagerLibraryPath(const std::string& path) { managerPath_ = path; }

  // The whole program: `commandLine` is everything after the program name. Returns the exit code:
  // 1 when an image could not be saved, 0 otherwise.
  int Run(const std::string& commandLine);

  // What the run did, for its callers and tests.
  const std::string& DeviceName() const { return device_; }
  const std::string& Caption() const { return caption_; }
  const std::string& TwainName() const { return twainName_; }
  uint16_t ImagesSaved() const { return imagesSaved_; }
  const ImageSaver& Saver() const { return saver_; }

  void SaveTransferred(HGLOBAL image, uint16_t number) override { saver_.Save(image, number); }

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnAcquire(HWND window);
  bool ReadSettings();
  bool LoadManager();
  void UnloadManager();

  UserInterface& ui_;
  ImageSaver saver_;
  std::string managerPath_;
  std::string device_ = kDefaultDeviceName;
  std::string caption_ = kDefaultCaption;
  std::string twainName_;
  bool folderGiven_ = false;
  uint16_t imagesSaved_ = 0;
  HMODULE module_ = nullptr;
  void* dlHandle_ = nullptr;
  DSMENTRYPROC entry_ = nullptr;
};

// A device name is a registry key name below Software: no separators, no "..", no control
// characters, at most 255 characters.
bool IsValidDeviceName(const std::string& name);

}  // namespace twainfolder
