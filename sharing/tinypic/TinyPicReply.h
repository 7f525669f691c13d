// Reading the TinyPic API's userauth reply. It only reads a parsed reply (no requests, no windows), so
// a reply of any shape can be tried on it alone. Uploads are answered in Kodak's partner form
// (sharing/kodak/KodakReply.h).
#pragma once
#include <string>

class wxXmlDocument;

// The session id is the text of the root's second element: true when there is one that is not empty
// (without it every upload would be refused).
bool ReadTinyPicSession(const wxXmlDocument& reply, std::string& session);
