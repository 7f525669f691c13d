/*
 * Offers Windows-style library loading on top of dlopen. QnLoadLibrary finds the folder of the
 * module that contains `anchor`, maps the Windows name to a .so name and opens that file from that
 * folder only. Each handle is counted in one mutex-guarded map, which GetProcAddress and
 * FreeLibrary consult before they touch it.
 */
#include "platform/module/DynamicLibrary.h"

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/module/FileLookup.h"
#include "platform/win/Trace.h"

namespace {

bool endsWithDll(const std::string& s) {
  return s.size() >= 4 && strcasecmp(s.c_str() + s.size() - 4, ".dll") == 0;
}

std::string realPath(const char* path) {
  char* real = ::realpath(path, nullptr);
  if (!real) return {};
  std::string result(real);
  std::free(real);
  return result;
}

// Handles this layer gave out, with how often each was opened: anything else is refused
// instead of being handed to dlsym/dlclose.
struct Loaded {
  std::mutex mutex;
  std::map<void*, unsigned> counts;
};

// Never deleted, so it stays usable for calls made while the program's static objects are being
// destroyed.
Loaded& loaded() {
  static Loaded* l = new Loaded;
  return *l;
}

}  // namespace

std::string QnModuleFolder(const void* anchor) {
  if (!anchor) return {};
  Dl_info info;
  struct link_map* map = nullptr;
  if (!dladdr1(anchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) return {};
  std::string file;
  // The main program's link-map entry has no name; ask the kernel for it.
  if (map && map->l_name && map->l_name[0]) {
    file = realPath(map->l_name);
  } else if (!map && info.dli_fname && info.dli_fname[0]) {
    file = realPath(info.dli_fname);
  } else {
    file = realPath("/proc/self/exe");
  }
  return QnFolderOf(file);
}

std::string QnMapLibraryName(const std::string& windowsName) {
  if (!QnIsPlainFileName(windowsName)) return {};
  // The suffix is matched in any case, but the stem keeps its own: "MAPI32.DLL" gives
  // "libMAPI32.so".
  std::string stem = endsWithDll(windowsName) ? windowsName.substr(0, windowsName.size() - 4) : windowsName;
  if (stem.empty()) return {};
  return "lib" + stem + ".so";
}

std::string QnFindLibraryInFolder(const std::string& folder, const std::string& windowsName) {
  const std::string wanted = QnMapLibraryName(windowsName);
  if (wanted.empty() || folder.empty()) return {};
  return QnFindFileInFolder(folder, wanted);
}

HMODULE QnLoadLibrary(LPCSTR name, const void* anchor) {
  if (!name) return nullptr;
  const std::string folder = QnModuleFolder(anchor);
  if (folder.empty()) return nullptr;
  const std::string path = QnFindLibraryInFolder(folder, name);
  if (path.empty()) {
    QnTrace("QnLoadLibrary: %s not found in %s\n", name, folder.c_str());
    return nullptr;
  }
  // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps the
  // library's symbols from serving others.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    QnTrace("QnLoadLibrary: %s\n", why ? why : path.c_str());
    return nullptr;
  }
  Loaded& l = loaded();
  std::lock_guard<std::mutex> lock(l.mutex);
  // dlopen returns the same handle for a library already open, so a second load makes the count 2.
  ++l.counts[handle];
  return static_cast<HMODULE>(handle);
}

void* GetProcAddress(HMODULE module, LPCSTR symbol) {
  if (!module || !symbol) return nullptr;
  Loaded& l = loaded();
  std::lock_guard<std::mutex> lock(l.mutex);
  // find() instead of [], which would insert the unknown handle.
  if (l.counts.find(module) == l.counts.end()) return nullptr;
  return ::dlsym(module, symbol);
}

BOOL FreeLibrary(HMODULE module) {
  Loaded& l = loaded();
  {
    // The lock ends before dlclose, whose library destructors may call back into this layer and
    // would block on the mutex.
    std::lock_guard<std::mutex> lock(l.mutex);
    auto it = l.counts.find(module);
    if (!module || it == l.counts.end()) return FALSE;
    if (--it->second == 0) l.counts.erase(it);
  }
  return ::dlclose(module) == 0 ? TRUE : FALSE;
}
