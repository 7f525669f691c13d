// Hive files ("HKLM.reg", "HKCU.reg", "HKCR.reg", "HKU.reg") in the registry root folder, in the
// text form of HiveText.h.
#include "platform/registry/Registry.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/profile/AtomicFile.h"
#include "platform/profile/ProfileCache.h"
#include "platform/registry/HiveText.h"

namespace {

using qn::hive::IsStringType;
using qn::hive::Key;
using qn::hive::kMaxKeyDepth;
using qn::hive::Lowered;
using qn::hive::MakePath;
using qn::hive::SameName;
using qn::hive::SplitPath;
using qn::hive::Value;

constexpr int kHives = 4;
const char* const kHiveFiles[kHives] = {"HKCR.reg", "HKCU.reg", "HKLM.reg", "HKU.reg"};
constexpr size_t kMaxNameLength = 255;
constexpr DWORD kMaxDataBytes = 16u << 20;

// ---- hives, handles ----

struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  long long mtime = 0;
  long long ctime = 0;
  bool operator==(const Identity& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime == o.mtime && ctime == o.ctime;
  }
};

Identity identityOf(const std::string& path) {
  Identity id;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    id.ctime = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  }
  return id;
}

struct Hive {
  bool loaded = false;
  bool refused = false;  // its root or file is not ours alone: looked at again on every use
  bool writable = true;  // false when the file was refused or too large to be read whole
  // The file's times had settled when it was read: a later change gives it new ones.
  bool settled = false;
  uint64_t watchedIn = 0;  // the change-notice generation it was last checked in; 0: none
  std::string path;
  Identity identity;
  Key root;
};

struct OpenKey {
  int hive;
  std::vector<std::string> path;
};

struct State {
  std::mutex mutex;
  Hive hives[kHives];
  std::map<uintptr_t, OpenKey> handles;
  uintptr_t next = 0x1000;
};

State& state() {
  static State* s = new State;
  return *s;
}

// The account's own home when HOME names none, never a folder that all users share.
std::string homeFolder() {
  const char* env = std::getenv("HOME");
  if (env && *env) return env;
  const struct passwd* account = ::getpwuid(::geteuid());
  return account && account->pw_dir && account->pw_dir[0] == '/' ? account->pw_dir : std::string();
}

std::string registryRoot() {
  const char* env = std::getenv("QN_REGISTRY_ROOT");
  if (env && *env) return env;
  env = std::getenv("XDG_CONFIG_HOME");
  if (env && *env == '/') return std::string(env) + "/qnregistry";
  const std::string home = homeFolder();
  return home.empty() ? std::string() : home + "/.config/qnregistry";
}

bool makeFolders(const std::string& path) {
  std::string cur;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!cur.empty() && ::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (i < path.size()) cur.push_back(path[i]);
  }
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

enum class Trust { Missing, Private, Refused };

// A root folder or hive file that another account owns or may write can carry settings or links
// planted by that account: it is refused. One of our own that others may write is closed again, as
// the scratch folder does. A link is followed only when it is ours too.
Trust trustOf(const std::string& path, bool folder) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Trust::Missing : Trust::Refused;
  const uid_t self = ::geteuid();
  if (S_ISLNK(st.st_mode)) {
    if (st.st_uid != self || ::stat(path.c_str(), &st) != 0) return Trust::Refused;
  }
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return Trust::Refused;
  if (st.st_uid != self) return Trust::Refused;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    if (::chmod(path.c_str(), st.st_mode & 07755) != 0) return Trust::Refused;
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Trust::Refused;
  }
  return Trust::Private;
}

bool trustedRoot(const std::string& root) { return !root.empty() && trustOf(root, true) == Trust::Private; }

void loadHive(Hive& h, const std::string& root, const std::string& path) {
  h.root = Key();
  h.path = path;
  h.loaded = true;
  h.refused = !trustedRoot(root) || trustOf(path, false) == Trust::Refused;
  if (h.refused) {
    h.identity = Identity();
    h.writable = false;
    return;
  }
  h.identity = identityOf(path);
  h.settled = qn::FileTimesSettled(h.identity.mtime, h.identity.ctime);
  std::string text;
  qn::ReadResult r = qn::ReadWholeFile(path, text);
  h.writable = r == qn::ReadResult::Ok || r == qn::ReadResult::Missing;
  if (r == qn::ReadResult::Ok || r == qn::ReadResult::TooLarge) qn::hive::ParseHive(text, h.root);
}

