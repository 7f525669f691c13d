// libFuzzer target: every Picasa and YouTube reply reader over arbitrary bytes parsed as XML. None may crash or
// stall on an announced total far above the entries there are, and a listing never yields more albums
// photos or uploads than the reply has entry elements.
#include <wx/xml/xml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/textreaders/FuzzChecks.h"
#include "sharing/XmlReply.h"
#include "sharing/google/PicasaReply.h"
#include "sharing/google/YouTubeReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  wxXmlDocument reply;
  if (!ParseXmlReply(bytes, reply)) return 0;
  const size_t entries = Count(bytes, "<entry");
  std::vector<PicasaAlbum> albums;
  ReadPicasaAlbums(reply, albums);
  if (albums.size() > entries) Fail("more albums than entries");
  std::vector<PicasaPhoto> photos;
  ReadPicasaPhotos(reply, photos);
  if (photos.size() > entries) Fail("more photos than entries");
  wxString id, image, thumbnail;
  ReadPicasaNewAlbum(reply, id);
  ReadPicasaUpload(reply, image, thumbnail);
  YouTubePage page;
  if (ReadYouTubePage(reply, page) && page.videos.size() > Count(bytes, "<")) Fail("more videos than elements");
  std::vector<YouTubeVideo> uploads;
  ReadYouTubeUploads(reply, uploads);
  if (uploads.size() > entries) Fail("more uploads than entries");
  ReadYouTubeUploadAddress(reply, image);
  return 0;
}
