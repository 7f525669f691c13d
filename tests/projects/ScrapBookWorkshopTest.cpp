// The scrapbook workshop as a user meets it: the sample opens read-only and is copied to be edited, new
// projects are made in three orientations, pages are added, deleted and paged through, projects are saved,
// reopened exactly as left, and exported into "Scrapbook Pages"; damaged files are said and never replaced.
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/choice.h>
#include <wx/paper.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>

#include "app/common/FileOperations.h"
#include "app/common/ProgramEvents.h"
#include "app/common/SpecialFolders.h"
#include "projects/DlgSBCreateProject.h"
#include "projects/ScrapBookPage.h"
#include "projects/ZKScrapBook.h"
#include "app/common/AppResources.h"
#include "tests/projects/ScrapBookTestSupport.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/PrintToFile.h"
#include "ui/ZKImgTable.h"

namespace {

// Answers the modal dialogs instead of the user: message boxes with the given button, name dialogs with
// the given name and OK.
class DialogAnswers : public wxModalDialogHook {
public:
    // The hook works from construction to destruction, so the block around an instance decides
    // which dialogs it answers. With the default empty name, project name dialogs are cancelled.
    explicit DialogAnswers(int messageAnswer = wxID_OK, const wxString& name = wxString(), int orientation = 0)
        : answer(messageAnswer), projectName(name), orientation(orientation)
    {
        Register();
    }
    ~DialogAnswers() override { Unregister(); }
    std::vector<wxString> messages;
    std::vector<wxString> titles;
    wxSize paper;

protected:
    // Called by wxWidgets before a modal dialog is shown. Any result but wxID_NONE becomes the
    // result of ShowModal and the dialog never appears; wxID_NONE lets it run.
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            // The texts are kept in order of appearance, so a test can check how many questions
            // came and what the second one said. Every message box gets the same answer, whatever
            // its buttons are.
            messages.push_back(box->GetMessage());
            titles.push_back(box->GetTitle());
            return answer;
        }
        if (auto* named = dynamic_cast<DlgCreateProject*>(dialog)) {
            if (projectName.IsEmpty())
                return DlgCreateProject::kCancelId;
            named->GetNameBox()->SetValue(projectName);
            // Only the scrapbook's own dialog has an orientation to choose. The paper size for it
            // is noted, so the caller can compare it with the size expected and also tell that the
            // dialog came up.
            if (auto* scrapbook = dynamic_cast<DlgSBCreateProject*>(dialog)) {
                scrapbook->GetOrientationList()->SetSelection(orientation);
                paper = DlgSBCreateProject::PaperOf(orientation);
            }
            // OK is pressed once the dialog runs, so that its own checks decide.
            wxQueueEvent(dialog, new wxCommandEvent(wxEVT_BUTTON, DlgCreateProject::kOkId));
            // The dialog has to run for the queued OK to reach it. A name its checks refuse would
            // therefore leave it open.
            return wxID_NONE;
        }
        // Every other dialog is cancelled, whatever answer was passed in. The colour dialogs take
        // this way.
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override { }

private:
    int answer;
    wxString projectName;
    int orientation;
};

// Reads a whole file unchanged. A file that is missing, cannot be opened or is empty gives an
// empty string, so an equality check means something only when one side is known to hold data.
std::string Bytes(const wxString& path)
{
    wxFFile file(path, wxT("rb"));
    std::string bytes;
    if (file.IsOpened() && file.Length() > 0) {
        bytes.resize(static_cast<size_t>(file.Length()));
        file.Read(bytes.data(), bytes.size());
    }
    return bytes;
}

wxArrayString ListEntries(wxListBox* list)
{
    wxArrayString entries;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        entries.Add(list->GetString(i));
    return entries;
}

// Each test starts from an empty projects folder.
struct Workshop {
    // With clean set to false the projects of an earlier window stay on disk, which is how a test
    // reopens them.
    explicit Workshop(bool clean = true)
    {
        const wxString root = JoinPath(GetDocumentsFolder(), wxT("ScrapBook"));
        if (clean && wxDirExists(root))
            RemoveFolderTree(root);
        // The window opens a project as soon as it is built, so the old folder has to be removed
        // before this line.
        window = new ZKScrapBook(nullptr, nullptr, 10000, wxT("Scrapbook"), wxDefaultPosition, wxSize(1100, 800),
            wxDEFAULT_FRAME_STYLE, wxT("Scrapbook"));
        window->Show();
        DrainGuiEvents();
    }
    ~Workshop()
    {
        window->GetCanvas()->SetModified(false);
        window->Destroy();
        // Lets a deletion that Destroy has put off take place now, so two workshop windows never
        // overlap between tests.
        DrainGuiEvents();
    }
    // Lets tests write workshop->Save() directly on the window. Functions that take the window
    // itself get the window member.
    ZKScrapBook* operator->() const { return window; }
    ZKScrapBook* window;
};

