#include "sharing/AlbumItemsView.h"

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynNode.h"

ContentItemList* FillAlbumItemsView(VynNode& node, ContentItemList*& view, ContentItemList* source,
    const wxString& albumName, const wxString& targetAlbum)
{
    if (!source)
        return nullptr;
    node.PrepareItemList(view);
    view->Clear();
    view->SetOwnsItems(false);
    for (size_t i = 0; i < source->GetCount(); ++i) {
        ContentItem* item = source->GetItem(static_cast<long>(i));
        if (item->GetTargetAlbum() == targetAlbum)
            view->AddUnique(item, false);
    }
    view->name = albumName;
    return view;
}
