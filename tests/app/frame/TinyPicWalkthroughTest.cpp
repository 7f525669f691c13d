// A new user's first visit to TinyPic in the running program, against the partner peer: the TinyPic row
// of the tree opens the login dialog, filled in and sent as a person would, then the library's three
// photos are dropped on that row and go up by the partner upload; the row then lists them. Each step
// leaves a screenshot when VYN_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <vector>

#include "app/AppController.h"
#include "app/VynFrame.h"
#include "app/common/NetworkUtils.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeRegistry.h"
#include "library/VynContentDataObject.h"
#include "library/VynTreeCtl.h"
#include "sharing/LoginDialog.h"
#include "views/PhotoEnvelope.h"
#include "views/ThumbnailControl.h"
#include "sharing/NodeInternet.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/peers/PartnerPeer.h"
#include "tests/sharing/TinyPicSettings.h"
#include "tests/support/ButtonClick.h"
#include "tests/support/GuiTestEnvironment.h"

using frametest::Frame;
using frametest::RowNamed;
using frametest::Screenshot;
using frametest::Tree;

namespace {

const char kUser[] = "ann@example.com";
const char kPassword[] = "p&ss#word";

// Fills the login dialog the next sign-in opens and sends it, once the dialog is up. It looks from the
// event loop, as the dialog's own loop runs while it is up.
void AnswerLoginDialog(
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + testwait::kWaitLimit)
{
    wxTheApp->CallAfter([deadline] {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<LoginDialog*>(window);
            if (!dialog || !dialog->IsModal())
                continue;
            dynamic_cast<wxTextCtrl*>(dialog->FindWindow(LoginDialog::kLoginFieldId))->SetValue(kUser);
            dynamic_cast<wxTextCtrl*>(dialog->FindWindow(LoginDialog::kPasswordFieldId))->SetValue(kPassword);
            Screenshot("tinypic-1-login");
            ClickButton(dialog, LoginDialog::kOkId);
            return;
        }
        if (std::chrono::steady_clock::now() < deadline) {
            wxMilliSleep(5);
            AnswerLoginDialog(deadline);
        } else {
            testwait::Reported(false, "the login dialog", testwait::kWaitLimit);
        }
    });
}

// The height inside the tree where a row is, as the pointer would be over it; -1 when it is not shown.
int RowHeight(VynTreeItem* row)
{
    for (int y = 0; y < Tree()->GetClientSize().y; ++y)
        if (Tree()->HitTest(y) == row)
            return y;
    return -1;
}

// How many different colours the display shows in that part of the window, as a person sees it: a few
// for an empty frame, many for a photo.
size_t ShownColours(wxWindow* window, const wxRect& part)
{
    const wxPoint at = window->GetScreenPosition() + part.GetPosition();
    const wxString file = GuiTestRoot() + wxT("/shown.png");
    wxArrayString output;
    wxExecute(wxString::Format(wxT("import -window root -crop %dx%d+%d+%d +repage "), part.width, part.height, at.x, at.y)
            + file,
        output, wxEXEC_SYNC);
    wxImage image;
    if (!image.LoadFile(file, wxBITMAP_TYPE_PNG))
        return 0;
    std::set<unsigned long> colours;
    const unsigned char* rgb = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, rgb += 3)
        colours.insert(static_cast<unsigned long>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2]);
    return colours.size();
}

}  // namespace

