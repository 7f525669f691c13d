/*
 * Converts a tree of registry keys to line-based text and back. ParseHive reads line by line: a
 * bracketed line selects the current key through SplitPath, unescapePathPart and MakePath, and
 * each value line that unquote and parseData accept is stored in that key. SerializeHive does the
 * reverse with escapePathPart, quote and dataText, so each writer and its reader must change
 * together. Lookups ignore ASCII case because Lower is applied both to the subkey map's keys and
 * to the names being compared.
 */
#include "platform/registry/HiveText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qn {
namespace hive {
namespace {

const char kHex[] = "0123456789abcdef";

std::string escapePathPart(const std::string& s) {
  std::string r;
  // The unsigned type keeps bytes from 0x80 up from giving a negative index into kHex: 0xe9 splits
  // into 14 and 9 and is written as %e9.
  for (unsigned char c : s) {
    if (c < 0x20 || c >= 0x7f || c == '%' || c == '[' || c == ']' || c == '\\') {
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
  c = Lower(c);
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
    // Both digits must lie inside the string, so "ab%4" fails; `out` then holds only the part
    // decoded so far.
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
      // Any escaped character other than 'x' stands for itself, which covers the backslash and the
      // quote that quote() writes.
      out.push_back(s[pos]);
    }
  }
  return false;
}

bool parseHexBytes(const std::string& s, std::string& out) {
  out.clear();
  size_t i = 0;
  while (i < s.size()) {
    // Separators may repeat or be absent between bytes but cannot split a pair: "01,,ff" gives two
    // bytes, while "0,1" fails.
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
  // A REG_DWORD whose data is not four bytes long falls through to the generic form below, for
  // example hex(4):01,02, so its exact bytes survive.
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
    // Text left over after the closing quote makes the whole value unreadable.
    return unquote(rest, pos, v.data) && pos == rest.size();
  }
  if (kind == "dword") {
    // Exactly eight digits fill 32 bits, so the accumulation below cannot overflow; "0000000a"
    // yields 10.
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
    // The number must end right at the closing parenthesis: "hex(7)" gives type 7, while "hex(7x)"
    // stops at the x and is rejected.
    if (end != kind.c_str() + kind.size() - 1 || type > 0xFFFFFFFFul) return false;
    v.type = static_cast<DWORD>(type);
    return parseHexBytes(rest, v.data);
  }
  return false;
}

}  // namespace

// Folds ASCII letters only and ignores the locale, so names differing in the case of other letters
// remain distinct.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(const std::string& s) {
  std::string r(s);
  for (char& c : r) c = Lower(c);
  return r;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

Key::~Key() {
  // Descendants are moved into this flat list, so each key is destroyed with an empty map and
  // stack use does not grow with the depth of the tree.
  std::vector<std::unique_ptr<Key>> pending;
  for (auto& entry : subkeys) pending.push_back(std::move(entry.second));
  subkeys.clear();
  while (!pending.empty()) {
    std::unique_ptr<Key> key = std::move(pending.back());
    pending.pop_back();
    for (auto& entry : key->subkeys) pending.push_back(std::move(entry.second));
    // Needed because the moved-from entries are now null: the key's own destructor would otherwise
    // collect them and dereference a null pointer.
    key->subkeys.clear();
  }
}

// The pointer refers into the `values` vector, so adding or erasing a value can invalidate it.
Value* Key::findValue(const std::string& n) {
  for (Value& v : values)
    if (SameName(v.name, n)) return &v;
  return nullptr;
}

Key* Key::child(const std::string& n) {
  auto it = subkeys.find(Lowered(n));
  return it == subkeys.end() ? nullptr : it->second.get();
}

std::vector<std::string> SplitPath(const std::string& s) {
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

Key* MakePath(Key& root, const std::vector<std::string>& parts) {
  Key* k = &root;
  for (const std::string& p : parts) {
    // Indexing inserts a null slot for an unknown name, which is filled at once; an empty `parts`
    // skips the loop and returns the root itself.
    auto& slot = k->subkeys[Lowered(p)];
    if (!slot) {
      slot.reset(new Key);
      slot->name = p;
    }
    k = slot.get();
  }
  return k;
}

void ParseHive(const std::string& text, Key& root) {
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
      // Cleared before the checks, so values under an unreadable key line are dropped instead of
      // landing in the previous key.
      current = nullptr;
      if (close == std::string::npos) continue;
      // Splitting comes before unescaping, so a %5c inside a name does not act as a separator.
      // "[]" yields no parts and selects the root.
      std::vector<std::string> parts = SplitPath(line.substr(1, close - 1));
      if (parts.size() > kMaxKeyDepth) continue;
      bool ok = true;
      for (std::string& part : parts) {
        std::string name;
        if (!unescapePathPart(part, name) || name.empty()) ok = false;
        part = std::move(name);
      }
      if (ok) current = MakePath(root, parts);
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
    // When a name occurs twice, ignoring case, the later line replaces the earlier one, spelling
    // included, but keeps its position.
    if (Value* existing = current->findValue(v.name))
      *existing = v;
    else
      current->values.push_back(v);
  }
}

bool SerializeHive(const Key& root, std::string& out, size_t maxBytes) {
  out = "; qnregistry hive\n";
  // Depth first in name order, without recursion.
  std::vector<std::pair<const Key*, std::string>> pending;
  pending.emplace_back(&root, std::string());
  while (!pending.empty()) {
    const Key* key = pending.back().first;
    // The path is moved out before pop_back destroys the entry that holds it.
    const std::string path = std::move(pending.back().second);
    pending.pop_back();
    out += "[" + path + "]\n";
    for (const Value& v : key->values) out += (v.name.empty() ? std::string("@") : quote(v.name)) + "=" + dataText(v) + "\n";
    // Checked once per key, so `out` can pass the limit by one key's text before this fails; a
    // length of exactly maxBytes is accepted.
    if (out.size() > maxBytes) return false;
    // Pushed in reverse because the list is popped from the back: with children a and b, a and
    // everything below it is written before b.
    for (auto it = key->subkeys.rbegin(); it != key->subkeys.rend(); ++it) {
      const std::string part = escapePathPart(it->second->name);
      pending.emplace_back(it->second.get(), path.empty() ? part : path + "\\" + part);
    }
  }
  return true;
}

}  // namespace hive
}  // namespace qn
