// The controller's answers to the user through the real frame: drives, albums, drops and the enabling of
// the import and album commands.
#include <functional>
#include <string>
#include <gtest/gtest.h>

#include "app/AppController.h"
#include "app/common/ProgramEvents.h"
#include "app/VynFrame.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeTree.h"
#include "library/VynNode.h"
#include "library/VynTreeCtl.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/ToolkitAssertionsFail.h"

namespace {

using frametest::Frame;
using frametest::RowNamed;
using frametest::Tree;

// Runs the tests on the program's own controller and frame, starting in photo mode with the
// library page in front. Sources and albums are not reset between tests, so a test that adds
// drives takes them out again.
class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = AppController::Get();
        ASSERT_NE(controller, nullptr);
        // An import still running could change the tree and the sources in the middle of a test.
        PumpUntil([&] { return !controller->IsImportRunning(); }, "the first-run import to end");
        Frame()->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
        controller->SetMode(1);
    }
    // The boxes shown while the action ran.
    std::vector<frametest::ModalRecorder::Box> BoxesOf(const std::function<void()>& action)
    {
        // The recorder lives just as long as this call, so boxes from earlier steps are not
        // counted. Pumping before the return lets boxes raised by queued events be recorded too.
        frametest::ModalRecorder recorder;
        action();
        frametest::Pump(3);
        return recorder.boxes;
    }
    AppController* controller = nullptr;
};

TEST_F(ControllerTest, DrivesAreNamedByLabelOrRootAndAudioDiscsAreNotSources)
{
    // The label stays empty, so the row's name has to be made from the kind of drive and its root.
    DriveInfo card;
    card.kind = DeviceKind::Removable;
    card.root = "/media/test/unlabelled";
    controller->AddDriveNode(card, true);
    EXPECT_NE(RowNamed(wxT("Removable Drive (/media/test/unlabelled)")), nullptr);

    DriveInfo disc;
    disc.kind = DeviceKind::DataCD;
    disc.root = "/media/test/cdrom";
    // Taken after the card was added, so this count already includes it.
    const size_t before = controller->GetSources().GetCount();
    controller->AddDriveNode(disc, false);
    ASSERT_EQ(controller->GetSources().GetCount(), before + 1);
    VynNode* cd = nullptr;
    // Looked up by root folder because a disc without a label gets an empty name, unlike the
    // removable drive above.
    for (size_t i = 0; i < controller->GetSources().GetCount(); ++i) {
        if (controller->GetSources().GetNode(i)->GetRootFolder() == wxT("/media/test/cdrom"))
            cd = controller->GetSources().GetNode(i);
    }
    ASSERT_NE(cd, nullptr);
    EXPECT_TRUE(cd->GetName().empty());
    EXPECT_TRUE(cd->IsReadOnly());

    DriveInfo audio;
    audio.kind = DeviceKind::AudioCD;
    audio.root = "/media/test/audio";
    controller->AddDriveNode(audio, true);
    // Still one more than before: the disc was added, the audio disc was not.
    EXPECT_EQ(controller->GetSources().GetCount(), before + 1);

    controller->RemoveDriveNode("/media/test/unlabelled");
    controller->RemoveDriveNode("/media/test/cdrom");
    EXPECT_EQ(RowNamed(wxT("Removable Drive (/media/test/unlabelled)")), nullptr);
    // One below the count taken in mid-test. With 5 sources at the start, the card makes 6, which
    // is before, the disc makes 7, and the two removals lead back to 5.
    EXPECT_EQ(controller->GetSources().GetCount(), before - 1);
}

