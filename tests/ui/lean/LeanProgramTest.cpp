// A program built from the utilities and the controls alone, the way the updater is: a bitmap button
// and the sign-in browser dialog work without the media library. Its link is checked beside it.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/utils.h>

#include "ui/WebBrowser.h"
#include "ui/WebBrowserDialog.h"
#include "ui/ZKBitmapButton.h"

namespace {

wxString WriteButtonBitmap()
{
    char pattern[] = "/tmp/ui_lean_tests-XXXXXX";
    const wxString folder = wxString::FromUTF8(mkdtemp(pattern));
    wxImage image(ZKBitmapButton::kCellCount * 60, 30);
    image.SetRGB(wxRect(0, 0, image.GetWidth(), 30), 90, 120, 200);
    const wxString path = folder + wxT("/button.png");
    EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
    return path;
}

}  // namespace

TEST(LeanProgram, BitmapButtonAndBrowserDialogWithoutTheLibrary)
{
    const wxString bitmap = WriteButtonBitmap();
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("setup"), wxDefaultPosition, wxSize(400, 200));
    ZKBitmapButton* button = new ZKBitmapButton(frame, 6004, bitmap);
    ASSERT_TRUE(button->GetHandle()) << "the button made its window from the bitmap";
    EXPECT_EQ(wxSize(60, 30), button->GetSize()) << "one of the state cells";
    frame->Show();

    WebBrowserDialog* dialog = new WebBrowserDialog(frame);
    ASSERT_NE(nullptr, dialog->GetBrowser());
    EXPECT_EQ(WebBrowserDialog::kBrowserId, dialog->GetBrowser()->GetId());
    EXPECT_TRUE(dialog->OnBeforeNavigate(wxT("https://example.invalid/"))) << "no listener: every page";
    dialog->Show();
    wxTheApp->ProcessPendingEvents();
    dialog->Destroy();
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxFileName::Rmdir(wxFileName(bitmap).GetPath(), wxPATH_RMDIR_RECURSIVE);
}