TEST(ScrapBookWorkshop, TheSampleOpensReadOnlyAndIsCopiedToBeEdited)
{
    Workshop workshop;
    ASSERT_EQ(1, workshop->GetSampleCount());
    EXPECT_EQ(wxT("Summer Holiday"), workshop->GetProjectName());
    EXPECT_EQ(wxT("Scrapbook: Summer Holiday"), workshop->GetTitle());
    EXPECT_EQ(2, workshop->GetPageCount());
    EXPECT_EQ(2, workshop->GetPageTable()->GetCount());
    EXPECT_FALSE(workshop->GetCanvas()->IsEditable());
    EXPECT_EQ(wxT("Paper.jpg"), workshop->GetCanvas()->GetPatternName());
    EXPECT_EQ(wxT("Wood.png"), workshop->GetCanvas()->GetFrameName());
    EXPECT_EQ(4u, workshop->GetCanvas()->GetItems().size());
    EXPECT_EQ(wxSize(1200, 1600), workshop->GetProjectPaperSize());
    // Taken before anything is tried, as the reference for both the refused save and the copy
    // further down.
    const std::string sample = Bytes(ScrapBookFilePath(workshop->GetProjectFolder()));
    {
        // The block ends this hook before the one that answers Yes is registered. A No must leave
        // the window at step 1, with the sample still open.
        DialogAnswers no(wxID_NO);
        workshop->ShowStep(2, ZKScrapBook::ID_TAB_DESIGN);
        ASSERT_EQ(1u, no.messages.size());
        EXPECT_EQ(wxT("This is the sample project, which cannot be edited.\nDo you want to copy this project to "
                      "another name?"),
            no.messages[0]);
        EXPECT_EQ(1, workshop->GetStep());
    }
    // Saving a sample writes nothing.
    workshop->Save();
    EXPECT_EQ(sample, Bytes(ScrapBookFilePath(workshop->GetProjectFolder())));
    {
        // One hook answers two dialogs in turn: Yes to the question whether to copy, then "My
        // Holiday" and OK in the name dialog that follows.
        DialogAnswers yes(wxID_YES, wxT("My Holiday"));
        workshop->ShowStep(2, ZKScrapBook::ID_TAB_DESIGN);
        EXPECT_EQ(2, workshop->GetStep());
    }
    EXPECT_EQ(wxT("My Holiday"), workshop->GetProjectName());
    EXPECT_TRUE(workshop->GetCanvas()->IsEditable());
    EXPECT_EQ(JoinPath(workshop->GetProjectsRoot(), wxT("My Holiday")), workshop->GetProjectFolder());
    // The project folder is now that of the copy, so this compares the new file with the sample's
    // bytes: copying must not rewrite the project.
    EXPECT_EQ(sample, Bytes(ScrapBookFilePath(workshop->GetProjectFolder())));
    EXPECT_TRUE(wxFileExists(JoinPath(workshop->GetImagesFolder(), wxT("Hills.jpg"))));
    const wxArrayString entries = ListEntries(workshop->GetProjectList());
    ASSERT_EQ(2u, entries.size());
    // The sample is listed before the user's projects, although "My Holiday" sorts ahead of
    // "Summer Holiday".
    EXPECT_EQ(wxT("Summer Holiday"), entries[0]);
    EXPECT_EQ(wxT("My Holiday"), entries[1]);
}

TEST(ScrapBookWorkshop, ANewProjectHasOneBlankPageOfTheChosenPaper)
{
    Workshop workshop;
    const struct {
        const char* name;
        int orientation;
        wxSize paper;
    } cases[] = {{"Portrait", 0, {1200, 1600}}, {"Landscape", 1, {1600, 1200}}, {"Square", 2, {1200, 1200}}};
    // Each pass takes the user's way: the New button's event opens the dialog, the hook fills it
    // in and presses OK, and the handler returns only when the dialog is done.
    for (const auto& c : cases) {
        DialogAnswers answers(wxID_OK, wxString::FromUTF8(c.name), c.orientation);
        wxCommandEvent click(wxEVT_BUTTON, ZKScrapBook::ID_NEW);
        workshop->GetEventHandler()->ProcessEvent(click);
        // The paper is set only inside the hook, so this also fails when the dialog never
        // appeared.
        EXPECT_EQ(c.paper, answers.paper);
        ASSERT_EQ(wxString::FromUTF8(c.name), workshop->GetProjectName());
        EXPECT_EQ(2, workshop->GetStep());
        const wxString folder = workshop->GetProjectFolder();
        // The whole file is compared as text, so indentation, attribute order and the final line
        // break are part of what is fixed here. The Landscape row, for example, must give Width
        // 1600 and Height 1200.
        EXPECT_EQ(
            wxString::Format(wxT("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ScrapBook>\n <Page1>\n"
                                 "  <PaperSize Width=\"%d\" Height=\"%d\"/>\n"
                                 "  <PageColor Red=\"255\" Green=\"255\" Blue=\"255\"/>\n </Page1>\n</ScrapBook>\n"),
                c.paper.x, c.paper.y),
            wxString::FromUTF8(Bytes(ScrapBookFilePath(folder))))
            << Bytes(ScrapBookFilePath(folder));
        EXPECT_TRUE(wxDirExists(JoinPath(folder, wxT("Images"))));
        EXPECT_FALSE(wxDir(JoinPath(folder, wxT("Images"))).HasFiles());
        // The project is written when it is made, so nothing is left to save.
        EXPECT_FALSE(workshop->GetCanvas()->IsModified());
    }
    // Sorted after the sample.
    const wxArrayString entries = ListEntries(workshop->GetProjectList());
    // The projects were made as Portrait, Landscape, Square, but the list reads Summer Holiday,
    // Landscape, Portrait, Square: entry 0 is the sample and the rest go by name.
    EXPECT_EQ(wxT("Landscape"), entries[1]);
    EXPECT_EQ(wxT("Square"), entries[3]);
    // A name listed in other letter case, also a sample's, is refused.
    for (const wxChar* taken : {wxT("square"), wxT("SUMMER HOLIDAY")}) {
        DialogAnswers answers;
        // CreateProject is called directly here, without the name dialog, so the refusal comes
        // from the method itself, and the one dialog seen is its message box.
        EXPECT_FALSE(workshop->CreateProject(taken, wxSize(1200, 1600)));
        ASSERT_EQ(1u, answers.titles.size());
        EXPECT_EQ(wxT("Project Exists"), answers.titles[0]);
    }
    // One sample and three projects: the refused names added no entry.
    EXPECT_EQ(4u, workshop->GetProjectList()->GetCount());
}

