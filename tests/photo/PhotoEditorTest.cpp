// The photo editor as a real window over JPEG files of a local source: opening, zoom, the tools, saving
// without losing the original, the save question, and the resize dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <wx/dcmemory.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include "app/common/MarkedJpegImage.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "photo/ImageAdjuster.h"
#include "photo/ResizeImageDlg.h"
#include "photo/VynImageEdit.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "VynTestPaths.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapButton.h"
#include "ui/ZKSlider.h"
#include "ui/wxIntTextCtrl.h"
#include "ui/wxScrolledBitmap.h"
#include "views/ThumbnailStrip.h"

namespace {

// Each test gets its own photo source and owner window. The editor pointer is null as long as no
// window is open, and a test that destroys the editor itself must set it back to null.
class EditorTest : public testing::Test
{
protected:
    void SetUp() override { owner = new wxFrame(nullptr, wxID_ANY, wxT("Page"), wxPoint(0, 0), wxSize(300, 200)); }

    void TearDown() override
    {
        if (editor) {
            editor->GetFullAdjuster().SetImage(wxImage());  // nothing left to ask about
            // The editor goes before its owner. Destroying a top-level window only schedules its
            // deletion, so the event queue is drained at the end to let it happen within this
            // test.
            editor->Destroy();
        }
        owner->Destroy();
        Drain();
    }

    // The result is stored even when it is null. Calling this while an editor is open would lose
    // the pointer to that window, and TearDown could no longer close it.
    VynImageEdit* Open()
    {
        editor = VynImageEdit::Open(source.list, owner);
        Drain();
        return editor;
    }

    static std::string Bytes(const wxString& path) { return ReadAll(path); }

    PhotoSource source;
    wxFrame* owner = nullptr;
    VynImageEdit* editor = nullptr;
};

// A failed load is not reported here. It leaves an image that is not IsOk(), which has to be
// checked before its pixels are read.
wxImage Pixels(const wxString& path)
{
    wxImage image;
    image.LoadFile(path);
    return image;
}

}  // namespace

TEST_F(EditorTest, OpensOnTheFirstPhotoWhenNoneIsCurrent)
{
    source.AddMany({{640, 480, ""}, {320, 240, ""}});
    // An index of -1 means that no photo is current. The editor must then choose index 0 itself.
    source.list->SetCurrentIndex(-1);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(editor->GetCurrentIndex(), 0);
    EXPECT_TRUE(editor->GetTitle().EndsWith(source.list->GetItem(0)->path));
    EXPECT_TRUE(editor->GetTitle().StartsWith(wxT("Edit Image: ")));
    EXPECT_EQ(editor->GetFullAdjuster().Width(), 640);
    // A second request gives the open editor the focus instead of a new window.
    EXPECT_EQ(VynImageEdit::Open(source.list, owner), nullptr);
    Screenshot(wxT("editor-open"));
}

TEST_F(EditorTest, AnEmptyListOpensNothing)
{
    // Log messages are suppressed while this object lives, so a message about the empty list does
    // not open a log window.
    wxLogNull quiet;
    EXPECT_EQ(VynImageEdit::Open(source.list, owner), nullptr);
    // The lookup by window name makes sure that no half-built editor is left behind the null
    // result.
    EXPECT_EQ(wxWindow::FindWindowByName(wxT("Edit")), nullptr);
}

TEST(EditorZoom, FitTable)
{
    struct Case {
        int width, height;
        float zoom;
        int value;
    } cases[] = {{400, 300, 1.0f, 0}, {2400, 1600, 0.25f, -75}, {3000, 2000, 0.2f, -79}, {1, 1, 1.0f, 0},
                 {20000, 20000, 0.0225f, -97}};
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_FLOAT_EQ(VynImageEdit::FitZoomFor(c.width, c.height, wxSize(600, 450), value), c.zoom);
        EXPECT_EQ(value, c.value) << c.width << "x" << c.height;
    }
}

