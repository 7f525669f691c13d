/*
 * Runs the program around one popup window: instance check, settings, window, manager library,
 * then a message loop. The acquire command is posted, not called, so the acquisition starts from
 * that loop and nests its own inside it. Meanwhile the window still accepts commands that pass a
 * folder or JPEG flag to the saver. When the acquisition returns, the window is destroyed, and its
 * destroy message posts the quit that ends the outer loop. The exit code is 1 only when the saver
 * lists unsaved images.
 */
#include "tools/twainfolder/TwainFolderApp.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/win/Trace.h"
#include "tools/twainfolder/SingleInstance.h"

namespace twainfolder {
namespace {

constexpr DWORD kSettingBytes = 80;
constexpr size_t kMaxFolderPath = 4095;

// A REG_SZ of at most 80 bytes, or nothing.
bool ReadString(HKEY key, const char* name, std::string& value) {
  char buffer[kSettingBytes + 1] = {};
  DWORD type = 0, size = kSettingBytes;
  // A longer value makes the query fail, so it counts as absent and the caller falls back to its
  // default.
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  // Registry strings need not be stored with a terminator. A full 80-byte value gets its zero at
  // index 80, the spare byte of the buffer.
  buffer[size < kSettingBytes ? size : kSettingBytes] = 0;
  value = buffer;
  return true;
}

// Names the images a run could not write, so that the user knows which to fetch again.
std::string UnsavedMessage(const std::vector<uint16_t>& numbers, const std::string& folder) {
  constexpr size_t kListed = 10;
  std::string list;
  for (size_t i = 0; i < numbers.size() && i < kListed; ++i) {
    char name[8];
    // Four digits at least; the largest number, 65535, takes five and still fits with its
    // terminator.
    std::snprintf(name, sizeof name, "%04u", unsigned(numbers[i]));
    list += (i ? ", " : "") + std::string(name);
  }
  // With 12 numbers, ten are listed and the text goes on with "and 2 more".
  if (numbers.size() > kListed) list += " and " + std::to_string(numbers.size() - kListed) + " more";
  const std::string where = folder.empty() ? std::string() : " in " + folder;
  return (numbers.size() == 1 ? "Image " : "Images ") + list + " could not be saved" + where + ".\n";
}

}  // namespace

// The name becomes part of a registry path, so separators, ".." and control characters are
// refused. Reading bytes as unsigned lets those from 0x80 up pass instead of comparing as
// negative.
bool IsValidDeviceName(const std::string& name) {
  if (name.empty() || name.size() > 255 || name.find("..") != std::string::npos) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == '\\' || c == '/') return false;
  return true;
}

TwainFolderApp::TwainFolderApp(UserInterface& ui, std::function<LocalDate()> today)
    : ui_(ui), saver_(ui, std::move(today)) {}

TwainFolderApp::~TwainFolderApp() { UnloadManager(); }

bool TwainFolderApp::ReadSettings() {
  if (!IsValidDeviceName(device_)) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("Software\\" + device_).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  // Both values are optional: only a bad device name or a missing key fails. An empty TwainName
  // later selects the default source.
  if (!ReadString(key, "Caption", caption_)) caption_ = kDefaultCaption;
  if (!ReadString(key, "TwainName", twainName_)) twainName_.clear();
  RegCloseKey(key);
  return true;
}

bool TwainFolderApp::LoadManager() {
  if (!managerPath_.empty()) {
    dlHandle_ = dlopen(managerPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dlHandle_) return false;
    // A library without DSM_Entry still counts as loaded; entry_ is then null, each manager call
    // fails and Acquire returns 0.
    entry_ = reinterpret_cast<DSMENTRYPROC>(dlsym(dlHandle_, "DSM_Entry"));
    return true;
  }
  module_ = QnLoadLibrary("TWAIN_32.DLL", reinterpret_cast<const void*>(&IsValidDeviceName));
  if (!module_) return false;
  entry_ = reinterpret_cast<DSMENTRYPROC>(GetProcAddress(module_, "DSM_Entry"));
  return true;
}