TEST(ScrapBookWorkshop, PagesAreAddedDeletedAndRenumbered)
{
    Workshop workshop;
    ASSERT_TRUE(workshop->CreateProject(wxT("Pages"), wxSize(1200, 1600)));
    // Each page gets its own colour as a mark, since page names are handed out anew after a
    // deletion and cannot tell which page is which.
    workshop->GetCanvas()->SetPageColour(wxColour(1, 1, 1));
    // Adding a page also moves to it. The colour just set has to be stored with the page being
    // left, which the later return to Page1 confirms.
    workshop->AddPage();
    workshop->GetCanvas()->SetPageColour(wxColour(2, 2, 2));
    workshop->AddPage();
    workshop->GetCanvas()->SetPageColour(wxColour(3, 3, 3));
    EXPECT_EQ(3, workshop->GetPageCount());
    // From Page3 to Page2, so the page deleted next is the middle one and has a neighbour on each
    // side.
    workshop->PreviousPage();
    EXPECT_EQ(wxT("Page2"), workshop->GetCurrentPage()->GetName());
    EXPECT_EQ(wxColour(2, 2, 2), workshop->GetCanvas()->GetPageColour());
    {
        DialogAnswers yes(wxID_YES);
        workshop->DeletePage();
    }
    // The old third page takes the second's name; two tiles stay.
    EXPECT_EQ(2, workshop->GetPageCount());
    // The name alone would not show which page survived; the colour 3, 3, 3 on the next line does.
    EXPECT_EQ(wxT("Page2"), workshop->GetCurrentPage()->GetName());
    EXPECT_EQ(wxColour(3, 3, 3), workshop->GetCanvas()->GetPageColour());
    EXPECT_EQ(2, workshop->GetPageTable()->GetCount());
    workshop->GoToPage(wxT("Page1"));
    EXPECT_EQ(wxColour(1, 1, 1), workshop->GetCanvas()->GetPageColour());
    workshop->NextPage();
    workshop->NextPage();  // no third page: stays
    EXPECT_EQ(wxT("Page2"), workshop->GetCurrentPage()->GetName());
    // Deleting the only page offers to delete the project.
    workshop->Save();
    {
        // Two pages are left. The first deletion asks the ordinary question and leaves one page;
        // the second meets the last page and asks about the whole project. Both get Yes, and the
        // text of interest is the second message.
        DialogAnswers yes(wxID_YES);
        workshop->DeletePage();
        workshop->DeletePage();
        ASSERT_EQ(2u, yes.messages.size());
        EXPECT_EQ(
            wxT("This is the last page of project Pages.\n Do you want to delete this project?"), yes.messages[1]);
    }
    EXPECT_FALSE(wxDirExists(JoinPath(workshop->GetProjectsRoot(), wxT("Pages"))));
    EXPECT_EQ(1, workshop->GetStep());
    EXPECT_EQ(wxT("Summer Holiday"), workshop->GetProjectName());  // the sample before it opens
}

// One fixed scale for all renderings, so that two of them can be compared pixel by pixel.
wxImage Pixels(ScrapBookPage* page) { return page->RenderBitmap(0.5f).ConvertToImage(); }

// The order of the tests matters: validity and equal size come first, so that std::equal reads
// only what both buffers hold, three bytes for each pixel. An alpha channel is not compared.
bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize()
        && std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

