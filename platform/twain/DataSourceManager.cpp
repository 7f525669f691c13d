/*
 * Stands between an application and its TWAIN sources, which are shared libraries found in a
 * folder. Entry takes every call: without a destination the manager answers itself, otherwise
 * ToSource checks the call against the session's state and passes it on. The manager must be
 * opened first, then a source, and they are closed in reverse. One source can be open at a time,
 * and its state, 4 to 7, follows from the results it returns. A failure leaves a condition code
 * for a later status query.
 */
#include "platform/twain/DataSourceManager.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/module/DynamicLibrary.h"
#include "platform/twain/TwainNames.h"

namespace twain {
namespace {

// The extension counts in any case, and a file named just ".ds" does not.
bool EndsWithDs(const std::string& name) {
  return name.size() > 3 && strcasecmp(name.c_str() + name.size() - 3, ".ds") == 0;
}

}  // namespace

// An empty folder is kept empty, which makes LoadSources look up the default at each opening.
DataSourceManager::DataSourceManager(std::string sourceFolder) : folder_(std::move(sourceFolder)) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

// Runs at each opening of the manager, so a changed environment takes effect then. Without the
// variable nothing is logged.
void DataSourceManager::OpenLog() {
  if (log_) std::fclose(log_);
  log_ = nullptr;
  if (const char* logPath = std::getenv("QN_TWAIN_DSM_LOG"); logPath && *logPath) log_ = std::fopen(logPath, "a");
}

DataSourceManager::~DataSourceManager() {
  UnloadSources();
  if (log_) std::fclose(log_);
}

std::string DataSourceManager::DefaultSourceFolder() {
  if (const char* env = std::getenv("QN_TWAIN_DS_PATH"); env && *env) return env;
  // The address of a function in this code identifies the module whose folder is wanted. An empty
  // result leads to an empty source list.
  const std::string own = QnModuleFolder(reinterpret_cast<const void*>(&EndsWithDs));
  return own.empty() ? std::string() : own + "twain_32/";
}

int DataSourceManager::State() const {
  // 2 is a closed manager, 3 an open one without a source; higher numbers are the open source's
  // own.
  if (!open_) return 2;
  return openIndex_ >= 0 ? sourceState_ : 3;
}

void DataSourceManager::Log(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_UINT16 rc) {
  if (!log_) return;
  std::fprintf(log_, "%s -> %u", TripletName(dg, dat, msg).c_str(), unsigned(rc));
  if (rc == TWRC_FAILURE) std::fprintf(log_, " cc=%u", unsigned(condition_));
  std::fputc('\n', log_);
  // Flushed line by line, so the log survives a source that brings the process down.
  std::fflush(log_);
}

TW_UINT16 DataSourceManager::Fail(TW_UINT16 condition) {
  condition_ = condition;
  return TWRC_FAILURE;
}

void DataSourceManager::LoadSources() {
  UnloadSources();
  std::string folder = folder_.empty() ? DefaultSourceFolder() : folder_;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    if (EndsWithDs(e->d_name)) names.emplace_back(e->d_name);
  }
  closedir(dir);
  // Directory order is arbitrary. Sorting keeps the Ids and the default source, the first in the
  // list, the same from one load to the next.
  std::sort(names.begin(), names.end());
  TW_IDENTITY manager{};
  std::strcpy(manager.ProductName, "Data Source Manager");
  for (const std::string& name : names) {
    Source s;
    s.path = folder + name;
    s.library = dlopen(s.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!s.library) continue;
    s.entry = reinterpret_cast<DSENTRYPROC>(dlsym(s.library, "DS_Entry"));
    // Each library must name itself before it is listed; one that cannot load, lacks the entry
    // point or refuses is skipped.
    if (!s.entry || s.entry(&manager, DG_CONTROL, DAT_IDENTITY, MSG_GET, &s.identity) != TWRC_SUCCESS) {
      dlclose(s.library);
      continue;
    }
    s.identity.ProductName[sizeof s.identity.ProductName - 1] = 0;
    // Ids start at 1, leaving 0 to mean that the caller has not chosen by Id.
    s.identity.Id = TW_UINT32(sources_.size() + 1);
    sources_.push_back(s);
  }
}

