// Pictures in the movie and its preview: turned upright as the photo's Exif Orientation says, fitted with
// their shape kept and centred on the project's "Movie background color"; ImageMagick's -auto-orient is
// the independent judge of what upright is. And a text slide being typed is previewed from its drawing,
// without writing its JPEG at every keystroke.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/wxsqlite3.h>

#include "app/common/ExifOrientation.h"
#include "library/ContentItem.h"
#include "library/MediaDatabase.h"
#include "movie/MMContentItems.h"
#include "movie/MMProject.h"
#include "movie/MMProjectRendererMSW.h"
#include "movie/MovieMaker.h"
#include "platform/timeline/PictureFit.h"
#include "platform/timeline/PreviewEngine.h"
#include "platform/timeline/Timeline.h"
#include "tests/movie/MovieTestEnvironment.h"
#include "tests/movie/MovieTestMedia.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PumpUntil.h"

namespace {

const wxColour kTopLeft(220, 30, 30), kTopRight(30, 200, 60), kBottomLeft(30, 40, 220), kBottomRight(240, 240, 240);
const wxColour kBackground(250, 200, 0);

// The TIFF block of an Exif marker holding only the Orientation, little-endian.
std::vector<unsigned char> ExifWithOrientation(int orientation)
{
    return {'E', 'x', 'i', 'f', 0, 0,
            'I', 'I', 42, 0, 8, 0, 0, 0,                                    // header, first directory at 8
            1, 0,                                                           // one entry
            0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<unsigned char>(orientation), 0, 0, 0,  // Orientation, SHORT
            0, 0, 0, 0};                                                    // no next directory
}

// Four flat quadrants, stored as given, with an Exif Orientation when it is not 0.
void WriteQuadrantPhoto(const wxString& path, int width, int height, int orientation)
{
    wxImage image(width, height);
    const int w = width / 2, h = height / 2;
    image.SetRGB(wxRect(0, 0, w, h), kTopLeft.Red(), kTopLeft.Green(), kTopLeft.Blue());
    image.SetRGB(wxRect(w, 0, width - w, h), kTopRight.Red(), kTopRight.Green(), kTopRight.Blue());
    image.SetRGB(wxRect(0, h, w, height - h), kBottomLeft.Red(), kBottomLeft.Green(), kBottomLeft.Blue());
    image.SetRGB(wxRect(w, h, width - w, height - h), kBottomRight.Red(), kBottomRight.Green(), kBottomRight.Blue());
    image.SetOption(wxT("quality"), 95);
    ASSERT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_JPEG));
    if (orientation == 0)
        return;
    wxFFile in(path, wxT("rb"));
    std::vector<unsigned char> bytes(static_cast<size_t>(in.Length()));
    ASSERT_EQ(in.Read(bytes.data(), bytes.size()), bytes.size());
    in.Close();
    const std::vector<unsigned char> payload = ExifWithOrientation(orientation);
    const size_t length = payload.size() + 2;
    std::vector<unsigned char> marker = {0xFF, 0xE1, static_cast<unsigned char>(length >> 8),
                                         static_cast<unsigned char>(length & 0xFF)};
    marker.insert(marker.end(), payload.begin(), payload.end());
    bytes.insert(bytes.begin() + 2, marker.begin(), marker.end());
    wxFFile out(path, wxT("wb"));
    ASSERT_EQ(out.Write(bytes.data(), bytes.size()), bytes.size());
}

// The photo as ImageMagick stands it upright.
wxImage AutoOriented(const wxString& path)
{
    const wxString upright = path + wxT(".upright.png");
    wxArrayString output, errors;
    EXPECT_EQ(0, wxExecute(wxT("convert ") + path + wxT(" -auto-orient ") + upright, output, errors, wxEXEC_SYNC));
    wxImage image(upright, wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(image.IsOk()) << upright.utf8_string();
    return image;
}

wxColour At(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// The picture at the quarter points of a fitted area agrees with the judge's upright photo there.
void ExpectUprightIn(const wxImage& frame, const wxRect& area, const wxImage& upright, const std::string& what)
{
    for (const double fx : {0.25, 0.75})
        for (const double fy : {0.25, 0.75}) {
            const wxColour shown = At(frame, area.x + static_cast<int>(area.width * fx),
                                      area.y + static_cast<int>(area.height * fy));
            const wxColour expected = At(upright, static_cast<int>(upright.GetWidth() * fx),
                                         static_cast<int>(upright.GetHeight() * fy));
            EXPECT_TRUE(Near(shown, expected, 24))
                << what << " at " << fx << "," << fy << ": " << shown.GetAsString().utf8_string() << " for "
                << expected.GetAsString().utf8_string();
        }
}

class MovieFramingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = MovieMediaFolder() + wxT("/framing");
        wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    }
    static wxString folder;
};

