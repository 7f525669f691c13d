// A window that paints every pixel of its client area itself. The toolkit paints each window's parents
// under whatever part of it is invalid before the window itself, so every cell a grid repaints had the
// page's and the frame's skin painted under it first, for nothing: their paints leave such windows out.
#pragma once
#include <wx/gdicmn.h>
#include <wx/region.h>

class wxWindow;

class OpaqueWindow
{
public:
    explicit OpaqueWindow(const wxWindow& self);
    ~OpaqueWindow();
    OpaqueWindow(const OpaqueWindow&) = delete;
    OpaqueWindow& operator=(const OpaqueWindow&) = delete;

    const wxWindow& Window() const { return self; }

private:
    const wxWindow& self;
};

// What a paint of the window has to draw of `area` (client coordinates) as background: the bounding box of
// the invalid part less the client areas of its shown opaque descendants; empty when they cover it all. One
// box, not its pieces: a skin is drawn whole for each piece, and its tiles cost more than its pixels.
wxRect BackgroundArea(const wxWindow& window, const wxRect& area);
// The same as its pieces, for a background put from a kept bitmap, where a piece costs its pixels only.
wxRegion BackgroundRegion(const wxWindow& window, const wxRect& area);
