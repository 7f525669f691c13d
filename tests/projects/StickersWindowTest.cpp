// The sticker maker as a real window over the shipped label stocks and clip art: the steps without a
// project, a project created, edited, saved, closed and reopened as it was left, names that exist, deleting,
// the colour chooser, damaged project files, and the print settings handed to the printout.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/print.h>
#include <wx/textctrl.h>

#include "app/common/FileOperations.h"
#include "app/common/ProgramEvents.h"
#include "app/common/SpecialFolders.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "projects/StickersPage.h"
#include "projects/StickersPrintout.h"
#include "projects/ZKOpenCropDlg.h"
#include "projects/ZKStickers.h"
#include "tests/projects/ProjectsTestSupport.h"
#include "tests/support/ButtonClick.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PrintToFile.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "ui/wxIntTextCtrl.h"
#include "VynTestPaths.h"

namespace {

// The path comes from VYN_SOURCE_DIR at compile time, so the stocks and pictures are read from the
// source tree and not from the folders the maker itself uses.
const wxString kShipped = wxT(VYN_SOURCE_DIR "/resources");

// Parses the stock list again on each call. The index check is an EXPECT because an ASSERT needs a
// function returning void; a bad index therefore records a failure and yields a default template
// instead of reading past the end.
StickerTemplate ShippedStock(size_t index)
{
    const auto stocks = ReadStickerTemplates(kShipped + wxT("/StickerTemplates/Stickers.xml"));
    EXPECT_GT(stocks.size(), index);
    return stocks.size() > index ? stocks[index].stock : StickerTemplate();
}

// Holds the owner frame, the photo list and the maker window for each test. A test that closes the
// maker must set window to null or open it again, because TearDown destroys whatever window points
// to.
class StickersWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Projects are files in the documents folder and outlive a test. Without this, a leftover
        // project would fill the list that the first test expects to be empty, or make a new
        // project's name count as taken.
        RemoveFolderTree(JoinPath(GetDocumentsFolder(), wxT("Stickers")));
        owner = new wxFrame(nullptr, wxID_ANY, wxT("VynManager"), wxPoint(0, 0), wxSize(300, 200));
        owner->Show();
    }
    void TearDown() override
    {
        // Destroy sends no close event, unlike Close, so a project left modified by a test raises
        // no save question here.
        if (window)
            window->Destroy();
        // Destroying a frame only marks it for later deletion, which is why Drain follows before
        // the next test starts.
        owner->Destroy();
        Drain();
    }
    ZKStickers* Open()
    {
        window = ZKStickers::Open(owner, source.list);
        Drain();
        return window;
    }
    // Close(true) cannot be vetoed. The old window has to be gone before Open runs, since opening
    // while a maker exists returns that same window and nothing would be read back from disk.
    void Reopen()
    {
        window->Close(true);
        Drain();
        window = nullptr;
        Open();
    }
    // ProcessEvent runs the handlers before it returns, so a test can check the effect on its next
    // line. The id tells the maker which control the event came from.
    void Send(wxEventType type, const wxString& text, int id = 0)
    {
        wxCommandEvent event(type, id);
        event.SetString(text);
        window->GetEventHandler()->ProcessEvent(event);
    }

    // As a member this exists before SetUp and until after TearDown, so it outlasts the windows
    // opened in between.
    MakerPaths paths{{wxT("Clipart"), wxT("Clipart")}, {wxT("StickerTemplates"), wxT("StickerTemplates")}};
    PhotoSource source;
    wxFrame* owner = nullptr;
    // Null while no maker is open; TearDown relies on that.
    ZKStickers* window = nullptr;
};

}  // namespace

TEST_F(StickersWindowTest, WithoutProjectsOnlyTheProjectsStepOpens)
{
    ASSERT_NE(nullptr, Open());
    EXPECT_EQ(wxT("Stickers"), window->GetName());
    EXPECT_EQ(1, window->GetStep());
    EXPECT_TRUE(window->GetProjectList()->IsEmpty());
    EXPECT_TRUE(wxDirExists(window->GetImagesFolder()));
    // The tabs are tried through ShowStep alone. For Next and Prev, the ShowStep call and the
    // button click must together raise a single message.
    for (int id : {ZKStickers::kEditTabId, ZKStickers::kClipartTabId, ZKStickers::kPrintTabId, ZKStickers::kNextId,
                   ZKStickers::kPrevId}) {
        SCOPED_TRACE(id);
        // A new recorder for each round keeps the count at one per id.
        MessageBoxRecorder recorder;
        window->ShowStep(id);
        if (id == ZKStickers::kNextId || id == ZKStickers::kPrevId) {
            wxCommandEvent click(wxEVT_BUTTON, id);
            window->GetEventHandler()->ProcessEvent(click);
        }
        ASSERT_EQ(1u, recorder.boxes.size());
        EXPECT_EQ(wxT("Please Create a Project"), recorder.boxes[0].message);
        EXPECT_EQ(1, window->GetStep());
    }
    // The same window comes forward on the next opening.
    EXPECT_EQ(window, ZKStickers::Open(owner, source.list));
    Screenshot(wxT("stickers-empty"));
}

