/*
 * Answers TWAIN requests from a script instead of a device. Entry routes control requests to
 * Control and native image requests to Transfer, then logs the result. Opening the source reloads
 * the script and rewinds to the first image. Enabling it sends the scripted window commands,
 * chooses an event and posts a message to the application's window; the application hands that
 * message back through DAT_EVENT to learn the event. Transfer serves the image at next_ without
 * moving on, so a caller must end each transfer with MSG_ENDXFER to reach the following one.
 */
#include "sim/twainsource/TestDataSource.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/twain/TwainNames.h"
#include "platform/win/Dib.h"
#include "platform/win/GlobalMemory.h"
#include "sim/twainsource/ImageLoader.h"

namespace twainsource {
namespace {

// The slash is kept so a name can be appended directly: "/opt/a.ds" gives "/opt/", and a bare
// "a.ds" gives "./".
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// sizeof names the type because dst is a pointer inside the function. Long names are cut, and the
// zero fill leaves the last byte as terminator.
void CopyName(TW_STR32 dst, const std::string& src) {
  std::memset(dst, 0, sizeof(TW_STR32));
  std::strncpy(dst, src.c_str(), sizeof(TW_STR32) - 1);
}

}  // namespace

TestDataSource::TestDataSource(std::string modulePath) : modulePath_(std::move(modulePath)) { ReloadScript(); }

TestDataSource::~TestDataSource() {
  if (log_) std::fclose(log_);
}

void TestDataSource::ReloadScript() {
  std::string path = modulePath_ + ".script";
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    const char* env = std::getenv("QN_TWAIN_TEST_SCRIPT");
    path = env ? env : "";
  }
  // Empty when neither candidate exists, which ExplainNoImages uses to pick its message. Load
  // still receives the path that was tried.
  scriptPath_ = path.empty() || stat(path.c_str(), &st) != 0 ? std::string() : path;
  script_ = SourceScript::Load(path);
  // The old log must be closed before its handle is replaced. Append mode keeps earlier lines
  // across reloads; a failed open leaves null and turns logging off.
  if (log_) std::fclose(log_);
  log_ = script_.logPath.empty() ? nullptr : std::fopen(script_.logPath.c_str(), "a");
}

void TestDataSource::FillIdentity(TW_IDENTITY& id) const {
  // The caller's Id has to survive the memset.
  const TW_UINT32 keepId = id.Id;
  std::memset(&id, 0, sizeof id);
  id.Id = keepId;
  id.Version.MajorNum = 1;
  id.Version.MinorNum = 0;
  id.Version.Language = TWLG_USA;
  id.Version.Country = TWCY_USA;
  std::strcpy(id.Version.Info, "test source");
  id.ProtocolMajor = 1;
  id.ProtocolMinor = 9;
  id.SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyName(id.Manufacturer, "Orvelle test");
  CopyName(id.ProductFamily, "Folder source");
  CopyName(id.ProductName, script_.productName);
}

// A camera's dialog would show its photos; this source has only what its script names, and says so
// rather than closing at once without a word.
void TestDataSource::ExplainNoImages() const {
  if (scriptPath_.empty())
    std::fprintf(stderr,
                 "%s: no images to serve: no script at %s.script and QN_TWAIN_TEST_SCRIPT names none "
                 "(a script lists lines such as \"image 640 480 gradient\" or \"folder /path/to/photos\")\n",
                 script_.productName.c_str(), modulePath_.c_str());
  else
    std::fprintf(stderr,
                 "%s: no images to serve: the script %s names no image (\"image W H\") and no folder of "
                 "BMP, JPEG or QNI files (\"folder DIR\")\n",
                 script_.productName.c_str(), scriptPath_.c_str());
}

TW_UINT16 TestDataSource::Remaining() const {
  size_t left = next_ < script_.images.size() ? script_.images.size() - next_ : 0;
  // The limit counts started transfers and does not shorten the count beforehand: with five images
  // and a limit of 2, ending the first transfer reports 4 and ending the second reports 0.
  if (transferLimit_ >= 0 && transfers_ >= unsigned(transferLimit_)) left = 0;
  if (left == 0) return 0;
  // 65535 is TWAIN's -1, meaning an unknown number, so real counts stop at 65534.
  return script_.unknownCount ? TW_UINT16(65535) : TW_UINT16(left > 65534 ? 65534 : left);
}

TW_UINT16 TestDataSource::Entry(pTW_IDENTITY, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  TW_UINT16 rc = TWRC_FAILURE;
  condition_ = TWCC_SUCCESS;
  if (dg == DG_CONTROL) {
    rc = Control(dat, msg, data);
  } else if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && msg == MSG_GET && data) {
    rc = Transfer(static_cast<TW_HANDLE*>(data));
  } else {
    condition_ = TWCC_BADPROTOCOL;
  }
  // Events the application hands over for every message are not worth a line each.
  if (log_ && !(dat == DAT_EVENT && rc == TWRC_NOTDSEVENT)) {
    std::fprintf(log_, "%s -> %u\n", twain::TripletName(dg, dat, msg).c_str(), unsigned(rc));
    std::fflush(log_);
  }
  return rc;
}