TEST(TinyPicWalkthrough, SignInThenThreeLibraryPhotosDroppedOnItsRow)
{
    AppController* controller = AppController::Get();
    ASSERT_TRUE(PumpUntil([&] { return !controller->IsImportRunning(); }, "the first-run import to end"));
    const char id[] = "tp-walk", secret[] = "tp-walk-secret";
    PartnerPeer peer{id, secret};
    peer.AddAccount(kUser, kPassword);
    ConfigureTinyPic(peer, id, secret);
    NetworkSettings settings = GetNetworkSettings();
    settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
    SetNetworkSettings(settings);
    NodeInternet::SetMessageShower([](const wxString&, const wxString&) {});
    MessageBoxRecorder boxes;  // the login dialog is shown; message boxes are caught

    Frame()->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    controller->SetMode(1);
    // The source reads its keys and servers when it is made: made again now, it stands for a program
    // started with the peer's.
    NodeRegistry& sources = controller->GetSources();
    VynTreeItem* row = RowNamed(wxT("TinyPic"));
    ASSERT_NE(row, nullptr);
    sources.RemoveNode(Tree()->GetItemNode(row));
    VynNode* tinypic = NodeRegistry::CreateNodeForWord(wxT("TINYPIC"));
    ASSERT_NE(tinypic, nullptr);
    sources.AddNode(tinypic);
    controller->RebuildTree();
    row = RowNamed(wxT("TinyPic"));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(Tree()->GetItemNode(row), tinypic);
    AnswerLoginDialog();
    Tree()->SelectItem(row);
    ASSERT_TRUE(PumpUntil([&] { return tinypic->IsLoggedIn(); }, "the sign-in to TinyPic"));
    EXPECT_EQ(peer.BadSignatures(), 0);

    // The library's three photos, dragged onto the row.
    Tree()->SelectItem(controller->FindNodeItem(controller->GetDatabaseNode()));
    ContentItemList* library = frametest::WaitForShownList(3);
    ASSERT_NE(library, nullptr);
    std::vector<std::string> names;
    VynContentDataObject drag;
    for (size_t i = 0; i < library->GetCount(); ++i) {
        drag.AddItem(library->GetItem(static_cast<long>(i)));
        names.push_back(library->GetItem(static_cast<long>(i))->path.AfterLast(wxT('/')).utf8_string());
    }
    const wxDataFormat format = VynContentDataObject::GetContentFormat();
    std::vector<char> bytes(drag.GetDataSize(format));
    ASSERT_TRUE(drag.GetDataHere(format, bytes.data()));
    auto* target = static_cast<VynTreeDropTarget*>(Tree()->GetDropTarget());
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->GetPayload()->SetData(format, bytes.size(), bytes.data()));
    const int y = RowHeight(row);
    ASSERT_GE(y, 0);
    EXPECT_EQ(target->OnDragOver(20, y, wxDragCopy), wxDragCopy);
    // What the drop hands over once the toolkit has fetched the dragged data.
    EXPECT_EQ(target->Deliver(y, wxDragCopy), wxDragCopy);
    ASSERT_TRUE(PumpUntil(
        [&] { return peer.Uploads().size() == 3 && !tinypic->IsTransferThreadRunning(); }, "three uploads to TinyPic"));
    Screenshot("tinypic-2-sent");
    EXPECT_TRUE(boxes.boxes.empty());
    std::vector<std::string> sent;
    for (const PartnerPeer::Upload& upload : peer.Uploads())
        sent.push_back(upload.fileName);
    std::sort(sent.begin(), sent.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(sent, names);

    // The row lists the photos of this run, their thumbnails fetched from the service.
    Tree()->SelectItem(row);
    ContentItemList* listed = frametest::WaitForShownList(3);
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return listed->CountThumbnails() == 3; }, "the thumbnails of three photos"));
    // On screen, not only loaded: the grid is told to draw them (the display is looked at once, as a
    // later repaint for another reason would hide a grid that was never told).
    auto* page = dynamic_cast<PhotoEnvelope*>(Frame()->GetPhotoPage());
    ASSERT_NE(page, nullptr);
    // Nothing here asks for a repaint: a busy machine only delays the one the grid was told to make.
    size_t shown = 0;
    PumpUntil(
        [&] {
            shown = ShownColours(page->GetThumbnailView(), wxRect(20, 40, 100, 60));
            return shown > 100;
        },
        "the thumbnails to be painted");
    EXPECT_GT(shown, 100u);
    Screenshot("tinypic-3-listed");
}
