// The select-and-crop window as a real window over JPEG photos: the answers it sends, the prepared photo it
// writes (rotated, flipped, cropped, at full resolution), the zoom, the crop clipped to the photo, the
// output names claimed without overwriting, and the shaped PNG of the scrapbook mode.
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/frame.h>

#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "projects/ScrapBookCropView.h"
#include "projects/ZKOpenCropDlg.h"
#include "tests/projects/ProjectsTestSupport.h"
#include "tests/support/ButtonClick.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "ui/SkinControlRows.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKSlider.h"
#include "views/ThumbnailStrip.h"

namespace {

// Opens the dialog over two generated photos, 640x480 and 300x400, and judges it by its working
// image, by the files left in a temporary folder and by the texts of its EVT_CROP_DONE events,
// which the owner frame gathers in answers. The tests act through button clicks or direct calls
// and run Drain before they read answers. Cancelling sends one empty text, while a successful save
// sends the path and then an empty one. One dialog is held at a time, and TearDown deletes it
// before the frame that owns it.
class CropDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        owner = new wxFrame(nullptr, wxID_ANY, wxT("Maker"), wxPoint(0, 0), wxSize(300, 200));
        owner->Bind(EVT_CROP_DONE, [this](wxCommandEvent& event) { answers.push_back(event.GetString()); });
        owner->Show();
        images = MakeTempFolder(wxT("images"));
        source.Add({640, 480, ""});
        source.Add({300, 400, ""});
    }
    void TearDown() override
    {
        delete dialog;
        owner->Destroy();
        Drain();
    }
    // Overwrites the dialog pointer without deleting the old dialog, so a test that opens a second
    // one has to delete the first itself. An empty folder argument means images.
    ZKOpenCropDlg* Open(bool shaped, const wxString& folder = wxString())
    {
        dialog = new ZKOpenCropDlg(owner, folder.empty() ? images : folder, shaped, source.list,
                                   shaped ? wxT("Scrapbook SelectImage") : wxT("Stickers SelectImage"));
        EXPECT_TRUE(dialog->IsCreated());
        DisposeWizardFrame(dialog);
        Drain();
        return dialog;
    }
    // Returns bare names, not paths. GetFirst without flags also reports subfolders and hidden
    // files, so an empty result means that nothing at all was left behind.
    std::vector<wxString> FilesIn(const wxString& folder)
    {
        std::vector<wxString> names;
        wxDir dir(folder);
        wxString name;
        for (bool more = dir.GetFirst(&name); more; more = dir.GetNext(&name))
            names.push_back(name);
        return names;
    }

    PhotoSource source;
    wxFrame* owner = nullptr;
    ZKOpenCropDlg* dialog = nullptr;
    wxString images;
    std::vector<wxString> answers;
};

}  // namespace

