// A skin background drawn once into a bitmap of its own and put on the window part by part from there.
// Tiling a skin costs far more than its pixels do, and a paint of the whole window (a panel shown or
// hidden marks it all) used to tile the whole skin again and put it on the screen as one box, the parts
// that children cover included; from the kept bitmap a paint puts only the uncovered parts.
#pragma once
#include <functional>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

class wxDC;
class wxRegion;

class KeptBackground
{
public:
    // Puts the parts (target coordinates, within `whole`) of the background of `whole` on the target.
    // `draw` paints `whole` in the target's coordinates and must cover every pixel of it; it runs when
    // nothing is kept for a rectangle of that size.
    void Paint(wxDC& target, const wxRect& whole, const wxRegion& parts, const std::function<void(wxDC&)>& draw);
    // The look changed: the next paint draws it again.
    void Forget() { kept = wxBitmap(); }
    // How often this background, and all of them, were drawn into their kept bitmaps.
    long Draws() const { return draws; }
    static long DrawsOfAll();

private:
    wxBitmap kept;
    long draws = 0;
};
