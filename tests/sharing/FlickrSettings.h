// The Flickr settings of the tests, and the photos they send.
#pragma once
#include <string>

class FlickrPeer;

// Points the Flickr settings ("/APIKeys", "/ServiceAddresses") at the peer.
void ConfigureFlickr(const FlickrPeer& peer, const std::string& apiKey, const std::string& secret);
// A small real JPEG.
std::string MakeJpeg(int width, int height);
