/*
 * Keeps a project's ordered frames by reference count and gives a new project its settings. Insert
 * takes a reference that RemoveAt and Clear give back, so a frame held elsewhere outlives the
 * list. The project owns its list, and deleting it releases the frames.
 */
#include "movie/MMProject.h"

#include <wx/intl.h>

#include "movie/MMContentItems.h"

MMFrameList::~MMFrameList() { Clear(); }

MMContentItemBase* MMFrameList::Item(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return elements[static_cast<size_t>(index)];
}

int MMFrameList::GetCurrentKind() const
{
    MMContentItemBase* item = GetCurrentItem();
    return item ? item->type : 0;
}

// An index equal to the count also appends. current is a plain index and does not move with the
// frame it pointed at.
void MMFrameList::Insert(MMContentItemBase* item, int index)
{
    if (index < 0 || index >= GetCount())
        elements.push_back(item);
    else
        elements.insert(elements.begin() + index, item);
    item->AddRef();
}

int MMFrameList::IndexOf(const MMContentItemBase* item) const
{
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i] == item)
            return static_cast<int>(i);
    return -1;
}

void MMFrameList::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    MMContentItemBase* item = elements[static_cast<size_t>(index)];
    // Taken out before Release, which may delete the frame.
    elements.erase(elements.begin() + index);
    item->Release();
}

void MMFrameList::Clear()
{
    std::vector<MMContentItemBase*> removed;
    // The list is already empty and current reset when the frames are released, so a frame's
    // destructor cannot meet a half-cleared list.
    removed.swap(elements);
    current = -1;
    for (MMContentItemBase* item : removed)
        item->Release();
}

MMProject::MMProject() : frames(new MMFrameList) { SetDefaults(); }

MMProject::~MMProject() { delete frames; }

void MMProject::SetDefaults()
{
    id = -1;
    Name = _("New Movie Maker Project");
    DimensionX = 640;
    DimensionY = 480;
    MusicFile.clear();
    MusicVolume = 70;
    OverlayText.clear();
    BGColor = *wxGREEN;
    TextColor = *wxCYAN;
    TextAligment = 0;
    font = DefaultMovieFont();
}

int MMProject::GetFontStyle() const { return FontStyleBits(font); }

void MMProject::SetFontStyle(int style) { ApplyFontStyleBits(font, style); }
