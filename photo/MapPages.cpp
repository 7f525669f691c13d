/*
 * Builds the address of the map page and fills the text templates of its markers. Paths are
 * percent-encoded, and the markers path and the configured tile address travel in the query part.
 * An empty value is left out of the query.
 */
#include "photo/MapPages.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/filesys.h>

#include "app/common/TextEncoders.h"

wxString MapTileAddress()
{
    // False keeps wxWidgets from creating a configuration object just for this read.
    wxConfigBase* config = wxConfigBase::Get(false);
    return config ? config->Read(wxT("/Map/TileAddress"), wxString()) : wxString();
}

wxString FilePathForAddress(const wxString& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    const wxScopedCharBuffer bytes = path.utf8_str();
    wxString encoded;
    for (size_t i = 0; i < bytes.length(); ++i) {
        // Unsigned, so that bytes from 128 up give valid indexes into kHex: 0xC3 becomes %C3.
        const unsigned char c = static_cast<unsigned char>(bytes.data()[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            encoded += static_cast<wxChar>(c);
            continue;
        }
        encoded += wxT('%');
        encoded += static_cast<wxChar>(kHex[c >> 4]);
        encoded += static_cast<wxChar>(kHex[c & 15]);
    }
    return encoded;
}

wxString MapPageAddress(const wxString& pagePath, const wxString& markersPath)
{
    wxString address = wxT("file://") + FilePathForAddress(pagePath);
    wxString query;
    if (!markersPath.empty())
        query += wxT("f=") + wxString::FromUTF8(UrlEncode(std::string(markersPath.utf8_str())));
    const wxString tiles = MapTileAddress();
    if (!tiles.empty())
        query += (query.empty() ? wxT("") : wxT("&")) + wxString(wxT("tiles=")) +
                 wxString::FromUTF8(UrlEncode(std::string(tiles.utf8_str())));
    return query.empty() ? address : address + wxT("?") + query;
}

// %s and %d both take the next value; a missing value leaves nothing and surplus ones are ignored.
// With the single value 3, "%d of %d, 100%%" gives "3 of , 100%". Inserted values are not scanned
// again, so the %20 of an encoded path survives.
wxString FillPlaceholders(const wxString& text, const std::vector<wxString>& values)
{
    wxString filled;
    size_t next = 0;
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c != wxT('%') || i + 1 >= text.length()) {
            filled += c;
            continue;
        }
        const wxUniChar kind = text[i + 1];
        if (kind == wxT('%')) {
            filled += wxT('%');
            ++i;
        } else if (kind == wxT('s') || kind == wxT('d')) {
            if (next < values.size())
                filled += values[next++];
            ++i;
        } else {
            filled += c;
        }
    }
    return filled;
}
