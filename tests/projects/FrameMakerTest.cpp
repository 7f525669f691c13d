// The frame maker as a user meets it: it opens over the chosen photos with the shipped frames, saves numbered
// pictures into "FrameMaker Images" and their album, prints what it saved, asks before a modified composition is
// left, and follows the skin, the text controls and odd frame folders.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>

#include "app/MakerSharingOpeners.h"
#include "app/common/ProgramEvents.h"
#include "app/common/SpecialFolders.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDB.h"
#include "library/NodeDisk.h"
#include "library/NodeRegistry.h"
#include "photo/PrintPhotos.h"
#include "projects/MakerSharing.h"
#include "projects/ZKFrameMaker.h"
#include "projects/ZKFrameView.h"
#include "tests/projects/FrameTestSupport.h"
#include "tests/projects/ProjectsTestSupport.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "ui/SkinDocument.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKSlider.h"
#include "ui/wxImgListCtrl.h"
#include "ui/wxTrnspStaticText.h"
#include "views/PhotoEnvelope.h"
#include "views/ThumbnailStrip.h"
#include "VynTestPaths.h"

namespace {

// Answers message boxes with the given button and records them.
class MessageAnswers : public wxModalDialogHook {
public:
    // The hook is active from construction to destruction, so the scope of the object decides
    // which dialogs it answers.
    explicit MessageAnswers(int answer = wxID_OK) : answer(answer) { Register(); }
    ~MessageAnswers() override { Unregister(); }
    std::vector<wxString> messages;

protected:
    // Returning a button id makes ShowModal end with it at once, without showing the dialog. Other
    // modal dialogs get the same answer, but only the text of message boxes is kept.
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            messages.push_back(box->GetMessage());
        return answer;
    }
    void Exit(wxDialog*) override {}

private:
    int answer;
};

wxString ImagesFolder() { return ZKFrameMaker::SavedImagesFolder(); }

wxString Framed(long n) { return ImagesFolder() + wxString::Format(wxT("/FramedImage%ld.jpg"), n); }

// The maker over photos of a local source, the shipped frames, an empty "FrameMaker Images" and no counter.
struct Maker {
    // The default is one landscape and one portrait photo. The folder, the counter and the
    // selection are all prepared before Open, because the maker takes its photos from the list it
    // is given.
    explicit Maker(std::vector<TestPhoto> photos = {{600, 400, nullptr}, {400, 600, nullptr}})
        : paths({{wxT("FrameMaker"), wxT("FrameMaker")}})
    {
        // Puts the usual openers in place, so a replacement set by an earlier test is not used
        // here.
        RegisterMakerSharing();
        RemoveTree(ImagesFolder());
        // Without the stored counter the first save is number 1, which the tests rely on when they
        // look for FramedImage1.jpg.
        wxConfigBase::Get()->DeleteEntry(wxT("/FrameMaker/Index"));
        source.AddMany(photos);
        for (size_t i = 0; i < source.list->GetCount(); ++i)
            source.list->GetItem(static_cast<long>(i))->selected = true;
        source.list->SetCurrentIndex(0);
        parent = new wxFrame(nullptr, wxID_ANY, wxT("photos"), wxPoint(0, 0), wxSize(300, 200));
        parent->Show();
        window = ZKFrameMaker::Open(parent, source.list);
        Drain();
    }
    ~Maker()
    {
        // A test that closed the window sets the pointer to null, and a window already on its way
        // out must not be destroyed twice.
        if (window && !window->IsBeingDeleted()) {
            // Clearing the modified mark before the window goes leaves no reason to ask about
            // saving, which would stop the test.
            window->GetView()->SetModified(false);
            window->Destroy();
        }
        // The maker's delayed deletion has to finish before its parent goes, and before the photo
        // source is released with the members.
        Drain();
        parent->Destroy();
        Drain();
        RemoveTree(ImagesFolder());
    }
    ZKFrameMaker* operator->() const { return window; }
    // Any change would do here; the flip simply marks the composition as modified, and so hides
    // the saved label as well.
    void Edit() { window->GetView()->FlipPhotoHorizontal(); }