TEST_F(StickersWindowTest, ProjectIsCreatedEditedSavedAndReopenedAsLeft)
{
    Open();
    window->NewProjectWith(wxT("Party"), ShippedStock(0));
    // The file must exist before Save is ever clicked: creating a project already writes it.
    EXPECT_TRUE(wxFileExists(window->ProjectFile(wxT("Party"))));
    EXPECT_EQ(2, window->GetStep());
    EXPECT_EQ(wxT("Stickers Project: Party"), window->GetTitle());
    EXPECT_TRUE(window->GetPage()->IsEditMode());

    ClickButton(window, ZKStickers::kAddTextId);
    // The new text is selected at once, which is how the test gets hold of it. The pointer belongs
    // to the page, so it must not be used after Reopen.
    SBText* text = window->GetPage()->GetSelectedText();
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(wxT("Your text here"), text->GetString());
    auto* box = dynamic_cast<wxTextCtrl*>(window->FindWindow(ZKStickers::kTextId));
    ASSERT_NE(nullptr, box);
    // SetValue sends a text event where ChangeValue would not, and that event is what carries the
    // typing to the selected text.
    box->SetValue(wxT("Happy Birthday"));
    EXPECT_EQ(wxT("Happy Birthday"), text->GetString());
    ClickButton(window, ZKStickers::kBoldId);
    EXPECT_TRUE(text->IsBold());
    ClickButton(window, ZKStickers::kAlignCentreId);
    EXPECT_EQ(SBALIGN_CENTRE, text->GetAlignment());

    window->ShowStep(ZKStickers::kClipartTabId);
    // The sender's id decides: the star from the clip art table joins the text, giving two items,
    // while the heart from id 4242 would make three if it were accepted.
    Send(EVT_ALBUM_SELECTED, kShipped + wxT("/Clipart/Shapes/star.png"), ZKStickers::kClipartTableId);
    Send(EVT_ALBUM_SELECTED, kShipped + wxT("/Clipart/Shapes/heart.png"), 4242);  // another table: ignored
    EXPECT_EQ(2u, window->GetPage()->GetItems().size());

    const wxString photo = window->GetImagesFolder() + wxT("/SBImage1.jpg");
    WriteJpeg(photo, 800, 300);
    // The event carries only the file's path. The photo is kept apart from the items, so the count
    // is still 2 after reopening although HasPhoto is true.
    Send(EVT_CROP_DONE, photo);
    EXPECT_TRUE(window->GetPage()->HasPhoto());
    EXPECT_TRUE(window->IsShown());
    window->ShowStep(ZKStickers::kEditTabId);
    Screenshot(wxT("stickers-edit"));
    window->ShowStep(ZKStickers::kPrintTabId);
    Screenshot(wxT("stickers-preview"));

    ClickButton(window, ZKStickers::kSaveId);
    EXPECT_FALSE(window->GetPage()->IsModified());
    // Kept to compare with the file after the project has been loaded and saved once more; the two
    // must match byte for byte.
    const std::string saved = ReadAll(window->ProjectFile(wxT("Party")));
    Reopen();
    ASSERT_EQ(1u, window->GetProjectList()->GetCount());
    // Nothing is selected by the test after reopening: the maker loads the only project by itself.
    EXPECT_EQ(wxT("Party"), window->GetProjectName());
    EXPECT_EQ(2u, window->GetPage()->GetItems().size());
    EXPECT_TRUE(window->GetPage()->HasPhoto());
    EXPECT_EQ(photo, window->GetPage()->GetPhotoPath());
    ClickButton(window, ZKStickers::kSaveId);
    EXPECT_EQ(saved, ReadAll(window->ProjectFile(wxT("Party"))));

    // A name that differs only in letter case is refused.
    MessageBoxRecorder recorder;
    window->NewProjectWith(wxT("PARTY"), ShippedStock(1));
    ASSERT_EQ(1u, recorder.boxes.size());
    EXPECT_EQ(wxT("A Stickers project PARTY already exists.\nYou cannot create project with existing name."),
              recorder.boxes[0].message);
    EXPECT_EQ(wxT("Project Exists"), recorder.boxes[0].title);
    EXPECT_EQ(1u, window->GetProjectList()->GetCount());
}