// Each slider has its own scale. Brightness is doubled, saturation only above zero, and straighten
// counts tenths of a degree, so -30 is -3.0. Contrast and sharpen pass through unchanged.
TEST(EditorSliders, EngineValues)
{
    struct Case {
        int id, value;
        double engine;
    } cases[] = {{kEditBrightnessId, -30, -60}, {kEditSaturationId, -100, -100}, {kEditSaturationId, 100, 200},
                 {kEditStraightenId, -30, -3.0}, {kEditContrastId, 50, 50},       {kEditSharpenId, -10, -10}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(VynImageEdit::EngineValue(c.id, c.value), c.engine);
}

TEST_F(EditorTest, DraggingPreviewsTheVisiblePartAndReleaseChangesThePhoto)
{
    source.Add({1600, 1200, ""});
    ASSERT_NE(Open(), nullptr);
    editor->PressSlider(kEditBrightnessId);
    editor->PressSlider(kEditBrightnessId);
    // The second press finds the preview already there, so it is built only once.
    EXPECT_EQ(editor->GetPreviewBuilds(), 1);
    const wxSize shown = editor->GetView()->GetBitmapSize();
    editor->TrackSlider(kEditBrightnessId, 20);
    Screenshot(wxT("editor-slider-preview"));
    // The slider's 20 arrives as 40 in the preview only. The full photo stays unchanged until the
    // slider is released, which keeps dragging independent of the photo's size.
    EXPECT_EQ(editor->GetPreviewAdjuster().GetBrightness(), 40);
    // The preview covers no more than the bitmap on screen, not the 1600 pixels of the photo.
    EXPECT_LE(editor->GetPreviewAdjuster().Width(), shown.x);
    EXPECT_FALSE(editor->GetFullAdjuster().IsChanged());
    editor->ReleaseSlider(kEditBrightnessId, 20);
    EXPECT_EQ(editor->GetFullAdjuster().GetBrightness(), 40);
    EXPECT_TRUE(editor->GetFullAdjuster().IsChanged());
    // A movement without a press first (the press notice comes late) still has its preview.
    editor->ResetSliders();
    editor->TrackSlider(kEditContrastId, 10);
    EXPECT_EQ(editor->GetPreviewAdjuster().GetContrast(), 10);
}

TEST_F(EditorTest, CropOfASelectionGivesItsSizeOverTheZoom)
{
    source.Add({1200, 900, ""});
    ASSERT_NE(Open(), nullptr);
    const float zoom = editor->GetZoom();
    editor->StartSelection(false);
    ASSERT_TRUE(editor->GetCropControl().active);
    const wxRect shown = editor->GetView()->GetBitmapRect();
    // The selection is kept in the coordinates of the view, so the bitmap's own position has to be
    // added to reach a point inside the picture.
    editor->GetCropControl().crop = wxRect(shown.x + 10, shown.y + 20, 200, 100);
    Screenshot(wxT("editor-crop"));
    editor->AcceptSelection();
    EXPECT_FALSE(editor->GetCropControl().active);
    // Screen pixels are divided by the zoom to get photo pixels: at a zoom of 0.5, a selection 200
    // wide would give 400. One pixel of tolerance covers the rounding of the edges.
    EXPECT_NEAR(editor->GetFullAdjuster().Width(), 200 / zoom, 1.0);
    EXPECT_NEAR(editor->GetFullAdjuster().Height(), 100 / zoom, 1.0);
    // The effects have to be available again once the selection is over.
    EXPECT_TRUE(editor->GetEffectChoice()->IsEnabled());
}

TEST_F(EditorTest, CancelledEffectRestoresThePictureAndAppliedOneResetsTheSliders)
{
    source.Add({320, 240, ""});
    ASSERT_NE(Open(), nullptr);
    editor->ReleaseSlider(kEditContrastId, 10);
    const wxImage before = ImageAdjuster::ToWxImage(editor->GetFullAdjuster().GetWorking());
    // Entry 0 of the choice is the empty one, so effect i sits at i + 1, and 0 can stand for not
    // found.
    int sepia = 0;
    for (size_t i = 0; i < editor->GetEffects().size(); ++i)
        if (editor->GetEffects()[i]->name == wxT("Sepia"))
            sepia = static_cast<int>(i) + 1;
    ASSERT_GT(sepia, 0);
    {
        // The block ends this recorder before the next one is made, so each choice of the effect
        // meets exactly one answer.
        MessageBoxRecorder answers(wxID_CANCEL);
        editor->ChooseEffect(sepia);
    }
    const wxImage after = ImageAdjuster::ToWxImage(editor->GetFullAdjuster().GetWorking());
    EXPECT_TRUE(std::equal(before.GetData(), before.GetData() + 320 * 240 * 3, after.GetData()));
    // Cancelling keeps the earlier contrast and puts the choice back on its empty entry, so the
    // window does not name an effect that is not applied.
    EXPECT_EQ(editor->GetFullAdjuster().GetContrast(), 10);
    EXPECT_EQ(editor->GetEffectChoice()->GetSelection(), 0);
    {
        MessageBoxRecorder answers(wxID_OK);
        editor->ChooseEffect(sepia);
    }
    // Accepting makes the effect part of the base, so the engine setting and the slider both have
    // to go back to 0 together.
    EXPECT_EQ(editor->GetFullAdjuster().GetContrast(), 0);
    EXPECT_EQ(editor->GetSlider(kEditContrastId)->GetValue(), 0);
    // The empty first entry does nothing.
    editor->ChooseEffect(0);
}

TEST_F(EditorTest, SaveReplacesThePhotoKeepingItsMarkersAndMarksTurnedPixelsUpright)
{
    CIPhoto* photo = source.Add({400, 300, ""});
    // The tags are written before the editor opens, because the orientation decides how the photo
    // is loaded.
    WriteMetadata(photo->path, {{"Exif.Image.Orientation", "6"}, {"Exif.Image.Make", "Vyn"}});
    ASSERT_NE(Open(), nullptr);
    editor->TurnOrReflect(kEditRotateRightId);
    editor->ReleaseSlider(kEditBrightnessId, 10);
    ASSERT_TRUE(editor->SaveToPhoto());
    EXPECT_FALSE(editor->GetFullAdjuster().IsChanged());
    // Stored 400x300 with Orientation 6, the photo opens as the 300x400 portrait it is seen as; a quarter
    // turn right of that is 400x300.
    const wxImage saved = Pixels(photo->path);
    EXPECT_EQ(saved.GetWidth(), 400);
    EXPECT_EQ(saved.GetHeight(), 300);
    // The tags are checked only where the command-line tool is installed. Orientation must be 1
    // because the saved pixels are already upright, and a remaining 6 would make viewers turn them
    // again.
    if (HasExivTool()) {
        EXPECT_EQ(ExivToolValues(photo->path, "Exif.Image.Orientation"), std::vector<std::string>{"1"});
        EXPECT_EQ(ExivToolValues(photo->path, "Exif.Image.Make"), std::vector<std::string>{"Vyn"});
    }
}

TEST_F(EditorTest, AFailedSaveSaysSoAndKeepsTheEditsAndTheFile)
{
    CIPhoto* photo = source.Add({320, 240, ""});
    ASSERT_NE(Open(), nullptr);
    const std::string original = Bytes(photo->path);
    // The read-only mode is what makes the save fail. It does not hold back the root user, so the
    // test depends on running under an ordinary account.
    chmod(photo->path.fn_str(), 0444);
    editor->ReleaseSlider(kEditBrightnessId, 15);
    // The recorder has to exist before the save, since it catches the error box that would
    // otherwise wait for a click.
    MessageBoxRecorder answers;
    EXPECT_FALSE(editor->SaveToPhoto());
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_TRUE(answers.boxes[0].message.Contains(wxT("could not be saved")));
    EXPECT_TRUE(editor->GetFullAdjuster().IsChanged());
    // The slider's 15 is 30 in the engine. The edit must still be there so that the user can save
    // again or elsewhere.
    EXPECT_EQ(editor->GetFullAdjuster().GetBrightness(), 30);
    EXPECT_EQ(Bytes(photo->path), original);
    // The held photo is the original again: Reset All shows it unchanged.
    EXPECT_EQ(photo->fullImage->GetImage()->GetWidth(), 320);
    chmod(photo->path.fn_str(), 0644);
}

TEST_F(EditorTest, SaveAsWritesTheChosenFormatAndLeavesThePhoto)
{
    CIPhoto* photo = source.Add({200, 150, ""});
    WriteMetadata(photo->path, {{"Exif.Image.Make", "Vyn"}});
    ASSERT_NE(Open(), nullptr);
    const std::string original = Bytes(photo->path);
    editor->TurnOrReflect(kEditFlipHorizontalId);
    const wxImage shown = ImageAdjuster::ToWxImage(editor->GetFullAdjuster().GetWorking());
    const wxString png = source.folder + wxT("/copy.png");
    ASSERT_TRUE(editor->SaveAsFile(png));
    const wxImage written = Pixels(png);
    ASSERT_TRUE(written.IsOk());
    // PNG is lossless, so the pixels must match exactly. The flip keeps the size at 200x150, which
    // gives the byte count used here.
    EXPECT_TRUE(std::equal(shown.GetData(), shown.GetData() + 200 * 150 * 3, written.GetData()));
    EXPECT_EQ(Bytes(photo->path), original);
    // Saving a copy counts as saving: the editor no longer reports changes although the photo's
    // own file was not touched.
    EXPECT_FALSE(editor->GetFullAdjuster().IsChanged());

    const wxString jpeg = source.folder + wxT("/copy.jpg");
    // JPEG loses detail, so only the metadata is compared for this copy, not the pixels.
    ASSERT_TRUE(editor->SaveAsFile(jpeg));
    if (HasExivTool()) {
        EXPECT_EQ(ExivToolValues(jpeg, "Exif.Image.Make"), std::vector<std::string>{"Vyn"});
    }

    MessageBoxRecorder answers;
    EXPECT_FALSE(editor->SaveAsFile(source.folder + wxT("/missing/folder/copy.png")));
    EXPECT_EQ(answers.boxes.size(), 1u);
}

TEST_F(EditorTest, SwitchingPhotosAsksCancelNoYes)
{
    source.AddMany({{320, 240, ""}, {240, 320, ""}});
    ASSERT_NE(Open(), nullptr);
    ContentItemList* list = editor->GetItemList();
    // The list moves first and the editor follows. ChangePhoto therefore has to put the list's
    // index back when the user cancels.
    auto choose = [&](long index) {
        list->SetCurrentIndex(index);
        editor->ChangePhoto();
    };
    editor->ReleaseSlider(kEditBrightnessId, 10);
    {
        MessageBoxRecorder answers(wxID_NONE, wxID_CANCEL);
        choose(1);
        ASSERT_EQ(answers.boxes.size(), 1u);
        // The question names the photo being left, index 0, although the list already points at
        // index 1.
        EXPECT_TRUE(answers.boxes[0].message.Contains(wxFileName(list->GetItem(0)->path).GetFullName()));
    }
    EXPECT_EQ(editor->GetCurrentIndex(), 0);
    EXPECT_EQ(list->GetCurrentIndex(), 0);
    EXPECT_TRUE(editor->GetFullAdjuster().IsChanged());
    const std::string first = ReadAll(list->GetItem(0)->path);
    {
        // With No the editor moves on and the edit is dropped, so the file keeps its bytes.
        MessageBoxRecorder answers(wxID_NONE, wxID_NO);
        choose(1);
    }
    EXPECT_EQ(editor->GetCurrentIndex(), 1);
    EXPECT_EQ(ReadAll(list->GetItem(0)->path), first);
    // The second photo needs an edit of its own, otherwise leaving it would ask nothing.
    editor->ReleaseSlider(kEditContrastId, 20);
    const std::string second = ReadAll(list->GetItem(1)->path);
    {
        MessageBoxRecorder answers(wxID_NONE, wxID_YES);
        choose(0);
    }
    EXPECT_EQ(editor->GetCurrentIndex(), 0);
    // With Yes the save has to reach the photo being left, not the one the list already points at.
    EXPECT_NE(ReadAll(list->GetItem(1)->path), second);
    // An unchanged photo asks nothing.
    MessageBoxRecorder answers(wxID_NONE, wxID_CANCEL);
    // Photo 0 was opened again after its edit was dropped, so nothing is pending. A Cancel answer
    // stands ready, but no box may use it.
    choose(1);
    EXPECT_TRUE(answers.boxes.empty());
}

TEST_F(EditorTest, ExifTabShowsThePhotosData)
{
    CIPhoto* photo = source.Add({320, 240, ""});
    WriteMetadata(photo->path, {{"Exif.Image.Make", "Vyn"}, {"Exif.Image.Model", "QN7310"}});
    ASSERT_NE(Open(), nullptr);
    editor->ShowExifTab(true);
    EXPECT_EQ(editor->GetExifField(5)->GetValue(), wxT("Vyn"));
    EXPECT_EQ(editor->GetExifField(6)->GetValue(), wxT("QN7310"));
    Screenshot(wxT("editor-exif"));
}

// The shipped catalogue of a language, as the program loads it, while the object lives.
class ShippedLanguage
{
public:
    explicit ShippedLanguage(const wxString& language)
    {
        wxTranslations* translations = new wxTranslations;
        // Set takes ownership of the object, so it is not deleted here. The raw pointer is used
        // only while it is installed.
        wxTranslations::Set(translations);
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxT(VYN_PROGRAM_DIR "/locale"));
        // The language and the search path have to be set before the catalogue is added, because
        // AddCatalog uses both to find the file.
        translations->SetLanguage(language);
        loaded = translations->AddCatalog(wxT("VynManager"));
    }
    // Setting null deletes the installed translations, so later tests see the untranslated texts
    // again.
    ~ShippedLanguage() { wxTranslations::Set(nullptr); }
    bool loaded = false;
};