    MakerPaths paths;
    PhotoSource source;
    wxFrame* parent = nullptr;
    ZKFrameMaker* window = nullptr;
};

// A media database of its own, published as the program's sources.
struct Database {
    Database() : paths({{wxT("Database"), wxT(VYN_PROGRAM_DIR)}})
    {
        // Starting without the old database file keeps photos and albums of earlier tests out of
        // the counts.
        const wxString path = GetUserDataFolder() + wxT("/Glimmerdex.db");
        if (wxFileExists(path))
            wxRemoveFile(path);
        node = new NodeDB();
        registry.AddNode(node);
        // The library lists its photos as the program does at its start.
        node->LoadPhotos(nullptr);
        // The scan goes on after LoadPhotos returns, so the fixture waits for its end. A test
        // could otherwise see a library that is still filling.
        PumpUntil([this] { return !node->IsDatabaseScanning(); }, "the library's scan to end");
    }
    // Counts the album's items with this path, so a picture added twice gives 2. An album that
    // does not exist yet has no list and gives 0.
    size_t PhotoCount(const wxString& path)
    {
        // The album's list belongs to the source.
        ContentItemList* photos = node->GetPhotoAlbumItems(wxGetTranslation(wxT("FrameMaker Images")));
        size_t count = 0;
        for (size_t i = 0; photos && i < photos->GetCount(); ++i)
            count += photos->GetItem(static_cast<long>(i))->path == path;
        return count;
    }
    MakerPaths paths;
    NodeRegistry registry;
    NodeDB* node = nullptr;
};

// Writes a single byte. The temporary file object closes at the end of the statement, so the file
// exists for the next line.
void Touch(const wxString& path) { wxFFile(path, wxT("wb")).Write("x", 1); }

}  // namespace

TEST(FrameMaker, OpensOverTheChosenPhotosWithTheShippedFrames)
{
    Maker maker;
    ASSERT_NE(nullptr, maker.window);
    EXPECT_EQ(wxT("Frame Maker"), maker->GetName());
    EXPECT_EQ(wxT("Frame Maker (2 photos)"), maker->GetTitle());
    // The names go into a set because the order in which folders are read is not part of what is
    // checked.
    std::set<wxString> categories;
    for (unsigned i = 0; i < maker->GetFolderChoice()->GetCount(); ++i)
        categories.insert(maker->GetFolderChoice()->GetString(i));
    EXPECT_EQ((std::set<wxString>{wxT("Celebration"), wxT("Classic"), wxT("Nature")}), categories);
    EXPECT_EQ(0, maker->GetFolderChoice()->GetSelection());
    EXPECT_GT(maker->GetFramesList()->GetItemCount(), 0);
    EXPECT_TRUE(maker->GetView()->HasFrame());
    EXPECT_TRUE(maker->GetView()->HasPhoto());
    EXPECT_FALSE(maker->GetView()->IsModified());
    EXPECT_EQ(0, maker->GetShownIndex());
    ASSERT_NE(nullptr, maker->GetZoomSlider());
    // The slider works in whole percent with the fraction cut off, so a zoom of 0.756 would stand
    // at 75.
    EXPECT_EQ(static_cast<int>(maker->GetView()->GetZoom() * 100.0f), maker->GetZoomSlider()->GetValue());
    EXPECT_FALSE(maker->GetSavedLabel()->IsShown());
    // Every button the window names was made from the shipped skin.
    for (const int id : {ZKFrameMaker::kFrameTabId, ZKFrameMaker::kDesignTabId, ZKFrameMaker::kShareTabId,
                         ZKFrameMaker::kFrameLeftId, ZKFrameMaker::kPhotoRightId, ZKFrameMaker::kFlipVerticalId,
                         ZKFrameMaker::kBoldId, ZKFrameMaker::kColourId, ZKFrameMaker::kAlignRightId,
                         ZKFrameMaker::kPrintId, ZKFrameMaker::kEmailId, ZKFrameMaker::kFacebookId,
                         ZKFrameMaker::kMySpaceId, ZKFrameMaker::kSaveId, ZKFrameMaker::kCloseId})
        EXPECT_NE(nullptr, maker->GetButton(id)) << id;
    EXPECT_TRUE(maker->GetButton(ZKFrameMaker::kFrameTabId)->IsSelected());
    EXPECT_TRUE(maker->GetButton(ZKFrameMaker::kAlignLeftId)->IsSelected());
    EXPECT_EQ(wxT("24"), maker->GetSizeBox()->GetValue());
    Screenshot(wxT("frame_maker_frame_tab"));

    // The tab is switched by sending the window the button's command, as a press would.
    wxCommandEvent design(wxEVT_BUTTON, ZKFrameMaker::kDesignTabId);
    maker->ProcessWindowEvent(design);
    EXPECT_EQ(ZKFrameMaker::kDesignTabId, maker->GetShownTab());
    EXPECT_TRUE(maker->GetButton(ZKFrameMaker::kDesignTabId)->IsSelected());
    EXPECT_FALSE(maker->GetButton(ZKFrameMaker::kFrameTabId)->IsSelected());
    // This asks about the parents too. A control on a hidden tab still counts as shown by itself,
    // so IsShown would not tell the tabs apart.
    EXPECT_TRUE(maker->GetTextBox()->IsShownOnScreen());
    EXPECT_FALSE(maker->GetFramesList()->IsShownOnScreen());
    // SetValue sends a text event, unlike ChangeValue, and so the view hears of the new text. The
    // line break splits it into two lines.
    maker->GetTextBox()->SetValue(wxT("Summer\n2026"));
    EXPECT_EQ(2u, maker->GetView()->GetText().size());
    Screenshot(wxT("frame_maker_design_tab"));

    // One frame maker at a time.
    EXPECT_EQ(nullptr, ZKFrameMaker::Open(maker.parent, maker.source.list));
}

