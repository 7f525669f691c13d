// What the navigation pane hands on when the user acts in it: the shell's controller answers, so the pane
// never needs to know the shell. GUI thread only.
#pragma once

class ContentItemList;
class VynNode;
class VynTreeItem;

class NodeTreeListener
{
public:
    virtual ~NodeTreeListener() = default;

    virtual void CreateAlbum() = 0;
    virtual void DeleteAlbum() = 0;
    virtual void OnNodeSelected(VynTreeItem* item) = 0;
    // The items stay owned by the caller.
    virtual void TransferItemsToNode(VynNode* node, ContentItemList* items) = 0;
    // A source's content changed: the page on show reloads it.
    virtual void ReloadCurrentEnvelope() = 0;
};