TEST_F(CropDialogTest, PreparedPhotoIsWrittenAtFullResolutionAndAnswered)
{
    Open(false);
    EXPECT_EQ(wxT("Select image (2 photos)"), dialog->GetTitle());
    ASSERT_TRUE(dialog->GetWorkingImage().IsOk());
    EXPECT_EQ(wxSize(640, 480), dialog->GetWorkingImage().GetSize());
    // The zoom fits the photo into the view, never enlarging; the slider shows it.
    EXPECT_GT(dialog->GetZoom(), 0.0f);
    EXPECT_LE(dialog->GetZoom(), 1.0f);
    ASSERT_NE(nullptr, dialog->GetZoomSlider());
    // The slider counts percent away from full size, cut towards zero: a zoom of 0.75 stands at
    // -25.
    EXPECT_EQ(static_cast<int>((dialog->GetZoom() - 1.0f) * 100.0f), dialog->GetZoomSlider()->GetValue());
    ASSERT_NE(nullptr, dialog->GetOkButton());
    EXPECT_FALSE(dialog->GetOkButton()->IsDisabledLook());
    Screenshot(wxT("crop-dialog-plain"));

    // wxImage objects share pixel data when assigned; Copy gives the test pixels of its own to
    // compare with after the dialog's edits.
    const wxImage before = dialog->GetWorkingImage().Copy();
    ClickButton(dialog, ZKOpenCropDlg::kRotateRightId);
    EXPECT_EQ(wxSize(480, 640), dialog->GetWorkingImage().GetSize());
    // The left turn undoes the right one, so the flip below starts from the opening picture.
    ClickButton(dialog, ZKOpenCropDlg::kRotateLeftId);
    ClickButton(dialog, ZKOpenCropDlg::kFlipHorizontalId);
    const wxImage mirrored = before.Mirror(true);
    EXPECT_EQ(0, memcmp(mirrored.GetData(), dialog->GetWorkingImage().GetData(), 640 * 480 * 3));
    ClickButton(dialog, ZKOpenCropDlg::kFlipHorizontalId);
    ClickButton(dialog, ZKOpenCropDlg::kFlipVerticalId);
    const wxImage flipped = before.Mirror(false);
    EXPECT_EQ(0, memcmp(flipped.GetData(), dialog->GetWorkingImage().GetData(), 640 * 480 * 3));
    // Leaves the photo on its side, so that the 480x640 file read back below proves that the edits
    // reach the file.
    ClickButton(dialog, ZKOpenCropDlg::kRotateRightId);

    ClickButton(dialog, ZKOpenCropDlg::kOkId);
    Drain();
    ASSERT_EQ(2u, answers.size());
    EXPECT_TRUE(answers[1].empty());
    const wxString path = answers[0];
    EXPECT_EQ(dialog->GetOutputPath(), path);
    EXPECT_TRUE(path.StartsWith(images + wxT("/SBImage")));
    EXPECT_TRUE(path.EndsWith(wxT(".jpg")));
    wxImage written;
    ASSERT_TRUE(written.LoadFile(path, wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(wxSize(480, 640), written.GetSize());
    EXPECT_EQ(1u, FilesIn(images).size());
}

TEST_F(CropDialogTest, CancelAndCloseBoxAnswerEmptyAndWriteNothing)
{
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox);
        answers.clear();
        Open(false);
        if (closeBox)
            dialog->Close(false);
        else
            ClickButton(dialog, ZKOpenCropDlg::kCancelId);
        Drain();
        EXPECT_EQ(std::vector<wxString>{wxString()}, answers);
        EXPECT_TRUE(FilesIn(images).empty());
        // The next round's Open would lose this dialog, and TearDown would delete it a second time
        // if the pointer kept its value.
        delete dialog;
        dialog = nullptr;
    }
}

TEST_F(CropDialogTest, ZoomSliderScalesTheShownPhoto)
{
    Open(false);
    // Zoom is 1 + value / 100 and the shown width is 640 times that, cut and not rounded: 99 gives
    // 1.99 and 1273.6, shown as 1273; -99 gives 6.4, shown as 6.
    const struct {
        int value;
        float zoom;
        int shownWidth;
    } cases[] = {{-99, 0.01f, 6}, {0, 1.0f, 640}, {99, 1.99f, 1273}, {-50, 0.5f, 320}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        dialog->SetZoomValue(c.value);
        EXPECT_NEAR(c.zoom, dialog->GetZoom(), 1e-5);
        EXPECT_EQ(c.shownWidth, dialog->GetView()->GetPhoto().GetWidth());
    }
}

TEST_F(CropDialogTest, CropIsConvertedToPhotoPixelsAndClippedToThePhoto)
{
    Open(false);
    // At half size the photo is centred in the view.
    dialog->SetZoomValue(-50);
    dialog->StartCrop();
    ASSERT_TRUE(dialog->IsCropping());
    EXPECT_TRUE(dialog->GetOkButton()->IsDisabledLook());
    EXPECT_FALSE(dialog->GetThumbnailStrip()->IsEnabled());
    EXPECT_FALSE(dialog->GetZoomSlider()->IsEnabled());
    const wxPoint offsets = dialog->GetView()->GetOffsets();
    // The rectangle is in view coordinates, so the photo's offset is added. At zoom 0.5 one view
    // pixel stands for two photo pixels, which makes 100x50 here a crop of 200x100.
    dialog->GetCropControl().crop = wxRect(offsets.x + 40, offsets.y + 20, 100, 50);
    dialog->FinishCrop();
    EXPECT_FALSE(dialog->IsCropping());
    EXPECT_FALSE(dialog->GetOkButton()->IsDisabledLook());
    EXPECT_TRUE(dialog->GetZoomSlider()->IsEnabled());
    EXPECT_EQ(wxSize(200, 100), dialog->GetWorkingImage().GetSize());

    // A rectangle reaching beyond the photo is cut at its edges.
    dialog->SetZoomValue(0);
    dialog->StartCrop();
    // Read anew, because the photo is now 200x100 and shown at full size, so the earlier offsets
    // no longer hold.
    const wxPoint at = dialog->GetView()->GetOffsets();
    // From column 150 of 200 and row 60 of 100 only 50 columns and 40 rows remain, whatever the
    // rectangle asks for.
    dialog->GetCropControl().crop = wxRect(at.x + 150, at.y + 60, 300, 200);
    dialog->FinishCrop();
    EXPECT_EQ(wxSize(50, 40), dialog->GetWorkingImage().GetSize());

    // An abandoned crop changes nothing.
    dialog->StartCrop();
    dialog->AbandonCrop();
    EXPECT_FALSE(dialog->IsCropping());
    EXPECT_EQ(wxSize(50, 40), dialog->GetWorkingImage().GetSize());
}

