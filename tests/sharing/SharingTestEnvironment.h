// The toolkit, a private configuration and home, the thread registry and the network settings that
// trust the test CA, for the web-source tests.
#pragma once
#include <string>
#include <wx/string.h>

class FlickrPeer;

// Points the Flickr settings ("/APIKeys", "/ServiceAddresses") at the peer.
void ConfigureFlickr(const FlickrPeer& peer, const std::string& apiKey, const std::string& secret);
void DrainEvents();
std::string TestFolder();
// A small real JPEG.
std::string MakeJpeg(int width, int height);