void DataSourceManager::UnloadSources() {
  for (Source& s : sources_) {
    if (s.library) dlclose(s.library);
  }
  // The entry pointers lead into the closed libraries, so the list must go with them.
  sources_.clear();
  openIndex_ = -1;
  sourceState_ = 0;
}

TW_UINT16 DataSourceManager::Entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat,
                                   TW_UINT16 msg, TW_MEMREF data) {
  TW_UINT16 rc;
  if (!origin) {
    rc = Fail(TWCC_BADPROTOCOL);
  } else if (!dest) {
    rc = dg == DG_CONTROL ? Manager(origin, dat, msg, data) : Fail(TWCC_BADPROTOCOL);
  } else {
    rc = ToSource(origin, dest, dg, dat, msg, data);
  }
  // Success clears an earlier condition. Status calls are left out, so asking a source for its
  // status does not wipe the manager's.
  if (rc != TWRC_FAILURE && !(dat == DAT_STATUS)) condition_ = TWCC_SUCCESS;
  Log(dg, dat, msg, rc);
  return rc;
}

TW_UINT16 DataSourceManager::Manager(pTW_IDENTITY origin, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  switch (dat) {
    case DAT_PARENT:
      if (msg == MSG_OPENDSM) {
        if (open_) return Fail(TWCC_SEQERROR);
        // The data must point to a parent window handle that is not null.
        if (!data || !*static_cast<void**>(data)) return Fail(TWCC_BADVALUE);
        LoadSources();
        OpenLog();
        open_ = true;
        origin->Id = 1000;
        return TWRC_SUCCESS;
      }
      if (msg == MSG_CLOSEDSM) {
        // Refused while a source is open, as unloading would remove code still in use. The log
        // stays open, so this call is recorded too.
        if (!open_ || openIndex_ >= 0) return Fail(TWCC_SEQERROR);
        UnloadSources();
        open_ = false;
        return TWRC_SUCCESS;
      }
      return Fail(TWCC_BADPROTOCOL);

    case DAT_IDENTITY: {
      if (!open_) return Fail(TWCC_SEQERROR);
      auto* id = static_cast<pTW_IDENTITY>(data);
      if (!id) return Fail(TWCC_BADVALUE);
      switch (msg) {
        case MSG_GETFIRST:
        case MSG_GETNEXT:
          // Asking for the first rewinds and then continues like next. With two sources the third
          // call gives the end of the list.
          if (msg == MSG_GETFIRST) nextListed_ = 0;
          if (nextListed_ >= sources_.size()) return TWRC_ENDOFLIST;
          *id = sources_[nextListed_++].identity;
          return TWRC_SUCCESS;
        case MSG_GETDEFAULT:
          if (sources_.empty()) return Fail(TWCC_NODS);
          *id = sources_.front().identity;
          return TWRC_SUCCESS;
        case MSG_OPENDS: {
          if (openIndex_ >= 0) return Fail(TWCC_MAXCONNECTIONS);
          int found = -1;
          for (size_t i = 0; i < sources_.size() && found < 0; ++i) {
            const TW_IDENTITY& s = sources_[i].identity;
            // A nonzero Id decides alone. With Id 0 the name is compared regardless of case, and
            // an empty name takes the first source.
            if (id->Id != 0 ? s.Id == id->Id
                            : (id->ProductName[0] == 0 ||
                               strncasecmp(s.ProductName, id->ProductName, sizeof s.ProductName) == 0))
              found = int(i);
          }
          if (found < 0) return Fail(TWCC_NODS);
          Source& s = sources_[size_t(found)];
          if (s.entry(origin, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &s.identity) != TWRC_SUCCESS)
            return Fail(TWCC_OPERATIONERROR);
          *id = s.identity;
          openIndex_ = found;
          sourceState_ = 4;
          return TWRC_SUCCESS;
        }
        case MSG_CLOSEDS: {
          Source* s = OpenSource();
          if (!s) return Fail(TWCC_SEQERROR);
          if (id->Id != s->identity.Id) return Fail(TWCC_BADDEST);
          // An enabled source has to be disabled first. Its library stays loaded after closing, so
          // it can be opened again.
          if (sourceState_ != 4) return Fail(TWCC_SEQERROR);
          s->entry(origin, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &s->identity);
          openIndex_ = -1;
          sourceState_ = 0;
          return TWRC_SUCCESS;
        }
        default:
          return Fail(TWCC_BADPROTOCOL);
      }
    }

    case DAT_STATUS:
      if (msg != MSG_GET || !data) return Fail(TWCC_BADPROTOCOL);
      static_cast<pTW_STATUS>(data)->ConditionCode = condition_;
      static_cast<pTW_STATUS>(data)->Reserved = 0;
      // Reading the condition uses it up; a second query reports success.
      condition_ = TWCC_SUCCESS;
      return TWRC_SUCCESS;

    default:
      // Capabilities and everything else belong to sources; the manager serves none of them.
      return Fail(TWCC_BADPROTOCOL);
  }
}