TEST(FrameMaker, SavesNumberedPicturesAndAdvancesTheCounter)
{
    // Each row gives the counter, the files already there, the number saved and the counter
    // afterwards. A taken number moves on by ten: with 1 and 11 present the save goes to 21. In
    // the last row 5 is free, so the lower files do not matter. The counter then stands one above
    // the saved number.
    const struct {
        long index;  // 0: no key
        std::vector<long> present;
        long saved;
        long next;
    } cases[] = {
        {0, {}, 1, 2},
        {1, {1, 11}, 21, 22},
        {5, {1, 2, 3}, 5, 6},
    };
    for (const auto& c : cases) {
        Maker maker;
        if (c.index)
            wxConfigBase::Get()->Write(wxT("/FrameMaker/Index"), c.index);
        // The maker's setup removed the folder, so it has to be made again before files can be put
        // into it.
        wxFileName::Mkdir(ImagesFolder(), 0755, wxPATH_MKDIR_FULL);
        for (const long n : c.present)
            Touch(Framed(n));
        maker.Edit();
        maker->SaveFramedImage();
        // The composition is rendered once more for its size, so the file is compared with what
        // the view makes and not with a fixed number.
        const wxSize size = maker->GetView()->RenderComposition().GetSize();
        EXPECT_EQ(wxString::Format(wxT("%dx%d"), size.x, size.y), IdentifySize(Framed(c.saved))) << c.saved;
        // The default of -1 makes a counter that was never written fail the check.
        EXPECT_EQ(c.next, wxConfigBase::Get()->ReadLong(wxT("/FrameMaker/Index"), -1));
        EXPECT_FALSE(maker->GetView()->IsModified());
        EXPECT_TRUE(maker->GetSavedLabel()->IsShown());
        // The label speaks for the picture as saved, so the next edit must hide it again.
        maker.Edit();
        EXPECT_FALSE(maker->GetSavedLabel()->IsShown());
    }
}

