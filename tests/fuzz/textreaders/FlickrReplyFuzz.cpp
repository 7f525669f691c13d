// libFuzzer target: every Flickr reply reader over arbitrary bytes parsed as XML. None may crash, a
// listing never yields more photos than the reply has photo elements, and a farm never becomes
// anything but digits.
#include <wx/xml/xml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/textreaders/FuzzChecks.h"
#include "sharing/flickr/FlickrReply.h"

namespace {
void CheckFarm(const wxString& farm) {
  for (char c : FarmNumber(farm))
    if (c < '0' || c > '9') Fail("a farm holds more than digits");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  wxXmlDocument reply;
  if (!ParseXmlReply(bytes, reply)) return 0;
  IsRestReply(reply);
  ReplyStatOk(reply);
  std::string frob, token, user;
  ReadFrob(reply, frob);
  ReadAuthToken(reply, token, user);
  std::vector<FlickrPhotoSet> sets;
  ReadPhotoSets(reply, sets);
  for (const FlickrPhotoSet& set : sets) CheckFarm(set.farm);
  std::vector<FlickrPhotoRef> photos;
  if (ReadListedPhotos(reply, photos) && photos.size() > Count(bytes, "<photo")) Fail("more photos than elements");
  for (const FlickrPhotoRef& photo : photos) CheckFarm(photo.farm);
  wxString text;
  ReadSizeSource(reply, wxT("Original"), text);
  ReadOriginalSecret(reply, text);
  ReadUploadedPhotoId(reply, text);
  return 0;
}