// Every caption of the editor shows whole inside its button: none is shortened, in either language.
TEST_F(EditorTest, EveryButtonShowsItsWholeCaptionInGermanAndEnglish)
{
    source.Add({640, 480, ""});
    const struct {
        const char* language;
        const char* crop;
        const char* saveAs;
    } cases[] = {{"de_DE", "Zuschneiden", "Speichern unter..."}, {"en_US", "Crop", "Save As..."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The language must be in place before the editor is built, since captions are translated
        // when the buttons are made. It is declared inside the loop and so lives until the editor
        // of this pass has been destroyed.
        ShippedLanguage language(wxString::FromUTF8(c.language));
        ASSERT_TRUE(language.loaded);
        ASSERT_NE(Open(), nullptr);
        editor->SetSize(wxSize(900, 640));
        editor->Layout();
        Drain();
        int captions = 0;
        std::vector<wxString> seen;
        for (wxWindow* child : editor->GetChildren()) {
            // Other kinds of children give null here. Buttons without a caption and hidden ones
            // are passed over, as there is no text to cut off.
            auto* button = dynamic_cast<ZKBitmapButton*>(child);
            if (!button || button->GetCaption().empty() || !button->IsShown())
                continue;
            ++captions;
            seen.push_back(button->GetCaption());
            // A memory DC needs a bitmap selected before it can measure text. The size of the
            // bitmap does not matter because nothing is drawn.
            wxBitmap scratch(10, 10);
            wxMemoryDC dc(scratch);
            // FitCaption returns the text as it would be drawn, so any shortening makes it differ
            // from the full caption.
            EXPECT_EQ(button->GetCaption(), button->FitCaption(dc));
            dc.SetFont(*button->GetCaptionFont());
            const int textWidth = dc.GetTextExtent(button->GetCaption()).x;
            const int width = button->GetSize().x;
            auto* skinned = dynamic_cast<XMLBitmapButton*>(button);
            // A skinned button may fix the start of its caption, and -1 means that it does not.
            // The text is then centred: 60 pixels in a button of 100 start at 20 and end at 80.
            const int left = skinned && skinned->GetCaptionPosition().x != -1 ? skinned->GetCaptionPosition().x
                                                                              : (width - textWidth) / 2;
            EXPECT_GE(left, 0) << button->GetCaption();
            EXPECT_LE(left + textWidth, width) << button->GetCaption() << " in " << width << " pixels";
        }
        // Without a minimum the loop would pass even if no button had been found.
        EXPECT_GE(captions, 8);
        for (const char* expected : {c.crop, c.saveAs})
            EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), wxString::FromUTF8(expected))) << expected;
        Screenshot(wxString::Format(wxT("editor-captions-%s"), c.language));
        // The picture is emptied so that closing raises no save question. The window then has to
        // be gone before the next pass, because Open returns null while an editor exists.
        editor->GetFullAdjuster().SetImage(wxImage());
        editor->Destroy();
        // The pointer is cleared so that neither TearDown nor the next pass uses the destroyed
        // window.
        editor = nullptr;
        Drain();
    }
}

