// libFuzzer target: percent-decoding and reading a saved-password field from arbitrary text. Decoding
// never grows the text and undoes encoding; a field never yields more than its two blocks, and a
// field written from a password reads back as that password's first bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/common/TextEncoders.h"

namespace {
void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string decoded = UrlDecode(input);
  if (decoded.size() > input.size()) Fail("decoding grew the text");
  if (UrlDecode(UrlEncode(input)) != input) Fail("decoding did not undo encoding");
  if (UrlDecode(UrlEncode(input, true)) != input) Fail("decoding did not undo encoding with +");

  // The first zero byte, if any, splits the key from the field text.
  const size_t split = input.find('\0');
  const std::string key = split == std::string::npos ? std::string() : input.substr(0, split);
  const std::string text = split == std::string::npos ? input : input.substr(split + 1);
  const std::string password = DecodePasswordField(text, key);
  if (password.size() > 16 || password.find('\0') != std::string::npos) Fail("field gave more than two blocks");

  const std::string field = EncodePasswordField(text, key);
  const std::string kept = text.substr(0, std::min(kPasswordFieldMaxBytes, std::strlen(text.c_str())));
  if (DecodePasswordField(field, key) != kept) Fail("a written field did not read back");
  return 0;
}
