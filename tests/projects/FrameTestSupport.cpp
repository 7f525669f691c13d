/*
 * Generates test pictures, drives a ZKFrameView with synthetic mouse events and measures picture
 * files with ImageMagick through the shell. Images are built in memory and reach the disk through
 * SaveTestPicture, whose returned path feeds the view or the command helpers. IdentifySize and
 * Psnr quote their paths and go through RunCommand, which hands back plain text. DragView needs
 * the live view that a ViewWindow sets up.
 */
#include "tests/projects/FrameTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <wx/filename.h>

#include "projects/ZKFrameView.h"
#include "tests/views/PhotoViewsTestSupport.h"

wxImage MakeFrameImage(int width, int height, int border, const wxColour& colour)
{
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    image.InitAlpha();
    unsigned char* alpha = image.GetAlpha();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Distance to the nearest edge of the clear window, negative on the border. With
            // border 20 and y well inside, x = 19 gives -1 and alpha 255, x = 20 gives 170, x = 21
            // gives 85 and x = 22 gives 0.
            const int inside = std::min(std::min(x - border, width - 1 - border - x),
                                        std::min(y - border, height - 1 - border - y));
            alpha[y * width + x] = inside < 0 ? 255 : inside == 0 ? 170 : inside == 1 ? 85 : 0;
        }
    return image;
}

wxImage MakeStripedPhoto(int width, int height)
{
    wxImage image(width, height, false);
    unsigned char* p = image.GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3) {
            // Stripes are 3 pixels thick and repeat every 21 columns and 27 rows.
            const bool stripe = (x / 3) % 7 == 0 || (y / 3) % 9 == 0;
            p[0] = static_cast<unsigned char>(stripe ? 20 : 40 + 200 * x / width);
            p[1] = static_cast<unsigned char>(stripe ? 30 : 60 + 180 * y / height);
            p[2] = static_cast<unsigned char>(stripe ? 200 : 120);
        }
    return image;
}

wxString SaveTestPicture(const wxString& folder, const wxString& name, const wxImage& image)
{
    const wxString path = folder + wxT("/") + name;
    // PNG keeps the alpha channel a frame depends on; JPEG has none.
    image.SaveFile(path, name.EndsWith(wxT(".png")) ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG);
    return path;
}

ViewWindow::ViewWindow(const wxSize& client)
{
    frame = new wxFrame(nullptr, wxID_ANY, wxT("frame view"), wxPoint(0, 0), wxDefaultSize);
    frame->SetClientSize(client);
    view = new ZKFrameView(frame, 5105);
    view->SetZoomRange(10, 200);
    frame->Show();
    view->SetSize(wxRect(wxPoint(0, 0), client));
    // Tests work out positions from the client size, so wait until the view really has it.
    PumpUntil([&] { return view->GetClientSize() == client; }, "the view to take the client size");
    Drain();
}

// Destroying the frame also deletes the view, which is its child.
ViewWindow::~ViewWindow() { frame->Destroy(); }

namespace {

wxMouseEvent ViewMouse(wxEventType type, ZKFrameView* view, const wxPoint& at, bool down)
{
    wxMouseEvent event(type);
    event.SetEventObject(view);
    event.SetPosition(at);
    event.SetLeftDown(down);
    return event;
}

}  // namespace

void DragView(ZKFrameView* view, const wxPoint& from, const wxPoint& to)
{
    wxMouseEvent down = ViewMouse(wxEVT_LEFT_DOWN, view, from, true);
    view->GetEventHandler()->ProcessEvent(down);
    wxMouseEvent motion = ViewMouse(wxEVT_MOTION, view, to, true);
    view->GetEventHandler()->ProcessEvent(motion);
    wxMouseEvent up = ViewMouse(wxEVT_LEFT_UP, view, to, false);
    view->GetEventHandler()->ProcessEvent(up);
}

wxString Quoted(const wxString& path)
{
    wxString quoted = path;
    // Closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    quoted.Replace(wxT("'"), wxT("'\\''"));
    return wxT("'") + quoted + wxT("'");
}

wxString RunCommand(const wxString& command)
{
    // compare prints its metric on standard error, which popen alone would not capture.
    const std::string line = std::string((command + wxT(" 2>&1")).utf8_str());
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        return wxString();
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    return wxString::FromUTF8(output.c_str()).Trim();
}

wxString IdentifySize(const wxString& path) { return RunCommand(wxT("identify -format '%wx%h' ") + Quoted(path)); }

double Psnr(const wxString& a, const wxString& b)
{
    const wxString text = RunCommand(wxT("compare -metric PSNR ") + Quoted(a) + wxT(" ") + Quoted(b) + wxT(" null:"));
    if (text == wxT("inf"))
        return 1000.0;
    double value = -1;
    // Only the first word is parsed, with a decimal point whatever the locale. An error message is
    // not a number and gives -1.
    if (!text.BeforeFirst(wxT(' ')).ToCDouble(&value))
        return -1;
    return value;
}
