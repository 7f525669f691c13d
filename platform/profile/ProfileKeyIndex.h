// Where each key of a parsed INI text is, by section and key name: a key read is one look-up
// instead of a walk over every line of the file.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/profile/ProfileText.h"

namespace qn {

class ProfileKeyIndex {
 public:
  // Indexes the key lines of `lines`, which must outlive the index and stay as they are.
  explicit ProfileKeyIndex(const std::vector<ProfileLine>& lines);
  // The first key line named `key` (case-insensitive) inside any section named `section`, in file
  // order; null when there is none. Both names are taken as given (the caller trims them).
  const ProfileLine* Find(std::string_view section, std::string_view key) const;

 private:
  struct Slot {
    uint64_t hash = 0;
    uint32_t key = 0;      // line index + 1; 0: empty
    uint32_t section = 0;  // line index of the key's section header
  };
  const Slot* SlotOf(uint64_t hash, std::string_view section, std::string_view key) const;

  const std::vector<ProfileLine>& lines_;
  std::vector<Slot> slots_;  // open addressing, a power of two long, at most half full
};

}  // namespace qn
