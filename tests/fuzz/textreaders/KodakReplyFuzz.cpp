// libFuzzer target: the Kodak Gallery partner-reply readers and TinyPic's sign-in reader over arbitrary
// bytes parsed as XML. None may crash, a listing never yields more albums or photos than its bound or
// than the reply has elements, a photo listing stops as soon as it is told to, and a session or an
// upload is taken only from a successful, whole reply.
#include <wx/xml/xml.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/textreaders/FuzzChecks.h"
#include "sharing/XmlReply.h"
#include "sharing/kodak/KodakReply.h"
#include "sharing/tinypic/TinyPicReply.h"

namespace {

const char kUntouched[] = "untouched";

void CheckSession(bool taken, const std::string& session) {
  if (taken && session.empty()) Fail("an empty session taken");
  if (!taken && session != kUntouched) Fail("a session changed by a reply that gave none");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  wxXmlDocument reply;
  if (!ParseXmlReply(bytes, reply)) return 0;
  const size_t elements = Count(bytes, "<");
  const bool success = ReadKodakStatus(reply);
  ReadKodakText(reply);

  std::string session = kUntouched;
  const bool signedIn = ReadKodakSession(reply, session);
  CheckSession(signedIn, session);
  if (signedIn && !success) Fail("a session from a reply that is no success");
  session = kUntouched;
  CheckSession(ReadTinyPicSession(reply, session), session);

  const int announced = ReadKodakAlbumCount(reply);
  for (const int count : {announced, 1, INT_MAX}) {
    std::vector<KodakAlbum> albums;
    ReadKodakAlbums(reply, count, albums);
    if (albums.size() > static_cast<size_t>(count < 0 ? 0 : count)) Fail("more albums than asked for");
    if (albums.size() > elements) Fail("more albums than elements");
  }

  size_t taken = 0;
  ReadKodakPhotos(reply, INT_MAX, [&taken](const KodakPhoto&) { return ++taken, true; });
  if (taken > elements) Fail("more photos than elements");
  for (const int limit : {0, 1, 3}) {
    size_t calls = 0;
    ReadKodakPhotos(reply, limit, [&calls](const KodakPhoto&) { return ++calls, true; });
    if (calls > static_cast<size_t>(limit)) Fail("more photos than the album's size");
  }
  size_t afterStop = 0;
  ReadKodakPhotos(reply, INT_MAX, [&afterStop](const KodakPhoto&) { return ++afterStop, false; });
  if (afterStop > 1) Fail("a photo listing that went on after being stopped");

  ReadKodakPhotoAddress(reply);
  KodakUpload upload;
  if (ReadKodakUpload(reply, upload) && !success) Fail("an upload taken from a reply that is no success");
  return 0;
}
