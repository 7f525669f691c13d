/*
 * Drives a TWAIN session through a single entry point, from opening the manager to opening and
 * enabling the source, then back down in reverse. Each call leaves its result in lastRc_, which
 * callers read where success alone is too coarse a test, so no other call may come between a
 * request and that read. Window messages are offered to the source first; once it reports images
 * ready, the transfer loop hands them to the sink and counts them.
 */
#include "tools/twainfolder/TwainAcquisition.h"

#include <strings.h>

#include <cstring>

#include "platform/win/Trace.h"

namespace twainfolder {

TW_IDENTITY TwainAcquisition::ApplicationIdentity() {
  TW_IDENTITY id{};
  // The manager assigns the id when it is opened and writes it into app_, so later calls must pass
  // that same object.
  id.Id = 0;
  id.Version.MajorNum = 1;
  id.Version.MinorNum = 5;
  id.Version.Language = TWLG_USA;
  id.Version.Country = TWCY_USA;
  std::strcpy(id.Version.Info, "<?>");
  id.ProtocolMajor = 1;
  id.ProtocolMinor = 5;
  id.SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strcpy(id.Manufacturer, "MORVEK Corp.");
  std::strcpy(id.ProductFamily, "TWAIN Source Tool");
  std::strcpy(id.ProductName, "Video/Photo Folder");
  return id;
}

TwainAcquisition::TwainAcquisition(DSMENTRYPROC entry, TransferSink& sink)
    : entry_(entry), sink_(sink), app_(ApplicationIdentity()) {}

bool TwainAcquisition::CallManager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  lastRc_ = TWRC_FAILURE;
  if (!entry_) return false;
  lastRc_ = entry_(&app_, nullptr, dg, dat, msg, data);
  return lastRc_ == TWRC_SUCCESS;
}

bool TwainAcquisition::CallSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  lastRc_ = TWRC_FAILURE;
  if (!entry_) return false;
  // A source is another party's code: whatever escapes it counts as a failed call, not the end of the run.
  try {
    lastRc_ = entry_(&app_, &source_, dg, dat, msg, data);
  } catch (...) {
    QnTrace("TwainFolder: the source failed a request (dg %u, dat %u)\n", unsigned(dg), unsigned(dat));
    lastRc_ = TWRC_FAILURE;
  }
  return lastRc_ == TWRC_SUCCESS;
}

bool TwainAcquisition::OpenSource() {
  if (sourceName_.empty()) {
    // A zero id with an empty name asks the manager for the default source.
    source_.Id = 0;
    source_.ProductName[0] = 0;
    return CallManager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source_);
  }
  if (!CallManager(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source_)) return false;
  for (;;) {
    // The name was filled in by the manager; ending it by force keeps the comparison inside the
    // array.
    source_.ProductName[sizeof source_.ProductName - 1] = 0;
    if (strcasecmp(source_.ProductName, sourceName_.c_str()) == 0) break;
    if (!CallManager(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &source_)) return false;
  }
  return CallManager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source_);
}

uint16_t TwainAcquisition::Acquire(HWND window) {
  latest_ = nullptr;
  count_ = 0;
  HWND parent = window;

  // The first acquisition opens the manager, asks for two sources and closes it again before the
  // real session. The answers go to a scratch identity and are ignored; only a failed open ends
  // the call.
  if (firstAcquisition_) {
    firstAcquisition_ = false;
    if (!CallManager(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent)) return 0;
    TW_IDENTITY scratch{};
    CallManager(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &scratch);
    CallManager(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &scratch);
    CallManager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
  }
  if (!CallManager(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent)) return 0;

  ui_.ShowUI = 1;
  ui_.ModalUI = 0;
  ui_.hParent = window;
  if (OpenSource()) {
    CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui_);
    // Codes other than TWRC_FAILURE, such as TWRC_CHECKSTATUS, also go on, which the function's
    // own result would not allow.
    if (lastRc_ != TWRC_FAILURE) {
      bool countSet = false;
      if (HGLOBAL block = GlobalAlloc(GHND, sizeof(TW_ONEVALUE))) {
        auto* one = static_cast<pTW_ONEVALUE>(GlobalLock(block));
        one->ItemType = TWTY_UINT16;
        one->Item = 1;
        GlobalUnlock(block);
        TW_CAPABILITY cap{};
        cap.Cap = CAP_XFERCOUNT;
        cap.ConType = TWON_ONEVALUE;
        cap.hContainer = block;
        // Addressed to the manager, which serves no capabilities: the source keeps its own count.
        countSet = CallManager(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
        GlobalFree(block);
      }
      if (!countSet) EventLoop();
    }
  }
  CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui_);
  CallManager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_);
  CallManager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
  return count_;
}

void TwainAcquisition::EventLoop() {
  done_ = false;
  latest_ = nullptr;
  MSG msg;
  while (latest_ == nullptr && GetMessageA(&msg, nullptr, 0, 0)) {
    TW_EVENT event{};
    event.pEvent = &msg;
    // Preset so that a failed call reads as no request from the source.
    event.TWMessage = MSG_NULL;
    CallSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    // A message claimed with TWRC_DSEVENT belongs to the source and must not be dispatched again.
    // A failed call gives another code, so the program's own windows still get their messages.
    if (lastRc_ != TWRC_DSEVENT) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (event.TWMessage == MSG_XFERREADY) {
      TransferLoop();
      done_ = true;
    } else if (event.TWMessage == MSG_CLOSEDSREQ) {
      done_ = true;
    }
    if (done_) break;
  }
}

void TwainAcquisition::TransferLoop() {
  TW_PENDINGXFERS pending{};
  do {
    TW_HANDLE handle = nullptr;
    CallSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
    if (lastRc_ == TWRC_XFERDONE && handle) {
      latest_ = handle;
      // The sink owns the handle from here on; latest_ then serves only as a non-null mark. The
      // count is passed before it rises, so the first image is number 0.
      sink_.SaveTransferred(static_cast<HGLOBAL>(handle), count_);
      ++count_;
    } else {
      latest_ = nullptr;
    }
    // Sent after a cancelled or failed transfer too, as it closes that transfer and fills in how
    // many remain. If it fails, the loop ends whatever the count says.
    CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
  } while (pending.Count != 0 && lastRc_ == TWRC_SUCCESS);
}

}  // namespace twainfolder
