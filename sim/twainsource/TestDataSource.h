// A TWAIN data source for tests and demonstrations: serves the images its script names as native
// transfers, sends the window commands and requests the script asks for, and logs every request.
#pragma once
#include <cstdio>
#include <string>

#include "platform/twain/Twain.h"
#include "platform/twain/WindowMessages.h"
#include "sim/twainsource/SourceScript.h"

namespace twainsource {

// The private message a source posts to the application's queue to raise its events.
constexpr UINT kSourceEventMessage = WM_APP + 0x5457;

class TestDataSource {
 public:
  // `modulePath`: the source's own file; its script is "<modulePath>.script" when that exists,
  // else the file named by $QN_TWAIN_TEST_SCRIPT.
  explicit TestDataSource(std::string modulePath);
  ~TestDataSource();

  TW_UINT16 Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

 private:
  TW_UINT16 Control(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
  TW_UINT16 Transfer(TW_HANDLE* handle);
  void ReloadScript();
  void FillIdentity(TW_IDENTITY& id) const;
  TW_UINT16 Remaining() const;
  void ExplainNoImages() const;

  std::string modulePath_;
  SourceScript script_;
  std::string scriptPath_;  // empty: no script found
  FILE* log_ = nullptr;
  HWND parent_ = nullptr;
  size_t next_ = 0;          // the next image to transfer
  long transferLimit_ = -1;  // CAP_XFERCOUNT, -1 = all
  unsigned transfers_ = 0;
  TW_UINT16 pendingEvent_ = MSG_NULL;
  TW_UINT16 condition_ = TWCC_SUCCESS;
};

}  // namespace twainsource