TEST_F(StickersWindowTest, ClosingAModifiedProjectAsksAndCancelKeepsTheWindow)
{
    Open();
    window->NewProjectWith(wxT("Labels"), ShippedStock(2));
    // The added text marks the project as modified; that is what makes Close ask.
    ClickButton(window, ZKStickers::kAddTextId);
    {
        // The second argument is the answer given to the question: cancel here, yes in the next
        // block.
        MessageBoxRecorder recorder(wxID_NONE, wxID_CANCEL);
        // Close(false) lets the window veto, and returns false when it did.
        EXPECT_FALSE(window->Close(false));
        ASSERT_EQ(1u, recorder.boxes.size());
        EXPECT_EQ(wxT("The Stickers project was modified. Save?"), recorder.boxes[0].message);
    }
    // A window wrongly destroyed would be deleted only later, so pending events are handled before
    // looking at it.
    Drain();
    ASSERT_TRUE(window->IsShown());
    {
        MessageBoxRecorder recorder(wxID_NONE, wxID_YES);
        EXPECT_TRUE(window->Close(false));
    }
    Drain();
    window = nullptr;
    Open();
    // The one item is the text added above, which shows that answering yes saved it before the
    // window closed.
    EXPECT_EQ(1u, window->GetPage()->GetItems().size());
}

TEST_F(StickersWindowTest, CancelledColourChooserChangesNothing)
{
    Open();
    window->NewProjectWith(wxT("Colours"), ShippedStock(0));
    // Saving clears the modified flag, so the check after the cancelled chooser can only be
    // tripped by the chooser.
    ClickButton(window, ZKStickers::kSaveId);
    // Stands in for the colour dialog: the data holds the colour picked and the return value tells
    // whether it was accepted.
    window->chooseColour = [](wxWindow*, wxColourData& data) {
        data.SetColour(*wxBLACK);  // what a chooser may leave behind when cancelled
        return false;
    };
    ClickButton(window, ZKStickers::kColourId);
    EXPECT_EQ(*wxWHITE, window->GetPage()->GetStickerColour());
    EXPECT_FALSE(window->GetPage()->IsModified());
    ClickButton(window, ZKStickers::kAddTextId);
    // Adding the text set the modified flag again, so it is cleared once more before the text
    // colour is tried.
    ClickButton(window, ZKStickers::kSaveId);
    ClickButton(window, ZKStickers::kTextColourId);
    ASSERT_NE(nullptr, window->GetPage()->GetSelectedText());
    EXPECT_EQ(*wxBLACK, window->GetPage()->GetSelectedText()->GetColour());
    EXPECT_FALSE(window->GetPage()->IsModified());

    // The same steps with an accepted colour. The text is still selected, so the second button
    // applies to it.
    window->chooseColour = [](wxWindow*, wxColourData& data) {
        data.SetColour(wxColour(0, 128, 255));
        return true;
    };
    ClickButton(window, ZKStickers::kColourId);
    EXPECT_EQ(wxColour(0, 128, 255), window->GetPage()->GetStickerColour());
    EXPECT_TRUE(window->GetPage()->IsModified());
    ClickButton(window, ZKStickers::kTextColourId);
    EXPECT_EQ(wxColour(0, 128, 255), window->GetPage()->GetSelectedText()->GetColour());
}

