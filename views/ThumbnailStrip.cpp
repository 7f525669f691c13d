/*
 * Shows part of an item list as one row of framed thumbnails over a skinned background, with an
 * optional toolbar above. The row starts at firstShown and holds at most geometry.shownCount
 * items; painting, scrolling and hit testing all work from these two values. Selection is kept in
 * the items and the current index in the list, so the handlers write there and the next paint
 * reads it back. Adding, removing and choosing an album end in NotifyItemsChanged, which informs
 * the parent, updates the scroll buttons and repaints. The list itself is borrowed and is not
 * deleted here.
 */
#include "views/ThumbnailStrip.h"

#include <algorithm>
#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "app/common/ImageUtils.h"
#include "app/common/ProgramEvents.h"
#include "app/common/SpecialFolders.h"
#include "library/ContentDropTarget.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DlgSelectAlbum.h"
#include "library/NodeRegistry.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/SkinMenus.h"
#include "ui/ToolItem.h"
#include "ui/Toolbar.h"
#include "ui/ZKBitmapButton.h"
#include "ui/content/RotateSelectedPhotos.h"

namespace {

// views/ThumbnailControl.h declares the same two values, so a change has to be made in both
// places.
constexpr int kRotateLeftId = 6102;
constexpr int kRotateRightId = 6103;

// A null element or a missing attribute gives an invalid bitmap instead of an error. `file`
// receives the name even when loading fails, so the caller can try again later.
wxBitmap LoadNamedBitmap(const wxXmlNode* element, const wxString& attribute, wxString* file = nullptr)
{
    wxBitmap bitmap;
    const wxString name = element ? element->GetAttribute(attribute, wxString()) : wxString();
    if (file)
        *file = name;
    if (!name.empty())
        LoadSkinBitmap(FindSkinGraphic(name), bitmap);
    return bitmap;
}

// The fallback covers a missing element, a missing attribute and text that is not wholly a decimal
// number, because ToLong fails on an empty string too. Negative numbers pass through unchanged.
int ReadMargin(const wxXmlNode* margins, const wxString& name, int fallback)
{
    long value = 0;
    if (!margins || !margins->GetAttribute(name, wxString()).ToLong(&value, 10))
        return fallback;
    return static_cast<int>(value);
}

// Lets the layout sums run when the skin lacks a bitmap: an invalid one counts as 0 by 0 and is
// not asked for its size.
wxSize SizeOf(const wxBitmap& bitmap)
{
    return bitmap.IsOk() ? bitmap.GetSize() : wxSize(0, 0);
}

}  // namespace