TEST(FrameMaker, SavedPictureJoinsItsAlbumOnce)
{
    // The database is declared before the maker, so it is there when the maker saves and is
    // released after the maker is gone.
    Database database;
    Maker maker;
    std::vector<wxString> albums;
    wxFrame top(nullptr, wxID_ANY, wxT("top"));
    // The album event goes to the application's top window, so a frame made here takes that place
    // and listens.
    wxTheApp->SetTopWindow(&top);
    top.Bind(EVT_ALBUM_ADDED, [&](wxCommandEvent& event) {
        albums.push_back(event.GetString());
        EXPECT_EQ(static_cast<void*>(database.node), event.GetClientData());
    });
    maker.Edit();
    maker->SaveFramedImage();
    ASSERT_TRUE(wxFileExists(Framed(1)));
    ASSERT_NE(nullptr, maker->GetSavedItem());
    EXPECT_EQ(Framed(1), maker->GetSavedItem()->path);
    EXPECT_EQ(std::vector<wxString>{wxT("FrameMaker Images")}, albums);
    EXPECT_EQ(1u, database.PhotoCount(Framed(1)));

    // The file went from disk while the library kept its item: saving under that name again reuses the item.
    ContentItem* first = maker->GetSavedItem();
    // The file is removed behind the library's back, so its item stays. Setting the counter back
    // to 1 makes the next save use the same name.
    wxRemoveFile(Framed(1));
    wxConfigBase::Get()->Write(wxT("/FrameMaker/Index"), 1L);
    maker.Edit();
    maker->SaveFramedImage();
    // The frame lives on the stack, so the application must let go of it before the test ends.
    // Doing so after the second save lets that event still arrive.
    wxTheApp->SetTopWindow(nullptr);
    ASSERT_TRUE(wxFileExists(Framed(1)));
    // The same pointer shows that the old item was used again. The event is sent on both saves,
    // although the album holds the picture once.
    EXPECT_EQ(first, maker->GetSavedItem());
    EXPECT_EQ(1u, database.PhotoCount(Framed(1)));
    EXPECT_EQ(2u, albums.size());
}

TEST(FrameMaker, PrintSavesAModifiedCompositionFirstAndThenPrintsTheSameFile)
{
    Database database;
    Maker maker;
    // The edit makes printing save first. The print window then gets the file just written and not
    // the source photo.
    maker.Edit();
    maker->PrintImage();
    ASSERT_TRUE(wxFileExists(Framed(1)));
    auto* print = dynamic_cast<PrintPhotos*>(maker->GetLastShareWindow());
    ASSERT_NE(nullptr, print);
    ASSERT_EQ(1u, print->GetItemList()->GetCount());
    EXPECT_EQ(Framed(1), print->GetItemList()->GetItem(0)->path);
    Screenshot(wxT("frame_maker_print"));
    print->Destroy();
    Drain();

    // Nothing changed since the save, so no new file is due. The counter already stands at 2, so a
    // needless save would show up as FramedImage2.jpg.
    maker->PrintImage();
    EXPECT_FALSE(wxFileExists(Framed(2)));
    print = dynamic_cast<PrintPhotos*>(maker->GetLastShareWindow());
    ASSERT_NE(nullptr, print);
    EXPECT_EQ(Framed(1), print->GetItemList()->GetItem(0)->path);
    print->Destroy();
    Drain();
}

TEST(FrameMaker, WithoutADatabaseSharingAsksToSaveFirst)
{
    // A registry left over from another test would give the maker a library and change the
    // outcome, so its absence is checked first.
    ASSERT_EQ(nullptr, NodeRegistry::Current());
    Maker maker;
    MessageAnswers answers;
    // Nothing has been edited or saved yet, so there is no picture to send and the user is asked
    // to save.
    maker->EmailImage();
    maker.Edit();
    maker->UploadImage(128, wxT("wiz_logo_flickr.png"), wxT("Flickr"));
    // The image was written, but without a library item there is nothing to hand on.
    EXPECT_TRUE(wxFileExists(Framed(1)));
    EXPECT_EQ((std::vector<wxString>{wxT("Please Save your project first"), wxT("Please Save your project first")}),
              answers.messages);
    EXPECT_EQ(nullptr, maker->GetLastShareWindow());
}