TEST_F(StickersWindowTest, DeletingOpensTheNeighbourAndTheLastClearsTheCanvas)
{
    Open();
    for (const wxChar* name : {wxT("A"), wxT("B"), wxT("C")})
        window->NewProjectWith(name, ShippedStock(0));
    wxListBox* list = window->GetProjectList();
    // Selecting from code sends no list event, so the project has to be loaded by an explicit
    // call.
    list->SetStringSelection(wxT("C"));
    window->LoadSelectedProject();
    {
        MessageBoxRecorder recorder(wxID_NONE, wxID_YES);
        window->DeleteProject();
        ASSERT_EQ(1u, recorder.boxes.size());
        EXPECT_EQ(wxT("Do you really want to delete C project?"), recorder.boxes[0].message);
    }
    EXPECT_FALSE(wxFileExists(window->ProjectFile(wxT("C"))));
    // C was the last entry, so the one before it is opened.
    EXPECT_EQ(wxT("B"), window->GetProjectName());
    {
        MessageBoxRecorder recorder(wxID_NONE, wxID_NO);
        // Answering no must leave B both on disk and open.
        window->DeleteProject();
    }
    EXPECT_TRUE(wxFileExists(window->ProjectFile(wxT("B"))));
    {
        // One recorder answers both questions. A is loaded and deleted, B then opens as its
        // neighbour, and the second call deletes B without a new selection.
        MessageBoxRecorder recorder(wxID_NONE, wxID_YES);
        list->SetSelection(0);
        window->LoadSelectedProject();
        window->DeleteProject();
        window->DeleteProject();
    }
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(0u, window->GetPage()->GetItems().size());
}

TEST_F(StickersWindowTest, UnreadableProjectIsReportedAndNeverSavedOver)
{
    const wxString folder = JoinPath(GetDocumentsFolder(), wxT("Stickers"));
    // SetUp removed this folder and no maker has been opened yet to create it, so the test makes
    // it, parents included.
    wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL);
    // The text stops inside a start tag, so no XML parser can accept it.
    const std::string damaged = "<Stickers><StickerSize Width=\"2625\"";
    // The temporary wxFile closes at the end of this statement, so the bytes are on disk before
    // the maker reads them.
    wxFile(folder + wxT("/Broken.xml"), wxFile::write).Write(damaged.data(), damaged.size());
    // Must exist before Open, because the first message is raised while the window opens.
    MessageBoxRecorder recorder;
    Open();
    ASSERT_EQ(1u, recorder.boxes.size());
    EXPECT_EQ(wxT("The Stickers project Broken cannot be read. It is kept as it is and is not saved over."),
              recorder.boxes[0].message);
    ClickButton(window, ZKStickers::kSaveId);
    ASSERT_EQ(2u, recorder.boxes.size());
    EXPECT_EQ(wxT("The Stickers project Broken cannot be read, so it is not saved over."), recorder.boxes[1].message);
    // Neither opening nor the refused save may change a byte of the damaged file.
    EXPECT_EQ(damaged, ReadAll(folder + wxT("/Broken.xml")));
}