ThumbnailStrip::ThumbnailStrip(wxWindow* parent, wxWindowID id, const wxPoint& position,
                               const wxSize& size, long style, const wxString& name)
    : list(nullptr), acceptedType(0), locked(false), section(name), marginLeft(7), marginRight(7),
      marginTop(7), marginBottom(8), stripHeight(0), firstShown(0), tools(new ToolItemArray),
      toolbarTools(new ToolItemArray), toolbar(nullptr), scrollLeftTool(nullptr), scrollRightTool(nullptr)
{
    // OnPaint draws through wxAutoBufferedPaintDC, which requires this style. The background is
    // then not erased separately, so the paint has to cover the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!Create(parent, id, position, size, style | wxWANTS_CHARS, name))
        return;
    // The strip takes the source's own items, and files from the file manager.
    SetDropTarget(new ContentDropTarget(false, true, [this](ContentItemList* items) {
        return AddDroppedItems(items);
    }));

    // One row of two equal columns: tools flagged wxALIGN_RIGHT gather at the right end of the
    // strip, the others at the left.
    auto* row = new wxGridSizer(1, 2, 0, 0);
    auto* leftBox = new wxBoxSizer(wxHORIZONTAL);
    auto* rightBox = new wxBoxSizer(wxHORIZONTAL);
    row->Add(leftBox, 0, wxALIGN_CENTER_VERTICAL);
    row->Add(rightBox, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    const SkinDocument* skin = GetSkinDocument();
    if (skin) {
        CreateControls(*skin, this, this, tools, tools, section, wxT("Tools"));
        for (ToolItem* item : *tools) {
            wxBoxSizer* box = (item->flags & wxALIGN_RIGHT) ? rightBox : leftBox;
            if (item->control && item->control->GetHandle()) {
                item->control->Show();
                box->Add(item->control, item->proportion, item->flags, item->border);
            } else {
                // A tool entry without a window acts as a spacer, as wide and as high as its
                // border value.
                box->Add(item->border, item->border);
            }
        }
        scrollLeftTool = FindToolControl(*tools, kStripScrollLeftId);
        scrollRightTool = FindToolControl(*tools, kStripScrollRightId);
        ReadSkin();
    }
    // Zero marks a strip without a left background bitmap. Such a strip does not lay itself out
    // again on resize, paints no instruction picture and asks for a fixed best width. Otherwise, a
    // 40 pixel bitmap, a 20 pixel scroll button and a gap of 6 give 40 + 20 + 12 = 72.
    geometry.leftPart = 0;
    if (backgroundLeft.IsOk())
        geometry.leftPart = backgroundLeft.GetWidth() +
                            (scrollLeftTool ? scrollLeftTool->GetSize().GetWidth() : 0) + 2 * geometry.gap;
    // Has to come before CreateToolbar, which adds the toolbar's height to stripHeight. stripArea
    // keeps the height of the thumbnail part alone.
    stripHeight = SizeOf(backgroundLeft).GetHeight();
    geometry.stripArea = stripHeight;
    // The room for a picture inside the normal frame: a frame of 114 by 115 with the default
    // margins leaves 100 by 100. DrawThumbnail fits pictures into it.
    largestPicture = wxSize(SizeOf(normalFrame).GetWidth() - marginLeft - marginRight,
                            SizeOf(normalFrame).GetHeight() - marginTop - marginBottom);
    if (skin)
        CreateToolbar();

    auto* main = new wxBoxSizer(wxVERTICAL);
    if (toolbar)
        main->Add(toolbar, 0, wxEXPAND);
    main->Add(row, 1, wxEXPAND);
    // GetBestSize depends on leftPart, the selected frame and stripHeight, so this follows the
    // skin and toolbar steps. If either requested dimension is below 1, the best size replaces
    // both.
    SetInitialSize(size.GetWidth() < 1 || size.GetHeight() < 1 ? GetBestSize() : size);
    SetSizer(main);
    Layout();

    Bind(wxEVT_PAINT, &ThumbnailStrip::OnPaint, this);
    Bind(wxEVT_SIZE, &ThumbnailStrip::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &ThumbnailStrip::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &ThumbnailStrip::OnLeftDoubleClick, this);
    Bind(wxEVT_RIGHT_DOWN, &ThumbnailStrip::OnRightDown, this);
    Bind(wxEVT_KEY_UP, &ThumbnailStrip::OnKeyUp, this);
    Bind(wxEVT_CONTEXT_MENU, &ThumbnailStrip::OnContextMenu, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ScrollLeft(); }, kStripScrollLeftId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ScrollRight(); }, kStripScrollRightId);
    // The same command ids can arrive from a context menu or from a button, so each handler is
    // bound for both event types.
    const auto bindCommands = [this](const wxEventTypeTag<wxCommandEvent>& type) {
        Bind(type, &ThumbnailStrip::OnRotate, this, kRotateLeftId);
        Bind(type, &ThumbnailStrip::OnRotate, this, kRotateRightId);
        Bind(type, [this](wxCommandEvent&) { RemoveSelectedItems(); }, kStripRemoveSelectedId);
        Bind(type, [this](wxCommandEvent&) { RemoveAllItems(); }, kStripRemoveAllId);
    };
    bindCommands(wxEVT_MENU);
    bindCommands(wxEVT_BUTTON);
    Bind(wxEVT_BUTTON, &ThumbnailStrip::OnChooseAlbum, this, kStripChooseAlbumId);
    Bind(wxEVT_BUTTON, &ThumbnailStrip::OnAddFile, this, kStripAddFileId);
    for (int command : {kRotateLeftId, kRotateRightId, kStripRemoveSelectedId, kStripRemoveAllId})
        Bind(wxEVT_UPDATE_UI, &ThumbnailStrip::OnUpdateUnlocked, this, command);
    UpdateScrollTools();
}

ThumbnailStrip::~ThumbnailStrip()
{
    delete tools;
    delete toolbarTools;
}

