// One movie project in memory: its settings and its ordered frames, in which every photo, video and text
// slide is followed by its transition.
#pragma once
#include <cstdint>
#include <vector>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

class MMContentItemBase;

class MMFrameList
{
public:
    MMFrameList() = default;
    ~MMFrameList();
    MMFrameList(const MMFrameList&) = delete;
    MMFrameList& operator=(const MMFrameList&) = delete;

    int GetCount() const { return static_cast<int>(elements.size()); }
    // None for an index outside the list.
    MMContentItemBase* Item(int index) const;
    MMContentItemBase* GetCurrentItem() const { return Item(current); }
    int GetCurrentKind() const;
    // At the end when index is negative (or past the end), else in front of index.
    void Insert(MMContentItemBase* item, int index);
    int IndexOf(const MMContentItemBase* item) const;
    // The list holds a reference to each frame it lists; a frame goes with its last holder.
    void RemoveAt(int index);
    void Clear();

    int current = -1;

private:
    std::vector<MMContentItemBase*> elements;
};

class MMProject
{
public:
    MMProject();
    ~MMProject();
    MMProject(const MMProject&) = delete;
    MMProject& operator=(const MMProject&) = delete;

    void SetDefaults();
    wxColour GetBGColor() const { return BGColor; }
    wxColour GetTextColor() const { return TextColor; }
    void SetBGColor(const wxColour& colour) { BGColor = colour; }
    void SetTextColor(const wxColour& colour) { TextColor = colour; }
    int GetFontStyle() const;
    void SetFontStyle(int style);

    MMFrameList* frames = nullptr;
    int32_t id = -1;
    wxString Name;
    int32_t DimensionX = 640;
    int32_t DimensionY = 480;
    wxString MusicFile;
    int32_t MusicVolume = 70;
    wxString OverlayText;
    wxColour BGColor;
    wxColour TextColor;
    int32_t TextAligment = 0;
    wxFont font;
};
