#include "platform/profile/ProfileKeyIndex.h"

#include <cstring>

namespace qn {

namespace {
// The first and the last eight bytes of a name (all of a shorter one) and its length, with bit 5
// set in each byte so that the two cases of a letter agree (so do a few other pairs of
// characters: the compare that follows tells them apart, as it tells names apart that agree
// there).
uint64_t FoldedHash(std::string_view name) {
  constexpr uint64_t kFold = UINT64_C(0x2020202020202020);
  uint64_t first = 0, last;
  if (name.size() >= 8) {
    std::memcpy(&first, name.data(), 8);
    std::memcpy(&last, name.data() + name.size() - 8, 8);
  } else {
    for (size_t i = 0; i < name.size(); ++i) first |= uint64_t(static_cast<unsigned char>(name[i])) << (8 * i);
    last = first;
  }
  return ((first | kFold) * UINT64_C(0x9E3779B97F4A7C15)) ^ ((last | kFold) * UINT64_C(0xC2B2AE3D27D4EB4F)) ^
         name.size();
}

uint64_t NameHash(std::string_view section, std::string_view key) {
  const uint64_t h = FoldedHash(section) * UINT64_C(0x165667B19E3779F9) ^ FoldedHash(key);
  return h ^ (h >> 31);
}
}  // namespace

ProfileKeyIndex::ProfileKeyIndex(const std::vector<ProfileLine>& lines) : lines_(lines) {
  size_t keys = 0;
  for (const ProfileLine& line : lines) keys += line.kind == ProfileLineKind::Key;
  size_t size = 8;
  while (size < 2 * keys) size *= 2;
  slots_.resize(size);
  bool inSection = false;
  uint32_t section = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const ProfileLine& line = lines[i];
    if (line.kind == ProfileLineKind::Section) {
      inSection = true;
      section = static_cast<uint32_t>(i);
      continue;
    }
    // Keys above the first section belong to none and are never found.
    if (line.kind != ProfileLineKind::Key || !inSection) continue;
    const std::string_view sectionName = lines[section].name;
    const uint64_t hash = NameHash(sectionName, line.name);
    if (SlotOf(hash, sectionName, line.name)->key != 0) continue;  // an earlier line of the name holds
    for (size_t s = hash & (size - 1);; s = (s + 1) & (size - 1))
      if (slots_[s].key == 0) {
        slots_[s] = Slot{hash, static_cast<uint32_t>(i + 1), section};
        break;
      }
  }
}

const ProfileKeyIndex::Slot* ProfileKeyIndex::SlotOf(uint64_t hash, std::string_view section,
                                                     std::string_view key) const {
  const size_t mask = slots_.size() - 1;
  for (size_t s = hash & mask;; s = (s + 1) & mask) {
    const Slot& slot = slots_[s];
    if (slot.key == 0) return &slot;
    if (slot.hash == hash && SameProfileName(lines_[slot.key - 1].name, key) &&
        SameProfileName(lines_[slot.section].name, section))
      return &slot;
  }
}

const ProfileLine* ProfileKeyIndex::Find(std::string_view section, std::string_view key) const {
  const Slot* slot = SlotOf(NameHash(section, key), section, key);
  return slot->key ? &lines_[slot->key - 1] : nullptr;
}

}  // namespace qn
