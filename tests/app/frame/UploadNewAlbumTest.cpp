// The upload window's "New Album" in the running program. Flickr makes no sets without a first photo,
// so the library, which makes albums, is the target: a typed name becomes an album of the target before
// anything is queued, the items go into it and the tree shows it; a name the target refuses (one it has
// already) changes neither the items nor the tree.
#include <gtest/gtest.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "app/AppController.h"
#include "app/VynFrame.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynNode.h"
#include "library/VynTreeCtl.h"
#include "sharing/DlgUploadMedia.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/ButtonClick.h"
#include "ui/content/EnvelopeBase.h"

using frametest::Frame;
using frametest::Tree;

namespace {

int AlbumRows(VynTreeItem* source, const wxString& name)
{
    int count = 0;
    for (VynTreeItem* album = Tree()->GetFirstChild(source); album; album = album->GetNext())
        count += album->GetLabel() == name;
    return count;
}

}  // namespace

TEST(UploadNewAlbum, ATypedAlbumIsMadeFirstAndShownInTheTree)
{
    AppController* controller = AppController::Get();
    ASSERT_TRUE(PumpUntil([&] { return !controller->IsImportRunning(); }, "the first-run import to end"));
    Frame()->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    controller->SetMode(1);
    VynNode* library = controller->GetDatabaseNode();
    VynTreeItem* row = controller->FindNodeItem(library);
    ASSERT_NE(row, nullptr);
    Tree()->SelectItem(row);
    ContentItemList* shown = frametest::WaitForShownList(3);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(AlbumRows(row, wxT("Holiday")), 1);
    frametest::ModalRecorder boxes;

    struct Case {
        const char* album;
        bool made;
    } cases[] = {
        {"Summer 2009", true},
        {"Holiday", false},  // the library has it already
    };
    for (const Case& c : cases) {
        const wxString album = wxString::FromUTF8(c.album);
        for (size_t i = 0; i < shown->GetCount(); ++i)
            shown->GetItem(static_cast<long>(i))->targetAlbum = wxT("before");
        auto* wizard = new DlgUploadMedia(Frame(), shown, library, wxT("wiz_logo_flickr.png"), wxT("Upload"),
                                          wxString(), wxString());
        ASSERT_TRUE(wizard->IsReady()) << c.album;
        wizard->Show();
        auto* newAlbum = dynamic_cast<wxRadioButton*>(wizard->FindWindow(DlgUploadMedia::kNewAlbumId));
        ASSERT_NE(newAlbum, nullptr);
        ASSERT_TRUE(newAlbum->IsEnabled());
        newAlbum->SetValue(true);
        wxCommandEvent chosen(wxEVT_RADIOBUTTON, DlgUploadMedia::kNewAlbumId);
        chosen.SetEventObject(newAlbum);
        newAlbum->GetEventHandler()->ProcessEvent(chosen);
        ASSERT_TRUE(wizard->GetNewAlbumField()->IsEnabled());
        wizard->GetNewAlbumField()->SetValue(album);
        ClickButton(wizard, DlgUploadMedia::kUploadId);
        frametest::Pump(10);
        library->StopTransfer();

        EXPECT_EQ(AlbumRows(row, album), 1) << c.album;
        // The library itself holds the album once.
        int stored = 0;
        wxString name;
        ASSERT_TRUE(library->LoadAlbums(1));
        while (library->GetAlbumNames(1, name) && !name.empty())
            stored += name == album;
        EXPECT_EQ(stored, 1) << c.album;
        for (size_t i = 0; i < shown->GetCount(); ++i)
            EXPECT_EQ(shown->GetItem(static_cast<long>(i))->GetTargetAlbum(), c.made ? album : wxString(wxT("before")))
                << c.album;
        for (wxWindow* window : wxTopLevelWindows)
            if (window != Frame())
                window->Destroy();
        frametest::Pump(10);
    }
}
