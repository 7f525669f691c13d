// A box sizer that lays its items out inside a skin frame (corners, tiled edges, an
// optional background bitmap and a fill colour) and paints that frame on its owner,
// behind exactly the area the sizer occupies. The nine-piece frame drawing is also used
// directly by windows that paint a framed area themselves.
#pragma once
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/event.h>
#include <wx/sizer.h>

#include "ui/KeptBackground.h"
#include "ui/KeptSize.h"
#include "ui/SkinDocument.h"

class wxDC;
class wxWindow;

// Pieces in slot order: left, right, top and bottom edges, then the left-top,
// left-bottom, right-top and right-bottom corners. Pieces that are not loaded are not
// drawn and count 0 in every size.
struct BitmapFrame
{
    enum { LEFT = 0, RIGHT, TOP, BOTTOM, LEFTTOP, LEFTBOTTOM, RIGHTTOP, RIGHTBOTTOM, COUNT };
    wxBitmap pieces[COUNT];
};

// Loads the pieces named by slots 0 to 7 of a bitmap set; empty names leave a piece as it was.
void LoadBitmapFrame(const wxString* names, BitmapFrame& frame);
// Paints a frame into the rectangle, filled with the colour first when it is valid.
void DrawBitmapFrame(wxDC& dc, int x, int y, int width, int height, const BitmapFrame& frame,
                     const wxColour& colour);

class ZKBitmapSizer : public wxEvtHandler, public wxBoxSizer
{
public:
    ZKBitmapSizer(int orientation, wxWindow* owner, const wxString& section);
    ~ZKBitmapSizer() override;

    void LoadGraphics();
    // Draws the framed background into a rectangle of the device context.
    virtual void Paint(wxDC& dc, int x, int y, int width, int height);

    wxSize CalcMin() override;
    void RepositionChildren(const wxSize& minSize) override;

    // Hooks the sizer's painting into its owner (AttachBitmapSizers does this).
    void Attach();
    bool IsAttached() const { return attached; }

    wxWindow* GetOwner() const { return owner; }
    const wxString& GetSection() const { return section; }
    const wxColour& GetBackgroundColour() const { return backgroundColour; }
    int GetTopInset() const { return top; }
    int GetLeftInset() const { return left; }
    int GetBottomInset() const { return bottom; }
    int GetRightInset() const { return right; }
    const wxBitmap& GetLeftEdge() const { return leftEdge; }
    const wxBitmap& GetLeftTop() const { return leftTop; }
    const wxBitmap& GetLeftBottom() const { return leftBottom; }

    // When false the background bitmap is drawn once, centred.
    bool tileBackground;

private:
    // The owner's paint events stand where erase-background events stood on other
    // systems: each framed sizer paints its own area and lets the event go on.
    void OnPaintBackground(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    BitmapFrame Pieces() const;

    int top;
    int left;
    int bottom;
    int right;
    wxWindow* owner;
    wxString section;
    wxBitmap leftEdge;
    wxBitmap topEdge;
    wxBitmap rightEdge;
    wxBitmap bottomEdge;
    wxBitmap leftTop;
    wxBitmap leftBottom;
    wxBitmap rightTop;
    wxBitmap rightBottom;
    wxBitmap background;
    wxColour backgroundColour;
    int backgroundOrientation;
    bool attached;
    KeptSize ownerSize;
    KeptBackground kept;
};

// Hooks every ZKBitmapSizer of the window's sizer tree, and of those of all its
// descendants, into its owner. Called once, after the window built its layout.
void AttachBitmapSizers(wxWindow* window);
