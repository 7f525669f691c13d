// What the scrapbook tests share: pictures written as files, a page canvas in a frame of a chosen
// client size, XML as text and mouse input delivered through the window's own handlers.
#pragma once
#include <wx/colour.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/string.h>

class ScrapBookPage;
class wxXmlNode;

wxString ScrapTestFolder(const wxString& name);
// The program's graphics folder: a copy of the shipped resources with the "/Paths" settings pointing into it.
wxString WorkshopGraphics();
// A picture of one colour, or of the colour with a diagonal of the second one so that scaling shows.
wxImage MakePicture(int width, int height, const wxColour& colour, const wxColour& stripe = wxNullColour);
// Writes the picture; the format follows the extension.
wxString WritePicture(const wxString& folder, const wxString& name, const wxImage& picture);
// The element and its children as XML text.
wxString XmlText(const wxXmlNode* node);
// Parses text into a new element (owned by the caller), null when it does not parse.
wxXmlNode* ParseElement(const wxString& text);

// A frame whose client area holds only the page, sized to the given client size.
struct PageWindow {
    PageWindow(const wxSize& client, const wxString& frames = wxString(), const wxString& patterns = wxString(),
        const wxString& clipart = wxString());
    ~PageWindow();
    wxFrame* frame;
    ScrapBookPage* page;
};

// Mouse input through the page's handlers: press, motion with the button down, release.
void PressAt(ScrapBookPage* page, int x, int y);
void DragTo(ScrapBookPage* page, int x, int y);
void ReleaseAt(ScrapBookPage* page, int x, int y);
