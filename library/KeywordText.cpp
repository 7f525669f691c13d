#include "library/KeywordText.h"

void SplitKeywords(wxArrayString& keywords, const wxString& text, const wxString& delimiters)
{
    keywords.Clear();
    // Room for exactly the pieces: the toolkit's array otherwise makes room for sixteen, and an item
    // keeps its keywords for as long as the library lists it.
    size_t pieces = 0;
    bool open = false;
    for (wxChar c : text) {
        open = delimiters.Find(c) == wxNOT_FOUND;
        pieces += !open;
    }
    pieces += open;
    if (pieces > 0)
        keywords.Alloc(pieces);
    wxString piece;
    bool pending = false;
    for (wxChar c : text) {
        if (delimiters.Find(c) != wxNOT_FOUND) {
            keywords.Add(piece.Trim(false));
            piece.clear();
            pending = false;
        } else {
            piece += c;
            pending = true;
        }
    }
    if (pending)
        keywords.Add(piece.Trim(false));
}

wxString JoinKeywords(const wxArrayString& keywords, wxChar separator)
{
    wxString joined;
    for (size_t i = 0; i < keywords.size(); ++i) {
        if (i > 0) {
            joined += separator;
            if (!keywords[i].StartsWith(wxT(" ")))
                joined += wxT(' ');
        }
        joined += keywords[i];
    }
    return joined;
}