// The hive as it is on disk now (re-read when the file changed under us). While the change
// notices watch its file and folders and none has come since it was last checked, it is known
// unchanged without a look at the disk; the read scope of a call looks at the notices once.
// Otherwise the file's device, inode, size and both times to the nanosecond tell: a rename over it
// is a new inode, a rewrite moves a time on unless it comes within the same timestamp step as the
// read, and a hive read before its times settled is read once more when they have.
Hive& freshHive(State& s, int index) {
  Hive& h = s.hives[index];
  const std::string root = registryRoot();
  const std::string path = root + "/" + kHiveFiles[index];
  if (h.loaded && !h.refused && h.path == path && qn::NoChangeSince(h.watchedIn)) return h;
  const uint64_t generation = qn::WatchForChanges(path);  // before the look: a later change is a notice
  if (!h.loaded || h.refused || h.path != path || !(identityOf(path) == h.identity) ||
      (!h.settled && qn::FileTimesSettled(h.identity.mtime, h.identity.ctime)))
    loadHive(h, root, path);
  h.watchedIn = h.settled ? generation : 0;
  return h;
}

Key* findKey(Key& root, const std::vector<std::string>& parts) {
  Key* k = &root;
  for (const std::string& p : parts) {
    k = k->child(p);
    if (!k) return nullptr;
  }
  return k;
}

int predefinedIndex(HKEY key) {
  uintptr_t v = reinterpret_cast<uintptr_t>(key);
  if (v >= 0x80000000u && v < 0x80000000u + kHives) return static_cast<int>(v - 0x80000000u);
  return -1;
}

int hiveByName(const std::string& name) {
  static const struct {
    const char* name;
    int index;
  } names[] = {{"HKEY_CLASSES_ROOT", 0}, {"HKCR", 0}, {"HKEY_CURRENT_USER", 1}, {"HKCU", 1},
               {"HKEY_LOCAL_MACHINE", 2}, {"HKLM", 2}, {"HKEY_USERS", 3}, {"HKU", 3}};
  for (const auto& n : names)
    if (SameName(name, n.name)) return n.index;
  return -1;
}