TEST(FrameMaker, LeavingAModifiedCompositionAsksFirst)
{
    Maker maker;
    maker.Edit();
    {
        // Cancel keeps the photo and puts the strip's selection back.
        MessageAnswers cancel(wxID_CANCEL);
        // The strip's selection moves first and the event follows, as after a click. The maker
        // must therefore undo a selection that has already changed.
        maker->GetThumbnailStrip()->SetSelection(1);
        wxCommandEvent selected(EVT_CONTENT_SELECTION_CHANGED, ZKFrameMaker::kWindowId);
        maker->ProcessWindowEvent(selected);
        ASSERT_EQ(1u, cancel.messages.size());
        EXPECT_EQ(wxT("The frame was modified. Save?"), cancel.messages[0]);
        EXPECT_EQ(0, maker->GetShownIndex());
        EXPECT_EQ(0, maker->GetItemList()->GetCurrentIndex());
        EXPECT_TRUE(maker->GetView()->IsModified());
        // Close returns false when the window refuses, so the answer Cancel has to reach the
        // closing code as a veto.
        EXPECT_FALSE(maker->Close());
        EXPECT_TRUE(maker->IsShown());
    }
    {
        // No drops the edits and loads the other photo.
        MessageAnswers no(wxID_NO);
        maker->GetThumbnailStrip()->SetSelection(1);
        wxCommandEvent selected(EVT_CONTENT_SELECTION_CHANGED, ZKFrameMaker::kWindowId);
        maker->ProcessWindowEvent(selected);
        EXPECT_EQ(1, maker->GetShownIndex());
        EXPECT_FALSE(maker->GetView()->IsModified());
        // No drops the edits without writing anything, so not even the first numbered file may
        // exist.
        EXPECT_FALSE(wxFileExists(Framed(1)));
    }
    {
        // Yes saves; a save that cannot write keeps the window and its composition.
        maker.Edit();
        // A plain file now has the folder's name, so neither the folder nor a picture in it can be
        // created.
        RemoveTree(ImagesFolder());
        Touch(ImagesFolder());
        MessageAnswers yes(wxID_YES);
        EXPECT_FALSE(maker->Close());
        EXPECT_TRUE(maker->GetView()->IsModified());
        wxRemoveFile(ImagesFolder());
        EXPECT_TRUE(maker->Close());
        // The number is 2 because the failed attempt had already moved the counter on from 1.
        EXPECT_TRUE(wxFileExists(Framed(2)));
        // The closed window deletes itself, so the fixture's pointer is cleared to keep its
        // destructor away from it.
        maker.window = nullptr;
    }
}

TEST(FrameMaker, UploadButtonsFollowTheSkinsSources)
{
    Maker maker;
    SkinDocument* skin = GetSkinDocument();
    ASSERT_NE(nullptr, skin);
    wxXmlNode* nodes = skin->FindElement(wxT("Nodes"));
    ASSERT_NE(nullptr, nodes);
    // The skin's own list, restored at the end.
    std::vector<wxString> names;
    // One name is kept per child, empty where the attribute is missing, so that the positions
    // match when the list is put back.
    for (wxXmlNode* child = nodes->GetChildren(); child; child = child->GetNext())
        names.push_back(child->GetAttribute(wxT("Name"), wxString()));
    // Rewrites the names by position. An Item whose entry is null or lies past the end of the list
    // becomes DATABASE, and children of another kind are counted but left alone. The old attribute
    // is removed first, so no Item has two names.
    auto setNames = [&](const std::vector<const wxChar*>& wanted) {
        size_t i = 0;
        for (wxXmlNode* child = nodes->GetChildren(); child; child = child->GetNext(), ++i) {
            if (child->GetName() == wxT("Item"))
                child->DeleteAttribute(wxT("Name"));
            if (child->GetName() == wxT("Item") && i < wanted.size() && wanted[i])
                child->AddAttribute(wxT("Name"), wanted[i]);
            else if (child->GetName() == wxT("Item"))
                child->AddAttribute(wxT("Name"), wxT("DATABASE"));
        }
    };
    // Sources that are all DATABASE, in whatever case, mean that there is nowhere to upload to.
    // One other name, such as FLICKR, is enough for the answer to change.
    const struct {
        std::vector<const wxChar*> names;
        bool shown;
    } cases[] = {
        {{wxT("DATABASE")}, false},
        {{wxT("database"), nullptr, wxT("DataBase")}, false},
        {{wxT("DATABASE"), nullptr, wxT("FLICKR")}, true},
    };
    for (const auto& c : cases) {
        setNames(c.names);
        EXPECT_EQ(c.shown, maker->HasUploadSources());
    }
    // Renaming the element hides the list from the lookup. With no list at all, the upload buttons
    // count as available.
    nodes->SetName(wxT("NoNodes"));
    EXPECT_TRUE(maker->HasUploadSources());
    nodes->SetName(wxT("Nodes"));
    size_t i = 0;
    // The skin document is shared by the whole program, so later tests would see the changed names
    // if they were not put back.
    for (wxXmlNode* child = nodes->GetChildren(); child; child = child->GetNext(), ++i) {
        child->DeleteAttribute(wxT("Name"));
        child->AddAttribute(wxT("Name"), names[i]);
    }
}

