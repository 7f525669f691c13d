#include "views/ThumbnailStrip.h"

#include <algorithm>
#include <wx/dcbuffer.h>

#include "app/common/ProgramEvents.h"
#include "library/ContentDropTarget.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinDocument.h"
#include "ui/SkinMenus.h"

namespace {

// Cell and strip sizes while the skin gives no frame graphics.
constexpr int kDefaultCell = 96;
constexpr int kPadding = 4;

wxBitmap LoadPhotoBitmap(const wxXmlNode* element, const wxString& attribute, wxString* file = nullptr)
{
    wxBitmap bitmap;
    const wxString name = element ? element->GetAttribute(attribute, wxString()) : wxString();
    if (file)
        *file = name;
    if (!name.empty())
        LoadSkinBitmap(FindSkinGraphic(name), bitmap);
    return bitmap;
}

}  // namespace

ThumbnailStrip::ThumbnailStrip(wxWindow* parent, wxWindowID id, const wxPoint& position,
                               const wxSize& size, long style, const wxString& name)
    : list(nullptr), acceptedType(0), locked(false), section(name), gap(6), firstShown(0)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!Create(parent, id, position, size, style | wxWANTS_CHARS, name))
        return;
    // The strip takes the source's own items, and files from the file manager.
    SetDropTarget(new ContentDropTarget(false, true, [this](ContentItemList* items) {
        return AddDroppedItems(items);
    }));
    if (const SkinDocument* skin = GetSkinDocument()) {
        const wxXmlNode* bitmaps = skin->FindElement(section, wxT("PhotoBitmaps"));
        normalFrame = LoadPhotoBitmap(bitmaps, wxT("Normal"));
        selectedFrame = LoadPhotoBitmap(bitmaps, wxT("Selected"));
        focusedFrame = LoadPhotoBitmap(bitmaps, wxT("Focused"));
        instruction = LoadPhotoBitmap(bitmaps, wxT("Instruction"), &instructionFile);
        if (const wxXmlNode* margins = skin->FindElement(section, wxT("Margins")))
            gap = wxAtoi(margins->GetAttribute(wxT("Thumbnails"), wxT("6")));
    }
    Bind(wxEVT_PAINT, &ThumbnailStrip::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &ThumbnailStrip::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &ThumbnailStrip::OnLeftDoubleClick, this);
    Bind(wxEVT_KEY_UP, &ThumbnailStrip::OnKeyUp, this);
    Bind(wxEVT_CONTEXT_MENU, &ThumbnailStrip::OnContextMenu, this);
    SetInitialSize(size.GetWidth() < 1 || size.GetHeight() < 1 ? GetBestSize() : size);
}

int ThumbnailStrip::CellWidth() const
{
    return normalFrame.IsOk() ? normalFrame.GetWidth() : kDefaultCell;
}

int ThumbnailStrip::CellHeight() const
{
    return normalFrame.IsOk() ? normalFrame.GetHeight() : kDefaultCell;
}

wxSize ThumbnailStrip::DoGetBestSize() const
{
    return wxSize(500, CellHeight() + 2 * kPadding);
}

int ThumbnailStrip::GetThumbnailAreaHeight() const
{
    return wxWindow::GetClientSize().GetHeight() - GetToolbarHeight();
}

void ThumbnailStrip::SetItemList(ContentItemList* items, int type)
{
    list = items;
    acceptedType = type;
    firstShown = 0;
    Refresh();
}

void ThumbnailStrip::LoadInstructionBitmap()
{
    if (!instructionFile.empty()) {
        wxBitmap bitmap;
        if (LoadSkinBitmap(FindSkinGraphic(instructionFile), bitmap))
            instruction = bitmap;
    }
    Refresh();
}

void ThumbnailStrip::SetSelection(long index)
{
    if (!list || index < 0 || index >= static_cast<long>(list->GetCount()))
        return;
    list->SelectAll(false);
    list->SetCurrentIndex(index);
    list->GetItem(index)->selected = true;
    Refresh();
    SetFocus();
}

size_t ThumbnailStrip::CountSelected() const
{
    size_t count = 0;
    for (size_t i = 0; list && i < list->GetCount(); ++i)
        if (list->GetItem(static_cast<long>(i))->selected)
            ++count;
    return count;
}

void ThumbnailStrip::ShowLast(int count)
{
    const long items = list ? static_cast<long>(list->GetCount()) : 0;
    firstShown = std::max(0L, items - std::max<long>(count, 1));
    NotifyItemsChanged();
}

bool ThumbnailStrip::Accepts(const ContentItem* item) const
{
    if (acceptedType == 1 || acceptedType == 2)
        return item->MediaType() == static_cast<uint32_t>(acceptedType);
    return true;
}

bool ThumbnailStrip::AddDroppedItems(ContentItemList* items)
{
    if (!list || !items || items->GetCount() == 0)
        return false;
    for (size_t i = 0; i < items->GetCount(); ++i) {
        ContentItem* item = items->GetItem(static_cast<long>(i));
        if (!Accepts(item) || list->FindSamePath(item))
            continue;
        // Items the payload made from file names die with the payload; the strip keeps copies.
        ContentItem* added = item->externalFile ? item->Clone() : item;
        added->selected = false;
        if (!list->AddUnique(added, false) && added != item)
            delete added;
    }
    ShowLast(static_cast<int>(items->GetCount()));
    return true;
}

void ThumbnailStrip::RemoveSelectedItems()
{
    if (locked || !list)
        return;
    const long current = list->GetCurrentIndex();
    for (long i = static_cast<long>(list->GetCount()) - 1; i >= 0; --i)
        if (list->GetItem(i)->selected || i == current)
            list->RemoveAt(i);
    if (list->GetCurrentIndex() >= static_cast<long>(list->GetCount()))
        list->SetCurrentIndex(static_cast<long>(list->GetCount()) - 1);
    firstShown = std::min(firstShown, std::max(0L, static_cast<long>(list->GetCount()) - 1));
    NotifyItemsChanged();
}