TEST_F(StickersWindowTest, PrintSettingsReachThePrintout)
{
    Open();
    window->NewProjectWith(wxT("Sheet"), ShippedStock(0));  // 3 by 10 labels
    int prints = 0;
    // Replaces the real print run: it counts the calls and reports success, so the settings can be
    // read from the printout afterwards.
    window->runPrint = [&prints](wxPrinter&, wxPrintout&) {
        ++prints;
        return true;
    };
    StickersPrintout* printout = window->GetPrintout();
    auto* from = dynamic_cast<wxIntTextCtrl*>(window->FindWindow(ZKStickers::kFromId));
    auto* to = dynamic_cast<wxIntTextCtrl*>(window->FindWindow(ZKStickers::kToId));
    ASSERT_NE(nullptr, from);
    ASSERT_NE(nullptr, to);
    // The field starts at the stock's label count, 3 times 10.
    EXPECT_EQ(30, to->GetIntValue());

    // Position stickers: the fields as entered; From above To is refused.
    wxCommandEvent position(wxEVT_RADIOBUTTON, ZKStickers::kPositionId);
    window->GetEventHandler()->ProcessEvent(position);
    // ChangeValue sends no event, so the range is right only if printing reads the fields at the
    // click.
    from->ChangeValue(wxT("4"));
    to->ChangeValue(wxT("3"));
    {
        MessageBoxRecorder recorder;
        ClickButton(window, ZKStickers::kPrintId);
        ASSERT_EQ(1u, recorder.boxes.size());
        EXPECT_EQ(wxT("Invalid Print Range."), recorder.boxes[0].message);
        EXPECT_EQ(wxT("Print Error"), recorder.boxes[0].title);
        EXPECT_EQ(0, prints);
    }
    to->ChangeValue(wxT("6"));
    ClickButton(window, ZKStickers::kPrintId);
    EXPECT_EQ(1, prints);
    EXPECT_EQ(4, printout->From);
    EXPECT_EQ(6, printout->To);
    EXPECT_EQ(wxPAPER_LETTER, window->GetPrintData()->GetPaperId());

    // Margin adjustments: 2/16 inch while ticked, back to 0 when cleared.
    auto* adjust = dynamic_cast<wxCheckBox*>(window->FindWindow(ZKStickers::kAdjustId));
    auto* left = dynamic_cast<wxChoice*>(window->FindWindow(ZKStickers::kLeftMarginId));
    auto* top = dynamic_cast<wxChoice*>(window->FindWindow(ZKStickers::kTopMarginId));
    ASSERT_TRUE(adjust && left && top);
    EXPECT_FALSE(left->IsEnabled());
    adjust->SetValue(true);
    // SetValue on a check box sends no event either, so the tick is sent by hand with its state in
    // SetInt.
    wxCommandEvent ticked(wxEVT_CHECKBOX, ZKStickers::kAdjustId);
    ticked.SetInt(1);
    window->GetEventHandler()->ProcessEvent(ticked);
    EXPECT_TRUE(left->IsEnabled());
    // The choices step by sixteenths of an inch from -3/16: entry 5 is 2/16, or 125 thousandths,
    // and entry 0 is -3/16, where 187.5 is cut to -187.
    left->SetSelection(5);
    top->SetSelection(0);
    ClickButton(window, ZKStickers::kPrintId);
    EXPECT_EQ(125, printout->LeftAdjust);
    EXPECT_EQ(-187, printout->TopAdjust);
    adjust->SetValue(false);
    wxCommandEvent cleared(wxEVT_CHECKBOX, ZKStickers::kAdjustId);
    cleared.SetInt(0);
    window->GetEventHandler()->ProcessEvent(cleared);
    // The two choices still hold their entries, yet both adjustments must come out as 0 because
    // the box is cleared.
    ClickButton(window, ZKStickers::kPrintId);
    EXPECT_EQ(0, printout->LeftAdjust);
    EXPECT_EQ(0, printout->TopAdjust);

    // Fill page: the whole sheet.
    wxCommandEvent fill(wxEVT_RADIOBUTTON, ZKStickers::kFillPageId);
    window->GetEventHandler()->ProcessEvent(fill);
    EXPECT_FALSE(from->IsEnabled());
    ClickButton(window, ZKStickers::kPrintId);
    // The fields were last set to 4 and 6; filling the page ignores them.
    EXPECT_EQ(1, printout->From);
    EXPECT_EQ(30, printout->To);

    // The zoom slider without a photo changes nothing.
    window->GetPage()->SetModified(false);
    wxScrollEvent zoom(wxEVT_SCROLL_THUMBTRACK, ZKStickers::kZoomId, 150);
    window->GetEventHandler()->ProcessEvent(zoom);
    EXPECT_FALSE(window->GetPage()->IsModified());
}