TEST(ScrapBookWorkshop, AProjectReopensAsItWasLeft)
{
    // Declared outside the block, because they have to outlive the first window and be compared
    // with the second.
    wxString folder;
    std::string saved;
    wxImage first, second;
    {
        // The block destroys this window before the next one is built, so whatever the second
        // shows must have come from disk.
        Workshop workshop;
        ASSERT_TRUE(workshop->CreateProject(wxT("Trip"), wxSize(1600, 1200)));
        ScrapBookPage* page = workshop->GetCanvas();
        const wxString photo = WritePicture(
            workshop->GetImagesFolder(), wxT("SBImage0.png"), MakePicture(300, 200, wxColour(20, 140, 200), *wxRED));
        // No page uses this picture. Saving is expected to clear such files out of the Images
        // folder and to keep the photo that a page does use.
        WritePicture(workshop->GetImagesFolder(), wxT("stray.png"), MakePicture(3, 3, *wxRED));
        // The first page gets one of each kind of content, a pattern, a frame, a picture and a
        // text, so that losing any of them on the way to disk and back would change the pixels.
        ASSERT_TRUE(page->SetPattern(JoinPath(WorkshopGraphics(), wxT("Patterns/Dots.jpg"))));
        ASSERT_TRUE(page->SetFrame(JoinPath(WorkshopGraphics(), wxT("SBFrames/Ribbon.png"))));
        ASSERT_TRUE(page->AddImage(photo, SBTYPE_IMAGE));
        ASSERT_TRUE(page->AddText(wxT("Sans"), 60, true, false, false, SBALIGN_CENTRE, wxColour(120, 30, 30)));
        page->SetText(wxT("Day one"));
        first = Pixels(page);
        workshop->AddPage();
        page->SetPageColour(wxColour(240, 230, 200));
        second = Pixels(page);
        workshop->Save();
        folder = workshop->GetProjectFolder();
        // Read after Save, as the reference for the second save at the end.
        saved = Bytes(ScrapBookFilePath(folder));
        EXPECT_FALSE(wxFileExists(JoinPath(workshop->GetImagesFolder(), wxT("stray.png"))));
        EXPECT_TRUE(wxFileExists(photo));
    }
    // Not cleaned, or the project just saved would be deleted before it could be opened.
    Workshop again(false);
    ASSERT_EQ(wxT("Trip"), again->GetProjectName());  // the first user project opens
    EXPECT_EQ(2, again->GetPageCount());
    EXPECT_TRUE(SamePixels(first, Pixels(again->GetCanvas())));
    again->NextPage();
    EXPECT_TRUE(SamePixels(second, Pixels(again->GetCanvas())));
    // Marked as modified without a real change, then saved again: equal bytes show that reading
    // and writing the project neither loses nor adds anything.
    again->GetCanvas()->SetModified(true);
    again->Save();
    EXPECT_EQ(saved, Bytes(ScrapBookFilePath(folder)));
}

TEST(ScrapBookWorkshop, AProjectFileThatDoesNotReadIsSaidAndNeverReplaced)
{
    const wxString root = JoinPath(GetDocumentsFolder(), wxT("ScrapBook"));
    const wxString folder = JoinPath(root, wxT("Broken"));
    // The text breaks off inside the PaperSize tag, so it is not well-formed XML and cannot be
    // parsed.
    std::string bytes = "<?xml version=\"1.0\"?>\n<ScrapBook><Page1><PaperSize Width=\"1200\"";
    {
        // The workshop empties the projects folder first; the broken project comes after.
        Workshop workshop;
        wxFileName::Mkdir(JoinPath(folder, wxT("Images")), 0755, wxPATH_MKDIR_FULL);
        WritePicture(JoinPath(folder, wxT("Images")), wxT("kept.png"), MakePicture(3, 3, *wxRED));
        // The temporary file object closes at the end of this statement, so the bytes are on disk
        // before the project is opened.
        wxFFile(ScrapBookFilePath(folder), wxT("wb")).Write(bytes.data(), bytes.size());
        DialogAnswers answers;
        // The list was filled before this folder existed, so the entry is added by hand. The
        // sample is entry 0, which makes the broken project entry 1.
        workshop->GetProjectList()->Append(wxT("Broken"), reinterpret_cast<void*>(0));
        workshop->GetProjectList()->SetSelection(1);
        workshop->OpenProject();
        ASSERT_EQ(1u, answers.messages.size());
        EXPECT_TRUE(answers.messages[0].Contains(wxT("Broken")));
        // Nothing was loaded, so there are no pages. The calls that follow try to add one and to
        // save in spite of that, and neither may touch the file.
        EXPECT_EQ(0, workshop->GetPageCount());
        workshop->AddPage();
        workshop->GetCanvas()->SetModified(true);
        workshop->Save();
        EXPECT_EQ(0, workshop->GetPageCount());
    }
    // Checked after the window is gone, so a write while it closes would be noticed as well.
    EXPECT_EQ(bytes, Bytes(ScrapBookFilePath(folder)));
    // Saving normally removes pictures that no page uses. With no page loaded every picture looks
    // unused, so this one stays only if the save was refused as a whole.
    EXPECT_TRUE(wxFileExists(JoinPath(folder, wxT("Images/kept.png"))));
}

