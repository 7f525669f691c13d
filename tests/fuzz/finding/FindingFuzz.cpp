// A program with a planted fault, for the check that a fuzz run which finds something fails its test:
// it stops on any input that begins with "finding".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 7 && std::memcmp(data, "finding", 7) == 0) std::abort();
  return 0;
}
