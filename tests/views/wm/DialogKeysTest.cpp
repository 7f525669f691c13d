// Dialogs as a user types into them, under a window manager: keys go through the display server to
// whatever has the focus.
#include <gtest/gtest.h>

#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "library/DlgCreateAlbum.h"
#include "library/VynNode.h"
#include "tests/views/PhotoViewsTestSupport.h"

namespace {

// A source that takes every album, noting its name.
class AlbumTaker : public VynNode
{
public:
    bool CreatePhotoAlbum(const wxString& albumName) override
    {
        created.push_back(albumName);
        return true;
    }
    std::vector<wxString> created;
};

}  // namespace

TEST(DialogKeys, CreateAlbumTakesTheNameTypedAtOnceAndEnter)
{
    AlbumTaker source;
    DlgCreateAlbum dialog(nullptr);
    dialog.SetTarget(&source, 1);
    bool typed = false;
    bool entered = false;
    bool focusInField = false;
    wxStopWatch clock;
    wxTimer driver;
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!typed && dialog.IsShown() && dialog.IsActive() && wxWindow::FindFocus() == dialog.GetNameField()) {
            focusInField = true;
            typed = true;
            wxUIActionSimulator().Text("Holiday");
        } else if (typed && !entered && dialog.GetNameField()->GetValue() == wxT("Holiday")) {
            entered = true;
            wxUIActionSimulator().Char(WXK_RETURN);
        } else if (clock.Time() > 60000 && dialog.IsModal()) {
            dialog.EndModal(DlgCreateAlbum::kCancelId);  // waited a minute for the focus in the name field
        }
    });
    driver.Start(50);
    const int code = dialog.ShowModal();
    driver.Stop();
    EXPECT_TRUE(focusInField) << "the name field has the focus when the dialog opens";
    EXPECT_EQ(DlgCreateAlbum::kOkId, code) << "Enter presses OK";
    ASSERT_EQ(1u, source.created.size());
    EXPECT_EQ(wxT("Holiday"), source.created[0]);
}