TEST_F(EditorTest, OddPhotosOpenWithoutHarm)
{
    // A single pixel and a strip 3 wide are the sizes where trimming, scaling and fitting come
    // closest to a side of zero.
    for (const wxSize& size : {wxSize(1, 1), wxSize(3, 2000)}) {
        source.Add({size.x, size.y, ""});
    }
    ASSERT_NE(Open(), nullptr);
    editor->ReleaseSlider(kEditSharpenId, 5);
    editor->ReleaseSlider(kEditStraightenId, 30);
    editor->TurnOrReflect(kEditRotateLeftId);
    editor->Enhance();
    EXPECT_GE(editor->GetFullAdjuster().Width(), 1);
    // The edits are dropped before the switch because no recorder is set up here, and a save
    // question would stop the test.
    editor->GetFullAdjuster().SetImage(wxImage());
    editor->GetItemList()->SetCurrentIndex(1);
    editor->ChangePhoto();
    editor->ReleaseSlider(kEditStraightenId, -30);
    EXPECT_GE(editor->GetFullAdjuster().Height(), 1);
}

// Typing in one box recalculates the other and cuts off the fraction: width 1000 of 3000x2000
// gives 666. An inexact ratio can lose a whole pixel, which is why 4000x3000 gives 749 and not
// 750. A width of 20000 is brought down to 16000, four times the photo's own.
TEST(ResizeDialog, KeepsTheProportions)
{
    struct Case {
        wxSize photo;
        bool widthBox;
        int typed;
        int shownWidth, shownHeight;
    } cases[] = {
        {{4000, 3000}, true, 1000, 1000, 749}, {{4000, 3000}, false, 750, 1000, 750},
        {{4000, 3000}, false, 3000, 4000, 3000}, {{3000, 2000}, true, 1000, 1000, 666},
        {{4000, 3000}, true, 20000, 16000, 11999},
    };
    for (const Case& c : cases) {
        MessageBoxRecorder answers;
        ResizeImageDlg dialog(c.photo, nullptr, 10017, wxT("Resize Image"));
        // The dialog is never shown here, so the initialisation that ShowModal would trigger has
        // to be started by hand before the boxes are used.
        dialog.InitDialog();
        (c.widthBox ? dialog.GetWidthCtrl() : dialog.GetHeightCtrl())->SetValue(wxString::Format(wxT("%d"), c.typed));
        EXPECT_EQ(dialog.GetWidthCtrl()->GetIntValue(), c.shownWidth);
        EXPECT_EQ(dialog.GetHeightCtrl()->GetIntValue(), c.shownHeight);
    }
}

