// libFuzzer target: the MySpace and Photobucket reply readers over arbitrary bytes: the next-link
// splitter, the id cut after the last ".", the album, photo and user pages, the flat album listing and
// the upload reply. None may crash; a next link taken stays on the API; records never outnumber the
// elements that could make them.
#include <wx/xml/xml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sharing/XmlReply.h"
#include "sharing/myspace/MySpaceReply.h"
#include "sharing/photobucket/PhotoBucketReply.h"

namespace {
// Aborting is what makes libFuzzer keep the input as a failing case, so the reason has to be
// printed first.
void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The search resumes one character after each hit. "<album" also matches "<albums", so the result
// is an upper bound on the elements, not an exact number.
size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// Holds for both outcomes: a refused link must leave the request empty, an accepted one must stay
// under `api`.
void CheckLink(const std::string& link, const std::string& api) {
  MySpaceLink request;
  if (!SplitNextLink(link, api, request)) {
    if (!request.url.empty() || !request.parameters.empty()) Fail("a refused link left a request");
    return;
  }
  if (request.url.compare(0, api.size(), api) != 0) Fail("a link left the API");
  const char after = request.url.size() > api.size() ? request.url[api.size()] : '/';
  if (after != '/' && after != '?') Fail("a link went to another host");
  for (const std::string& parameter : request.parameters)
    if (parameter.empty() || parameter.find('&') != std::string::npos) Fail("a parameter holds a separator");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckLink(bytes, "https://api.example.com");
  // Arbitrary bytes seldom start with the API address, so putting it in front takes the input past
  // the prefix and into the splitting.
  CheckLink("https://api.example.com" + bytes, "https://api.example.com");
  const std::string id = IdAfterLastDot(bytes);
  // An empty id passes all three tests, since an empty string is found in any text.
  if (id.find('.') != std::string::npos || id.find('"') != std::string::npos || bytes.find(id) == std::string::npos)
    Fail("the id is not the text after the last dot");

  std::vector<MySpaceAlbum> albums;
  std::string next;
  if (ReadAlbumPage(bytes, albums, next) != AlbumPage::Failed && albums.size() > Count(bytes, "<album"))
    Fail("more albums than elements");
  std::vector<MySpacePhoto> photos;
  if (ReadPhotoPage(bytes, photos, next) && photos.size() > Count(bytes, "<photo")) Fail("more photos than elements");
  wxString user;
  ReadUserId(bytes, user);

  const wxString userName = wxT("u42");
  for (int kind = 1; kind <= 2; ++kind) {
    // A fresh listing for each kind keeps the records of one pass out of the other's count.
    PhotoBucketListing listing;
    if (ReadPhotoBucketListing(bytes, userName, kind, listing)) {
      if (listing.media.size() > Count(bytes, "<media")) Fail("more media than elements");
      if (listing.albumNames.size() > Count(bytes, "<album")) Fail("more album names than elements");
    }
  }
  wxString name;
  // Bytes that are not valid UTF-8 convert to an empty string, so the path is then empty.
  const wxString attribute = wxString::FromUTF8(bytes);
  if (AlbumNameFromPath(attribute, userName, name) && !attribute.EndsWith(name)) Fail("an album name from nowhere");
  wxXmlDocument reply;
  // Bytes that do not parse as XML skip only the upload check; the readers above take the raw
  // bytes.
  if (ParseXmlReply(bytes, reply)) {
    wxString url, thumbnail;
    if (ReadPhotoBucketUpload(reply, url, thumbnail) && url.empty()) Fail("an upload without an address");
  }
  return 0;
}