// Needs a loaded skin document, which the constructor checks before calling. Elements absent from
// the skin are passed on as null, and the helpers turn them into invalid bitmaps and default
// margins.
void ThumbnailStrip::ReadSkin()
{
    const SkinDocument* skin = GetSkinDocument();
    const wxXmlNode* bitmaps = skin->FindElement(section, wxT("PhotoBitmaps"));
    normalFrame = LoadNamedBitmap(bitmaps, wxT("Normal"));
    selectedFrame = LoadNamedBitmap(bitmaps, wxT("Selected"));
    focusedFrame = LoadNamedBitmap(bitmaps, wxT("Focused"));
    // The file name is kept as well, so that LoadInstructionBitmap can load the picture again.
    instruction = LoadNamedBitmap(bitmaps, wxT("Instruction"), &instructionFile);
    const wxXmlNode* margins = skin->FindElement(section, wxT("Margins"));
    geometry.gap = ReadMargin(margins, wxT("Thumbnails"), 6);
    marginLeft = ReadMargin(margins, wxT("Left"), 7);
    marginRight = ReadMargin(margins, wxT("Right"), 7);
    marginTop = ReadMargin(margins, wxT("Top"), 7);
    marginBottom = ReadMargin(margins, wxT("Bottom"), 8);
    const wxXmlNode* background = skin->FindElement(section, wxT("BkgdBitmaps"));
    backgroundLeft = LoadNamedBitmap(background, wxT("Left"));
    backgroundRight = LoadNamedBitmap(background, wxT("Right"));
    backgroundMiddle = LoadNamedBitmap(background, wxT("Middle"));
    geometry.normalFrame = SizeOf(normalFrame);
    geometry.selectedFrame = SizeOf(selectedFrame);
    geometry.instructionWidth = SizeOf(instruction).GetWidth();
}

// Without a ToolBar element the pointer stays null, and GetToolbarHeight then reports 0. Calling
// this twice would add the height to stripHeight twice.
void ThumbnailStrip::CreateToolbar()
{
    const SkinDocument* skin = GetSkinDocument();
    if (!skin->FindElement(section, wxT("ToolBar")))
        return;
    toolbar = new Toolbar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxT("Toolbar"));
    CreateControls(*skin, toolbar, toolbar, toolbarTools, toolbarTools, section, wxT("ToolBar"));
    LoadToolbarBackground(*skin, toolbar, wxT("Top"), section);
    AddToolItemsToSizer(toolbar, *toolbarTools);
    toolbar->SetSize(toolbar->GetBestSize());
    toolbar->Layout();
    // Read only after the toolbar has been sized to its tools; before that its client height would
    // not be the final one.
    geometry.toolbarHeight = toolbar->GetClientSize().GetHeight();
    stripHeight += geometry.toolbarHeight;
}

// Room for two left parts, two selected frames and one gap: with a left part of 72, frames 114
// wide and a gap of 6 that is 6 + 2 * 186 = 378.
wxSize ThumbnailStrip::DoGetBestSize() const
{
    if (geometry.leftPart == 0)
        return wxSize(500, stripHeight);
    return wxSize(geometry.gap + 2 * (geometry.leftPart + SizeOf(selectedFrame).GetWidth()), stripHeight);
}

int ThumbnailStrip::GetToolbarHeight() const
{
    return toolbar ? toolbar->GetClientSize().GetHeight() : 0;
}

int ThumbnailStrip::GetThumbnailAreaHeight() const
{
    return wxWindow::GetClientSize().GetHeight() - GetToolbarHeight();
}

// The list stays the caller's and must outlive its use here; null leaves the strip empty. The
// selection is left as the list has it.
void ThumbnailStrip::SetItemList(ContentItemList* items, int type)
{
    list = items;
    acceptedType = type;
    firstShown = 0;
    // OnSize skips the layout while there is no list, so shownCount may be out of date until it is
    // worked out here.
    geometry.Layout(wxWindow::GetClientSize().GetWidth());
    UpdateScrollTools();
    Refresh();
}

void ThumbnailStrip::LoadInstructionBitmap()
{
    if (!instructionFile.empty()) {
        wxBitmap bitmap;
        // Loaded into a temporary first, so a failed load leaves the previous picture in place.
        if (LoadSkinBitmap(FindSkinGraphic(instructionFile), bitmap))
            instruction = bitmap;
    }
    Refresh();
}

// An index out of range is ignored. Unlike a plain click this sends the parent no event, and it
// does not scroll, so the item may lie outside the shown part.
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

// Scrolls so that the current item comes first in the row; with no current item the start stays
// where it was.
void ThumbnailStrip::SelectCurrentItem()
{
    if (list && list->GetCurrentIndex() >= 0)
        firstShown = list->GetCurrentIndex();
    UpdateScrollTools();
    Refresh();
}

