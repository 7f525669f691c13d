// One photo or video of a Flickr account as a listing names it, its photo sets, and the size codes of
// its image addresses.
#pragma once
#include <wx/string.h>

struct FlickrPhotoRef {
    wxString id;
    wxString secret;
    wxString server;
    wxString farm;
};

struct FlickrPhotoSet {
    wxString title;
    wxString id;
    wxString farm;
};

enum FlickrSizeCode {
    FLICKR_SQUARE = 0,
    FLICKR_SMALL = 1,
    FLICKR_THUMBNAIL = 2,
    FLICKR_MEDIUM = 3,
    FLICKR_LARGE = 4,
    FLICKR_ORIGINAL = 5,
    FLICKR_VIDEO_ORIGINAL = 6,
    FLICKR_MOBILE_MP4 = 7,
    FLICKR_SITE_MP4 = 8,
    FLICKR_VIDEO_PLAYER = 9,
};
