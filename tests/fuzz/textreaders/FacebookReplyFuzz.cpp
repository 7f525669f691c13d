// libFuzzer target: every Facebook reply reader over arbitrary bytes parsed as XML. None may crash, a
// listing never yields more albums or photos than the reply has such elements, a session is whole or
// not taken, and a creation time is a date or marked as none.
#include <wx/xml/xml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/textreaders/FuzzChecks.h"
#include "sharing/XmlReply.h"
#include "sharing/facebook/FacebookReply.h"

namespace {
void CheckPhoto(const FacebookPhoto& photo) {
  if (photo.createdSeconds < -1 || photo.createdSeconds > 253402300799LL) Fail("a creation time that is no date");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  wxXmlDocument reply;
  if (!ParseXmlReply(bytes, reply)) return 0;
  FacebookSession session;
  if (ReadFacebookSession(reply, session) && session.key.empty()) Fail("a session without a key");
  ReadFacebookPermission(reply);
  std::vector<FacebookAlbum> albums;
  ReadFacebookAlbums(reply, albums);
  if (albums.size() > Count(bytes, "<album")) Fail("more albums than elements");
  std::vector<FacebookPhoto> photos;
  ReadFacebookPhotos(reply, photos);
  if (photos.size() > Count(bytes, "<photo")) Fail("more photos than elements");
  for (const FacebookPhoto& photo : photos) {
    if (photo.address.empty() && Count(bytes, "src_big") == 0) Fail("a photo without its address element");
    CheckPhoto(photo);
  }
  wxString id;
  if (ReadFacebookAlbumId(reply, id) && id.empty()) Fail("an empty album id taken");
  FacebookPhoto uploaded;
  if (ReadFacebookUpload(reply, uploaded)) CheckPhoto(uploaded);
  return 0;
}