TEST(FrameMaker, TextControlsReachTheView)
{
    Maker maker;
    ZKFrameView* view = maker->GetView();
    // The view gets twice the number in the box: 18 gives 36 and 72 gives 144. Text that is no
    // number gives 0, and the next valid entry works again.
    const struct {
        const wxChar* text;
        int size;
    } sizes[] = {{wxT("18"), 36}, {wxT("abc"), 0}, {wxT("72"), 144}};
    for (const auto& c : sizes) {
        maker->GetSizeBox()->SetValue(c.text);
        EXPECT_EQ(c.size, view->GetTextSize()) << c.text;
    }
    wxCommandEvent bold(wxEVT_BUTTON, ZKFrameMaker::kBoldId);
    maker->ProcessWindowEvent(bold);
    EXPECT_TRUE(maker->GetButton(ZKFrameMaker::kBoldId)->IsSelected());
    EXPECT_EQ(wxFONTWEIGHT_BOLD, view->GetViewFont().GetWeight());

    // The colour dialog: OK takes its colour, Cancel keeps the one before.
    maker->chooseColour = [](wxWindow*, wxColourData& data) {
        data.SetColour(*wxRED);
        return true;
    };
    wxCommandEvent colour(wxEVT_BUTTON, ZKFrameMaker::kColourId);
    maker->ProcessWindowEvent(colour);
    EXPECT_EQ(*wxRED, maker->GetTextColour().GetColour());
    // Green is written into the data although the answer is Cancel. The maker must go by the
    // return value and keep red.
    maker->chooseColour = [](wxWindow*, wxColourData& data) {
        data.SetColour(*wxGREEN);
        return false;
    };
    maker->ProcessWindowEvent(colour);
    EXPECT_EQ(*wxRED, maker->GetTextColour().GetColour());

    // Left is the alignment at the start, so it comes last; that way each press really changes
    // something.
    for (const auto& [id, alignment] : {std::pair<int, int>{ZKFrameMaker::kAlignRightId, wxALIGN_RIGHT},
                                        {ZKFrameMaker::kAlignCentreId, wxALIGN_CENTER_HORIZONTAL},
                                        {ZKFrameMaker::kAlignLeftId, wxALIGN_LEFT}}) {
        wxCommandEvent press(wxEVT_BUTTON, id);
        maker->ProcessWindowEvent(press);
        EXPECT_EQ(alignment, view->GetAlignment());
        // The three buttons work as one group, so pressing one has to release the other two.
        for (const int other : {ZKFrameMaker::kAlignLeftId, ZKFrameMaker::kAlignCentreId, ZKFrameMaker::kAlignRightId})
            EXPECT_EQ(other == id, maker->GetButton(other)->IsSelected());
    }
}

