// Hive files ("HKLM.reg", "HKCU.reg", "HKCR.reg", "HKU.reg") in the registry root folder:
//
//   ; qnregistry hive
//   [SOFTWARE\QN7310C]
//   @=sz:"default value"
//   "Name"=dword:0000000a
//   "Data"=hex:01,02,ff
//   "Path"=expand:"%HOME%\x0a"
//   "Other"=hex(7):41,00
//
// Key paths escape '%', '[', ']' and bytes outside printable ASCII as %HH; quoted names and
// strings escape '\' and '"' with a backslash and other such bytes as \xHH. Every byte round-trips.
#include "platform/registry/Registry.h"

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

namespace {

constexpr int kHives = 4;
const char* const kHiveFiles[kHives] = {"HKCR.reg", "HKCU.reg", "HKLM.reg", "HKU.reg"};
constexpr size_t kMaxNameLength = 255;
constexpr DWORD kMaxDataBytes = 16u << 20;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(const std::string& s) {
  std::string r(s);
  for (char& c : r) c = lower(c);
  return r;
}

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;  // strings are kept without their terminator
};

struct Key {
  std::string name;
  std::vector<Value> values;  // creation order
  std::map<std::string, std::unique_ptr<Key>> subkeys;  // by lower-case name: a stable order

  Value* findValue(const std::string& n) {
    for (Value& v : values)
      if (sameName(v.name, n)) return &v;
    return nullptr;
  }
  Key* child(const std::string& n) {
    auto it = subkeys.find(lowered(n));
    return it == subkeys.end() ? nullptr : it->second.get();
  }
};

bool isStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// ---- file format ----

const char kHex[] = "0123456789abcdef";

std::string escapePathPart(const std::string& s) {
  std::string r;
  for (unsigned char c : s) {
    if (c < 0x20 || c >= 0x7f || c == '%' || c == '[' || c == ']') {
      r.push_back('%');
      r.push_back(kHex[c >> 4]);
      r.push_back(kHex[c & 15]);
    } else {
      r.push_back(static_cast<char>(c));
    }
  }
  return r;
}

std::string quote(const std::string& s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      r.push_back('\\');
      r.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x7f) {
      r += "\\x";
      r.push_back(kHex[c >> 4]);
      r.push_back(kHex[c & 15]);
    } else {
      r.push_back(static_cast<char>(c));
    }
  }
  r.push_back('"');
  return r;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool unescapePathPart(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    if (i + 2 >= s.size()) return false;
    int h = hexDigit(s[i + 1]), l = hexDigit(s[i + 2]);
    if (h < 0 || l < 0) return false;
    out.push_back(static_cast<char>(h * 16 + l));
    i += 2;
  }
  return true;
}

// Parses a quoted string at s[pos]; pos ends after the closing quote.
bool unquote(const std::string& s, size_t& pos, std::string& out) {
  out.clear();
  if (pos >= s.size() || s[pos] != '"') return false;
  for (++pos; pos < s.size(); ++pos) {
    char c = s[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++pos >= s.size()) return false;
    if (s[pos] == 'x') {
      if (pos + 2 >= s.size()) return false;
      int h = hexDigit(s[pos + 1]), l = hexDigit(s[pos + 2]);
      if (h < 0 || l < 0) return false;
      out.push_back(static_cast<char>(h * 16 + l));
      pos += 2;
    } else {
      out.push_back(s[pos]);
    }
  }
  return false;
}

bool parseHexBytes(const std::string& s, std::string& out) {
  out.clear();
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ',' || s[i] == ' ') {
      ++i;
      continue;
    }
    if (i + 1 >= s.size()) return false;
    int h = hexDigit(s[i]), l = hexDigit(s[i + 1]);
    if (h < 0 || l < 0) return false;
    out.push_back(static_cast<char>(h * 16 + l));
    i += 2;
  }
  return true;
}