TEST(ScrapBookWorkshop, PagesAreExportedIntoScrapbookPages)
{
    Workshop workshop;
    ASSERT_TRUE(workshop->CreateProject(wxT("Export"), wxSize(1200, 1200)));
    workshop->GetCanvas()->SetPageColour(wxColour(200, 20, 20));
    workshop->AddPage();
    workshop->GetCanvas()->SetPageColour(wxColour(20, 200, 20));
    // Goes back to Page1, so that the page shown is not the last one exported and a canvas left on
    // Page2 would be noticed.
    workshop->PreviousPage();
    std::vector<wxString> albums;
    wxFrame top(nullptr, wxID_ANY, wxT("top"));
    // The album event is awaited at the application's top window, so a local frame takes that
    // place and collects the names.
    wxTheApp->SetTopWindow(&top);
    top.Bind(EVT_ALBUM_ADDED, [&](wxCommandEvent& event) { albums.push_back(event.GetString()); });
    workshop->ExportPages(true);
    // The frame lives on the stack, so the application must let go of it before the test function
    // ends.
    wxTheApp->SetTopWindow(nullptr);
    const wxString pages = JoinPath(GetPicturesFolder(), wxT("Scrapbook Pages"));
    // The red value alone tells the two pages apart: 200 on the first, 20 on the second.
    const struct {
        const char* file;
        int red;
    } expected[] = {{"Export_Page1.jpg", 200}, {"Export_Page2.jpg", 20}};
    for (const auto& e : expected) {
        wxImage image(JoinPath(pages, wxString::FromUTF8(e.file)));
        ASSERT_TRUE(image.IsOk()) << e.file;
        EXPECT_EQ(wxSize(1200, 1200), image.GetSize());
        // JPEG does not keep colours exactly, hence a tolerance of 4 instead of equality.
        EXPECT_NEAR(e.red, image.GetRed(600, 600), 4) << e.file;
    }
    // Exactly one event is expected, although two pages were written into the folder.
    EXPECT_EQ(std::vector<wxString> {wxT("Scrapbook Pages")}, albums);
    // The canvas is back on the page that was current, editable.
    EXPECT_EQ(wxT("Page1"), workshop->GetCurrentPage()->GetName());
    EXPECT_TRUE(workshop->GetCanvas()->IsEditable());
    EXPECT_EQ(wxColour(200, 20, 20), workshop->GetCanvas()->GetPageColour());
}

TEST(ScrapBookWorkshop, ClosingWithUnsavedChangesAsksFirst)
{
    Workshop workshop;
    ASSERT_TRUE(workshop->CreateProject(wxT("Close"), wxSize(1200, 1600)));
    // The change of colour is what makes the project count as modified and brings up the question.
    workshop->GetCanvas()->SetPageColour(*wxRED);
    {
        DialogAnswers cancel(wxID_CANCEL);
        // Close returns false when the window refuses to close, and Cancel must make it do so.
        EXPECT_FALSE(workshop->Close());
        EXPECT_EQ(1u, cancel.messages.size());
    }
    EXPECT_TRUE(workshop->IsShown());
    {
        DialogAnswers yes(wxID_YES);
        // True means that the caller may go on. Here it stands for a save that worked, which the
        // cleared mark and the file's contents confirm.
        EXPECT_TRUE(workshop->AskSave());
    }
    EXPECT_FALSE(workshop->GetCanvas()->IsModified());
    // A new page is white, written as Red 255 and Green 255, so this text can be found only once
    // the red page has been saved.
    EXPECT_NE(
        std::string::npos, Bytes(ScrapBookFilePath(workshop->GetProjectFolder())).find("Red=\"255\" Green=\"0\""));
}

// "Save" answered to the question, and the write refused (a read-only file fails as a full disk would): the
// window stays with the work, both for the question before another project and for closing.
TEST(ScrapBookWorkshop, AFailedSaveAtTheQuestionKeepsTheWindowAndTheWork)
{
    Workshop workshop;
    ASSERT_TRUE(workshop->CreateProject(wxT("Full"), wxSize(1200, 1600)));
    const wxString file = ScrapBookFilePath(workshop->GetProjectFolder());
    const std::string before = Bytes(file);
    // Bytes gives an empty string for an unreadable file, so without this check the comparison at
    // the end could pass on nothing.
    ASSERT_FALSE(before.empty());
    // Mode 0444 takes away write permission. It holds back an ordinary user but not root, so the
    // test needs to run as the former.
    ASSERT_EQ(0, chmod(file.fn_str(), 0444));
    workshop->GetCanvas()->SetPageColour(*wxRED);
    {
        DialogAnswers yes(wxID_YES);
        ASSERT_FALSE(workshop->AskSave()) << "a failed save counted as done";
        // The first message is the question and the second the report of failure. AskSave must
        // return false although the user answered Yes, because the work is not on disk.
        ASSERT_EQ(2u, yes.messages.size()) << "the question, then the failure";
        EXPECT_EQ(wxT("The Scrapbook Full could not be saved."), yes.messages[1]);
    }
    {
        DialogAnswers yes(wxID_YES);
        // Closing asks afresh, so the same two messages come again and the close is refused.
        EXPECT_FALSE(workshop->Close());
        EXPECT_EQ(2u, yes.messages.size());
    }
    // A window given up for deletion may go only at idle time. Idle work is run here so that a
    // deletion left pending by the failed close would take effect before the checks.
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(workshop->IsShown());
    EXPECT_TRUE(workshop->GetCanvas()->IsModified()) << "the work went";
    EXPECT_EQ(*wxRED, workshop->GetCanvas()->GetPageColour());
    EXPECT_EQ(before, Bytes(file));
    chmod(file.fn_str(), 0600);
}

