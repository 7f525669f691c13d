// libFuzzer target: looking a name up in a service reply (a name, a zero byte, then the reply) must
// give either nothing or a piece of the reply, and always find a value it was handed as "name=value".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/common/TextUtils.h"
#include "sharing/OAuthSigner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  if (split == std::string::npos) return 0;
  // Decoded as the sign-in code decodes a reply: whatever the bytes, the text encodes again.
  const wxString name = FromUtf8Text(input.substr(0, split));
  const wxString reply = FromUtf8Text(input.substr(split + 1));
  if ((!name.empty() && name.utf8_string().empty()) || (!reply.empty() && reply.utf8_string().empty())) {
    std::fprintf(stderr, "a decoded text that does not encode again\n");
    std::abort();
  }
  std::string value = "untouched";
  if (GetReplyParameter(reply, name, value)) {
    if (reply.utf8_string().find(value) == std::string::npos) {
      std::fprintf(stderr, "value is not part of the reply\n");
      std::abort();
    }
  } else if (value != "untouched") {
    std::fprintf(stderr, "a miss changed the output\n");
    std::abort();
  }
  // The same name as the first pair of a reply must always be found, with its value up to the next "&".
  if (name.empty() || name.find('&') != wxString::npos) return 0;
  const wxString framed = name + wxT("=v&") + reply;
  std::string found;
  if (!GetReplyParameter(framed, name, found) || found != "v") {
    std::fprintf(stderr, "first pair not found: \"%s\"\n", found.c_str());
    std::abort();
  }
  return 0;
}
