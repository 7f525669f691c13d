// Our TWAIN data source manager: lists the data sources found as shared libraries (*.ds) in a
// folder, opens one at a time for one application, forwards the application's requests to it and
// walks the TWAIN states, refusing requests sent out of order with TWCC_SEQERROR.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "platform/twain/Twain.h"

namespace twain {

class DataSourceManager {
 public:
  // Sources are looked for in `sourceFolder` (empty: DefaultSourceFolder()) at every MSG_OPENDSM.
  explicit DataSourceManager(std::string sourceFolder);
  ~DataSourceManager();

  TW_UINT16 Entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                  TW_MEMREF data);

  // TWAIN state of the session: 2 closed, 3 open, 4 source open, 5 enabled, 6 ready, 7 transferring.
  int State() const;
  TW_UINT16 ConditionCode() const { return condition_; }

  // Folder of sources: $QN_TWAIN_DS_PATH, else "twain_32/" beside the manager's own library.
  static std::string DefaultSourceFolder();

 private:
  struct Source {
    std::string path;
    void* library = nullptr;
    DSENTRYPROC entry = nullptr;
    TW_IDENTITY identity{};
  };

  TW_UINT16 Manager(pTW_IDENTITY origin, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
  TW_UINT16 ToSource(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                     TW_MEMREF data);
  TW_UINT16 Fail(TW_UINT16 condition);
  void LoadSources();
  void UnloadSources();
  Source* OpenSource() { return openIndex_ >= 0 ? &sources_[size_t(openIndex_)] : nullptr; }
  void OpenLog();
  void Log(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_UINT16 rc);

  std::string folder_;
  std::vector<Source> sources_;
  size_t nextListed_ = 0;
  int openIndex_ = -1;
  bool open_ = false;
  int sourceState_ = 0;  // 4..7 while a source is open
  TW_UINT16 condition_ = TWCC_SUCCESS;
  FILE* log_ = nullptr;
};

}  // namespace twain
