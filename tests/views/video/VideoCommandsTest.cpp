/*
 * Drives the video page's snapshot, delete, view and full-screen commands the way a user would,
 * through page methods and queued wx events, then checks the list, the database, the disk and the
 * message boxes. The fixture enters a new database into a registry and puts the page into a shown
 * frame. A test fills a list with clips, hands it to the page with ShowNodeContent, picks a view
 * by number and pumps GUI events until the state it waits for comes about. Message box answers are
 * set up before the command runs, because a modal box would otherwise wait for a click.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/mediactrl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include "VideoTestSupport.h"
#include "app/common/SpecialFolders.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDB.h"
#include "library/NodeRegistry.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/MessageBoxRecorder.h"
#include "ui/WebBrowser.h"
#include "ui/ZKSlider.h"
#include "ui/ZKSliderEvent.h"
#include "views/DetailsVideoControl.h"
#include "views/FullscreenVideoControl.h"
#include "views/SingleVideoControl.h"
#include "views/VideoDetailsTable.h"
#include "views/VideoEnvelope.h"
#include "views/VideoPlayer.h"

namespace {

// Answers every message box with the given button and records it.
class MessageAnswers : public MessageBoxRecorder
{
public:
    explicit MessageAnswers(int answer) : MessageBoxRecorder(wxID_NONE, answer) {}
};

// Averages the red, green and blue bytes together. On a picture of a single grey, where the three
// are equal, the result is that grey. An image without pixels gives 0 instead of a division by
// zero.
double MeanGrey(const wxImage& image)
{
    const unsigned char* pixel = image.GetData();
    // The cast comes before the multiplications so that the whole product is computed as a long;
    // 320 x 240 x 3 gives 230400 bytes.
    const long count = static_cast<long>(image.GetWidth()) * image.GetHeight() * 3;
    double sum = 0;
    for (long i = 0; i < count; ++i)
        sum += pixel[i];
    return count ? sum / count : 0;
}

// A node flagged as an internet and YouTube source. A list built on it makes the page refuse to
// delete and makes the single view show the browser instead of the player.
class WebSource : public VynNode
{
public:
    WebSource()
    {
        AddTypeFlags(NODE_INTERNET | NODE_YOUTUBE);
        SetName(wxT("YouTube"));
    }
};

// Owns the window and the library for one test. The frame and the page are raw pointers because wx
// deletes them: Destroy takes the frame, and the page goes with it as its child.
class VideoCommandsTest : public ::testing::Test
{
protected:
    // The database is registered before the page is built, and the frame is shown and sized before
    // a test uses the page. The ASSERT ends the test here if there is no media control, since
    // later steps call it without a check.
    void SetUp() override
    {
        database = new NodeDB();
        registry.AddNode(database);
        frame = new wxFrame(nullptr, wxID_ANY, wxT("videos"), wxPoint(0, 0), wxSize(900, 640));
        page = new VideoEnvelope(frame, 6199);
        frame->Show();
        frame->SendSizeEvent();
        ASSERT_NE(nullptr, page->GetMediaControl());
    }
    // The page lets go of its list first. Destroy on a frame only marks it for deletion at idle
    // time, so events are pumped until no top-level window is left; otherwise the next test would
    // start with this window still alive.
    void TearDown() override
    {
        page->ShowNodeContent(nullptr);
        frame->Destroy();
        PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, "every window to close");
    }
    // Clips entered into the media database, which lists them.
    ContentItemList* ImportClips(std::initializer_list<const char*> names)
    {
        // A failed import is reported with the clip's name and the loop goes on, so tests that
        // depend on the number of clips check the count themselves.
        for (const char* name : names) {
            const wxString path = MakeClip(wxString::FromUTF8(name), "320x240", 2, "-c:v mjpeg -q:v 2 -c:a pcm_s16le");
            EXPECT_TRUE(database->ImportVideoFile(path)) << name;
        }
        return database->GetItemList(2);
    }
    // Makes the page active, then gives it the list, then asks for view 6231, which is the single
    // view. The events are drained in between so that each step is handled before the next one
    // builds on it.
    void ShowSingle(ContentItemList* list)
    {
        page->Activate();
        DrainGuiEvents();
        page->ShowNodeContent(list);
        page->ShowView(6231);
        DrainGuiEvents();
    }
    // Loading goes on while events are handled, so the state is polled under the pump. Callers
    // assert the result, because a clip that is not loaded makes their later checks meaningless.
    bool Loaded()
    {
        return PumpUntil([&] { return page->GetPlayback().loadState == VIDEO_LOADED; }, "the clip to load");
    }
    VideoPlayer* Player() const { return page->GetSingleView()->GetPlayer(); }
    // Imitates a user setting the position slider: the value is set first, then the slider's event
    // is posted to the player. wxQueueEvent takes over the event and returns at once, so the seek
    // happens only when the caller pumps events.
    void SeekTo(int percent)
    {
        Player()->GetPositionSlider()->SetValue(percent);
        ZKSliderEvent* seek = new ZKSliderEvent(EVT_ZKSLIDER_SET, kPositionSliderId, percent);
        seek->SetEventObject(Player()->GetPositionSlider());
        wxQueueEvent(Player(), seek);
    }

    // As a member, the registry is destroyed after TearDown has run, so it outlives the page and
    // the frame.
    NodeRegistry registry;
    NodeDB* database = nullptr;
    wxFrame* frame = nullptr;
    VideoEnvelope* page = nullptr;
};

}  // namespace

TEST_F(VideoCommandsTest, SnapshotSavesTheFrameOnScreenAtQuality100AndFilesIt)
{
    // The filter gives frame N a brightness of 5 N with neutral colour. Two seconds at 25 frames a
    // second make frames 0 to 49, so the brightest is 245 and still fits a byte.
    const wxString clip = MakeClip(wxT("counter.avi"), "320x240", 2,
                                   "-vf geq=lum=N*5:cb=128:cr=128 -c:v mjpeg -q:v 2 -c:a pcm_s16le");
    ASSERT_TRUE(database->ImportVideoFile(clip));
    ContentItemList* list = database->GetItemList(2);
    ASSERT_EQ(1u, list->GetCount());
    ShowSingle(list);
    ASSERT_TRUE(Loaded());
    SeekTo(50);
    // 50 percent of a two second clip is 1000 ms. The position may be off by less than 40 ms, the
    // length of one frame; the frame it really shows is worked out further down.
    ASSERT_TRUE(PumpUntil([&] { return std::abs(static_cast<long>(page->GetMediaControl()->Tell()) - 1000) < 40; },
        "the seek to reach one second"))
        << "at " << page->GetMediaControl()->Tell();

    // The stored index is 1 while Snapshot1 and Snapshot11 already exist. The name expected is
    // Snapshot21 and the index left behind is 22, so a taken number is passed over in steps of ten
    // and the next start is one past the number used.
    const wxString folder = GetPicturesFolder() + wxT("/Snapshot");
    wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL);
    for (const wxChar* taken : {wxT("Snapshot1.jpg"), wxT("Snapshot11.jpg")})
        wxFFile(folder + wxT("/") + taken, wxT("w")).Write(wxT("x"));
    wxConfigBase::Get()->Write(wxT("/Snapshot/Index"), 1L);

    MessageAnswers answers(wxID_OK);
    page->TakeSnapshot();
    const wxString saved = folder + wxT("/Snapshot21.jpg");
    ASSERT_TRUE(wxFileExists(saved));
    EXPECT_EQ(22, wxConfigBase::Get()->ReadLong(wxT("/Snapshot/Index"), 0));
    ASSERT_EQ(1u, answers.boxes.size());
    EXPECT_EQ(wxT("Snapshot was saved to '") + saved + wxT("' and added to album 'Snapshot Images'"),
              answers.boxes[0].message);
    EXPECT_TRUE(database->HasPhotoFile(saved));
    const ContentItemList* album = database->GetPhotoAlbumItems(wxT("Snapshot Images"));
    ASSERT_TRUE(album);
    EXPECT_TRUE(album->FindByPath(saved)) << "the album holds the snapshot";

    // Frame N of the clip is a flat grey of 5 N: the snapshot's grey tells which frame it holds. On
    // screen is the last frame (25 a second) that starts at or before the position.
    const long expectedFrame = static_cast<long>(page->GetMediaControl()->Tell() * 25 / 1000);
    wxImage snapshot(saved, wxBITMAP_TYPE_JPEG);
    ASSERT_TRUE(snapshot.IsOk());
    // Frame 25 should have a grey of about 125, and 125 / 5 is 25. Rounding absorbs what JPEG
    // compression shifts, as long as the mean stays within 2.5 of the true grey.
    EXPECT_EQ(expectedFrame, std::lround(MeanGrey(snapshot) / 5.0));
    wxImage oracle;
    // Dividing by 25.0 keeps the fraction: frame 24 is asked for at 0.96 seconds, where an integer
    // division would ask for 0.
    ASSERT_TRUE(DecodeFrameWithFFmpeg(list->GetItem(0)->path, expectedFrame / 25.0, oracle));
    EXPECT_EQ(0, CountDifferentPixels(snapshot, oracle, 2)) << "FFmpeg's decode of that frame";
    wxString quality;
    // ImageMagick's %Q prints the quality it reads from the JPEG. The path is quoted because popen
    // hands the command to a shell, which would split it at a space.
    FILE* identify = popen(("identify -format %Q \"" + saved.utf8_string() + "\"").c_str(), "r");
    ASSERT_NE(nullptr, identify);
    // Zeroed, so that if identify prints nothing the comparison below fails on an empty string
    // rather than reading undefined bytes.
    char text[32] = {};
    fgets(text, sizeof text, identify);
    pclose(identify);
    EXPECT_STREQ("100", text);
}

TEST_F(VideoCommandsTest, SnapshotOfAnUnreadableVideoSaysSoAndSavesNothing)
{
    ContentItemList* list = ImportClips({"gone.avi"});
    ShowSingle(list);
    ASSERT_TRUE(Loaded());
    // The file goes only after the clip has loaded. The error then comes from taking the snapshot
    // and not from a clip that never opened.
    wxRemoveFile(list->GetItem(0)->path);
    MessageAnswers answers(wxID_OK);
    page->TakeSnapshot();
    ASSERT_EQ(1u, answers.boxes.size());
    EXPECT_EQ(wxT("Error : Can't Get screenshot"), answers.boxes[0].message);
    EXPECT_EQ(wxT("Message"), answers.boxes[0].title);
}

TEST_F(VideoCommandsTest, DeleteAsksThenSendsTheCurrentVideoToTheTrash)
{
    ContentItemList* list = ImportClips({"keep.avi", "bin.avi", "last.avi"});
    ASSERT_EQ(3u, list->GetCount());
    page->Activate();
    page->ShowNodeContent(list);
    DrainGuiEvents();

    // Neither a current nor a selected item is left. The answer is Yes on purpose: had the page
    // asked, the recorder would hold a box.
    list->SetCurrentIndex(-1);
    {
        MessageAnswers answers(wxID_YES);
        page->DeleteVideos();
        EXPECT_TRUE(answers.boxes.empty()) << "nothing current or selected: no question";
    }
    list->SetCurrentIndex(1);
    // Copied now, because the item leaves the list when it is deleted. The check of the trash
    // further down counts on item 1 being bin.avi.
    const wxString path = list->GetItem(1)->path;
    {
        // Each recorder lives in its own block, so its count of boxes starts at zero and its
        // answer applies to one deletion. With No, the three videos must stay.
        MessageAnswers answers(wxID_NO);
        page->DeleteVideos();
        ASSERT_EQ(1u, answers.boxes.size());
        EXPECT_EQ(wxT("Are you sure you want to send the Selected Video(s) to the recycle bin?"), answers.boxes[0].message);
        EXPECT_EQ(wxT("Confirm Delete"), answers.boxes[0].title);
        EXPECT_EQ(3u, list->GetCount());
    }
    {
        MessageAnswers answers(wxID_YES);
        page->DeleteVideos();
    }
    EXPECT_EQ(2u, list->GetCount());
    EXPECT_FALSE(wxFileExists(path));
    EXPECT_FALSE(database->HasVideoFile(path));
    // The desktop trash keeps deleted files in Trash/files under the user's data folder, so
    // XDG_DATA_HOME has to be set where this runs.
    const wxString trashed = wxString(wxGetenv(wxT("XDG_DATA_HOME"))) + wxT("/Trash/files/bin.avi");
    EXPECT_TRUE(wxFileExists(trashed)) << "in the trash, not gone";
    EXPECT_EQ(-1, list->GetCurrentIndex()) << "deleting in the middle leaves no current item";

    // Two videos remain, at 0 and 1. Deleting index 1 leaves index 0 as the last one, and that
    // becomes current.
    list->SetCurrentIndex(1);
    {
        MessageAnswers answers(wxID_YES);
        page->DeleteVideos();
    }
    EXPECT_EQ(0, list->GetCurrentIndex()) << "deleting the last makes the new last current";

    // The node is declared before the list built on it, so the list is destroyed first.
    WebSource web;
    ContentItemList webList(&web);
    webList.AddUnique(new CIVideo(wxT("https://videos.example/1")), true);
    webList.SetCurrentIndex(0);
    page->ShowNodeContent(&webList);
    // Even with Yes prepared, the single box must be the refusal and not the question, and the
    // video must still be listed.
    MessageAnswers answers(wxID_YES);
    page->DeleteVideos();
    ASSERT_EQ(1u, answers.boxes.size());
    EXPECT_EQ(wxT("You can not delete video(s) from YouTube."), answers.boxes[0].message);
    EXPECT_EQ(wxT("Delete Error"), answers.boxes[0].title);
    EXPECT_EQ(1u, webList.GetCount());
    // The list and its node are locals that end before TearDown runs, so the page has to drop them
    // here.
    page->ShowNodeContent(nullptr);
}

// A video whose file the trash refuses (its folder cannot be made) stays in the library, on disk and in
// the list, and the page names it; the one that went leaves the list.
TEST_F(VideoCommandsTest, DeleteKeepsListedWhatTheTrashRefused)
{
    ContentItemList* list = ImportClips({"stays.avi", "goes.avi"});
    ASSERT_EQ(2u, list->GetCount());
    page->Activate();
    page->ShowNodeContent(list);
    DrainGuiEvents();
    const wxString trash = wxString(wxGetenv(wxT("XDG_DATA_HOME"))) + wxT("/Trash");
    const wxString aside = trash + wxT(".aside");
    // A trash folder that exists already is renamed, not removed, so that what it holds can be put
    // back afterwards.
    if (wxFileName::DirExists(trash)) {
        ASSERT_TRUE(wxRenameFile(trash, aside));
    }
    // An ordinary file now has the name of the trash folder, so no folder can be created at or
    // below that path.
    wxFFile blocker(trash, wxT("w"));
    blocker.Close();

    // The order of the list is not assumed: the clip to keep is found by its name, and the other
    // one is the clip that goes.
    const wxString kept = list->GetItem(0)->path.EndsWith(wxT("stays.avi")) ? list->GetItem(0)->path : list->GetItem(1)->path;
    const wxString gone = list->GetItem(0)->path == kept ? list->GetItem(1)->path : list->GetItem(0)->path;
    wxRemoveFile(gone);  // already gone: nothing for the trash to refuse
    // With no current item, the two selection flags alone decide what is deleted.
    list->SetCurrentIndex(-1);
    list->GetItem(0)->selected = true;
    list->GetItem(1)->selected = true;
    MessageAnswers answers(wxID_YES);
    page->DeleteVideos();
    // The trash is put back before the results are checked, because a failing ASSERT leaves the
    // test at once and would leave the blocking file behind for later tests.
    wxRemoveFile(trash);
    if (wxFileName::DirExists(aside)) {
        ASSERT_TRUE(wxRenameFile(aside, trash));
    }

    ASSERT_EQ(1u, list->GetCount());
    EXPECT_EQ(kept, list->GetItem(0)->path);
    EXPECT_TRUE(wxFileExists(kept));
    EXPECT_TRUE(database->HasVideoFile(kept));
    EXPECT_FALSE(database->HasVideoFile(gone));
    // The first box is the confirmation and the second the report, which must name the kept video
    // and not the one whose file was already gone.
    ASSERT_EQ(2u, answers.boxes.size());
    EXPECT_EQ(wxT("These videos could not be deleted:\n") + kept, answers.boxes[1].message);
    EXPECT_EQ(wxT("Delete Error"), answers.boxes[1].title);
}

TEST_F(VideoCommandsTest, DetailsListTheDayTheVideoEnteredTheLibrary)
{
    ContentItemList* list = ImportClips({"listed.avi"});
    page->Activate();
    DrainGuiEvents();
    page->ShowNodeContent(list);
    page->ShowView(6232);
    DrainGuiEvents();
    // View 6232 must be the details view before its cells are read.
    ASSERT_EQ(page->GetDetailsView(), page->GetCurrentView());
    DetailsVideoControl* details = page->GetDetailsView();
    ASSERT_EQ(6, details->GetNumberCols());
    const wxString headings[] = {wxT(""), wxT("File name"), wxT("Size"), wxT("Type"), wxT("Date taken"), wxT("Source")};
    for (int col = 0; col < 6; ++col)
        EXPECT_EQ(headings[col], details->GetColLabelValue(col)) << col;
    // The cast gives null for an item that is not a CIVideo, so the next line checks the pointer
    // before the date.
    const CIVideo* video = dynamic_cast<const CIVideo*>(list->GetItem(0));
    ASSERT_TRUE(video && video->date.IsValid());
    EXPECT_EQ(wxT("listed.avi"), details->GetCellValue(0, 1));
    EXPECT_EQ(wxT("avi"), details->GetCellValue(0, 3));
    // %x writes the date in the current locale's form. Formatting the expected value the same way
    // keeps the check valid in any locale.
    EXPECT_EQ(video->date.Format(wxT("%x")), details->GetCellValue(0, 4));
    EXPECT_FALSE(page->GetPlayback().currentVideo && page->GetPlayerState() == wxMEDIASTATE_PLAYING);
    Screenshot(wxT("video_details.png"));
}

TEST_F(VideoCommandsTest, WebVideosOpenAnEscapedLocalPageAndOthersLeaveTheBrowserEmpty)
{
    WebSource web;
    ContentItemList webList(&web);
    // The first address holds an ampersand, a quote and angle brackets, which would break out of
    // an HTML attribute if written as they are. The second is a script and not a web address.
    webList.AddUnique(new CIVideo(wxT("https://videos.example/watch?v=1&t=\"<script>")), true);
    webList.AddUnique(new CIVideo(wxT("javascript:alert(1)")), true);
    for (size_t i = 0; i < webList.GetCount(); ++i)
        webList.GetItem(static_cast<long>(i))->ownerNode = &web;
    ShowSingle(&webList);
    SingleVideoControl* single = page->GetSingleView();
    EXPECT_TRUE(single->GetBrowser()->IsShown());
    EXPECT_FALSE(single->GetPlayer()->IsShown());
    EXPECT_EQ(wxT("file://") + single->GetPageFilePath(), single->GetBrowserAddress());
    wxString html;
    ASSERT_TRUE(wxFFile(single->GetPageFilePath()).ReadAll(&html));
    // Each special character must appear as its entity, so the ampersand before t becomes &amp;
    // and the quote becomes &quot;. The two checks after this make sure that neither the raw tag
    // nor the ZK_URL marker is left in the page.
    EXPECT_NE(wxNOT_FOUND, html.Find(wxT("https://videos.example/watch?v=1&amp;t=&quot;&lt;script&gt;")));
    EXPECT_EQ(wxNOT_FOUND, html.Find(wxT("<script>")));
    EXPECT_EQ(wxNOT_FOUND, html.Find(wxT("<ZK_URL>")));
    struct stat info {};
    ASSERT_EQ(0, stat(single->GetPageFilePath().utf8_str(), &info));
    // The mask drops the file type bits from st_mode. What remains must be 0600, so that only the
    // owner can read or write the page.
    EXPECT_EQ(0600u, info.st_mode & 0777);
    EXPECT_TRUE(wxFileName(single->GetPageFilePath()).GetFullName().StartsWith(wxT("ZKVID")));

    single->ShowNext();
    EXPECT_TRUE(single->GetBrowserAddress().empty()) << "a script address never reaches the browser";
    page->ShowNodeContent(nullptr);
}

TEST_F(VideoCommandsTest, FullScreenReturnsInTheModeItsToolOrKeyAsks)
{
    ContentItemList* list = ImportClips({"wide.avi"});
    ShowSingle(list);
    ASSERT_TRUE(Loaded());
    VideoPlayer* player = Player();
    wxWindow* home = player->GetParent();
    ASSERT_FALSE(player->IsFitMode()) << "a clip smaller than the view starts at its own size";

    // One round of full screen. A nonzero id ends it with that tool button, an id of 0 with the
    // key; fitAfter is the mode expected once the player is back.
    struct Step { int id; int key; bool fitAfter; };
    // Fit in full screen comes back fitted; Escape keeps that; actual size comes back at actual size.
    const Step steps[] = {{kFitId, 0, true}, {0, WXK_ESCAPE, true}, {kActualSizeId, 0, false}};
    // The rounds build on each other. Escape expects fit mode only because the round before left
    // the player fitted, so changing the order changes the expected values.
    for (const Step& step : steps) {
        bool sawDialog = false;
        // The timer does the checking and the closing, because it also fires while the dialog runs
        // an event loop of its own. It is its own event handler, and the locals its lambda refers
        // to live until the round is over.
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // A tick that comes before the dialog exists does nothing, and the next one, 300 ms
            // later, tries again.
            FullscreenVideoControl* dialog = player->GetFullscreenDialog();
            if (!dialog)
                return;
            // In full screen the player itself is moved into the dialog, so its parent tells where
            // it is.
            sawDialog = player->GetParent() == dialog && player->IsFullScreen();
            Screenshot(wxT("video_fullscreen.png"));
            if (step.id) {
                wxQueueEvent(player, new wxCommandEvent(wxEVT_BUTTON, step.id));
            } else {
                wxKeyEvent* key = new wxKeyEvent(wxEVT_KEY_DOWN);
                key->m_keyCode = step.key;
                wxQueueEvent(player, key);
            }
            // Stopped after the first tick that found the dialog, so that only one closing event
            // is sent.
            timer.Stop();
        });
        timer.Start(300);
        wxQueueEvent(player, new wxCommandEvent(wxEVT_BUTTON, kFullScreenId));
        // The player is not in full screen before the queued click is handled either. Without
        // sawDialog the wait would end at once.
        ASSERT_TRUE(
            PumpUntil([&] { return sawDialog && !player->IsFullScreen(); }, "the dialog and the end of full screen"));
        DrainGuiEvents();
        EXPECT_EQ(home, player->GetParent()) << "the player comes home";
        EXPECT_EQ(step.fitAfter, player->IsFitMode()) << step.id << " " << step.key;
    }
}

TEST_F(VideoCommandsTest, BadClipsStayUnloadedWithoutHarm)
{
    const wxString folder = GuiTestRoot() + wxT("/clips/");
    const wxString good = MakeClip(wxT("good.avi"), "320x240", 1, "-c:v mjpeg -c:a pcm_s16le");
    wxFFile whole(good);
    std::vector<char> bytes(whole.Length());
    whole.Read(bytes.data(), bytes.size());
    // Keeps the first eighth of a valid clip, so the file starts correctly and then breaks off.
    wxFFile(folder + wxT("truncated.avi"), wxT("wb")).Write(bytes.data(), bytes.size() / 8);
    wxFFile(folder + wxT("empty.avi"), wxT("wb")).Close();
    wxImage picture(64, 48);
    // A JPEG picture under a video's file name, so the extension promises what the content does
    // not hold.
    picture.SaveFile(folder + wxT("picture.avi"), wxBITMAP_TYPE_JPEG);
    const wxString tiny = MakeClip(wxT("tiny.avi"), "1x1", 1, "-c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le");
    const wxString large = MakeClip(wxT("large.mp4"), "3840x2160", 1, "-c:v mpeg4 -q:v 20 -c:a aac");
    const wxString sound = GuiTestRoot() + wxT("/clips/sound.mp3");
    std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440 -t 1 \"" + sound.utf8_string() + "\"").c_str());

    WebSource unused;
    ContentItemList list;
    for (const wxString& path : {folder + wxT("truncated.avi"), folder + wxT("empty.avi"), folder + wxT("picture.avi"),
                                 tiny, large, sound}) {
        CIVideo* video = new CIVideo(path);
        video->duration = 1;
        list.AddUnique(video, true);
    }
    ShowSingle(&list);
    VideoPlayer* player = Player();
    for (long i = 0; i < static_cast<long>(list.GetCount()); ++i) {
        // ShowNext moves on by one, so the index is first set to the one before: for clip 3 it is
        // set to 2. The first clip is already on show and needs no move.
        list.SetCurrentIndex(i == 0 ? 0 : i - 1);
        if (i > 0)
            page->GetSingleView()->ShowNext();
        ASSERT_EQ(i, list.GetCurrentIndex());
        const wxString name = wxFileName(list.GetItem(i)->path).GetFullName();
        const auto loaded = [&] { return page->GetPlayback().loadState == VIDEO_LOADED; };
        // Clips 3 to 5 are sound and get the full wait. Clips 0 to 2 get three seconds, since for
        // them not loading is an accepted end.
        if (i > 2)
            PumpUntil(loaded, name.utf8_string() + " to load");
        else  // these may rightly stay unloaded
            testwait::PollUntil(loaded, PumpAndRest, std::chrono::seconds(3));
        const int state = page->GetPlayback().loadState;
        std::printf("%s: load state %d\n", static_cast<const char*>(name.utf8_str()), state);
        // Clip 0, the truncated one, is left out on purpose: its first eighth may or may not be
        // enough to load, so either state passes.
        if (i == 1 || i == 2) {
            EXPECT_NE(VIDEO_LOADED, state) << name << " is refused";
        } else if (i > 2) {
            EXPECT_EQ(VIDEO_LOADED, state) << name << " plays";
        }
        // A clip that is not loaded must keep its loading text, and pressing Play must not start
        // it.
        if (state != VIDEO_LOADED) {
            EXPECT_TRUE(player->GetTimeText().StartsWith(wxT("Loading..."))) << name;
            wxQueueEvent(player, new wxCommandEvent(wxEVT_BUTTON, kPlayId));
            DrainGuiEvents();
            EXPECT_NE(wxMEDIASTATE_PLAYING, page->GetPlayerState()) << name;
        }
    }
}
