/*
 * Prepares the scrapbook GUI tests and gives them their tools. A static initialiser registers the
 * environment before main runs: private folders, a copy of the resources and the path settings
 * that name its subfolders. A test then builds a PageWindow, which shows a page canvas in a frame,
 * and drives it with hand-made mouse events that SendMouse passes straight to the page's handlers.
 * The graphics copy lies in one place under the test root, so what one test changes there is seen
 * by the next.
 */
#include "tests/projects/ScrapBookTestSupport.h"

#include <wx/config.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include "app/common/FileOperations.h"
#include "projects/ScrapBookPage.h"
#include "tests/support/GuiTestEnvironment.h"
#include "VynTestPaths.h"

namespace {

const bool registered = AddGuiTestEnvironment([] {
    GuiTestSetup setup;
    setup.programName = "scrapbook_gui_tests";
    setup.privateFolders = {{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}, {"HOME", "home"}};
    setup.logToStderr = true;
    setup.failOnToolkitAssertion = true;
    // A copy of the shipped resources: the workshop's samples and folders as installed, never the sources.
    setup.graphicsFolder = [] {
        const wxString graphics = GuiTestRoot() + wxT("/graphics");
        CopyFolderTree(wxT(VYN_SOURCE_DIR "/resources"), graphics);
        return graphics;
    };
    setup.beforeInit = [] {
        // Each setting holds the bare folder name, so "/Paths/Clipart" becomes "Clipart".
        for (const wxChar* name : {wxT("Clipart"), wxT("Patterns"), wxT("SBFrames"), wxT("SBSamples"), wxT("SBTemplates")})
            wxConfigBase::Get()->Write(wxString(wxT("/Paths/")) + name, name);
    };
    return setup;
}());

// ProcessEvent runs the handlers at once, so the effect is there on return. The button state
// matters for motion: wxWidgets counts it as dragging only with a button down.
void SendMouse(ScrapBookPage* page, wxEventType type, int x, int y, bool leftDown)
{
    wxMouseEvent event(type);
    event.SetEventObject(page);
    event.SetId(page->GetId());
    event.m_x = x;
    event.m_y = y;
    event.m_leftDown = leftDown;
    page->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

wxString ScrapTestFolder(const wxString& name) { return MakeGuiTestFolder(name); }

wxString WorkshopGraphics() { return GuiTestRoot() + wxT("/graphics"); }

wxImage MakePicture(int width, int height, const wxColour& colour, const wxColour& stripe)
{
    // The pixels start uninitialised; the fill on the next line covers them all.
    wxImage picture(width, height, false);
    picture.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    // The diagonal ends at the shorter side: 300 by 200 is striped from (0, 0) to (199, 199).
    if (stripe.IsOk())
        for (int i = 0; i < width && i < height; ++i)
            picture.SetRGB(i, i, stripe.Red(), stripe.Green(), stripe.Blue());
    return picture;
}

wxString WritePicture(const wxString& folder, const wxString& name, const wxImage& picture)
{
    wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    const wxString path = folder + wxT("/") + name;
    picture.SaveFile(path);
    return path;
}

wxString XmlText(const wxXmlNode* node)
{
    wxXmlDocument document;
    // The document deletes its root, so it gets a copy and the caller's node stays untouched.
    document.SetRoot(new wxXmlNode(*node));
    wxStringOutputStream out;
    document.Save(out, 1);
    return out.GetString();
}

wxXmlNode* ParseElement(const wxString& text)
{
    wxStringInputStream in(text);
    wxXmlDocument document;
    if (!document.Load(in) || !document.GetRoot())
        return nullptr;
    // Detached, or the document's destructor would delete the element being returned.
    return document.DetachRoot();
}

PageWindow::PageWindow(const wxSize& client, const wxString& frames, const wxString& patterns, const wxString& clipart)
{
    frame = new wxFrame(nullptr, wxID_ANY, wxT("page"));
    page = new ScrapBookPage(frame, 10001, frames, patterns, clipart);
    frame->SetClientSize(client);
    frame->Show();
    page->SetSize(wxRect(wxPoint(0, 0), client));
    page->SetClientSize(client);
    // The size event is sent by hand, so the page has handled its size before the constructor
    // returns.
    wxSizeEvent size(page->GetSize(), page->GetId());
    page->GetEventHandler()->ProcessEvent(size);
    DrainGuiEvents();
}

PageWindow::~PageWindow()
{
    // Destroy may put off the deletion of a frame until idle time; draining the events completes
    // it here, page included, and not in the middle of the next test.
    frame->Destroy();
    DrainGuiEvents();
}

void PressAt(ScrapBookPage* page, int x, int y) { SendMouse(page, wxEVT_LEFT_DOWN, x, y, true); }
void DragTo(ScrapBookPage* page, int x, int y) { SendMouse(page, wxEVT_MOTION, x, y, true); }
void ReleaseAt(ScrapBookPage* page, int x, int y) { SendMouse(page, wxEVT_LEFT_UP, x, y, false); }
