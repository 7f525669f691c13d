// The album view of the web sources whose items name their album in the target album: one non-owning
// list of the source that shows the items of one album, taken from the source's photo or video list.
#pragma once
#include <wx/string.h>

class ContentItemList;
class VynNode;

// view (made for node when missing) is emptied, made not to own its items, filled with the items of
// source whose target album equals targetAlbum exactly (in source's order, each once) and named
// albumName. None, and view untouched, while there is no source list.
ContentItemList* FillAlbumItemsView(VynNode& node, ContentItemList*& view, ContentItemList* source,
    const wxString& albumName, const wxString& targetAlbum);
