// libFuzzer target: a hive file read, written and read again must give the same tree, and so the
// same text; reading it must neither recurse nor grow without bound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry/HiveText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kLimit = size_t(64) << 20;
  qn::hive::Key first;
  qn::hive::ParseHive(std::string(reinterpret_cast<const char*>(data), size), first);
  std::string written;
  if (!qn::hive::SerializeHive(first, written, kLimit)) return 0;
  qn::hive::Key second;
  qn::hive::ParseHive(written, second);
  std::string rewritten;
  if (!qn::hive::SerializeHive(second, rewritten, kLimit) || rewritten != written) {
    std::fprintf(stderr, "read-write-read changed the hive:\n%s\n---\n%s\n", written.c_str(), rewritten.c_str());
    std::abort();
  }
  return 0;
}