void ThumbnailStrip::RemoveAllItems()
{
    if (locked || !list)
        return;
    for (long i = static_cast<long>(list->GetCount()) - 1; i >= 0; --i)
        list->RemoveAt(i);
    list->SetCurrentIndex(-1);
    firstShown = 0;
    NotifyItemsChanged();
}

void ThumbnailStrip::NotifyItemsChanged()
{
    NotifyParent(EVT_REFRESH_VIEW, 0);
    Refresh();
}

void ThumbnailStrip::NotifyParent(wxEventType type, long index)
{
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    wxCommandEvent event(type, type == EVT_REFRESH_VIEW ? 0 : parent->GetId());
    event.SetInt(static_cast<int>(index));
    event.SetEventObject(this);
    parent->GetEventHandler()->ProcessEvent(event);
}

long ThumbnailStrip::HitTest(const wxPoint& point) const
{
    if (!list || point.y < kPadding || point.y >= kPadding + CellHeight() || point.x < gap)
        return -1;
    const long slot = (point.x - gap) / (CellWidth() + gap);
    if ((point.x - gap) % (CellWidth() + gap) >= CellWidth())
        return -1;
    const long index = firstShown + slot;
    return index < static_cast<long>(list->GetCount()) ? index : -1;
}

void ThumbnailStrip::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const int width = wxWindow::GetClientSize().GetWidth();
    int x = gap;
    const int y = kPadding;
    for (long i = firstShown; list && i < static_cast<long>(list->GetCount()) && x < width; ++i) {
        ContentItem* item = list->GetItem(i);
        const bool current = i == list->GetCurrentIndex();
        const wxBitmap& frame = current && focusedFrame.IsOk()    ? focusedFrame
                                : item->selected && selectedFrame.IsOk() ? selectedFrame
                                                                         : normalFrame;
        if (frame.IsOk()) {
            dc.DrawBitmap(frame, x, y, true);
        } else {
            dc.SetPen(current || item->selected ? *wxBLUE_PEN : *wxGREY_PEN);
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(x, y, CellWidth(), CellHeight());
        }
        item->Touch();
        if (item->MediaType() == MEDIA_PHOTO && !item->thumbnail && !item->thumbnailFailed)
            item->LoadThumbnail(LIBRARY_THUMBNAIL_SIZE);
        if (item->thumbnail && item->thumbnail->IsOk()) {
            wxImage picture = *item->thumbnail;
            const int room = CellWidth() - 2 * kPadding;
            const int roomHeight = CellHeight() - 2 * kPadding;
            const double scale = std::min({1.0, double(room) / picture.GetWidth(),
                                           double(roomHeight) / picture.GetHeight()});
            const int w = std::max(1, int(picture.GetWidth() * scale));
            const int h = std::max(1, int(picture.GetHeight() * scale));
            if (w != picture.GetWidth() || h != picture.GetHeight())
                picture.Rescale(w, h);
            dc.DrawBitmap(wxBitmap(picture), x + (CellWidth() - w) / 2, y + (CellHeight() - h) / 2);
        }
        x += CellWidth() + gap;
    }
    if (instruction.IsOk())
        dc.DrawBitmap(instruction, x, y, true);
}

void ThumbnailStrip::OnLeftDown(wxMouseEvent& event)
{
    if (!list)
        return;
    const long hit = HitTest(event.GetPosition());
    if (hit < 0) {
        list->SelectAll(false);
        list->SetCurrentIndex(-1);
    } else {
        const long old = list->GetCurrentIndex();
        list->SetCurrentIndex(hit);
        ContentItem* item = list->GetItem(hit);
        if (!event.ControlDown() && !event.ShiftDown())
            list->SelectAll(false);
        if (event.ControlDown()) {
            item->selected = !item->selected;
        } else {
            item->selected = true;
            if (!event.ShiftDown())
                NotifyParent(EVT_CONTENT_SELECTION_CHANGED, hit);
        }
        if (event.ShiftDown() && old >= 0)
            for (long i = std::min(old, hit); i <= std::max(old, hit); ++i)
                list->GetItem(i)->selected = true;
    }
    Refresh();
    SetFocus();
}

void ThumbnailStrip::OnLeftDoubleClick(wxMouseEvent& event)
{
    if (!list)
        return;
    const long hit = HitTest(event.GetPosition());
    list->SelectAll(false);
    list->SetCurrentIndex(hit);
    if (hit >= 0) {
        list->GetItem(hit)->selected = true;
        NotifyParent(EVT_CONTENT_ACTIVATED, hit);
    }
    Refresh();
    SetFocus();
}

void ThumbnailStrip::OnKeyUp(wxKeyEvent& event)
{
    if (event.ControlDown() && (event.GetKeyCode() == 'A') && list) {
        list->SelectAll(true);
        Refresh();
    } else if (event.GetKeyCode() == WXK_DELETE || event.GetKeyCode() == WXK_BACK) {
        RemoveSelectedItems();
    } else {
        event.Skip();
    }
}

void ThumbnailStrip::OnContextMenu(wxContextMenuEvent& event)
{
    if (locked || !list || list->GetCount() == 0 || list->GetCurrentIndex() < 0)
        return;
    const ContentItem* current = list->GetItem(list->GetCurrentIndex());
    const wxPoint position = event.GetPosition();
    ShowSkinPopupMenu(this, section,
                      position.x, position.y, true,
                      current && current->MediaType() == MEDIA_VIDEO ? wxT("ContextVideos")
                                                                       : wxT("Context"));
}