TW_UINT16 TestDataSource::Control(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  switch (dat) {
    case DAT_IDENTITY:
      if (!data) return TWRC_FAILURE;
      if (msg == MSG_GET) {
        ReloadScript();
        FillIdentity(*static_cast<pTW_IDENTITY>(data));
        return TWRC_SUCCESS;
      }
      if (msg == MSG_OPENDS) {
        ReloadScript();
        FillIdentity(*static_cast<pTW_IDENTITY>(data));
        next_ = 0;
        transfers_ = 0;
        transferLimit_ = -1;
        pendingEvent_ = MSG_NULL;
        return TWRC_SUCCESS;
      }
      if (msg == MSG_CLOSEDS) return TWRC_SUCCESS;
      return TWRC_FAILURE;

    case DAT_USERINTERFACE: {
      if (!data) return TWRC_FAILURE;
      if (msg == MSG_DISABLEDS) return TWRC_SUCCESS;
      if (msg != MSG_ENABLEDS) return TWRC_FAILURE;
      parent_ = static_cast<HWND>(static_cast<pTW_USERINTERFACE>(data)->hParent);
      // What the camera's dialog would do while the user works with it.
      for (const ScriptCommand& c : script_.commands) {
        // Command 107 carries a pointer to its text, valid because SendMessageA returns only after
        // the window has handled it. Other commands carry a number parsed with base 0, so "0x10"
        // arrives as 16.
        if (c.id == 107)
          SendMessageA(parent_, WM_COMMAND, 107, reinterpret_cast<LPARAM>(c.text.c_str()));
        else
          SendMessageA(parent_, WM_COMMAND, c.id, LPARAM(std::strtol(c.text.c_str(), nullptr, 0)));
      }
      if (script_.images.empty() && !script_.closeRequest) ExplainNoImages();
      // Set before posting, since DAT_EVENT reads it later. A close request wins even when images
      // exist.
      pendingEvent_ = script_.closeRequest || script_.images.empty() ? MSG_CLOSEDSREQ : MSG_XFERREADY;
      PostMessageA(parent_, kSourceEventMessage, reinterpret_cast<WPARAM>(this), 0);
      return TWRC_SUCCESS;
    }

    case DAT_EVENT: {
      auto* ev = static_cast<pTW_EVENT>(data);
      if (!ev || msg != MSG_PROCESSEVENT) return TWRC_FAILURE;
      ev->TWMessage = MSG_NULL;
      const MSG* m = static_cast<const MSG*>(ev->pEvent);
      // wParam must match this object, so another source's event is left alone.
      if (m && m->message == kSourceEventMessage && m->wParam == reinterpret_cast<WPARAM>(this)) {
        ev->TWMessage = pendingEvent_;
        pendingEvent_ = MSG_NULL;
        return TWRC_DSEVENT;
      }
      return TWRC_NOTDSEVENT;
    }

    case DAT_PENDINGXFERS: {
      auto* p = static_cast<pTW_PENDINGXFERS>(data);
      if (!p) return TWRC_FAILURE;
      // Advanced before counting, so the finished image is no longer included.
      if (msg == MSG_ENDXFER) ++next_;
      if (msg == MSG_ENDXFER || msg == MSG_GET) {
        p->Count = Remaining();
        return TWRC_SUCCESS;
      }
      return TWRC_FAILURE;
    }

    case DAT_CAPABILITY: {
      auto* cap = static_cast<pTW_CAPABILITY>(data);
      if (!cap || cap->Cap != CAP_XFERCOUNT || cap->ConType != TWON_ONEVALUE || !cap->hContainer) {
        condition_ = TWCC_BADCAP;
        return TWRC_FAILURE;
      }
      auto* one = static_cast<pTW_ONEVALUE>(GlobalLock(static_cast<HGLOBAL>(cap->hContainer)));
      if (!one) return TWRC_FAILURE;
      // The item is read as 16 bits: 0xFFFF becomes -1 and lifts the limit, 3 stays 3.
      if (msg == MSG_SET) transferLimit_ = TW_INT16(one->Item) == -1 ? -1 : long(one->Item & 0xFFFF);
      GlobalUnlock(static_cast<HGLOBAL>(cap->hContainer));
      return msg == MSG_SET ? TWRC_SUCCESS : TWRC_FAILURE;
    }

    case DAT_STATUS:
      if (!data) return TWRC_FAILURE;
      static_cast<pTW_STATUS>(data)->ConditionCode = condition_;
      return TWRC_SUCCESS;

    default:
      condition_ = TWCC_BADPROTOCOL;
      return TWRC_FAILURE;
  }
}

TW_UINT16 TestDataSource::Transfer(TW_HANDLE* handle) {
  *handle = nullptr;
  if (next_ >= script_.images.size()) return TWRC_FAILURE;
  const unsigned index = unsigned(next_);
  // Counted before the scripted cancel and failure, so these use up the limit too.
  ++transfers_;
  if (script_.cancel.count(index)) return TWRC_CANCEL;
  if (script_.fail.count(index)) return TWRC_FAILURE;
  const std::string own = FolderOf(modulePath_);
  HGLOBAL dib = LoadAsDib(script_.images[index], {own, own + "../"});
  if (!dib) return TWRC_FAILURE;
  if (script_.shortBlock.count(index)) {
    auto* bih = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    // The header now claims more rows than the block holds: 480 becomes 961 while the memory stays
    // the same.
    bih->biHeight = bih->biHeight * 2 + 1;
    GlobalUnlock(dib);
  }
  *handle = dib;
  return TWRC_XFERDONE;
}

}  // namespace twainsource