std::string hexBytes(const std::string& data) {
  std::string r;
  for (size_t i = 0; i < data.size(); ++i) {
    if (i) r.push_back(',');
    unsigned char c = static_cast<unsigned char>(data[i]);
    r.push_back(kHex[c >> 4]);
    r.push_back(kHex[c & 15]);
  }
  return r;
}

std::string dataText(const Value& v) {
  if (v.type == REG_SZ) return "sz:" + quote(v.data);
  if (v.type == REG_EXPAND_SZ) return "expand:" + quote(v.data);
  if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD d;
    std::memcpy(&d, v.data.data(), 4);
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", d);
    return buf;
  }
  if (v.type == REG_BINARY) return "hex:" + hexBytes(v.data);
  return "hex(" + std::to_string(v.type) + "):" + hexBytes(v.data);
}

bool parseData(const std::string& s, Value& v) {
  size_t colon = s.find(':');
  if (colon == std::string::npos) return false;
  std::string kind = s.substr(0, colon);
  std::string rest = s.substr(colon + 1);
  if (kind == "sz" || kind == "expand") {
    size_t pos = 0;
    v.type = kind == "sz" ? REG_SZ : REG_EXPAND_SZ;
    return unquote(rest, pos, v.data) && pos == rest.size();
  }
  if (kind == "dword") {
    if (rest.size() != 8) return false;
    DWORD d = 0;
    for (char c : rest) {
      int x = hexDigit(c);
      if (x < 0) return false;
      d = d * 16u + static_cast<DWORD>(x);
    }
    v.type = REG_DWORD;
    v.data.assign(reinterpret_cast<const char*>(&d), 4);
    return true;
  }
  if (kind == "hex") {
    v.type = REG_BINARY;
    return parseHexBytes(rest, v.data);
  }
  if (kind.size() > 5 && kind.compare(0, 4, "hex(") == 0 && kind.back() == ')') {
    char* end = nullptr;
    unsigned long type = std::strtoul(kind.c_str() + 4, &end, 10);
    if (end != kind.c_str() + kind.size() - 1 || type > 0xFFFFFFFFul) return false;
    v.type = static_cast<DWORD>(type);
    return parseHexBytes(rest, v.data);
  }
  return false;
}

void writeKey(const Key& key, const std::string& path, std::string& out) {
  out += "[" + path + "]\n";
  for (const Value& v : key.values) out += (v.name.empty() ? std::string("@") : quote(v.name)) + "=" + dataText(v) + "\n";
  for (const auto& entry : key.subkeys) {
    const std::string part = escapePathPart(entry.second->name);
    writeKey(*entry.second, path.empty() ? part : path + "\\" + part, out);
  }
}

std::string serialize(const Key& root) {
  std::string out = "; qnregistry hive\n";
  writeKey(root, "", out);
  return out;
}

Key* makePath(Key& root, const std::vector<std::string>& parts) {
  Key* k = &root;
  for (const std::string& p : parts) {
    auto& slot = k->subkeys[lowered(p)];
    if (!slot) {
      slot.reset(new Key);
      slot->name = p;
    }
    k = slot.get();
  }
  return k;
}

std::vector<std::string> splitPath(const std::string& s) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Tolerant: unreadable lines are skipped, so a damaged hive loses only what is damaged.
void parseHive(const std::string& text, Key& root) {
  Key* current = &root;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.rfind(']');
      current = nullptr;
      if (close == std::string::npos) continue;
      std::vector<std::string> parts;
      bool ok = true;
      for (const std::string& raw : splitPath(line.substr(1, close - 1))) {
        std::string part;
        if (!unescapePathPart(raw, part) || part.empty()) ok = false;
        parts.push_back(part);
      }
      if (ok) current = makePath(root, parts);
      continue;
    }
    if (!current) continue;
    Value v;
    size_t p = 0;
    if (line[0] == '@') {
      p = 1;
    } else if (!unquote(line, p, v.name)) {
      continue;
    }
    if (p >= line.size() || line[p] != '=') continue;
    if (!parseData(line.substr(p + 1), v)) continue;
    if (Value* existing = current->findValue(v.name))
      *existing = v;
    else
      current->values.push_back(v);
  }
}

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
  bool writable = true;  // false when the file was too large to be read whole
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

