// Reading YouTube's Atom replies: a page of the upload list (its totals and entries), the uploads
// listed up to the announced total, and the player address of a new upload. They only read a parsed
// reply (no requests, no windows), so a reply of any shape can be tried on them alone.
#pragma once
#include <vector>
#include <wx/string.h>

class wxXmlDocument;

struct YouTubeVideo {
    wxString title;
    wxString description;
    wxString thumbnail;  // the last media:thumbnail
    wxString address;  // the first media:content up to the one of format 5 (the embeddable player)
    wxString type;
};

struct YouTubePage {
    long total = 0;  // openSearch:totalResults
    long perPage = 0;  // openSearch:itemsPerPage
    bool hasEntries = false;  // the page has an entry after its totals
    std::vector<YouTubeVideo> videos;  // the entries with children, in order
};

// One page of the upload list; false when it is no feed.
bool ReadYouTubePage(const wxXmlDocument& feed, YouTubePage& page);
// The uploads of a list, at most its announced total; false when it is no feed.
bool ReadYouTubeUploads(const wxXmlDocument& feed, std::vector<YouTubeVideo>& videos);
// The entry answering an upload: the address of its last media:content; false when it is no entry.
bool ReadYouTubeUploadAddress(const wxXmlDocument& reply, wxString& address);
