// libFuzzer target: every Facebook reply reader over arbitrary bytes. None may crash, a listing never
// yields more albums or photos than the reply has such elements, a session is whole or not taken, a
// creation time is a date or marked as none, and the streaming readers read what the same readers over a
// whole document tree read (apart from the differences the streaming ones make on purpose: nesting
// past their bound, encodings other than UTF-8 declared, and leading blanks the tree parser cuts at its
// 1 KB pieces).
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/textreaders/FuzzChecks.h"
#include "sharing/XmlReply.h"
#include "sharing/facebook/FacebookReply.h"
#include "sharing/facebook/XmlReplyStream.h"
#include "tests/sharing/FacebookTreeReply.h"

namespace {
void CheckPhoto(const FacebookPhoto& photo) {
  if (photo.createdSeconds < -1 || photo.createdSeconds > 253402300799LL) Fail("a creation time that is no date");
}

// Some encoding declaration names anything but UTF-8 (or cannot be told).
bool DeclaresOtherEncoding(const std::string& bytes) {
  for (size_t at = bytes.find("encoding"); at != std::string::npos; at = bytes.find("encoding", at + 1)) {
    size_t quote = bytes.find_first_not_of(" \t\r\n=", at + 8);
    if (quote == std::string::npos || (bytes[quote] != '"' && bytes[quote] != '\'')) return true;
    const size_t end = bytes.find(bytes[quote], quote + 1);
    if (end == std::string::npos) return true;
    std::string name = bytes.substr(quote + 1, end - quote - 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name != "utf-8") return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  FacebookSession session;
  if (ReadFacebookSession(bytes, session) && session.key.empty()) Fail("a session without a key");
  std::string token;
  ReadFacebookToken(bytes, token);
  bool granted = false;
  ReadFacebookPermission(bytes, granted);
  std::vector<FacebookAlbum> albums;
  ReadFacebookAlbums(bytes, albums);
  if (albums.size() > Count(bytes, "<album")) Fail("more albums than elements");
  std::vector<FacebookPhoto> photos;
  if (!ReadFacebookPhotos(bytes, photos) && !photos.empty()) Fail("photos kept from a reply that failed");
  if (photos.size() > Count(bytes, "<photo")) Fail("more photos than elements");
  for (const FacebookPhoto& photo : photos) {
    if (photo.address.empty() && Count(bytes, "src_big") == 0) Fail("a photo without its address element");
    CheckPhoto(photo);
  }
  wxString id;
  if (ReadFacebookAlbumId(bytes, id) && id.empty()) Fail("an empty album id taken");
  FacebookPhoto uploaded;
  if (ReadFacebookUpload(bytes, uploaded)) CheckPhoto(uploaded);

  const std::string streamed = StreamedFacebookReadings(bytes);
  if (streamed == TreeFacebookReadings(bytes) || DeclaresOtherEncoding(bytes)) return 0;
  if (size > 1024 && StreamedFacebookReadings(bytes, true) == TreeFacebookReadings(bytes, true)) return 0;
  if (streamed == StreamedFacebookReadings(std::string()) && XmlReplyNestsTooDeep(bytes)) return 0;
  std::fprintf(stderr, "streamed: %s\ntree:     %s\n", streamed.c_str(), TreeFacebookReadings(bytes).c_str());
  Fail("the streaming and the tree readers disagree");
  return 0;
}