TEST(ScrapBookWorkshop, ACancelledColourDialogChangesNothing)
{
    Workshop workshop;
    ASSERT_TRUE(workshop->CreateProject(wxT("Colours"), wxSize(1200, 1600)));
    ScrapBookPage* page = workshop->GetCanvas();
    ASSERT_TRUE(page->SetPattern(JoinPath(WorkshopGraphics(), wxT("Patterns/Dots.jpg"))));
    page->AddText(wxT("Sans"), 30, false, false, false, SBALIGN_LEFT, wxColour(10, 20, 30));
    page->SetText(wxT("kept"));
    // Cleared after the preparations, so that the mark checked at the end can come only from the
    // two dialogs.
    page->SetModified(false);
    {
        DialogAnswers cancel(wxID_CANCEL);
        // A colour dialog is neither a message box nor a project dialog, so the hook cancels it
        // through its last line.
        for (const int id : {ZKScrapBook::ID_BACKGROUND_COLOUR, ZKScrapBook::ID_TEXT_COLOUR}) {
            wxCommandEvent click(wxEVT_BUTTON, id);
            workshop->GetEventHandler()->ProcessEvent(click);
        }
    }
    EXPECT_TRUE(page->HasPattern());
    EXPECT_EQ(wxColour(10, 20, 30), page->GetSelectedText()->GetColour());
    EXPECT_FALSE(page->IsModified());
}

TEST(ScrapBookWorkshop, TheTextToolsFollowTheSelectedText)
{
    Workshop workshop;
    ASSERT_TRUE(workshop->CreateProject(wxT("Texts"), wxSize(1200, 1600)));
    // A new project has no text to work on, so the tools start out disabled; adding a text selects
    // it and enables them.
    EXPECT_FALSE(workshop->AreTextToolsEnabled());
    wxCommandEvent add(wxEVT_BUTTON, ZKScrapBook::ID_ADD_TEXT);
    workshop->GetEventHandler()->ProcessEvent(add);
    SBText* text = workshop->GetCanvas()->GetSelectedText();
    ASSERT_TRUE(text);
    EXPECT_TRUE(workshop->AreTextToolsEnabled());
    EXPECT_EQ(wxT("Your text here"), text->GetString());
    EXPECT_EQ(48, text->GetSize());
    // SetValue sends a text event, which ChangeValue would not do, so this takes the same way as
    // typing and reaches the selected text.
    workshop->GetTextBox()->SetValue(wxT("Typed"));
    EXPECT_EQ(wxT("Typed"), text->GetString());
    // Left comes last, so that it is checked as a real change from right and not as a value that
    // may have been there from the start.
    const struct {
        int button;
        int align;
    } aligns[] = {{ZKScrapBook::ID_ALIGN_CENTRE, SBALIGN_CENTRE}, {ZKScrapBook::ID_ALIGN_RIGHT, SBALIGN_RIGHT},
        {ZKScrapBook::ID_ALIGN_LEFT, SBALIGN_LEFT}};
    for (const auto& a : aligns) {
        wxCommandEvent click(wxEVT_BUTTON, a.button);
        workshop->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(a.align, text->GetAlignment());
    }
    wxCommandEvent bold(wxEVT_BUTTON, ZKScrapBook::ID_BOLD);
    workshop->GetEventHandler()->ProcessEvent(bold);
    EXPECT_TRUE(text->IsBold());
    // Tells the window that the item changed and is not a text, so the tools go off although the
    // canvas still has the text selected. The page event after it makes the window look at the
    // canvas again, which brings back the tools and the typed words.
    wxCommandEvent other(EVT_PROJECT_ITEM_CHANGED, 0);
    workshop->GetEventHandler()->ProcessEvent(other);
    EXPECT_FALSE(workshop->AreTextToolsEnabled());
    wxCommandEvent back(EVT_PROJECT_PAGE_CHANGED, 0);
    workshop->GetEventHandler()->ProcessEvent(back);
    EXPECT_TRUE(workshop->AreTextToolsEnabled());
    EXPECT_EQ(wxT("Typed"), workshop->GetTextBox()->GetValue());
}

// --- printing through the system dialog into a PDF ---

bool ColourNear(const wxImage& image, double x, double y, const wxColour& expected, int tolerance = 40)
{
    // The position is given as fractions of the picture, so one check fits any resolution: 0.99 of
    // a width of 200 is column 198. Both must stay below 1, as 1.0 would give a column or row just
    // past the edge.
    const int px = static_cast<int>(x * image.GetWidth()), py = static_cast<int>(y * image.GetHeight());
    return image.IsOk() && std::abs(image.GetRed(px, py) - expected.Red()) <= tolerance
        && std::abs(image.GetGreen(px, py) - expected.Green()) <= tolerance
        && std::abs(image.GetBlue(px, py) - expected.Blue()) <= tolerance;
}

// Presses Print with the chosen page range and answers the dialog with "Print to File" into pdf.
bool PrintInto(ZKScrapBook* workshop, const wxString& pdf, bool allPages)
{
    auto* radio = dynamic_cast<wxRadioButton*>(
        workshop->FindWindow(allPages ? ZKScrapBook::ID_PRINT_ALL : ZKScrapBook::ID_PRINT_SELECTED));
    if (!radio)
        return false;
    // SetValue switches the button without sending an event.
    radio->SetValue(true);
    UseFilePrinterOnly();
    // The watch has to be in place before the click, because the handler opens the print dialog
    // and does not return until it has been answered.
    PrintDialogWatch watch{PrintDialogAnswer(pdf)};
    wxCommandEvent click(wxEVT_BUTTON, ZKScrapBook::ID_PRINT);
    workshop->GetEventHandler()->ProcessEvent(click);
    DrainGuiEvents();
    // Both are needed: an answered dialog does not prove that a file was written, and a file does
    // not prove that the dialog was used.
    return watch.Answered() && wxFileExists(pdf);
}