size_t ThumbnailStrip::CountSelected() const
{
    size_t count = 0;
    for (size_t i = 0; list && i < list->GetCount(); ++i)
        if (list->GetItem(static_cast<long>(i))->selected)
            ++count;
    return count;
}

// Also serves as the closing step after items were added, since it passes through
// NotifyItemsChanged.
void ThumbnailStrip::ShowLast(int count)
{
    const long items = list ? static_cast<long>(list->GetCount()) : 0;
    firstShown = ThumbnailStripGeometry::ShowLast(items, count, geometry.shownCount);
    NotifyItemsChanged();
}

void ThumbnailStrip::ScrollLeft()
{
    firstShown = ThumbnailStripGeometry::ScrollLeft(firstShown, geometry.shownCount);
    UpdateScrollTools();
    Refresh();
}

void ThumbnailStrip::ScrollRight()
{
    const long items = list ? static_cast<long>(list->GetCount()) : 0;
    firstShown = ThumbnailStripGeometry::ScrollRight(firstShown, geometry.shownCount, items);
    UpdateScrollTools();
    Refresh();
}

// Has to run after a change to firstShown, the item count or shownCount, as the buttons do not
// follow these by themselves. The casts give null for a button the skin lacks or one of another
// class, which is then skipped.
void ThumbnailStrip::UpdateScrollTools()
{
    const long items = list ? static_cast<long>(list->GetCount()) : 0;
    if (auto* left = wxDynamicCast(scrollLeftTool, ZKBitmapButton))
        left->SetDisabledLook(!ThumbnailStripGeometry::CanScrollLeft(firstShown));
    if (auto* right = wxDynamicCast(scrollRightTool, ZKBitmapButton))
        right->SetDisabledLook(!ThumbnailStripGeometry::CanScrollRight(firstShown, geometry.shownCount, items));
}

// Only types 1 and 2 restrict what comes in, by comparison with the item's media type; any other
// value, such as 0, lets every item through.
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
        // An item that is not external is added as the same object, not as a copy, so this clears
        // its selected flag for other lists holding it too.
        added->selected = false;
        // A clone the list refuses has no other owner and is deleted here; a refused original
        // still belongs to the source.
        if (!list->AddUnique(added, false) && added != item)
            delete added;
    }
    ShowLast(static_cast<int>(items->GetCount()));
    return true;
}

