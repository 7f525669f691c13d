// Shared by the frame maker tests: frame pictures and photos written as files, a view in a window of a chosen
// client size, mouse drags through the view's handlers, and ImageMagick as the oracle.
#pragma once

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/string.h>

class ZKFrameView;

// An opaque frame of the colour with a clear window inset by border (alpha ramps over two pixels at its edge).
wxImage MakeFrameImage(int width, int height, int border, const wxColour& colour);
// A photo of smooth gradients crossed by thin stripes, so that a pixel taken from the wrong place shows.
wxImage MakeStripedPhoto(int width, int height);
wxString SaveTestPicture(const wxString& folder, const wxString& name, const wxImage& image);

struct ViewWindow {
    explicit ViewWindow(const wxSize& client);
    ~ViewWindow();
    wxFrame* frame;
    ZKFrameView* view;
};

// Press at from, move with the button down to to, release there.
void DragView(ZKFrameView* view, const wxPoint& from, const wxPoint& to);

// Runs a shell command; its standard output and error together.
wxString RunCommand(const wxString& command);
// The file's "WxH" as ImageMagick's identify reads it.
wxString IdentifySize(const wxString& path);
// ImageMagick's PSNR of two pictures in dB (a large number for identical ones; -1 when compare failed).
double Psnr(const wxString& a, const wxString& b);
wxString Quoted(const wxString& path);