TEST(ScrapBookWorkshop, PrintingGivesOneSheetPerPageOrTheShownPageOnly)
{
    Workshop workshop;
    const wxColour colours[] = {wxColour(220, 30, 30), wxColour(30, 170, 40), wxColour(40, 60, 220)};
    // The paper choice starts on A4; the paper chosen there is the one printed on.
    auto* paperChoice = dynamic_cast<wxChoice*>(workshop->FindWindow(ZKScrapBook::ID_PAPER));
    ASSERT_TRUE(paperChoice);
    ASSERT_NE(wxNOT_FOUND, paperChoice->GetSelection());
    // The position in the choice is used as an index into wxWidgets' paper database, so both must
    // keep the same order. The loop further down relies on this as well.
    EXPECT_EQ(wxPAPER_A4, wxThePrintPaperDatabase->Item(paperChoice->GetSelection())->GetId());
    // The last column is in points of 1/72 inch: Letter is 8.5 by 11 inches, so 612 by 792. The
    // two rows differ in orientation and in paper, so a fixed value for either would fail one of
    // them.
    const struct {
        const char* name;
        wxSize paper;
        wxPaperSize printPaper;
        wxSize points;  // portrait
    } cases[] = {{"Tall", {1200, 1600}, wxPAPER_A4, {595, 842}}, {"Wide", {1600, 1200}, wxPAPER_LETTER, {612, 792}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool landscape = c.paper.x > c.paper.y;
        for (size_t i = 0; i < wxThePrintPaperDatabase->GetCount(); ++i)
            if (wxThePrintPaperDatabase->Item(i)->GetId() == c.printPaper)
                paperChoice->SetSelection(static_cast<int>(i));
        ASSERT_TRUE(workshop->CreateProject(wxString::FromUTF8(c.name), c.paper));
        workshop->GetCanvas()->SetPageColour(colours[0]);
        // Page 1 already has colours[0], so page n + 1 gets colours[n].
        for (int n = 1; n < 3; ++n) {
            workshop->AddPage();
            workshop->GetCanvas()->SetPageColour(colours[n]);
        }
        // Leaves the middle page on show, so that printing the shown page cannot pass by printing
        // the first or the last.
        workshop->PreviousPage();
        ASSERT_EQ(wxT("Page2"), workshop->GetCurrentPage()->GetName());
        const wxString folder = ScrapTestFolder(wxString::FromUTF8(c.name));

        const wxString all = folder + wxT("/all.pdf");
        ASSERT_TRUE(PrintInto(workshop.window, all, true));
        ASSERT_EQ(3, PdfPageCount(all));
        const wxSize points = PdfPageSize(all);
        // A page wider than it is high turns the sheet: Tall expects 595 by 842, Wide expects
        // Letter as 792 by 612. The 2 points allow for rounding.
        EXPECT_NEAR(landscape ? c.points.y : c.points.x, points.x, 2);
        EXPECT_NEAR(landscape ? c.points.x : c.points.y, points.y, 2);
        // A page relatively wider than the sheet fills its width, else its height.
        const bool byWidth = double(c.paper.x) / c.paper.y > double(points.x) / points.y;
        for (int n = 1; n <= 3; ++n) {
            const wxImage sheet = PdfPageImage(all, n, 30);
            ASSERT_TRUE(sheet.IsOk()) << n;
            // The page is fitted from the printable area's corner: its middle shows the page's colour, and
            // the strip the page's shape leaves over stays white.
            EXPECT_TRUE(ColourNear(sheet, 0.3, 0.3, colours[n - 1])) << n;
            // Both rows are fitted by width: 1200 / 1600 is 0.75 against 595 / 842, about 0.71,
            // and 1600 / 1200 is 1.33 against 792 / 612, about 1.29. Leaving margins aside, Tall
            // takes 793 of 842 points in height and Wide 594 of 612, so a point at 0.99 of the
            // height lies in the white strip.
            EXPECT_TRUE(byWidth ? ColourNear(sheet, 0.5, 0.99, *wxWHITE, 10) : ColourNear(sheet, 0.99, 0.5, *wxWHITE, 10))
                << n;
        }

        const wxString shown = folder + wxT("/shown.pdf");
        ASSERT_TRUE(PrintInto(workshop.window, shown, false));
        // The project still has three pages, but only the one on show may be printed; colours[1]
        // identifies it as Page2.
        ASSERT_EQ(1, PdfPageCount(shown));
        EXPECT_TRUE(ColourNear(PdfPageImage(shown, 1, 30), 0.3, 0.3, colours[1]));
        // Printing leaves the canvas on the page that was shown, still editable.
        EXPECT_EQ(wxT("Page2"), workshop->GetCurrentPage()->GetName());
        EXPECT_TRUE(workshop->GetCanvas()->IsEditable());
        EXPECT_EQ(colours[1], workshop->GetCanvas()->GetPageColour());
    }
}

// --- a change of language ---

wxStaticBitmap* FindBitmapOfSize(wxWindow* window, const wxSize& size)
{
    // Searches depth first: each child is tested before its own children, and the first match ends
    // the search. Null means that no picture of this size exists anywhere below the window.
    for (wxWindow* child : window->GetChildren()) {
        if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child))
            if (bitmap->GetBitmap().IsOk() && bitmap->GetBitmap().GetSize() == size)
                return bitmap;
        if (wxStaticBitmap* found = FindBitmapOfSize(child, size))
            return found;
    }
    return nullptr;
}