TEST_F(StickersWindowTest, PrintingThroughTheDialogPutsTheChosenLabelsOnOneLetterSheet)
{
    Open();
    window->NewProjectWith(wxT("Sheet"), ShippedStock(0));  // address labels, 3 by 10
    window->GetPage()->SetStickerColour(wxColour(230, 20, 20));
    auto* from = dynamic_cast<wxIntTextCtrl*>(window->FindWindow(ZKStickers::kFromId));
    auto* to = dynamic_cast<wxIntTextCtrl*>(window->FindWindow(ZKStickers::kToId));
    ASSERT_TRUE(from && to);
    UseFilePrinterOnly();
    const wxString folder = MakeTempFolder(wxT("sheets"));
    // Label (column, row) at 100 ppi: 0.187 inch margin, 2.625 by 1 inch, 0.125 inch gap, 0.5 inch top.
    auto red = [](const wxImage& sheet, int column, int row) {
        // This is the middle of a label: half of 262.5 is about 131 across and half of 100 is 50
        // down. Column 1, row 0 gives x = 424 and y = 100.
        const int x = static_cast<int>(18.7 + column * 275.0 + 131.0), y = 50 + row * 100 + 50;
        // The limits leave room around the colour 230, 20, 20 for changes on the way through the
        // PDF.
        return sheet.GetRed(x, y) > 180 && sheet.GetGreen(x, y) < 80 && sheet.GetBlue(x, y) < 80;
    };
    // Labels are numbered row by row, three to a row, with rows counted from 0: 4 to 6 fill row 1,
    // and 7 to 15 fill rows 2 to 4. The zeros of the fill case are never entered.
    const struct {
        const char* name;
        bool fill;
        int from, to;
        int firstRow, lastRow;  // rows holding the labels printed
    } cases[] = {{"fill", true, 0, 0, 0, 9}, {"second row", false, 4, 6, 1, 1}, {"rows 3 to 5", false, 7, 15, 2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wxCommandEvent range(wxEVT_RADIOBUTTON, c.fill ? ZKStickers::kFillPageId : ZKStickers::kPositionId);
        window->GetEventHandler()->ProcessEvent(range);
        if (!c.fill) {
            from->ChangeValue(wxString::Format(wxT("%d"), c.from));
            to->ChangeValue(wxString::Format(wxT("%d"), c.to));
        }
        const wxString pdf = folder + wxT("/") + wxString::FromUTF8(c.name) + wxT(".pdf");
        {
            // The watch has to be in place before the click, because the print dialog is modal and
            // must be answered while the click is still being handled.
            PrintDialogWatch watch{PrintDialogAnswer(pdf)};
            ClickButton(window, ZKStickers::kPrintId);
            Drain();
            ASSERT_TRUE(watch.Answered());
        }
        ASSERT_EQ(1, PdfPageCount(pdf));
        const wxSize points = PdfPageSize(pdf);
        // 8.5 by 11 inches at 72 points to the inch, with a little room for rounding.
        EXPECT_NEAR(612, points.x, 2);  // Letter
        EXPECT_NEAR(792, points.y, 2);
        const wxImage sheet = PdfPageImage(pdf, 1, 100);
        ASSERT_TRUE(sheet.IsOk());
        ASSERT_EQ(wxSize(850, 1100), sheet.GetSize());
        // All 30 positions are looked at, so a label printed outside the range fails as surely as
        // a missing one.
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_EQ(row >= c.firstRow && row <= c.lastRow, red(sheet, column, row)) << column << "," << row;
        // Between the columns and below the last row the sheet stays white.
        EXPECT_GT(sheet.GetGreen(287, 50 + c.firstRow * 100 + 50), 200);
        // The last row ends at 50 + 10 * 100 = 1050, so y = 1075 lies in the bottom margin. A
        // printed red has a green value near 20, far below the limit.
        EXPECT_GT(sheet.GetGreen(425, 1075), 200);
    }
}

TEST_F(StickersWindowTest, SetImageTakesThePhotoPreparedInTheCropWindow)
{
    source.Add({640, 480, ""});
    Open();
    window->NewProjectWith(wxT("Photo"), ShippedStock(1));
    ClickButton(window, ZKStickers::kSetImageId);
    Drain();
    ZKOpenCropDlg* crop = window->GetCropDialog();
    ASSERT_NE(nullptr, crop);
    EXPECT_EQ(wxT("Stickers SelectImage"), crop->GetName());
    // The maker hides while the crop window is open and must come back once that has saved.
    EXPECT_FALSE(window->IsShown());
    crop->Save();
    Drain();
    EXPECT_EQ(nullptr, window->GetCropDialog());
    EXPECT_TRUE(window->IsShown());
    ASSERT_TRUE(window->GetPage()->HasPhoto());
    // Only the start of the name is compared, since the maker picks the rest.
    EXPECT_TRUE(window->GetPage()->GetPhotoPath().StartsWith(window->GetImagesFolder() + wxT("/SBImage")));
}

// The list the maker was opened over goes away while it is open (its card was pulled out): "Set Image"
// still offers the photos the maker was opened with.
TEST_F(StickersWindowTest, SetImageAfterTheOpeningListWentOffersTheSamePhotos)
{
    source.Add({640, 480, ""});
    source.Add({320, 240, ""});
    // A copy of the path, because the list holding the item is deleted below.
    const wxString first = source.list->GetItem(0)->path;
    Open();
    window->NewProjectWith(wxT("Photo"), ShippedStock(1));
    // The loading thread may still be using the list, so it is stopped before the list is deleted.
    source.list->StopLoadThread();
    delete source.list;
    // The fixture needs a valid list again; this one is new and is never handed to the open maker.
    source.list = new ContentItemList(source.node);
    ClickButton(window, ZKStickers::kSetImageId);
    Drain();
    ZKOpenCropDlg* crop = window->GetCropDialog();
    ASSERT_NE(nullptr, crop);
    // Both photos must still be offered, in the same order, although the list passed to Open no
    // longer exists.
    ASSERT_EQ(2u, crop->GetItemList()->GetCount());
    EXPECT_EQ(first, crop->GetItemList()->GetItem(0)->path);
    crop->Close(true);
    Drain();
}