wxString MovieFramingTest::folder;

}  // namespace

TEST_F(MovieFramingTest, EveryOrientationTurnsAsImageMagickTurnsIt)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const wxString path = folder + wxString::Format(wxT("/turn%d.jpg"), orientation);
        WriteQuadrantPhoto(path, 120, 80, orientation);
        EXPECT_EQ(ReadPhotoOrientation(path), static_cast<unsigned>(orientation));
        const wxImage upright = AutoOriented(path);
        const wxImage turned = TurnUpright(wxImage(path, wxBITMAP_TYPE_JPEG), ReadPhotoOrientation(path));
        ASSERT_EQ(turned.GetSize(), upright.GetSize());
        ExpectUprightIn(turned, wxRect(turned.GetSize()), upright, "turned");
    }
    // No Exif, another file type, a missing file: as stored.
    const wxString plain = folder + wxT("/plain.jpg");
    WriteQuadrantPhoto(plain, 40, 20, 0);
    EXPECT_EQ(ReadPhotoOrientation(plain), kExifOrientationUpright);
    EXPECT_EQ(ReadPhotoOrientation(folder + wxT("/none.jpg")), kExifOrientationUpright);
    // A value outside 1-8 counts as upright.
    const wxString odd = folder + wxT("/odd.jpg");
    WriteQuadrantPhoto(odd, 40, 20, 9);
    EXPECT_EQ(ReadPhotoOrientation(odd), kExifOrientationUpright);
}

TEST_F(MovieFramingTest, APictureFitsWithItsShapeKeptAndCentred)
{
    struct Case {
        int width, height;
        double pixelAspect;
        int orientation;
        int frameWidth, frameHeight;
        qntimeline::FittedPicture expected;  // width, height, left, top, stored width, stored height
    };
    const Case cases[] = {
        // A camera portrait: 300 x 200 stored, 200 x 300 upright; 480 / 300 = 1.6 -> 320 x 480 at 160.
        {300, 200, 1.0, 6, 640, 480, {320, 480, 160, 0, 480, 320}},
        // 2 : 1 landscape: 640 / 400 = 1.6 -> 640 x 320 at 80 from the top.
        {400, 200, 1.0, 1, 640, 480, {640, 320, 0, 80, 640, 320}},
        // The frame's own shape fills it, enlarged.
        {160, 120, 1.0, 1, 640, 480, {640, 480, 0, 0, 640, 480}},
        // Wide pixels: 720 x 576 at 16:15 shows as 768 x 576, which is 4 : 3.
        {720, 576, 16.0 / 15.0, 1, 640, 480, {640, 480, 0, 0, 640, 480}},
        // A portrait into full HD: 1080 / 300 = 3.6 -> 720 x 1080 at (1920 - 720) / 2 = 600.
        {300, 200, 1.0, 8, 1920, 1080, {720, 1080, 600, 0, 1080, 720}},
    };
    for (const Case& c : cases) {
        const qntimeline::FittedPicture fit =
            qntimeline::FitPicture(c.width, c.height, c.pixelAspect, c.orientation, c.frameWidth, c.frameHeight);
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " o" << c.orientation);
        EXPECT_EQ(fit.width, c.expected.width);
        EXPECT_EQ(fit.height, c.expected.height);
        EXPECT_EQ(fit.left, c.expected.left);
        EXPECT_EQ(fit.top, c.expected.top);
        EXPECT_EQ(fit.storedWidth, c.expected.storedWidth);
        EXPECT_EQ(fit.storedHeight, c.expected.storedHeight);
    }
}

