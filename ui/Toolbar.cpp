/*
 * Sorts tools into a left and a right group and paints up to three bitmaps behind them. The groups
 * are box sizers side by side in a grid, and the wxALIGN_RIGHT bit of a tool's flags picks one.
 * Items enter through AddToolItemsToSizer and leave through RemoveToolItems, which needs unchanged
 * flags to look in the same group. When Create fails the sizers stay null, and the methods using
 * them test for that.
 */
#include "ui/Toolbar.h"

#include <algorithm>
#include <wx/dcclient.h>

#include "ui/SkinBitmap.h"
#include "ui/ToolItem.h"

namespace {

bool GoesRight(int flags)
{
    return (flags & wxALIGN_RIGHT) != 0;
}

// An empty name leaves the bitmap as it was, so SetBackground replaces only the parts it names.
void LoadNamed(const wxString& name, wxBitmap& bitmap)
{
    if (!name.empty())
        LoadSkinBitmap(FindSkinGraphic(name), bitmap);
}

}  // namespace

Toolbar::Toolbar(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                 long style, const wxString& name)
    : mainSizer(nullptr),
      leftSizer(nullptr),
      rightSizer(nullptr),
      minimumHeight(30),
      hasBackground(false)
{
    if (!Create(parent, id, position, size, style, name))
        return;
    // Skin rows give any alignment to any tool; the toolkit's checks would only complain.
    wxSizerFlags::DisableConsistencyChecks();
    mainSizer = new wxGridSizer(0, 2, 0, 0);
    leftSizer = new wxBoxSizer(wxHORIZONTAL);
    rightSizer = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(leftSizer, 1, 0);
    mainSizer->Add(rightSizer, 1, wxALIGN_RIGHT);
    SetInitialSize(size.x < 1 || size.y < 1 ? DoGetBestSize() : size);
    SetSizer(mainSizer);
    mainSizer->SetSizeHints(this);
    // The hints fix the minimum at the empty groups' size; owners lay the toolbar out by
    // its best size instead, which follows the tools and keeps the minimum height.
    SetMinSize(wxDefaultSize);
    Bind(wxEVT_PAINT, &Toolbar::OnPaint, this);
}

// The grid makes both columns as wide as the wider group: groups of 100 and 60 ask for 200. With a
// minimum height of 30, tools 24 high give 30 and tools 40 high give 40.
wxSize Toolbar::DoGetBestSize() const
{
    if (!mainSizer)
        return wxSize(0, minimumHeight);
    wxSize size = mainSizer->GetMinSize();
    size.y = std::max(size.y, minimumHeight);
    return size;
}

void Toolbar::SetBackground(const wxString& leftName, const wxString& rightName,
                            const wxString& middleName)
{
    LoadNamed(leftName, leftBitmap);
    LoadNamed(rightName, rightBitmap);
    LoadNamed(middleName, middleBitmap);
    hasBackground = leftBitmap.IsOk() || rightBitmap.IsOk() || middleBitmap.IsOk();
    if (!hasBackground)
        return;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The middle bitmap's height replaces the initial 30; with end bitmaps alone, the tools decide
    // the height.
    minimumHeight = middleBitmap.IsOk() ? middleBitmap.GetHeight() : 0;
    InvalidateBestSize();
    Refresh();
}

// A client width of 500 with end bitmaps of 20 and 30 gives 20 to 470. In a very narrow window the
// end can fall below the start, which OnPaint has to allow for.
wxPoint Toolbar::GetMiddleSpan() const
{
    const int width = GetClientSize().x;
    const int start = leftBitmap.IsOk() ? leftBitmap.GetWidth() : 0;
    const int end = rightBitmap.IsOk() ? width - rightBitmap.GetWidth() : width;
    return wxPoint(start, end);
}

