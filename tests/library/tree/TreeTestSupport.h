// What the tree tests share: the row strips with one colour per frame, written into a private graphics
// folder, and the frame colours to look for in a drawing.
#pragma once
#include <string>
#include <wx/colour.h>
#include <wx/string.h>

#include "tests/ui/controls/ControlsTestSupport.h"

// Frame geometry of the strips the tests write.
constexpr int kExpanderWidth = 12;
constexpr int kBackgroundWidth = 20;
constexpr int kStatusWidth = 16;
constexpr int kRowHeight = 24;

// Strip 0 is "left" (expander), 1 "mid" (background), 2 "right" (status).
wxColour FrameColour(int strip, int frame);
// Writes tree_node_left/mid/right.png with a colour of its own per frame.
void WriteRowStrips(const GraphicsFolder& folder);
// Writes a strip of count frames of the given size side by side.
void WriteStrip(const GraphicsFolder& folder, const wxString& name, int strip, int count, int width, int height);
