/*
 * Replays the values of earlier identical runs of reads. Each reader attaches to a sequence kept
 * per thread and walks it by position; a matching reading is returned at once, and a mismatch cuts
 * the list there and continues with real reads that are recorded again.
 */
#include "engine/ip/RememberedSectionReader.h"

#include <array>
#include <cstring>

#include "engine/ip/SettingsReaders.h"

namespace {
enum Kind : uint8_t { kBits, kReal, kIntText };

// Defaults are compared as bit patterns, so the match is exact and even a NaN equals itself.
uint64_t BitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double RealOf(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A call reads a sensor section and one tuning section; a few exposure indices' sections more.
constexpr size_t kSequencesKept = 16;

RememberedSectionReader::Sequence& SequenceFor(const char* name, const std::string& section, uint64_t version) {
  thread_local std::array<RememberedSectionReader::Sequence, kSequencesKept> kept;
  thread_local size_t replaceNext = 0;
  RememberedSectionReader::Sequence* same = nullptr;
  // The name is compared by address and the section by its text.
  for (auto& s : kept)
    if (s.name == name && s.section == section) same = &s;
  if (!same) {
    // Slots are reused in turn, so a seventeenth distinct sequence on a thread displaces the
    // first.
    same = &kept[replaceNext];
    replaceNext = (replaceNext + 1) % kSequencesKept;
    same->name = name;
    same->section = section;
    same->readings.clear();
  }
  if (same->version != version) same->readings.clear();
  same->version = version;
  return *same;
}
}  // namespace

// The version is taken from keys_, which must therefore stay declared before sequence_.
RememberedSectionReader::RememberedSectionReader(const char* sequence, const std::string& section,
                                                 const std::string& file)
    : keys_(section, file), sequence_(&SequenceFor(sequence, section, keys_.Version())) {}

template <class Read>
uint64_t RememberedSectionReader::Recall(uint8_t kind, const char* key, uint64_t defaultBits, Read read) {
  std::vector<Reading>& readings = sequence_->readings;
  if (next_ < readings.size()) {
    const Reading& r = readings[next_];
    if (r.key == key && r.kind == kind && r.defaultBits == defaultBits) {
      ++next_;
      return r.valueBits;
    }
    // The tail must go so that the new reading lands at index next_: if the second of three
    // readings differs, the second and third are dropped.
    readings.resize(next_);  // another run of reads from here on
  }
  const uint64_t value = read();
  readings.push_back(Reading{key, kind, defaultBits, value});
  ++next_;
  return value;
}

uint32_t RememberedSectionReader::Bits(const char* key, int32_t defaultValue) {
  return static_cast<uint32_t>(Recall(kBits, key, static_cast<uint32_t>(defaultValue),
                                      [&] { return uint64_t(keys_.Int(key, defaultValue)); }));
}

double RememberedSectionReader::Real(const char* key, double defaultValue) {
  return RealOf(Recall(kReal, key, BitsOf(defaultValue), [&] { return BitsOf(ReadIniReal(keys_, key, defaultValue)); }));
}

int32_t RememberedSectionReader::IntText(const char* key, int32_t defaultValue) {
  return static_cast<int32_t>(static_cast<uint32_t>(Recall(kIntText, key, static_cast<uint32_t>(defaultValue), [&] {
    return uint64_t(static_cast<uint32_t>(ReadIniIntText(keys_, key, defaultValue)));
  })));
}
