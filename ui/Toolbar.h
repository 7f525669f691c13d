// The tool rows above and below the pages and views: tools in a left and a right
// group over an optional background of three bitmaps (left, tiled middle, right).
#pragma once

#include <wx/bitmap.h>
#include <wx/sizer.h>
#include <wx/window.h>

class ToolItemArray;

class Toolbar : public wxWindow
{
public:
    Toolbar(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = 0,
            const wxString& name = wxT("toolbar"));

    void SetBackground(const wxString& leftName, const wxString& rightName,
                       const wxString& middleName);
    void RemoveToolItems(ToolItemArray& list);
    void ResetLayout();
    void AddTool(wxWindow* window, int proportion, int flags, int border);
    void AddSpacer(int size);

    wxGridSizer* GetMainSizer() const { return mainSizer; }
    wxBoxSizer* GetLeftSizer() const { return leftSizer; }
    wxBoxSizer* GetRightSizer() const { return rightSizer; }
    bool HasBackground() const { return hasBackground; }
    int GetMinimumHeight() const { return minimumHeight; }
    // The x range the middle bitmap is tiled over: [first, second).
    wxPoint GetMiddleSpan() const;

protected:
    wxSize DoGetBestSize() const override;

private:
    // Stands where the erase-background drawing stood: the background is painted here,
    // the children paint themselves.
    void OnPaint(wxPaintEvent& event);

    wxGridSizer* mainSizer;
    wxBoxSizer* leftSizer;
    wxBoxSizer* rightSizer;
    int minimumHeight;
    wxBitmap leftBitmap;
    wxBitmap rightBitmap;
    wxBitmap middleBitmap;
    bool hasBackground;
};

// Shows every control of the list in the toolbar (flags with wxALIGN_RIGHT: right group).
void AddToolItemsToSizer(Toolbar* toolbar, ToolItemArray& list);
