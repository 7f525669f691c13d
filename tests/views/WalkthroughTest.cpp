// A new user's first session with photos, under a real display: 200 dated photos imported into the
// library, browsed in the grid, filtered to February 2009, zoomed, panned and turned in the single
// view, sorted in the details list, deleted from an album and into the trash, dropped on a wizard's
// strip, and shown as a slide show. Each step leaves a screenshot when VYN_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <wx/textctrl.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/utils.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDB.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "ui/XMLBitmapButton.h"
#include "views/PhotoDetailsControl.h"
#include "views/PhotoEnvelope.h"
#include "views/SinglePhotoControl.h"
#include "views/SlideShow.h"
#include "views/SlideShowPlayer.h"
#include "views/ThumbnailControl.h"
#include "views/ThumbnailStrip.h"
#include "views/TimeLineFilterControl.h"
#include "VynTestPaths.h"

namespace {

void Press(wxWindow* target, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(click);
}

void Drag(wxWindow* window, const wxPoint& from, const wxPoint& to)
{
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(from);
    down.SetLeftDown(true);
    window->GetEventHandler()->ProcessEvent(down);
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(to);
    motion.SetLeftDown(true);
    window->GetEventHandler()->ProcessEvent(motion);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(to);
    window->GetEventHandler()->ProcessEvent(up);
}

}  // namespace

