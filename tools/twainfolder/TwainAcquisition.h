// One TWAIN acquisition: opens the data source manager and the chosen source, enables the source
// with its own user interface, runs the event loop until the source offers its images or asks to
// be closed, takes every pending image as a native transfer and hands it to the saver.
#pragma once
#include <cstdint>
#include <string>

#include "platform/twain/Twain.h"
#include "platform/twain/WindowMessages.h"
#include "platform/win/GlobalMemory.h"

namespace twainfolder {

// Receives each completed transfer; takes the handle over.
class TransferSink {
 public:
  virtual ~TransferSink() = default;
  virtual void SaveTransferred(HGLOBAL image, uint16_t number) = 0;
};

class TwainAcquisition {
 public:
  TwainAcquisition(DSMENTRYPROC entry, TransferSink& sink);

  // Product name of the source to open, compared without regard to case; empty = the default.
  void SetSourceName(const std::string& name) { sourceName_ = name; }

  // Returns the number of images transferred and saved; 0 when the manager cannot be opened.
  uint16_t Acquire(HWND window);

  TW_UINT16 LastReturnCode() const { return lastRc_; }
  static TW_IDENTITY ApplicationIdentity();

 private:
  bool CallManager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
  bool CallSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
  bool OpenSource();
  void EventLoop();
  void TransferLoop();

  DSMENTRYPROC entry_;
  TransferSink& sink_;
  std::string sourceName_;
  TW_IDENTITY app_;
  TW_IDENTITY source_{};
  TW_USERINTERFACE ui_{};
  TW_UINT16 lastRc_ = TWRC_FAILURE;
  uint16_t count_ = 0;
  TW_HANDLE latest_ = nullptr;
  bool done_ = false;
  bool firstAcquisition_ = true;
};

}  // namespace twainfolder
