// libFuzzer target: the Shutterfly readers over arbitrary bytes. The bytes as an address never give a
// token unless they name the callback page's own host; as an album id they give a path only when it is
// the id's tail and the id is not shorter than the base; parsed as XML, every reply reader runs and a
// photo never comes without its large image.
#include <wx/xml/xml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sharing/XmlReply.h"
#include "sharing/shutterfly/ShutterflyProtocol.h"

namespace {
void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string page = "https://www.example.com/callback/loginsuccessful.php";
  std::string token = "kept";
  if (ReadCallbackToken(bytes, page, token)) {
    if (Lower(bytes).rfind("https://www.example.com/callback/loginsuccessful.php", 0) != 0)
      Fail("a token from another page");
  } else if (token != "kept") {
    Fail("the token changed on another page");
  }
  AddressParts parts;
  if (SplitAddress(bytes, parts) && (parts.authority.empty() || parts.path.empty() || parts.path[0] != '/'))
    Fail("an address without host or path");

  const wxString id = wxString::FromUTF8(bytes.data(), bytes.size());
  for (size_t base : {0u, 1u, 2u, 26u, 300u}) {
    wxString path;
    if (!ShutterflyAlbumPath(id, base, path)) continue;
    if (id.length() < base || path.length() != id.length() + 2 - base || !id.EndsWith(path))
      Fail("an album path that is not the id's tail");
  }

  wxXmlDocument reply;
  if (!ParseXmlReply(bytes, reply)) return 0;
  wxString text, large, small, type;
  ReadShutterflyUser(reply, text);
  std::vector<ShutterflyAlbum> albums;
  ReadShutterflyAlbums(reply, albums);
  std::vector<ShutterflyPhoto> photos;
  ReadShutterflyPhotos(reply, photos);
  for (const ShutterflyPhoto& photo : photos)
    if (photo.largeAddress.empty()) Fail("a photo without its image");
  ReadShutterflyUpload(reply, large, small, type);
  ReadShutterflyOrderLink(reply, text);
  return 0;
}