// Turns (root, subKey) into a hive and a key path. A null root takes a full path:
// "HKEY_LOCAL_MACHINE\...", "HKLM\..." or the kernel's "\Registry\MACHINE\..." ("\Registry\USER\..." is HKCU).
LSTATUS resolve(State& s, HKEY root, LPCSTR subKey, int& hive, std::vector<std::string>& path) {
  std::vector<std::string> parts = SplitPath(subKey ? subKey : "");
  if (parts.size() > kMaxKeyDepth + 2) return ERROR_INVALID_PARAMETER;
  for (const std::string& p : parts)
    if (p.size() > kMaxNameLength) return ERROR_INVALID_PARAMETER;
  path.clear();
  if (!root) {
    if (parts.empty()) return ERROR_INVALID_HANDLE;
    size_t skip = 1;
    hive = -1;
    if (subKey[0] == '\\' && parts.size() >= 2 && SameName(parts[0], "Registry")) {
      if (SameName(parts[1], "MACHINE")) hive = 2;
      else if (SameName(parts[1], "USER")) hive = 1;
      skip = 2;
    } else {
      hive = hiveByName(parts[0]);
    }
    if (hive < 0) return ERROR_INVALID_HANDLE;
    path.assign(parts.begin() + static_cast<std::ptrdiff_t>(skip), parts.end());
    return path.size() > kMaxKeyDepth ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  }
  int pre = predefinedIndex(root);
  if (pre >= 0) {
    hive = pre;
  } else {
    auto it = s.handles.find(reinterpret_cast<uintptr_t>(root));
    if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
    hive = it->second.hive;
    path = it->second.path;
  }
  path.insert(path.end(), parts.begin(), parts.end());
  return path.size() > kMaxKeyDepth ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

// Looks a handle up and finds its key in the current hive; null with `status` set when missing.
Key* keyOf(State& s, HKEY key, LSTATUS& status) {
  int hive;
  std::vector<std::string> path;
  if (!key) {
    status = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  status = resolve(s, key, nullptr, hive, path);
  if (status != ERROR_SUCCESS) return nullptr;
  Key* k = findKey(freshHive(s, hive).root, path);
  if (!k) status = ERROR_FILE_NOT_FOUND;
  return k;
}

HKEY newHandle(State& s, int hive, std::vector<std::string> path) {
  uintptr_t id = s.next;
  s.next += 4;
  s.handles.emplace(id, OpenKey{hive, std::move(path)});
  return reinterpret_cast<HKEY>(id);
}

// Runs `change` on the hive as it is on disk, under the hive's file lock, and stores the result
// when `change` reports a modification.
template <typename F>
LSTATUS modifyHive(State& s, int index, F change) {
  const std::string root = registryRoot();
  if (root.empty() || !makeFolders(root)) return ERROR_ACCESS_DENIED;
  const std::string path = root + "/" + kHiveFiles[index];
  Hive& h = s.hives[index];
  // The lock file lives beside the hive: nothing is made in a root that is not ours.
  if (!trustedRoot(root)) {
    h.loaded = false;
    return ERROR_ACCESS_DENIED;
  }
  qn::FileLock lock(path);
  if (!lock.locked()) return ERROR_ACCESS_DENIED;
  loadHive(h, root, path);
  const bool created = trustOf(path, false) == Trust::Missing;
  bool modified = false;
  LSTATUS status = change(h.root, modified);
  if (status != ERROR_SUCCESS || !modified) return status;
  // A hive that could not be read back whole is not written at all.
  std::string text;
  if (!h.writable || !qn::hive::SerializeHive(h.root, text, qn::kMaxStoreBytes)) {
    h.loaded = false;
    return h.writable ? ERROR_OUTOFMEMORY : ERROR_ACCESS_DENIED;
  }
  if (!qn::ReplaceFileAtomically(path, text)) {
    h.loaded = false;
    return ERROR_ACCESS_DENIED;
  }
  if (created) ::chmod(path.c_str(), 0600);
  h.identity = identityOf(path);
  h.settled = false;
  h.watchedIn = 0;
  return ERROR_SUCCESS;
}

std::string valueBytes(const Value& v) {
  std::string bytes = v.data;
  if (IsStringType(v.type)) bytes.push_back('\0');
  return bytes;
}

// The data half of RegQueryValueEx/RegEnumValue.
LSTATUS copyData(const Value& v, DWORD* type, BYTE* data, DWORD* size) {
  if (type) *type = v.type;
  const std::string bytes = valueBytes(v);
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  const DWORD needed = static_cast<DWORD>(bytes.size());
  if (data && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data && needed) std::memcpy(data, bytes.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

LSTATUS copyName(const std::string& name, LPSTR out, DWORD* outSize) {
  if (!out || !outSize) return ERROR_INVALID_PARAMETER;
  if (*outSize < name.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(out, name.c_str(), name.size() + 1);
  *outSize = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Runs `change` on the key an open handle names, inside its hive re-read under the lock and written
// back when `change` reports a modification.
template <typename Change>
LSTATUS modifyOpenKey(HKEY key, Change change) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  int hive;
  std::vector<std::string> path;
  if (!key) return ERROR_INVALID_HANDLE;
  LSTATUS status = resolve(s, key, nullptr, hive, path);
  if (status != ERROR_SUCCESS) return status;
  return modifyHive(s, hive, [&](Key& r, bool& modified) -> LSTATUS {
    Key* k = findKey(r, path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    return change(*k, modified);
  });
}

}  // namespace

LSTATUS RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD, DWORD, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  int hive;
  std::vector<std::string> path;
  LSTATUS status = resolve(s, root, subKey, hive, path);
  if (status != ERROR_SUCCESS) return status;
  if (!findKey(freshHive(s, hive).root, path)) return ERROR_FILE_NOT_FOUND;
  *result = newHandle(s, hive, std::move(path));
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExA(HKEY root, LPCSTR subKey, DWORD, LPSTR, DWORD, DWORD, void*, HKEY* result,
                        DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  int hive;
  std::vector<std::string> path;
  LSTATUS status = resolve(s, root, subKey, hive, path);
  if (status != ERROR_SUCCESS) return status;
  bool existed = findKey(freshHive(s, hive).root, path) != nullptr;
  if (!existed) {
    status = modifyHive(s, hive, [&](Key& r, bool& modified) {
      existed = findKey(r, path) != nullptr;
      if (!existed) {
        MakePath(r, path);
        modified = true;
      }
      return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return status;
  }
  if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = newHandle(s, hive, std::move(path));
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  if (predefinedIndex(key) >= 0) return ERROR_SUCCESS;
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.handles.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  LSTATUS status;
  Key* k = keyOf(s, key, status);
  if (!k) return status;
  Value* v = k->findValue(valueName ? valueName : "");
  if (!v) return ERROR_FILE_NOT_FOUND;
  return copyData(*v, type, data, size);
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if ((!data && size) || size > kMaxDataBytes) return ERROR_INVALID_PARAMETER;
  const std::string name = valueName ? valueName : "";
  if (name.size() > 16383) return ERROR_INVALID_PARAMETER;
  Value value;
  value.name = name;
  value.type = type;
  if (size) value.data.assign(reinterpret_cast<const char*>(data), size);
  if (IsStringType(type) && !value.data.empty() && value.data.back() == '\0') value.data.pop_back();
  return modifyOpenKey(key, [&](Key& k, bool& modified) -> LSTATUS {
    if (Value* existing = k.findValue(name)) {
      existing->type = value.type;
      existing->data = value.data;  // keeps the spelling the value was created with
    } else {
      k.values.push_back(value);
    }
    modified = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName) {
  const std::string name = valueName ? valueName : "";
  return modifyOpenKey(key, [&](Key& k, bool& modified) -> LSTATUS {
    for (auto it = k.values.begin(); it != k.values.end(); ++it) {
      if (SameName(it->name, name)) {
        k.values.erase(it);
        modified = true;
        return ERROR_SUCCESS;
      }
    }
    return ERROR_FILE_NOT_FOUND;
  });
}

LSTATUS RegDeleteKeyA(HKEY root, LPCSTR subKey) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  int hive;
  std::vector<std::string> path;
  LSTATUS status = resolve(s, root, subKey, hive, path);
  if (status != ERROR_SUCCESS) return status;
  if (path.empty()) return ERROR_ACCESS_DENIED;  // a hive itself cannot be deleted
  return modifyHive(s, hive, [&](Key& r, bool& modified) {
    std::vector<std::string> parentPath(path.begin(), path.end() - 1);
    Key* parent = findKey(r, parentPath);
    Key* k = parent ? parent->child(path.back()) : nullptr;
    if (!k) return ERROR_FILE_NOT_FOUND;
    if (!k->subkeys.empty()) return ERROR_ACCESS_DENIED;  // as Windows: subkeys go first
    parent->subkeys.erase(Lowered(path.back()));
    modified = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD*, LPSTR cls, DWORD* clsSize,
                      void*) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  LSTATUS status;
  Key* k = keyOf(s, key, status);
  if (!k) return status;
  if (index >= k->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  auto it = k->subkeys.begin();
  std::advance(it, index);
  status = copyName(it->second->name, name, nameSize);
  if (status == ERROR_SUCCESS && cls && clsSize && *clsSize > 0) {
    cls[0] = '\0';
    *clsSize = 0;
  }
  return status;
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  LSTATUS status;
  Key* k = keyOf(s, key, status);
  if (!k) return status;
  if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = k->values[index];
  status = copyName(v.name, name, nameSize);
  if (status != ERROR_SUCCESS) return status;
  return copyData(v, type, data, dataSize);
}

std::string QnRegistryRootFolder() {
  const std::string root = registryRoot();
  return trustOf(root, true) == Trust::Refused ? std::string() : root;
}

void QnRegistryReload(void) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (Hive& h : s.hives) h.loaded = false;
}