TEST(Walkthrough, ANewUserBrowsesFiltersZoomsTurnsSortsDeletesAndShowsPhotos)
{
    // 200 photos over three years, 16 of them in February 2009.
    const wxString folder = MakeTempFolder(wxT("walkthrough"));
    std::vector<wxString> paths;
    int february2009 = 0;
    // Two pictures, copied: encoding 200 of them took most of the test's time, and far longer on a
    // loaded machine.
    const wxString pictures[2] = {folder + wxT("/narrow.jpeg"), folder + wxT("/wide.jpeg")};
    WriteJpeg(pictures[0], 640, 480, 1, 75);
    WriteJpeg(pictures[1], 800, 480, 2, 75);
    for (int i = 0; i < 200; ++i) {
        const int year = 2008 + i % 3;
        const int month = 1 + (i / 3) % 12;
        const int day = 1 + (i * 7) % 28;
        paths.push_back(folder + wxString::Format(wxT("/IMG_%04d.JPG"), i));
        ASSERT_TRUE(wxCopyFile(pictures[i % 2], paths.back()));
        WriteMetadata(paths.back(), {{"Exif.Photo.DateTimeOriginal",
                                      wxString::Format(wxT("%04d:%02d:%02d 10:%02d:00"), year, month, day, i % 60)
                                          .ToStdString()}});
        february2009 += year == 2009 && month == 2;
    }
    PageFixture fixture(wxSize(1100, 800));
    // The library starts from the empty database shipped beside the program.
    wxConfigBase::Get()->Write(wxT("/Paths/Database"), wxT(VYN_PROGRAM_DIR));
    auto library = std::make_unique<NodeDB>();
    library->SetName(wxT("My Library"));
    // In batches, as a folder import does: a commit per photo waited on the disk 200 times.
    wxArrayString files;
    for (const wxString& path : paths)
        files.Add(path);
    ASSERT_EQ(paths.size(), library->ImportFiles(files, true));
    ContentItemList* photos = library->LoadPhotos(fixture.page);
    ASSERT_TRUE(PumpUntil(
        [&] { return !library->IsDatabaseScanning() && photos->GetCount() == 200; }, "the scan of the 200 photos"));

    // Browse: the grid fills from the loader.
    PhotoEnvelope* page = fixture.page;
    page->ShowNodeContent(photos);
    ThumbnailControl* grid = page->GetThumbnailView();
    photos->StartLoadThread(320, 320, page);
    ASSERT_TRUE(PumpUntil([&] { return photos->CountThumbnails() >= 24; }, "the first 24 thumbnails"));
    Drain();
    EXPECT_NE(wxString::npos, grid->GetStatusText().Find(wxT("200 photos")));
    Screenshot(wxT("photo_page"));

    // The timeline: 2009, then February.
    Press(page, 6106);
    Drain();
    TimeLineFilterControl* timeline = page->GetTimeline();
    ASSERT_EQ(timeline, grid->GetFilter());
    TimeLineFilterControl::YearRecord* year2009 = nullptr;
    for (TimeLineFilterControl::YearRecord* year : timeline->GetYearRecords())
        if (year->key == 2009)
            year2009 = year;
    ASSERT_NE(nullptr, year2009);
    Press(year2009->button, year2009->button->GetId());
    Press(timeline->GetMonthButton(2), timeline->GetMonthButton(2)->GetId());
    Drain();
    EXPECT_EQ(february2009, grid->GetVisibleCount());
    EXPECT_EQ(wxT(" February 2009"), timeline->Describe());
    Screenshot(wxT("walkthrough_february_2009"));

    // The single view: the first February photo at 300 %, panned, turned.
    const long first = grid->PositionToIndex(0);
    photos->SetCurrentIndex(first);
    Press(page, 6100);
    Drain();
    SinglePhotoControl* single = page->GetSingleView();
    ASSERT_EQ(single, page->GetCurrentView());
    WaitForPhoto(single);
    single->SetSliderValue(single->SliderMax());
    single->OnContentNodeChanged();
    Drain();
    const wxSize zoomed = single->GetScaledSize();
    EXPECT_GT(zoomed.x, single->wxWindow::GetClientSize().x);
    Drag(single, wxPoint(400, 300), wxPoint(200, 150));
    EXPECT_GT(single->GetViewStart().x, 0) << "dragging pans";
    Screenshot(wxT("walkthrough_zoomed"));
    const CIPhoto* current = static_cast<CIPhoto*>(photos->GetItem(first));
    const wxSize before = wxImage(current->path).GetSize();
    Press(page, 6103);
    Drain();
    EXPECT_EQ(wxSize(before.y, before.x), wxImage(current->path).GetSize());
    Press(page, 6105);
    Drain();
    Screenshot(wxT("walkthrough_turned"));

    // The details list sorted by name, then by date.
    Press(page, 6134);
    Drain();
    PhotoDetailsControl* details = page->GetDetailsView();
    ASSERT_EQ(details, page->GetCurrentView());
    details->SortByColumn(1, false);
    details->SortByColumn(5, false);
    Drain();
    Screenshot(wxT("walkthrough_details"));

    // An album: removing a photo from it keeps the file; deleting from the library moves it to the trash.
    ASSERT_TRUE(library->CreatePhotoAlbum(wxT("Holiday")));
    for (int i : {10, 11, 12})
        ASSERT_TRUE(library->AddPhotoToAlbum(wxT("Holiday"), paths[static_cast<size_t>(i)]));
    ContentItemList* album = library->GetAlbumItems(1, wxT("Holiday"));
    ASSERT_NE(nullptr, album);
    album->albumList = true;
    album->name = wxT("Holiday");
    Press(page, 6101);
    page->ShowNodeContent(album);
    Drain();
    ASSERT_EQ(3u, album->GetCount());
    album->SelectAll(false);
    album->SetCurrentIndex(0);
    const wxString fromAlbum = album->GetItem(0)->path;
    {
        MessageBoxRecorder yes(wxID_NONE, wxID_YES);
        page->DeleteSelectedPhotos();
        EXPECT_EQ(1u, yes.boxes.size());
    }
    EXPECT_EQ(2u, album->GetCount());
    EXPECT_TRUE(wxFileName::FileExists(fromAlbum)) << "removing from an album keeps the photo";
    EXPECT_TRUE(library->HasPhotoFile(fromAlbum));

    // A search inside the album: delete still removes from the album only, and the album loses it too.
    album->GetItem(0)->title = wxT("Lighthouse at dusk");
    const wxString searched = album->GetItem(0)->path;
    page->GetSearchField()->SetValue(wxT("lighthouse"));
    ContentItemList* result = page->GetShownList();
    ASSERT_EQ(page->GetSearchResult(), result);
    ASSERT_EQ(1u, result->GetCount());
    result->SetCurrentIndex(0);
    {
        MessageBoxRecorder yes(wxID_NONE, wxID_YES);
        page->DeleteSelectedPhotos();
        ASSERT_EQ(1u, yes.boxes.size());
        EXPECT_EQ(wxT("Remove Photo(s) from Album?"), yes.boxes[0].message);
    }
    EXPECT_TRUE(wxFileName::FileExists(searched)) << "removing from an album keeps the photo";
    EXPECT_TRUE(library->HasPhotoFile(searched));
    page->GetSearchField()->SetValue(wxString());
    ASSERT_EQ(album, page->GetShownList());
    EXPECT_EQ(1u, album->GetCount()) << "gone from the album once the search is cleared";
    EXPECT_EQ(nullptr, album->FindByPath(searched));

    page->ShowNodeContent(photos);
    photos->SelectAll(false);
    const long doomed = photos->IndexOf(photos->FindByPath(paths[20]));
    ASSERT_GE(doomed, 0);
    photos->SetCurrentIndex(doomed);
    {
        MessageBoxRecorder yes(wxID_NONE, wxID_YES);
        page->DeleteSelectedPhotos();
    }
    Drain();
    wxString data;
    ASSERT_TRUE(wxGetEnv(wxT("XDG_DATA_HOME"), &data));
    const wxString trash = data + wxT("/Trash");
    EXPECT_FALSE(wxFileName::FileExists(paths[20]));
    EXPECT_TRUE(wxFileName::FileExists(trash + wxT("/files/IMG_0020.JPG"))) << trash;
    EXPECT_TRUE(wxFileName::FileExists(trash + wxT("/info/IMG_0020.JPG.trashinfo")));
    EXPECT_FALSE(library->HasPhotoFile(paths[20]));

    // The slide show's strip takes dropped files once, and the show plays them full screen on black.
    photos->SelectAll(false);
    for (long i = 0; i < 3; ++i)
        photos->GetItem(i)->selected = true;
    SlideShow* show = SlideShow::Open(photos, fixture.frame);
    ASSERT_NE(nullptr, show);
    ThumbnailStrip* strip = show->GetThumbnailStrip();
    ContentItemList dropped;
    // Two files from the desktop, one of them offered twice.
    const wxString desktop = MakeTempFolder(wxT("desktop"));
    WriteJpeg(desktop + wxT("/beach.jpg"), 300, 200, 901);
    WriteJpeg(desktop + wxT("/harbour.jpg"), 300, 200, 902);
    for (const wxString& path : {desktop + wxT("/beach.jpg"), desktop + wxT("/harbour.jpg"), desktop + wxT("/beach.jpg")}) {
        CIPhoto* file = new CIPhoto(path);
        file->externalFile = true;
        file->ownerNode = library.get();  // as a file list dropped from the desktop arrives
        if (!dropped.AddUnique(file, true))
            delete file;
    }
    const size_t offered = show->GetItemList()->GetCount();
    EXPECT_TRUE(strip->AddDroppedItems(&dropped));
    EXPECT_EQ(offered + 2, show->GetItemList()->GetCount());
    EXPECT_TRUE(strip->AddDroppedItems(&dropped));
    EXPECT_EQ(offered + 2, show->GetItemList()->GetCount()) << "files already there are not added again";
    Drain();
    Screenshot(wxT("walkthrough_slideshow_settings"));
    ASSERT_TRUE(show->Play());
    SlideShowPlayer* player = show->GetPlayer();
    ASSERT_NE(nullptr, player);
    EXPECT_TRUE(PumpUntil([&] { return player->IsStarted(); }, "the slide show to start"));
    Drain();
    Screenshot(wxT("walkthrough_slideshow"));
    PressKey(player, WXK_ESCAPE, false, false, true);
    Drain();
    show->Destroy();
    Drain();
    page->ShowNodeContent(nullptr);
    photos->StopLoadThread();
    library.reset();
    wxConfigBase::Get()->DeleteEntry(wxT("/Paths/Database"));
}