void ThumbnailStrip::OnAddFile(wxCommandEvent&)
{
    wxFileDialog dialog(this, wxGetTranslation(wxT("Choose Image")), GetPicturesFolder(), wxString(),
                        wxT("*.*"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        AddFile(dialog.GetPath());
}

// The new item belongs to this method until AddUnique accepts it, so both refusals before that
// point delete it.
void ThumbnailStrip::AddFile(const wxString& path)
{
    if (!list)
        return;
    ContentItem* item = NewItemForFile(path);
    if (!item)
        return;
    if (!Accepts(item)) {
        wxMessageBox(wxGetTranslation(wxT("Cannot add this media type for this function")),
                     wxGetTranslation(wxT("Error")), wxOK, this);
        delete item;
        return;
    }
    if (!list->AddUnique(item, false)) {
        delete item;
        return;
    }
    // Marks the item as made from a file, which makes AddDroppedItems clone it if it is later
    // dropped on a strip.
    item->externalFile = true;
    item->selected = false;
    NodeRegistry* registry = NodeRegistry::Current();
    item->ownerNode = registry ? registry->FindDatabaseNode() : nullptr;
    ShowLast(1);
}

void ThumbnailStrip::RemoveItemAt(long index)
{
    list->RemoveAt(index);
}

// The current item goes along with the selected ones, even when it is not selected itself.
void ThumbnailStrip::RemoveSelectedItems()
{
    if (locked || !list)
        return;
    const long current = list->GetCurrentIndex();
    // Runs backwards because a removal moves up the entries behind it. Going forwards, removing
    // item 1 would put item 2 in its place, and the loop would step past it.
    for (long i = static_cast<long>(list->GetCount()) - 1; i >= 0; --i)
        if (list->GetItem(i)->selected || i == current)
            RemoveItemAt(i);
    const long count = static_cast<long>(list->GetCount());
    // When nothing is left, count - 1 is -1, which stands for no current item.
    if (list->GetCurrentIndex() >= count)
        list->SetCurrentIndex(count - 1);
    // Keeps the start on an existing item: with firstShown 6 and 4 items left it becomes 3, and
    // with none left 0.
    firstShown = std::min(firstShown, std::max(0L, count - 1));
    NotifyItemsChanged();
}

void ThumbnailStrip::RemoveAllItems()
{
    if (locked || !list)
        return;
    for (long i = static_cast<long>(list->GetCount()) - 1; i >= 0; --i)
        RemoveItemAt(i);
    list->SetCurrentIndex(-1);
    firstShown = 0;
    NotifyItemsChanged();
}

// The parent's handler runs to its end before the buttons are updated and the repaint is
// requested, so changes it makes to the list are taken into account.
void ThumbnailStrip::NotifyItemsChanged()
{
    NotifyParent(EVT_REFRESH_VIEW, 0);
    UpdateScrollTools();
    Refresh();
}

// ProcessEvent is synchronous. A refresh event carries id 0 and other types carry the parent's own
// id; the item index travels as the event's int.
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

// Returns an index into the whole list, not a slot in the row, because firstShown goes into the
// calculation. Callers take a negative result as no item.
long ThumbnailStrip::HitTest(const wxPoint& point) const
{
    if (!list)
        return -1;
    return geometry.HitTest(point, firstShown, static_cast<long>(list->GetCount()));
}

void ThumbnailStrip::OnSize(wxSizeEvent& event)
{
    if (geometry.leftPart > 0 && list) {
        geometry.Layout(event.GetSize().GetWidth());
        UpdateScrollTools();
        Refresh();
    }
    // Skipped so that the toolkit's own size handling still arranges the sizer's children.
    event.Skip();
}

void ThumbnailStrip::PaintBackground(wxDC& dc)
{
    const wxSize client = wxWindow::GetClientSize();
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const int top = GetToolbarHeight();
    const int left = SizeOf(backgroundLeft).GetWidth();
    const int right = client.GetWidth() - SizeOf(backgroundRight).GetWidth();
    // A width of 0 would keep x from advancing and never end the loop. The last tile may run past
    // `right`; the right bitmap is drawn afterwards, over the overlap.
    if (backgroundMiddle.IsOk() && backgroundMiddle.GetWidth() > 0)
        for (int x = left; x < right; x += backgroundMiddle.GetWidth())
            dc.DrawBitmap(backgroundMiddle, x, top, true);
    if (backgroundLeft.IsOk())
        dc.DrawBitmap(backgroundLeft, 0, top, true);
    if (backgroundRight.IsOk())
        dc.DrawBitmap(backgroundRight, right, top, true);
}

void ThumbnailStrip::DrawThumbnail(wxDC& dc, ContentItem* item, int x, int y)
{
    item->Touch();
    if (item->MediaType() == MEDIA_PHOTO) {
        // Loading happens within the paint. The failure flag keeps a picture that cannot be loaded
        // from being tried again at every repaint.
        if (!item->thumbnailFailed && !item->HasThumbnail())
            item->LoadThumbnail(LIBRARY_THUMBNAIL_SIZE);
    } else {
        item->LoadInfo();
    }
    const wxImage* shown = item->ThumbnailForPaint();
    if (!shown || !shown->IsOk())
        return;
    // A wxImage copy shares its pixels, so this is cheap, and Rescale gives the copy new data
    // while the item's thumbnail keeps its size.
    wxImage picture = *shown;
    const wxSize fitted = FitSize(picture.GetWidth(), picture.GetHeight(), largestPicture.GetWidth(),
                                  largestPicture.GetHeight(), true);
    // Rescale needs positive dimensions, and a very narrow picture or missing frame may not
    // provide them.
    if (fitted.GetWidth() < 1 || fitted.GetHeight() < 1)
        return;
    if (fitted != picture.GetSize())
        picture.Rescale(fitted.GetWidth(), fitted.GetHeight(), wxIMAGE_QUALITY_NORMAL);
    // Centred on the normal frame, whichever frame was drawn: a 100 by 75 picture in a frame of
    // 114 by 115 is offset by 7 and 20.
    dc.DrawBitmap(wxBitmap(picture), x + (geometry.normalFrame.GetWidth() - fitted.GetWidth()) / 2,
                  y + (geometry.normalFrame.GetHeight() - fitted.GetHeight()) / 2);
}

void ThumbnailStrip::OnPaint(wxPaintEvent& event)
{
    wxAutoBufferedPaintDC dc(this);
    PaintBackground(dc);
    const int y = geometry.FrameTop();
    int x = geometry.firstX;
    long drawn = 0;
    for (long i = firstShown; list && drawn < geometry.shownCount && i < static_cast<long>(list->GetCount());
         ++i, ++drawn) {
        ContentItem* item = list->GetItem(i);
        // The current item's frame wins over the selected one, so an item that is both shows as
        // focused.
        const wxBitmap& frame = i == list->GetCurrentIndex() ? focusedFrame
                                : item->selected             ? selectedFrame
                                                             : normalFrame;
        if (frame.IsOk())
            dc.DrawBitmap(frame, x, y, true);
        DrawThumbnail(dc, item, x, y);
        // An item without a picture keeps its slot, so the hit test stays aligned with the frames.
        x += geometry.normalFrame.GetWidth() + geometry.gap;
    }
    // After the loop x is one gap past the last drawn slot, so the instruction picture follows the
    // items, or takes the first slot when there are none.
    if (instruction.IsOk() && geometry.leftPart > 0)
        dc.DrawBitmap(instruction, x, y, true);
    event.Skip();
}

// A plain click selects only the hit item and tells the parent; Ctrl toggles it and Shift extends
// the selection, both without an event. A click beside the items clears the selection and the
// current item.
void ThumbnailStrip::OnLeftDown(wxMouseEvent& event)
{
    if (!list)
        return;
    const long hit = HitTest(event.GetPosition());
    if (hit < 0) {
        list->SelectAll(false);
        list->SetCurrentIndex(-1);
    } else {
        // Read before it is overwritten, as it anchors a Shift range: with item 2 current, a Shift
        // click on 5 selects 2 to 5.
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
    // A miss passes -1 on, which leaves no current item.
    list->SetCurrentIndex(hit);
    if (hit >= 0) {
        list->GetItem(hit)->selected = true;
        NotifyParent(EVT_CONTENT_ACTIVATED, hit);
    }
    Refresh();
    SetFocus();
}

// A click on an already selected item keeps the whole selection, so a menu command can act on all
// of it; on an unselected item it selects that one alone. A miss falls back to the current item.
void ThumbnailStrip::OnRightDown(wxMouseEvent& event)
{
    if (!list)
        return;
    const long hit = HitTest(event.GetPosition());
    const long current = list->GetCurrentIndex();
    if (hit < 0) {
        list->SelectAll(false);
        if (current >= 0)
            list->GetItem(current)->selected = true;
    } else {
        ContentItem* item = list->GetItem(hit);
        if (!item->selected)
            list->SelectAll(false);
        list->SetCurrentIndex(hit);
        item->selected = true;
        if (CountSelected() == 1)
            NotifyParent(EVT_CONTENT_SELECTION_CHANGED, hit);
    }
    Refresh();
    // Skipped so that the toolkit goes on handling the click, from which the context menu event
    // can follow.
    event.Skip();
}

// Works only while the strip has the focus, which is why the left click handlers call SetFocus.
// Keys not used here are passed on.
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

// The menu depends on the current item, not on what lies under the pointer, and videos have a menu
// of their own.
void ThumbnailStrip::OnContextMenu(wxContextMenuEvent& event)
{
    if (locked || !list || list->GetCount() == 0 || list->GetCurrentIndex() < 0)
        return;
    const ContentItem* current = list->GetItem(list->GetCurrentIndex());
    const wxPoint position = event.GetPosition();
    ShowSkinPopupMenu(this, section, position.x, position.y, true,
                      current && current->MediaType() == MEDIA_VIDEO ? wxT("ContextVideos") : wxT("Context"));
}

void ThumbnailStrip::OnRotate(wxCommandEvent& event)
{
    if (list)
        RotateSelectedPhotos(*list, event.GetId() == kRotateRightId);
    Refresh();
}

void ThumbnailStrip::OnChooseAlbum(wxCommandEvent&)
{
    if (!list)
        return;
    DlgSelectAlbum dialog(this);
    dialog.SetTargetList(list);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The dialog was given the strip's own list, so the old start may no longer fit its contents.
    firstShown = 0;
    NotifyItemsChanged();
}

void ThumbnailStrip::OnUpdateUnlocked(wxUpdateUIEvent& event)
{
    event.Enable(!locked);
}