// A card whose label and mount folder are bytes that are no UTF-8 (past U+10FFFF): the label shows with
// U+FFFD for each maximal subpart, the folder leads back to its bytes and encodes, and the card goes again.
TEST_F(ControllerTest, ADriveWhoseLabelAndFolderAreNoUtf8StaysUsable)
{
    ToolkitAssertionsFail assertionsFail;
    DriveInfo card;
    card.kind = DeviceKind::Removable;
    card.root = "/media/test/card\xF4\x9D\x9D\x9D";
    card.label = "Holiday \xF4\x9D\x9D\x9D";
    const size_t before = controller->GetSources().GetCount();
    controller->AddDriveNode(card, true);
    // F4 may only be followed by 80 to 8F in UTF-8, so 9D does not continue it. Each of the four
    // bytes is then a faulty piece of its own and gives one U+FFFD.
    const wxString shown = wxString::FromUTF8("Holiday \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_NE(RowNamed(shown), nullptr);
    ASSERT_EQ(controller->GetSources().GetCount(), before + 1);
    VynNode* node = nullptr;
    // Goes through all sources by the shown name, since the folder's wide form is what the checks
    // below examine.
    for (size_t i = 0; i < controller->GetSources().GetCount(); ++i)
        if (controller->GetSources().GetNode(i)->GetName() == shown)
            node = controller->GetSources().GetNode(i);
    ASSERT_NE(node, nullptr);
    // The wide folder name must convert back to exactly the bytes the drive came with, or the
    // folder could not be opened.
    EXPECT_EQ(std::string(node->GetRootFolder().fn_str()), card.root);
    EXPECT_FALSE(node->GetRootFolder().utf8_string().empty());
    // Removal is given the raw bytes, so it must find the node although its folder is held as wide
    // text.
    controller->RemoveDriveNode(card.root);
    EXPECT_EQ(RowNamed(shown), nullptr);
    EXPECT_EQ(controller->GetSources().GetCount(), before);
}

TEST_F(ControllerTest, SettingTheShownModeAgainKeepsTheTree)
{
    // Rows are compared by address: a rebuild would delete this row and create another with the
    // same label.
    VynTreeItem* first = Tree()->GetFirstChild(nullptr);
    controller->SetMode(1);
    EXPECT_EQ(Tree()->GetFirstChild(nullptr), first) << "no rebuild";
}

TEST_F(ControllerTest, AlbumEventsAddOneRowForTheShownKindOnly)
{
    VynNode* library = controller->GetDatabaseNode();
    VynTreeItem* row = controller->FindNodeItem(library);
    ASSERT_NE(row, nullptr);
    // Counts the direct children with this label, so a doubled row shows as 2 and not just as
    // present.
    auto children = [&](const wxString& name) {
        int n = 0;
        for (VynTreeItem* child = Tree()->GetFirstChild(row); child; child = child->GetNext())
            n += child->GetLabel() == name;
        return n;
    };
    // The event carries the owning node as client data, the kind as its number and the album name
    // as its string. ProcessEvent handles it before it returns, so the tree can be checked on the
    // next line.
    auto post = [&](VynNode* node, int kind, const wxString& name) {
        wxCommandEvent added(EVT_ALBUM_ADDED);
        added.SetClientData(node);
        added.SetInt(kind);
        added.SetString(name);
        Frame()->GetEventHandler()->ProcessEvent(added);
    };
    post(library, 2, wxT("Clips"));
    EXPECT_EQ(children(wxT("Clips")), 0) << "a video album while photos are shown";
    // An event without a node has no row to add to and must leave the library's children alone.
    post(nullptr, 1, wxT("Nobody's"));
    EXPECT_EQ(children(wxT("Nobody's")), 0);
    post(library, 1, wxT("Trip"));
    // The same album announced twice must still end up as a single row.
    post(library, 1, wxT("Trip"));
    EXPECT_EQ(children(wxT("Trip")), 1);
    EXPECT_TRUE(Tree()->IsExpanded(row));
}

TEST_F(ControllerTest, AlbumCommandsExplainWhatTheSourceCannotDo)
{
    struct Case {
        const char* row;
        int mode;
        const char* message;
    } cases[] = {
        {"Facebook", 1, "Cannot Create Album for Facebook, Please login first."},
        {"Flickr", 1, "Cannot Create Albums for Flickr"},
        {"Facebook", 2, "Cannot Create Video Albums for Facebook"},
    };
    for (const Case& c : cases) {
        // Facebook is asked in both modes because the refusal depends on the mode as well as on
        // the source.
        controller->SetMode(c.mode);
        VynTreeItem* row = RowNamed(wxString::FromUTF8(c.row));
        if (!row)
            continue;  // a source the shown mode does not list
        BoxesOf([&] { Tree()->SelectItem(row); });  // signing in fails here: its box is not what is tested
        // CreateAlbum works on the selected row, so the selection comes first and in a recording
        // of its own. The count of one then covers just the album command.
        const auto boxes = BoxesOf([&] { controller->CreateAlbum(); });
        ASSERT_EQ(boxes.size(), 1u) << c.row;
        EXPECT_EQ(boxes[0].message, wxString::FromUTF8(c.message));
    }
    controller->SetMode(1);
    // The library's own row is selected, which is a source and not an album, so there is nothing
    // to delete.
    Tree()->SelectItem(controller->FindNodeItem(controller->GetDatabaseNode()));
    const auto boxes = BoxesOf([&] { controller->DeleteAlbum(); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, wxT("You must select a valid Album to delete"));
}

TEST_F(ControllerTest, DropsOntoASignedOutSiteOrOfSiteVideosAreRefused)
{
    VynNode* facebook = Tree()->GetItemNode(RowNamed(wxT("Facebook")));
    ASSERT_NE(facebook, nullptr);
    ContentItemList items;
    // The list deletes its items when it goes, so the photo made with new below needs no delete
    // here.
    items.SetOwnsItems(true);
    items.AddUnique(new CIPhoto(wxT("/tmp/nowhere.jpg")), false);
    auto boxes = BoxesOf([&] { controller->TransferItemsToNode(facebook, &items); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].message.StartsWith(wxT("Please make sure to Login to this site first.")));
    // The refusal has to come before anything is queued, or the transfer would still be waiting
    // after the box was closed.
    EXPECT_FALSE(facebook->HasPendingTransfers());

    ContentItemList videos;
    videos.SetOwnsItems(true);
    auto* clip = new CIVideo(wxT("/tmp/clip.avi"));
    // The owner makes this a video of the site. The target is the library, so the refusal goes by
    // where the item comes from.
    clip->ownerNode = facebook;
    videos.AddUnique(clip, false);
    VynNode* library = controller->GetDatabaseNode();
    boxes = BoxesOf([&] { controller->TransferItemsToNode(library, &videos); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, wxT("Cannot Copy Videos from this site"));
    EXPECT_FALSE(library->HasPendingTransfers());
}

TEST_F(ControllerTest, ImportAndAlbumCommandsAreEnabledOnlyWhenTheyCanRun)
{
    // Sends the update event the toolkit would send for the command and returns the enabled state
    // its handlers left in it.
    auto enabled = [](int id) {
        wxUpdateUIEvent update(id);
        update.SetEventObject(Frame());
        Frame()->GetEventHandler()->ProcessEvent(update);
        return update.GetEnabled();
    };
    EXPECT_TRUE(enabled(VynFrame::ID_DEVICE_IMPORT));
    EXPECT_TRUE(enabled(VynFrame::ID_FOLDER_IMPORT));
    EXPECT_TRUE(enabled(VynFrame::ID_CREATE_ALBUM));
    // Without a home page the share checks are left out.
    if (Frame()->GetHomePage()) {
        Frame()->SelectModeTool(VynFrame::ID_SHARE_TOOL);
        EXPECT_FALSE(enabled(VynFrame::ID_CREATE_ALBUM));
        EXPECT_FALSE(enabled(VynFrame::ID_DELETE_ALBUM));
        Frame()->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    }
}

}  // namespace
