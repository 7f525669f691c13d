// The text of one hive file and the key tree it holds:
//
//   ; qnregistry hive
//   [SOFTWARE\QN7310C]
//   @=sz:"default value"
//   "Name"=dword:0000000a
//   "Data"=hex:01,02,ff
//   "Path"=expand:"%HOME%\x0a"
//   "Other"=hex(7):41,00
//
// Key paths escape '%', '[', ']', '\' and bytes outside printable ASCII as %HH; quoted names and
// strings escape '\' and '"' with a backslash and other such bytes as \xHH. Every byte round-trips:
// the text written for a tree reads back as the same tree.
#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"

namespace qn {
namespace hive {

// As deep as a Windows registry tree may be; deeper key lines are skipped as damaged.
constexpr size_t kMaxKeyDepth = 512;

char Lower(char c);
std::string Lowered(const std::string& s);
bool SameName(const std::string& a, const std::string& b);
bool IsStringType(DWORD type);

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;  // strings are kept without their terminator
};

struct Key {
  Key() = default;
  Key(Key&&) = default;
  Key& operator=(Key&&) = default;
  // Takes the subtree apart without recursion.
  ~Key();

  std::string name;
  std::vector<Value> values;                            // creation order
  std::map<std::string, std::unique_ptr<Key>> subkeys;  // by lower-case name: a stable order

  Value* findValue(const std::string& n);
  Key* child(const std::string& n);
};

// The parts of a backslash-separated path; empty parts are dropped.
std::vector<std::string> SplitPath(const std::string& s);
// The key at `parts` below `root`, made where missing (the first spelling of a name is kept).
Key* MakePath(Key& root, const std::vector<std::string>& parts);

// Tolerant: unreadable lines are skipped, so a damaged hive loses only what is damaged.
void ParseHive(const std::string& text, Key& root);
// False, with `out` unspecified, when the text would be longer than `maxBytes`.
bool SerializeHive(const Key& root, std::string& out, size_t maxBytes);

}  // namespace hive
}  // namespace qn