void TwainFolderApp::UnloadManager() {
  // The entry points into the library, so it is cleared before unloading. Nulling the handles as
  // well lets the destructor call this again after Run without releasing anything twice.
  entry_ = nullptr;
  if (module_) FreeLibrary(module_);
  if (dlHandle_) dlclose(dlHandle_);
  module_ = nullptr;
  dlHandle_ = nullptr;
}

int TwainFolderApp::Run(const std::string& commandLine) {
  SingleInstance instance(kWindowClassName);
  if (instance.OtherIsRunning()) {
    ui_.InformationBeep();
    return 0;
  }
  if (!commandLine.empty()) device_ = commandLine;
  if (!ReadSettings()) {
    ui_.ShowError("Device is not plug-in or driver is not installed properly.\n", "Error");
    return 0;
  }

  WNDCLASSA wc{};
  wc.lpfnWndProc = &TwainFolderApp::WindowProc;
  wc.lpszClassName = kWindowClassName;
  const bool registered = RegisterClassA(&wc) != FALSE;
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClassName, caption_.c_str(), WS_POPUP, 0, 0,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, this);
  if (!registered || !window) {
    // The window goes first, since a class cannot be unregistered while a window of it exists.
    if (window) DestroyWindow(window);
    if (registered) UnregisterClassA(kWindowClassName);
    return 0;
  }

  if (LoadManager()) {
    PostMessageA(window, WM_COMMAND, kCommandAcquire, 0);
  } else {
    ui_.ShowError("No TWAIN Data Source Manager is found!\n", "Error");
    // Destroying the window posts the quit message, so the loop below ends and this path shares
    // the normal cleanup.
    DestroyWindow(window);
  }
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  UnloadManager();
  UnregisterClassA(kWindowClassName);
  return saver_.Unsaved().empty() ? 0 : 1;
}

LRESULT TwainFolderApp::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) SetWindowLongPtrA(window, GWLP_USERDATA, lParam);
  // Messages that arrive before WM_CREATE has stored the pointer find null here and get default
  // handling.
  auto* app = reinterpret_cast<TwainFolderApp*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  return app ? app->OnMessage(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT TwainFolderApp::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      saver_.SetSaveFolder(std::string());
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kCommandAcquire:
          OnAcquire(window);
          return 0;
        case kCommandSetFolder: {
          // The source hands a path of its own; take a bounded copy, never more.
          const char* path = reinterpret_cast<const char*>(lParam);
          if (!path) return 0;
          // Looking one byte past the limit tells a path that fits from one that does not: 4095
          // bytes are accepted, while 4096 or more give 4096 and are refused.
          const size_t n = strnlen(path, kMaxFolderPath + 1);
          if (n > kMaxFolderPath) {
            QnTrace("TwainFolder: folder path from the data source is too long\n");
            return 0;
          }
          saver_.SetSaveFolder(std::string(path, n));
          folderGiven_ = true;
          return 0;
        }
        case kCommandSetJpeg:
          saver_.SetJpegFlag(uint32_t(lParam));
          return 0;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void TwainFolderApp::OnAcquire(HWND window) {
  // This object is the sink, so completed transfers come back to it while Acquire is still
  // running.
  TwainAcquisition acquisition(entry_, *this);
  acquisition.SetSourceName(twainName_);
  imagesSaved_ = acquisition.Acquire(window);
  if (!saver_.Unsaved().empty()) ui_.ShowError(UnsavedMessage(saver_.Unsaved(), saver_.SaveFolder()), "Error");
  // The count covers images handed over, whatever became of them. A folder set by command is
  // enough to open it even when that count is 0.
  if ((imagesSaved_ > 0 || folderGiven_) && !saver_.SaveFolder().empty()) ui_.OpenFolder(saver_.SaveFolder());
  DestroyWindow(window);
}

}  // namespace twainfolder