TEST_F(CropDialogTest, OutputNamesAreClaimedAndNeverOverwritten)
{
    std::srand(7);
    const wxString first = ZKOpenCropDlg::ClaimOutputPath(images, wxT("jpg"));
    // The same seed makes std::rand repeat its numbers, so a name drawn from them comes up again
    // and the second claim has to step aside for the file of the first.
    std::srand(7);
    const wxString second = ZKOpenCropDlg::ClaimOutputPath(images, wxT("jpg"));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    // Nothing has been saved yet: the claim itself creates the file, and that holds the name.
    EXPECT_TRUE(wxFileExists(first));
    EXPECT_TRUE(wxFileExists(second));
    EXPECT_TRUE(ZKOpenCropDlg::ClaimOutputPath(images + wxT("/missing"), wxT("jpg")).empty());

    // A folder that cannot take the file: the message, an empty answer.
    Open(false, images + wxT("/missing"));
    MessageBoxRecorder recorder;
    dialog->Save();
    Drain();
    ASSERT_EQ(1u, recorder.boxes.size());
    EXPECT_EQ(wxT("Error saving file"), recorder.boxes[0].message);
    EXPECT_EQ(wxT("Error"), recorder.boxes[0].title);
    ASSERT_FALSE(answers.empty());
    EXPECT_TRUE(answers[0].empty());
}

TEST_F(CropDialogTest, ShapedModeWritesThePhotoUnderTheShape)
{
    Open(true);
    ASSERT_TRUE(dialog->GetOkButton()->IsDisabledLook());
    EXPECT_EQ(nullptr, dialog->FindWindow(ZKOpenCropDlg::kCropId));
    EXPECT_NE(nullptr, dialog->FindWindow(ZKOpenCropDlg::kShapesId));

    // Without a shape the save fails with the message.
    {
        MessageBoxRecorder recorder;
        dialog->Save();
        Drain();
        ASSERT_EQ(1u, recorder.boxes.size());
        EXPECT_EQ(wxT("Error saving file"), recorder.boxes[0].message);
        ASSERT_EQ(2u, answers.size());
        EXPECT_TRUE(answers[0].empty());
        // A failed save must not leave a claimed but empty file in the folder.
        EXPECT_TRUE(FilesIn(images).empty());
    }
    answers.clear();

    const wxString shapes = MakeTempFolder(wxT("shapes"));
    const wxImage shape = EllipseShape(120, 90);
    WritePng(shapes + wxT("/oval.png"), shape);
    dialog->ChooseShape(shapes + wxT("/oval.png"));
    EXPECT_FALSE(dialog->GetOkButton()->IsDisabledLook());
    Screenshot(wxT("crop-dialog-shaped"));
    dialog->GetView()->SetCropPosition(wxPoint(10, 10));
    ClickButton(dialog, ZKOpenCropDlg::kOkId);
    Drain();
    ASSERT_EQ(2u, answers.size());
    ASSERT_TRUE(answers[0].EndsWith(wxT(".png")));
    wxImage written;
    ASSERT_TRUE(written.LoadFile(answers[0], wxBITMAP_TYPE_PNG));
    ASSERT_EQ(wxSize(120, 90), written.GetSize());
    ASSERT_TRUE(written.HasAlpha());
    // The written alpha is the shape's turned round: 255 in the shape becomes 0 and 0 becomes 255.
    // Mismatches are counted, so that a wrong mask gives one failure and not up to 10800.
    int mismatches = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            if (written.GetAlpha(x, y) != 255 - shape.GetAlpha(x, y))
                ++mismatches;
    EXPECT_EQ(0, mismatches);
}
