// Paints an opaque area through a bitmap of our own and puts it on the window in one piece. A skin frame
// is tiled from many small pieces; drawn straight on a window, each piece is a transfer of its own to the
// display server, and hundreds of them keep the event loop from running for a good part of a second.
#pragma once
#include <functional>
#include <wx/gdicmn.h>

class wxDC;

// `paint` draws in the target's coordinates and must cover every pixel of the area.
void PaintOffScreen(wxDC& target, const wxRect& area, const std::function<void(wxDC&)>& paint);

// Pixels of all the areas painted so far, here and from kept backgrounds.
long long PixelsPaintedOffScreen();
void CountPixelsPaintedOffScreen(long long pixels);