TEST(ScrapBookWorkshop, ALanguageChangeBringsThatLanguagesPicturesIn)
{
    // A German skin: its own logo, and its own "no frame" and "no pattern" pictures.
    const wxString graphics = WorkshopGraphics();
    const wxString german = JoinPath(graphics, wxT("de"));
    const wxColour mark(200, 0, 200);
    // The odd size of 123 by 45 is what identifies the logo later, as FindBitmapOfSize goes by
    // size alone.
    WritePicture(german, wxT("logo_scrapbook.png"), MakePicture(123, 45, mark));
    WritePicture(JoinPath(graphics, wxT("SBFrames/de")), wxT("A_noframe.png"), MakePicture(90, 90, mark));
    WritePicture(JoinPath(graphics, wxT("Patterns/de")), wxT("A_nopattern.jpg"), MakePicture(90, 90, mark));
    // All four are read before the language changes, because the change replaces the default
    // pictures in their own place and the shipped bytes could not be read afterwards.
    const std::string shippedFrame = Bytes(JoinPath(graphics, wxT("SBFrames/A_noframe.png")));
    const std::string shippedPattern = Bytes(JoinPath(graphics, wxT("Patterns/A_nopattern.jpg")));
    const std::string germanFrame = Bytes(JoinPath(graphics, wxT("SBFrames/de/A_noframe.png")));
    const std::string germanPattern = Bytes(JoinPath(graphics, wxT("Patterns/de/A_nopattern.jpg")));

    Workshop workshop;
    // A new project has neither frame nor pattern, so the "none" cell is the chosen one in both
    // tables.
    ASSERT_TRUE(workshop->CreateProject(wxT("Sprache"), wxSize(1200, 1600)));
    auto* frames = dynamic_cast<ZKImgTable*>(workshop->FindWindow(ZKScrapBook::ID_FRAMES));
    auto* patterns = dynamic_cast<ZKImgTable*>(workshop->FindWindow(ZKScrapBook::ID_PATTERNS));
    ASSERT_TRUE(frames && patterns);
    const int frameCount = frames->GetCount(), patternCount = patterns->GetCount();
    // Makes sure that no picture of this size is there beforehand, or finding one after the change
    // would prove nothing.
    EXPECT_FALSE(FindBitmapOfSize(workshop.window, wxSize(123, 45)));

    auto changeTo = [&](const wxString& locale) {
        // The language is set before the event is sent, so that the window finds the new
        // language's resources when it handles the event.
        GetAppResources()->SetLanguage(locale);
        wxCommandEvent changed(EVT_LANGUAGE_CHANGED, workshop->GetId());
        workshop->GetEventHandler()->ProcessEvent(changed);
        DrainGuiEvents();
    };
    changeTo(wxT("de_DE"));
    EXPECT_TRUE(FindBitmapOfSize(workshop.window, wxSize(123, 45)));
    EXPECT_EQ(germanFrame, Bytes(JoinPath(graphics, wxT("SBFrames/A_noframe.png"))));
    EXPECT_EQ(germanPattern, Bytes(JoinPath(graphics, wxT("Patterns/A_nopattern.jpg"))));
    // The tables are read again: the same pictures, the "none" cell now the German one, still chosen
    // for the page that has neither.
    EXPECT_EQ(frameCount, frames->GetCount());
    EXPECT_EQ(patternCount, patterns->GetCount());
    EXPECT_TRUE(frames->GetSelectedName().EndsWith(wxT("/A_noframe.png"))) << frames->GetSelectedName();
    EXPECT_TRUE(patterns->GetSelectedName().EndsWith(wxT("/A_nopattern.jpg"))) << patterns->GetSelectedName();
    // The file on disk being German does not prove that the table shows it. The middle of the
    // chosen cell must have the mark's colour, within 30 for each channel.
    const wxImage cell = frames->GetCell(frames->GetSelectedIndex())->GetBitmap().ConvertToImage();
    EXPECT_TRUE(ColourNear(cell, 0.5, 0.5, mark, 30));
    // The page itself is untouched.
    EXPECT_FALSE(workshop->GetCanvas()->IsModified());

    // Back to the default language: the default pictures come back.
    changeTo(wxString());
    // Compared with the bytes read at the start, so the replacement must be undone exactly, and
    // the German logo must be gone from the window too.
    EXPECT_EQ(shippedFrame, Bytes(JoinPath(graphics, wxT("SBFrames/A_noframe.png"))));
    EXPECT_EQ(shippedPattern, Bytes(JoinPath(graphics, wxT("Patterns/A_nopattern.jpg"))));
    EXPECT_FALSE(FindBitmapOfSize(workshop.window, wxSize(123, 45)));
    RemoveFolderTree(german);
}

}  // namespace
