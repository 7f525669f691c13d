// The data source library's export, as the manager finds it.
#include <dlfcn.h>

#include <memory>
#include <string>

#include "platform/win/WinTypes.h"
#include "sim/twainsource/TestDataSource.h"

namespace {
std::string OwnPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&OwnPath), &info) && info.dli_fname) return info.dli_fname;
  return std::string();
}
}  // namespace

QN_EXPORT TW_UINT16 DS_Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  // Nothing may unwind into the manager's C interface.
  try {
    static std::unique_ptr<twainsource::TestDataSource> source;
    if (!source) source = std::make_unique<twainsource::TestDataSource>(OwnPath());
    return source->Entry(origin, dg, dat, msg, data);
  } catch (...) {
    return TWRC_FAILURE;
  }
}