std::string registryRoot() {
  const char* env = std::getenv("QN_REGISTRY_ROOT");
  if (env && *env) return env;
  env = std::getenv("XDG_CONFIG_HOME");
  if (env && *env == '/') return std::string(env) + "/qnregistry";
  env = std::getenv("HOME");
  return std::string(env && *env ? env : "/tmp") + "/.config/qnregistry";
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

void loadHive(Hive& h, const std::string& path) {
  h.root = Key();
  h.path = path;
  h.identity = identityOf(path);
  std::string text;
  qn::ReadResult r = qn::ReadWholeFile(path, text);
  h.writable = r == qn::ReadResult::Ok || r == qn::ReadResult::Missing;
  if (r == qn::ReadResult::Ok || r == qn::ReadResult::TooLarge) parseHive(text, h.root);
  h.loaded = true;
}

// The hive as it is on disk now (re-read when the file changed under us).
Hive& freshHive(State& s, int index) {
  Hive& h = s.hives[index];
  const std::string path = registryRoot() + "/" + kHiveFiles[index];
  if (!h.loaded || h.path != path || !(identityOf(path) == h.identity)) loadHive(h, path);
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
    if (sameName(name, n.name)) return n.index;
  return -1;
}

// Turns (root, subKey) into a hive and a key path. A null root takes a full path:
// "HKEY_LOCAL_MACHINE\...", "HKLM\..." or the kernel's "\Registry\MACHINE\..." ("\Registry\USER\..." is HKCU).
LSTATUS resolve(State& s, HKEY root, LPCSTR subKey, int& hive, std::vector<std::string>& path) {
  std::vector<std::string> parts = splitPath(subKey ? subKey : "");
  for (const std::string& p : parts)
    if (p.size() > kMaxNameLength) return ERROR_INVALID_PARAMETER;
  path.clear();
  if (!root) {
    if (parts.empty()) return ERROR_INVALID_HANDLE;
    size_t skip = 1;
    hive = -1;
    if (subKey[0] == '\\' && parts.size() >= 2 && sameName(parts[0], "Registry")) {
      if (sameName(parts[1], "MACHINE")) hive = 2;
      else if (sameName(parts[1], "USER")) hive = 1;
      skip = 2;
    } else {
      hive = hiveByName(parts[0]);
    }
    if (hive < 0) return ERROR_INVALID_HANDLE;
    path.assign(parts.begin() + static_cast<std::ptrdiff_t>(skip), parts.end());
    return ERROR_SUCCESS;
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
  return ERROR_SUCCESS;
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
  if (!makeFolders(root)) return ERROR_ACCESS_DENIED;
  const std::string path = root + "/" + kHiveFiles[index];
  qn::FileLock lock(path);
  if (!lock.locked()) return ERROR_ACCESS_DENIED;
  Hive& h = s.hives[index];
  loadHive(h, path);
  bool modified = false;
  LSTATUS status = change(h.root, modified);
  if (status != ERROR_SUCCESS || !modified) return status;
  if (!h.writable || !qn::ReplaceFileAtomically(path, serialize(h.root))) {
    h.loaded = false;
    return ERROR_ACCESS_DENIED;
  }
  h.identity = identityOf(path);
  return ERROR_SUCCESS;
}

std::string valueBytes(const Value& v) {
  std::string bytes = v.data;
  if (isStringType(v.type)) bytes.push_back('\0');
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
        makePath(r, path);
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
  if (isStringType(type) && !value.data.empty() && value.data.back() == '\0') value.data.pop_back();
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
      if (sameName(it->name, name)) {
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
    parent->subkeys.erase(lowered(path.back()));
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

void QnRegistryReload(void) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (Hive& h : s.hives) h.loaded = false;
}