void Toolbar::OnPaint(wxPaintEvent& event)
{
    if (!hasBackground) {
        event.Skip();
        return;
    }
    wxPaintDC dc(this);
    const wxSize client = GetClientSize();
    const wxPoint span = GetMiddleSpan();
    // The bitmap's width and height are the loop steps below, and a step of 0 would never end.
    if (middleBitmap.IsOk() && middleBitmap.GetWidth() > 0 && middleBitmap.GetHeight() > 0) {
        // Cuts the last tile: from 20 to 470, tiles 100 wide start at 20, 120 and so on up to 420,
        // and the last would otherwise reach 520.
        dc.SetClippingRegion(span.x, 0, std::max(0, span.y - span.x), client.y);
        for (int y = 0; y < client.y; y += middleBitmap.GetHeight())
            for (int x = span.x; x < span.y; x += middleBitmap.GetWidth())
                dc.DrawBitmap(middleBitmap, x, y, false);
        dc.DestroyClippingRegion();
    }
    if (leftBitmap.IsOk())
        dc.DrawBitmap(leftBitmap, 0, 0, false);
    if (rightBitmap.IsOk())
        dc.DrawBitmap(rightBitmap, client.x - rightBitmap.GetWidth(), 0, false);
}

void Toolbar::AddTool(wxWindow* window, int proportion, int flags, int border)
{
    if (!window || !leftSizer)
        return;
    (GoesRight(flags) ? rightSizer : leftSizer)->Add(window, proportion, flags, border);
}

void Toolbar::AddSpacer(int size)
{
    if (leftSizer)
        leftSizer->Add(size, size);
}

void AddToolItemsToSizer(Toolbar* toolbar, ToolItemArray& list)
{
    if (!toolbar || !toolbar->GetMainSizer())
        return;
    for (ToolItem* item : list) {
        wxBoxSizer* sizer = GoesRight(item->flags) ? toolbar->GetRightSizer()
                                                   : toolbar->GetLeftSizer();
        if (item->control) {
            // Only live children of the toolbar, and each only once.
            if (!item->control->GetHandle() || item->control->GetParent() != toolbar ||
                item->control->GetContainingSizer())
                continue;
            // Shown before the layout below, because a sizer leaves hidden windows out of its
            // calculation.
            item->control->Show();
            sizer->Add(item->control, item->proportion, item->flags, item->border);
        } else if (!item->spacer) {
            // A square gap of the item's border. The kept pointer stops a second call from adding
            // another and lets RemoveToolItems find it.
            item->spacer = sizer->Add(item->border, item->border);
        }
    }
    toolbar->InvalidateBestSize();
    toolbar->GetMainSizer()->Layout();
}

void Toolbar::RemoveToolItems(ToolItemArray& list)
{
    if (!mainSizer)
        return;
    for (ToolItem* item : list) {
        wxBoxSizer* sizer = GoesRight(item->flags) ? rightSizer : leftSizer;
        if (item->control) {
            if (!item->control->GetHandle() || item->control->GetContainingSizer() != sizer)
                continue;
            item->control->Hide();
            sizer->Detach(item->control);
        } else if (item->spacer) {
            const wxSizerItemList& children = sizer->GetChildren();
            int index = 0;
            for (wxSizerItem* child : children) {
                if (child == item->spacer) {
                    // Remove alters the list being walked, so the loop has to end here.
                    sizer->Remove(index);
                    break;
                }
                ++index;
            }
            // Reset even when no child matched, as after ResetLayout; the search only compares the
            // old pointer and does not follow it.
            item->spacer = nullptr;
        }
    }
    InvalidateBestSize();
    mainSizer->Layout();
}

// RemoveToolItems keeps the controls as hidden children that can be added again; this destroys
// them, because Clear(true) deletes the windows too. A ToolItem that points at one must not be
// used afterwards.
void Toolbar::ResetLayout()
{
    for (wxBoxSizer* sizer : {rightSizer, leftSizer}) {
        if (!sizer)
            continue;
        for (wxSizerItem* child : sizer->GetChildren()) {
            if (wxWindow* window = child->GetWindow())
                window->Hide();
        }
        sizer->Clear(true);
    }
}
