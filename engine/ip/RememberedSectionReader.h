// The keys of one section read in the same order on every call, as the settings loader reads
// them. The values a sequence gave from one version of the file are kept, and a later call that
// sees that same version again gets them back without reading or parsing: the file's version
// number changes with every reading of it from disk, so a changed file is read anew. A call that
// asks for other keys, other defaults or another order reads for real from there on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/profile/ProfileSectionReader.h"

class RememberedSectionReader {
 public:
  // `sequence` names the caller's run of reads (a literal): two runs over the same section are
  // kept apart. Keys given to the readers are literals too, told apart by their address.
  RememberedSectionReader(const char* sequence, const std::string& section, const std::string& file);
  RememberedSectionReader(const RememberedSectionReader&) = delete;
  RememberedSectionReader& operator=(const RememberedSectionReader&) = delete;

  // What ProfileSectionReader::Int, ReadIniReal and ReadIniIntText give.
  uint32_t Bits(const char* key, int32_t defaultValue);
  double Real(const char* key, double defaultValue);
  int32_t IntText(const char* key, int32_t defaultValue);

  struct Reading {
    const char* key;
    uint8_t kind;
    uint64_t defaultBits;
    uint64_t valueBits;
  };
  struct Sequence {
    const char* name = nullptr;
    std::string section;
    uint64_t version = 0;
    std::vector<Reading> readings;
  };

 private:
  template <class Read>
  uint64_t Recall(uint8_t kind, const char* key, uint64_t defaultBits, Read read);

  qn::ProfileSectionReader keys_;
  Sequence* sequence_;
  size_t next_ = 0;
};
