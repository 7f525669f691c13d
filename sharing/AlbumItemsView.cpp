#include "sharing/AlbumItemsView.h"

#include <vector>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynNode.h"

ContentItemList* FillAlbumItemsView(VynNode& node, ContentItemList*& view, ContentItemList* source,
    const wxString& albumName, const wxString& targetAlbum)
{
    if (!source)
        return nullptr;
    node.PrepareItemList(view);
    view->SetOwnsItems(false);
    // A scan worker may be adding to the source meanwhile: one pass under its lock, one refill under the
    // view's.
    std::vector<ContentItem*> members;
    source->VisitItems([&](ContentItem* const* items, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (items[i]->GetTargetAlbum() == targetAlbum)
                members.push_back(items[i]);
    });
    view->Refill(members);
    view->name = albumName;
    return view;
}
