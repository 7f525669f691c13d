// The keys of one section of one INI file read one after another, as a call reads its settings.
// Inside the thread's read scope the parsed file is held from one key to the next instead of being
// looked up by its path for each; it is looked up again whenever the scope's version of it may
// have changed (a new scope, one of the thread's own writes). Outside a scope every read looks at
// the disk, as the plain readers do. Each value is what GetPrivateProfileIntA and
// GetPrivateProfileStringA give for the same names. A reader belongs to the thread that made it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/profile/ProfileCache.h"
#include "platform/win/WinTypes.h"

namespace qn {

class QN_EXPORT_CXX ProfileSectionReader {
 public:
  ProfileSectionReader(const std::string& section, const std::string& path);
  UINT Int(const char* key, int defaultValue) const;
  // key null: the section's key names, as GetPrivateProfileStringA gives them.
  DWORD String(const char* key, const char* defaultValue, char* buffer, DWORD size) const;
  // The version of the file the next reads see (ProfileFile::version); 0 when there is no file,
  // and every read gives its default.
  uint64_t Version() const;

 private:
  const ProfileFile* File() const;

  std::string section_, trimmedSection_, path_;
  const uint64_t* scopeStamp_;
  mutable uint64_t stamp_ = 0;  // the scope's stamp when file_ was looked up; 0: not held
  mutable const ProfileFile* file_ = nullptr;
  mutable std::shared_ptr<const ProfileFile> hold_;
};

}  // namespace qn