TEST_F(MovieFramingTest, PortraitsStandUprightOnTheBackgroundInTheMovieAndThePreview)
{
    const wxString portrait = folder + wxT("/portrait.jpg");
    const wxString wide = folder + wxT("/wide.jpg");
    WriteQuadrantPhoto(portrait, 300, 200, 6);
    WriteQuadrantPhoto(wide, 400, 200, 0);
    const wxImage uprightPortrait = AutoOriented(portrait);
    ASSERT_EQ(uprightPortrait.GetSize(), wxSize(200, 300));
    const wxImage uprightWide = AutoOriented(wide);

    MMProject project;
    project.SetBGColor(kBackground);
    for (const wxString& path : {portrait, wide}) {
        auto* photo = new MMCIPhoto(new CIPhoto(path));
        photo->Duration = 2;
        project.frames->Insert(photo, -1);
        project.frames->Insert(new MMCITransition(), -1);
    }
    MMProjectRendererMSW renderer;
    const wxString movie = folder + wxT("/upright.avi");
    renderer.RenderToFile(&project, movie);

    // The portrait: 320 x 480 at x 160, yellow to either side.
    const wxImage first = MovieFrameAt(movie, 1.0);
    ASSERT_TRUE(first.IsOk());
    ExpectUprightIn(first, wxRect(160, 0, 320, 480), uprightPortrait, "portrait in the movie");
    for (const wxPoint bar : {wxPoint(60, 240), wxPoint(580, 240)})
        EXPECT_TRUE(Near(At(first, bar.x, bar.y), kBackground, 16)) << At(first, bar.x, bar.y).GetAsString();
    // The wide photo: 640 x 320 at y 80, yellow above and below.
    const wxImage second = MovieFrameAt(movie, 3.0);
    ASSERT_TRUE(second.IsOk());
    ExpectUprightIn(second, wxRect(0, 80, 640, 320), uprightWide, "wide photo in the movie");
    for (const wxPoint bar : {wxPoint(320, 30), wxPoint(320, 450)})
        EXPECT_TRUE(Near(At(second, bar.x, bar.y), kBackground, 16)) << At(second, bar.x, bar.y).GetAsString();

    // The preview places the portrait the same way in its window: 320 x 240 -> 160 x 240 at 80.
    MMRenderItem record(project.frames->Item(0));
    qntimeline::Timeline timeline;
    auto& video = timeline.AddGroup(qntimeline::MediaKind::Video);
    auto& audio = timeline.AddGroup(qntimeline::MediaKind::Audio);
    timeline.background = {250, 200, 0};
    MMProjectRendererMSW::AddItemToTimeline(video, audio, record, 0, true);
    qntimeline::PreviewEngine preview(std::move(timeline));
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(preview.Picture(320, 240, rgb));
    wxImage shown(320, 240, rgb.data(), true);
    ExpectUprightIn(shown, wxRect(80, 0, 160, 240), uprightPortrait, "portrait in the preview");
    EXPECT_TRUE(Near(At(shown, 30, 120), kBackground, 2));
    EXPECT_TRUE(Near(At(shown, 290, 120), kBackground, 2));
}

// The slide is typed key by key: the preview follows from the drawing, and the JPEG is written once, by the
// movie that needs it.
TEST_F(MovieFramingTest, TypingATextSlideWritesNoFileUntilTheMovieNeedsIt)
{
    {
        MediaDatabase probe;
        probe.Prepare();
        if (wxFileName::FileExists(probe.GetUserPath()))
            wxRemoveFile(probe.GetUserPath());
    }
    MediaDatabase database;
    ASSERT_TRUE(database.Open());
    database.GetConnection()->ExecuteUpdate(
        wxT("INSERT INTO MMProjects (ID, Name, DimensionX, DimensionY) VALUES (1, 'Slides', 640, 480)"));
    MessageBoxRecorder boxes(wxID_OK);
    auto* window = new MovieMaker(nullptr);
    window->Show();
    DrainGuiEvents();
    ASSERT_TRUE(window->GetProject());
    wxCommandEvent add(wxEVT_BUTTON, MM_ADD_TEXT_ID);
    window->GetEventHandler()->ProcessEvent(add);
    DrainGuiEvents();
    auto* slide = static_cast<MMCIText*>(window->GetProject()->frames->Item(0));
    slide->SetBGColor(wxColour(20, 40, 200));
    auto* box = static_cast<wxTextCtrl*>(window->FindWindow(MM_SLIDE_TEXT_ID));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(window->FindWindow(MM_TEXT_PANEL_ID)->IsShown());
    const wxString typed = wxT("Summer 2026");
    for (size_t n = 1; n <= typed.length(); ++n) {
        box->SetValue(typed.Left(n));
        DrainGuiEvents();
    }
    EXPECT_EQ(slide->text, typed);
    EXPECT_TRUE(slide->fileName.empty()) << "a keystroke wrote " << slide->fileName.utf8_string();
    EXPECT_TRUE(slide->saveNeeded);
    EXPECT_EQ(slide->image.GetSize(), wxSize(640, 480)) << "the preview drew the slide";

    const wxString movie = folder + wxT("/slide.avi");
    ASSERT_TRUE(window->SaveMovieTo(movie));
    ASSERT_TRUE(PumpUntil([&] { return !window->IsRenderingMovie(); }, "the movie render to end", testwait::kLongWorkLimit));
    EXPECT_FALSE(slide->fileName.empty());
    EXPECT_TRUE(wxFileName::FileExists(slide->fileName));
    EXPECT_FALSE(slide->saveNeeded);
    const wxImage frame = MovieFrameAt(movie, 1.0);
    ASSERT_TRUE(frame.IsOk());
    EXPECT_TRUE(Near(At(frame, 3, 3), wxColour(20, 40, 200), 16));
    window->Destroy();
    DrainGuiEvents();
    wxTheApp->ProcessIdle();
    for (const auto& b : boxes.boxes)
        ADD_FAILURE() << b.title.utf8_string() << ": " << b.message.utf8_string();
}
