/*
 * Turns parsed Atom replies into YouTubeVideo and YouTubePage values. Each reader first checks the
 * name of the root element and returns false on a mismatch with its output untouched. The page
 * reader and the upload-list reader hand entries that have child elements to ReadEntry and append
 * the results, so a vector passed in twice keeps what it already held.
 */
#include "sharing/google/YouTubeReply.h"

#include <wx/xml/xml.h>

#include "sharing/XmlReply.h"

namespace {

YouTubeVideo ReadEntry(const wxXmlNode* entry)
{
    YouTubeVideo video;
    wxString format;
    // Turns true at the first media:content of format 5 and then freezes address and type; until
    // then each media:content overwrites them. With formats 1, 5, 6 in that order the 5 is kept,
    // with 1, 6 the 6.
    bool chosen = false;
    for (wxXmlNode* child = FirstElement(entry); child; child = NextElement(child)) {
        const wxString name = child->GetName();
        if (name == wxT("title")) {
            video.title = ElementText(child);
        } else if (name == wxT("summary")) {
            video.description = ElementText(child);
        } else if (name == wxT("media:group")) {
            for (wxXmlNode* part = FirstElement(child); part; part = NextElement(part)) {
                if (part->GetName() == wxT("media:thumbnail")) {
                    if (part->HasAttribute(wxT("url")))
                        video.thumbnail = part->GetAttribute(wxT("url"));
                } else if (part->GetName() == wxT("media:content") && !chosen) {
                    if (part->HasAttribute(wxT("url")))
                        video.address = part->GetAttribute(wxT("url"));
                    if (part->HasAttribute(wxT("type")))
                        video.type = part->GetAttribute(wxT("type"));
                    if (part->HasAttribute(wxT("yt:format")))
                        format = part->GetAttribute(wxT("yt:format"));
                    chosen = format == wxT("5");
                }
            }
        }
    }
    return video;
}

}  // namespace

bool ReadYouTubePage(const wxXmlDocument& feed, YouTubePage& page)
{
    if (!RootIs(feed, wxT("feed")))
        return false;
    wxXmlNode* child = FirstElement(feed.GetRoot());
    // Stops at the first entry, so totals are read only when they precede it; the loop below goes
    // on from the same child.
    for (; child && child->GetName() != wxT("entry"); child = NextElement(child)) {
        if (child->GetName() == wxT("openSearch:totalResults"))
            page.total = ElementNumber(child);
        else if (child->GetName() == wxT("openSearch:itemsPerPage"))
            page.perPage = ElementNumber(child);
    }
    page.hasEntries = child != nullptr;
    for (; child; child = NextElement(child))
        if (FirstElement(child))
            page.videos.push_back(ReadEntry(child));
    return true;
}

bool ReadYouTubeUploads(const wxXmlDocument& feed, std::vector<YouTubeVideo>& videos)
{
    if (!RootIs(feed, wxT("feed")))
        return false;
    wxXmlNode* total = ChildElementNamed(feed.GetRoot(), wxT("openSearch:totalResults"));
    const long count = total ? ElementNumber(total) : 0;
    wxXmlNode* entry = total;
    // Entries without children use up the count too: a total of 3 with one childless entry gives
    // at most 2 videos. Without a totals element the count is 0 and the null entry is never
    // followed.
    for (long i = 0; i < count; ++i) {
        entry = NextElementNamed(entry, wxT("entry"));
        if (!entry)
            break;
        if (FirstElement(entry))
            videos.push_back(ReadEntry(entry));
    }
    return true;
}

bool ReadYouTubeUploadAddress(const wxXmlDocument& reply, wxString& address)
{
    if (!RootIs(reply, wxT("entry")))
        return false;
    // There is no early exit, so a later media:content replaces the address of an earlier one;
    // without one the address stays as passed in and the result is still true.
    for (wxXmlNode* group = FirstElement(reply.GetRoot()); group; group = NextElement(group))
        if (group->GetName() == wxT("media:group"))
            for (wxXmlNode* part = FirstElement(group); part; part = NextElement(part))
                if (part->GetName() == wxT("media:content"))
                    address = part->GetAttribute(wxT("url"));
    return true;
}