TW_UINT16 DataSourceManager::ToSource(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat,
                                      TW_UINT16 msg, TW_MEMREF data) {
  Source* s = OpenSource();
  if (!s || dest->Id != s->identity.Id) return Fail(TWCC_BADDEST);
  // The state before the call, against which the call is judged. Triplets not listed below pass in
  // any state.
  const int st = sourceState_;
  auto inState = [&](int lo, int hi) { return st >= lo && st <= hi; };
  bool allowed = true;
  if (dg == DG_CONTROL && dat == DAT_USERINTERFACE) {
    allowed = msg == MSG_ENABLEDS ? st == 4 : msg == MSG_DISABLEDS ? st == 5 : true;
  } else if (dg == DG_CONTROL && dat == DAT_EVENT) {
    allowed = inState(5, 7);
  } else if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER) {
    allowed = st == 6;
  } else if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS) {
    allowed = msg == MSG_ENDXFER ? inState(6, 7) : inState(4, 7);
  } else if (dg == DG_CONTROL && dat == DAT_CAPABILITY) {
    allowed = msg == MSG_SET ? st == 4 : inState(4, 7);
  }
  if (!allowed) return Fail(TWCC_SEQERROR);

  const TW_UINT16 rc = s->entry(origin, dg, dat, msg, data);
  if (dg == DG_CONTROL && dat == DAT_USERINTERFACE) {
    // Check status also means that the source was enabled, though not all its settings were met.
    if (msg == MSG_ENABLEDS && (rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS)) sourceState_ = 5;
    if (msg == MSG_DISABLEDS && rc == TWRC_SUCCESS) sourceState_ = 4;
  } else if (dg == DG_CONTROL && dat == DAT_EVENT && rc == TWRC_DSEVENT && data) {
    if (static_cast<pTW_EVENT>(data)->TWMessage == MSG_XFERREADY) sourceState_ = 6;
  } else if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER) {
    // A cancelled transfer also leads to 7, and MSG_ENDXFER is needed to leave it.
    if (rc == TWRC_XFERDONE || rc == TWRC_CANCEL) sourceState_ = 7;
  } else if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS && msg == MSG_ENDXFER && rc == TWRC_SUCCESS && data) {
    // With two pictures waiting the state runs 6, 7, then 6 again at Count 1, 7, and 5 at Count 0.
    sourceState_ = static_cast<pTW_PENDINGXFERS>(data)->Count == 0 ? 5 : 6;
  }
  // Just a general code; the source's result goes back unchanged, and details are asked of the
  // source itself.
  if (rc == TWRC_FAILURE) condition_ = TWCC_OPERATIONERROR;
  return rc;
}

}  // namespace twain
