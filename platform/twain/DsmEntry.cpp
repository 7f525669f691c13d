// The manager library's one export, as applications find it by name.
#include <memory>
#include <mutex>

#include "platform/twain/DataSourceManager.h"
#include "platform/win/WinTypes.h"

namespace {
std::recursive_mutex g_lock;
std::unique_ptr<twain::DataSourceManager> g_manager;
}  // namespace

QN_EXPORT TW_UINT16 DSM_Entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat,
                              TW_UINT16 msg, TW_MEMREF data) {
  std::lock_guard<std::recursive_mutex> l(g_lock);
  if (!g_manager) g_manager = std::make_unique<twain::DataSourceManager>(std::string());
  return g_manager->Entry(origin, dest, dg, dat, msg, data);
}