// Shown as the editor shows it: the boxes hold the photo's own size, and no range box pops up.
TEST(ResizeDialog, OpensWithThePhotosSizeAndNoErrorBox)
{
    MessageBoxRecorder boxes;
    ResizeImageDlg dialog(wxSize(4000, 3000), nullptr, 10017, wxT("Resize Image"), wxDefaultPosition,
                          wxSize(400, 300));
    wxString shownWidth, shownHeight;
    // ShowModal blocks, so the steps are queued first and run inside its event loop. They capture
    // local variables by reference, which works because those outlive the modal loop.
    dialog.CallAfter([&] {
        // The opening values are copied before the width is changed below, since that change also
        // replaces the height.
        shownWidth = dialog.GetWidthCtrl()->GetValue();
        shownHeight = dialog.GetHeightCtrl()->GetValue();
        Screenshot(wxT("resize_dialog"));
        dialog.GetWidthCtrl()->SetValue(wxT("1000"));
        // A made-up click on OK closes the dialog through its normal handler, so the handler's own
        // checks run too.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(dialog.FindWindow(wxID_OK));
        dialog.GetEventHandler()->ProcessEvent(ok);
    });
    EXPECT_EQ(wxID_OK, dialog.ShowModal());
    EXPECT_EQ(wxT("4000"), shownWidth);
    EXPECT_EQ(wxT("3000"), shownHeight);
    // Each recorded box becomes a failure with its text, which tells more than a wrong count
    // would.
    for (const MessageBoxRecorder::Box& box : boxes.boxes)
        ADD_FAILURE() << "a box opened: " << box.message;
    // The chosen size is read from the dialog's members after it has closed, with the same cut-off
    // height of 749 as in the table above.
    EXPECT_EQ(1000, dialog.width);
    EXPECT_EQ(749, dialog.height);
}