TEST(FrameMaker, FrameFoldersListOnlyFoldersAndAMissingPictureKeepsTheFrame)
{
    MakerGraphics graphics;
    graphics.SetPath(wxT("FrameMaker"), wxT("Frames"));
    const wxString a = graphics.MakeFolder(wxT("Frames/Alpha"));
    const wxString b = graphics.MakeFolder(wxT("Frames/Beta"));
    // A hidden folder and a loose text file lie beside the two real folders. Neither may turn up
    // as a category.
    graphics.MakeFolder(wxT("Frames/.hidden"));
    Touch(graphics.root + wxT("/Frames/notes.txt"));
    // A frame is a pair of files with the same base name. The JPEG gives the list entry and the
    // PNG the frame itself, so the two files here make one entry.
    WritePng(a + wxT("/Square.png"), MakeFrameImage(300, 300, 30, *wxRED));
    MakeFrameImage(300, 300, 30, *wxRED).ConvertToDisabled().SaveFile(a + wxT("/Square.jpg"), wxBITMAP_TYPE_JPEG);
    // This entry has no PNG. Its size of 200 x 100 differs from the other frame, so a wrong switch
    // would show in the composition.
    MakeFrameImage(200, 100, 10, *wxBLUE).SaveFile(b + wxT("/NoPicture.jpg"), wxBITMAP_TYPE_JPEG);

    PhotoSource source;
    source.Add({300, 200, nullptr});
    source.list->GetItem(0)->selected = true;
    wxFrame parent(nullptr, wxID_ANY, wxT("photos"));
    ZKFrameMaker* maker = ZKFrameMaker::Open(&parent, source.list);
    ASSERT_NE(nullptr, maker);
    std::set<wxString> categories;
    for (unsigned i = 0; i < maker->GetFolderChoice()->GetCount(); ++i)
        categories.insert(maker->GetFolderChoice()->GetString(i));
    EXPECT_EQ((std::set<wxString>{wxT("Alpha"), wxT("Beta")}), categories);
    maker->GetFolderChoice()->SetStringSelection(wxT("Alpha"));
    // Selecting by name from code sends no event, so the list has to be filled by a direct call.
    maker->FillFrameList();
    ASSERT_EQ(1, maker->GetFramesList()->GetItemCount());
    EXPECT_EQ(wxSize(300, 300), maker->GetView()->RenderComposition().GetSize());
    maker->GetFolderChoice()->SetStringSelection(wxT("Beta"));
    maker->FillFrameList();
    EXPECT_EQ(1, maker->GetFramesList()->GetItemCount());
    // The entry is listed, but without a picture the view keeps the frame from Alpha, still at 300
    // x 300.
    EXPECT_EQ(wxSize(300, 300), maker->GetView()->RenderComposition().GetSize());
    // This maker was opened without the fixture, so the test destroys it. Draining finishes that
    // before the parent and the photo source on the stack go.
    maker->Destroy();
    Drain();
}

TEST(FrameMaker, ASecondUploadWhileOneIsOpenBringsThatOneForward)
{
    Database database;
    // A plain disk node with the name and the type flag is enough for the maker to find it as the
    // Flickr target. It joins the registry before the maker opens.
    auto* flickr = new NodeDisk();
    flickr->SetName(wxT("Flickr"));
    flickr->AddTypeFlags(128);
    database.registry.AddNode(flickr);
    Maker maker;
    // A plain window stands in for the service's upload dialog, which signs in over the network first.
    std::vector<VynNode*> targets;
    std::vector<wxString> titles;
    wxFrame* shown = nullptr;
    // The current set of openers is copied and only the upload one replaced, so the others keep
    // working.
    MakerSharing sharing = GetMakerSharing();
    sharing.upload = [&](wxWindow* parent, ContentItemList* photos, VynNode* target, const wxString&,
                         const wxString& title) -> wxTopLevelWindow* {
        targets.push_back(target);
        titles.push_back(title);
        EXPECT_EQ(1u, photos->GetCount());
        shown = new wxFrame(parent, wxID_ANY, title);
        return shown;
    };
    SetMakerSharing(sharing);
    maker.Edit();
    MessageAnswers answers;
    auto press = [&](int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        maker->ProcessWindowEvent(click);
    };
    // The composition was edited, so the first press saves the picture and then opens the window.
    // The target must be the node added above.
    press(ZKFrameMaker::kFlickrId);
    EXPECT_TRUE(wxFileExists(Framed(1)));
    EXPECT_EQ(std::vector<VynNode*>{flickr}, targets);
    EXPECT_EQ(std::vector<wxString>{wxT("Upload to Flickr")}, titles);
    EXPECT_EQ(shown, maker->GetUploadDialog());
    // The upload window is not modal, so the maker stays usable and a second press is possible at
    // all.
    EXPECT_TRUE(maker->IsEnabled());
    press(ZKFrameMaker::kFlickrId);
    EXPECT_EQ(std::vector<wxString>{wxT("Another upload dialog is running")}, answers.messages);
    EXPECT_EQ(1u, targets.size());
    // Once the dialog said it closed, the next press opens another; a service without a source opens nothing.
    wxCommandEvent closed(EVT_UPLOAD_DIALOG_CLOSED);
    closed.SetInt(0);
    maker->ProcessWindowEvent(closed);
    EXPECT_EQ(nullptr, maker->GetUploadDialog());
    // No Facebook node was added, so there is no target and the opener must not be called again.
    press(ZKFrameMaker::kFacebookId);
    EXPECT_EQ(1u, targets.size());
    EXPECT_EQ(nullptr, maker->GetUploadDialog());
    shown->Destroy();
    Drain();
    // The replaced opener refers to local variables of this test, so the usual ones have to be
    // back before it ends.
    RegisterMakerSharing();
}

