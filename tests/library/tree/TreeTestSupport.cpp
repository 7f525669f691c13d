/*
 * Paints the row strips as plain colour blocks, so a test can tell from one pixel which strip and
 * frame was drawn.
 */
#include "TreeTestSupport.h"

#include <gtest/gtest.h>
#include <wx/image.h>

// Red tells the strip and green the frame: strip 2, frame 6 gives (160, 160, 90). Green would wrap
// around from frame 10 on.
wxColour FrameColour(int strip, int frame)
{
    return wxColour(static_cast<unsigned char>(40 + strip * 60), static_cast<unsigned char>(10 + frame * 25), 90);
}

void WriteStrip(const GraphicsFolder& folder, const wxString& name, int strip, int count, int width, int height)
{
    wxImage image(width * count, height);
    for (int i = 0; i < count; ++i) {
        const wxColour colour = FrameColour(strip, i);
        image.SetRGB(wxRect(i * width, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    }
    ASSERT_TRUE(image.SaveFile(folder.Path(name), wxBITMAP_TYPE_PNG));
}

void WriteRowStrips(const GraphicsFolder& folder)
{
    WriteStrip(folder, wxT("tree_node_left.png"), 0, 6, kExpanderWidth, kRowHeight);
    WriteStrip(folder, wxT("tree_node_mid.png"), 1, 2, kBackgroundWidth, kRowHeight);
    WriteStrip(folder, wxT("tree_node_right.png"), 2, 8, kStatusWidth, kRowHeight);
}