// The saved picture is deleted on the photo page while the maker stays open: Print and Upload save the
// picture again and hand on the new copy, never the deleted one.
TEST(FrameMaker, SharingAfterTheSavedPictureWasDeletedSavesItAgain)
{
    // Both actions run through the same steps. The lambdas capture nothing, so they fit plain
    // function pointers, and the label tells in a failure which action it was.
    const struct {
        const char* action;
        void (*share)(ZKFrameMaker&);
    } cases[] = {
        {"print", [](ZKFrameMaker& maker) { maker.PrintImage(); }},
        {"upload", [](ZKFrameMaker& maker) { maker.UploadImage(128, wxT("wiz_logo_flickr.png"), wxT("Flickr")); }},
    };
    for (const auto& c : cases) {
        Database database;
        Maker maker;
        PageFixture page;
        maker.Edit();
        maker->SaveFramedImage();
        ASSERT_NE(nullptr, maker->GetSavedItem()) << c.action;
        // The path is copied because the item belongs to the library and must not be read after
        // the deletion.
        const wxString deleted = maker->GetSavedItem()->path;
        ContentItemList* library = database.node->GetItemList(MEDIA_PHOTO);
        page.page->ShowNodeContent(library);
        // The selection is cleared and the saved picture made current, so the deletion is aimed at
        // this one photo.
        library->SelectAll(false);
        library->SetCurrentIndex(library->IndexOf(library->FindByPath(deleted)));
        ASSERT_GE(library->GetCurrentIndex(), 0) << c.action;
        {
            // The recorder answers the questions of the deletion only. Its scope ends before
            // sharing begins, so it cannot answer for the maker.
            MessageBoxRecorder yes(wxID_CANCEL, wxID_YES);
            page.page->DeleteSelectedPhotos();
        }
        ASSERT_FALSE(wxFileExists(deleted)) << c.action;
        // Both the file and its library item have to be gone, or the sharing below would not start
        // from a deleted picture.
        ASSERT_EQ(nullptr, library->FindByPath(deleted)) << c.action;

        c.share(*maker.window);
        ContentItem* shared = maker->GetSavedItem();
        ASSERT_NE(nullptr, shared) << c.action;
        EXPECT_FALSE(shared->IsDeleted()) << c.action;
        // The old name is free again, but the counter has moved on, so the new copy gets another
        // number.
        EXPECT_NE(deleted, shared->path) << c.action;
        EXPECT_TRUE(wxFileExists(shared->path)) << c.action;
        EXPECT_NE(nullptr, library->FindByPath(shared->path)) << c.action << ": the new copy is in the library";
        // Only the print action leaves a print window. For the upload the cast gives null, and the
        // checks above are what counts.
        if (auto* print = dynamic_cast<PrintPhotos*>(maker->GetLastShareWindow())) {
            ASSERT_EQ(1u, print->GetItemList()->GetCount());
            EXPECT_EQ(shared->path, print->GetItemList()->GetItem(0)->path);
            print->Destroy();
        }
        Drain();
    }
}
