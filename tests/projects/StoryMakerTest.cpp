// The story and diary maker as a new user meets it: the window opens on the diary list, books and diaries
// are written page by page, closed and reopened as they were left, pictures come from the crop dialog and
// from library drops, Print all goes to a PDF file, and the tabs, the colour dialog and the save questions
// behave.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>
#include <wx/choice.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/xml/xml.h>

#include "app/common/FileOperations.h"
#include "app/common/ProgramEvents.h"
#include "app/common/SpecialFolders.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "library/NodeRegistry.h"
#include "library/VynContentDataObject.h"
#include "projects/DlgCreateProject.h"
#include "projects/DlgDiaryDatePicker.h"
#include "projects/ProjectMakers.h"
#include "projects/StoryPageFields.h"
#include "projects/StoryPanel.h"
#include "projects/StoryPrintout.h"
#include "projects/StoryProject.h"
#include "projects/ZKStoryMaker.h"
#include "tests/projects/ColourAnswer.h"
#include "tests/projects/GermanMonths.h"
#include "tests/projects/ProjectsTestSupport.h"
#include "tests/support/ButtonClick.h"
#include "tests/support/PrintToFile.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKImgTable.h"
#include "ui/wxImgListCtrl.h"
#include "VynTestPaths.h"

namespace {

// Answers the maker's modal dialogs instead of the user: the name dialog with a name (cancelled without
// one), the date picker with a date (cancelled without one), message boxes with the given button.
class StoryAnswers : public wxModalDialogHook
{
public:
    // Works from construction to destruction, so tests put it in a block around the clicks it
    // should answer. When several hooks are alive, the newest is asked first.
    explicit StoryAnswers(int messageAnswer = wxID_YES) : answer(messageAnswer) { Register(); }
    ~StoryAnswers() override { Unregister(); }

    // Left empty, the name dialog is cancelled; an invalid date, the default, does the same for
    // the date picker.
    wxString name;
    wxDateTime date;
    // Filled side by side, so titles[i] belongs to messages[i]. Tests check both the number and
    // the order of the questions.
    std::vector<wxString> messages;
    std::vector<wxString> titles;
    // Dialogs of other kinds (the print dialog), cancelled unseen.
    int otherDialogs = 0;

protected:
    // Called before a modal dialog opens. Any value but wxID_NONE becomes the result of ShowModal
    // without the dialog appearing, while wxID_NONE lets it run.
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            messages.push_back(box->GetMessage());
            titles.push_back(box->GetTitle());
            return answer;
        }
        if (auto* named = dynamic_cast<DlgCreateProject*>(dialog)) {
            if (name.IsEmpty())
                return DlgCreateProject::kCancelId;
            named->GetNameBox()->SetValue(name);
            // The dialog really runs for this case, so its own handling of OK takes place. The
            // click is queued because the modal loop that will process it has not started yet.
            wxQueueEvent(dialog, new wxCommandEvent(wxEVT_BUTTON, DlgCreateProject::kOkId));
            return wxID_NONE;
        }
        if (auto* picker = dynamic_cast<DlgDiaryDatePicker*>(dialog)) {
            if (!date.IsValid())
                return 5101;
            // The picker never appears: the date is placed in its calendar and the returned code
            // ends the call, so the maker reads the date as if it had been picked.
            picker->GetCalendar()->SetDate(date);
            return 5100;
        }
        ++otherDialogs;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    int answer;
};

// One file lists both the books and the diaries; the texts of the pages lie in a folder per
// project beside it.
wxString StoriesFile() { return JoinPath(JoinPath(GetUserDataFolder(), wxT("StoryMaker")), wxT("Stories.xml")); }

// Reads a file as raw bytes. A missing, unopened or empty file gives an empty string, so a check
// that some text is absent also passes when there is no file at all.
std::string Bytes(const wxString& path)
{
    wxFFile file(path, wxT("rb"));
    std::string bytes;
    if (file.IsOpened() && file.Length() > 0) {
        bytes.resize(static_cast<size_t>(file.Length()));
        file.Read(&bytes[0], bytes.size());
    }
    return bytes;
}

// A toolkit assertion fails the running test instead of waiting for someone to close its dialog.
void FailOnAssertion(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << file << ":" << line << " " << func << ": " << cond << " " << msg;
}

// Each test starts without any story.
struct Maker {
    // Builds the maker window with graphics folders of its own. Pass clean as false to keep what
    // an earlier Maker saved, which is how the tests reopen a project.
    explicit Maker(int mode = ZKStoryMaker::MODE_DIARY, bool clean = true)
    {
        wxSetAssertHandler(FailOnAssertion);
        // A copy of the shipped resources as the graphics folder: the maker writes its language's "no
        // frame" picture into its frames folder.
        CopyFolderTree(wxT(VYN_SOURCE_DIR "/resources"), graphics.root);
        for (const wxChar* name : {wxT("StoryFrames"), wxT("StoryTemplates"), wxT("DiaryTemplates")})
            graphics.SetPath(name, name);
        const wxString folder = JoinPath(GetUserDataFolder(), wxT("StoryMaker"));
        // Without this, books and diaries of earlier tests would show up in the lists and take
        // names the test wants to use.
        if (clean && wxDirExists(folder))
            RemoveFolderTree(folder);
        window = new ZKStoryMaker(mode, nullptr, nullptr, 10000, wxT("StoryMaker"), wxDefaultPosition,
            wxSize(900, 680), wxDEFAULT_FRAME_STYLE, wxT("StoryMaker"));
        window->Show();
        Drain();
    }
    ~Maker() { Close(); }
    // Closing asks about unsaved edits: the tests answer No unless they saved first.
    void Close()
    {
        // Tests may close the window early to look at the files; the destructor then comes here a
        // second time and finds nothing to do.
        if (!window)
            return;
        // Registered last, this hook is asked before any the test still holds, so unsaved edits
        // are dropped here even if the test answers Yes elsewhere.
        StoryAnswers no(wxID_NO);
        window->Close(true);
        // The window deletes itself after closing, so the pointer is cleared before events run and
        // must not be used afterwards.
        window = nullptr;
        Drain();
    }
    ZKStoryMaker* operator->() const { return window; }
    // Declared before the window so that the graphics folder exists before the maker is created
    // and outlasts its closing.
    MakerGraphics graphics;
    ZKStoryMaker* window;
};

void Click(ZKStoryMaker* maker, int id)
{
    ClickButton(maker, id);
    Drain();
}

// Gives null when the page fields have no such control, which Type checks for; Text does not and
// needs an id that exists.
wxRichTextCtrl* Field(ZKStoryMaker* maker, int id) { return maker->GetFields()->GetField(id); }

// Typing over a field's text, as after a click that selected its placeholder.
void Type(ZKStoryMaker* maker, int id, const wxString& text)
{
    wxRichTextCtrl* field = Field(maker, id);
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with the field
    // unchanged.
    ASSERT_NE(nullptr, field) << id;
    ASSERT_TRUE(field->IsShown()) << id;
    // Edits as a user would, through selection and inserted text, and the tests count on the page
    // being marked modified by it.
    field->SelectAll();
    field->DeleteSelection();
    field->WriteText(text);
}

wxString Text(ZKStoryMaker* maker, int id) { return Field(maker, id)->GetValue(); }

// Labels in list order, with the cover page in row 0. In a book, row n is therefore chapter n.
std::vector<wxString> PageLabels(ZKStoryMaker* maker)
{
    std::vector<wxString> labels;
    for (long i = 0; i < maker->GetPageList()->GetItemCount(); ++i)
        labels.push_back(maker->GetPageList()->GetItemText(i));
    return labels;
}

// A click on a cell of an image table, which tells the window what was chosen.
void ClickCell(ZKImgTable* table, int index)
{
    wxStaticBitmap* cell = table->GetCell(index);
    ASSERT_NE(nullptr, cell) << index;
    // The press is made by hand and sent straight to the cell. The event object has to be set, as
    // a hand-made event has none, and it names the cell that was pressed.
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(cell);
    cell->GetEventHandler()->ProcessEvent(down);
    Drain();
}

// Row 0 is the cover page. The drain lets the page change finish before the test reads any field.
void ChoosePage(ZKStoryMaker* maker, long index) { maker->GetPageList()->SelectItem(index); Drain(); }

void ChooseProject(ZKStoryMaker* maker, bool diary, const wxString& name, bool doubleClick)
{
    wxListBox* list = diary ? maker->GetDiaryList() : maker->GetBookList();
    // The second argument makes the search case-sensitive, so "trip" would not find "Trip".
    const int index = list->FindString(name, true);
    ASSERT_NE(wxNOT_FOUND, index) << name;
    // Selecting from code sends no event, so the click or double click is built below and handed
    // to the maker with the list's id, row and text.
    list->SetSelection(index);
    wxCommandEvent chosen(doubleClick ? wxEVT_LISTBOX_DCLICK : wxEVT_LISTBOX, list->GetId());
    chosen.SetEventObject(list);
    chosen.SetInt(index);
    chosen.SetString(name);
    maker->GetEventHandler()->ProcessEvent(chosen);
    Drain();
}

// A book "Trip" of a cover and two chapters, written through the window and saved.
void WriteTrip(ZKStoryMaker* maker)
{
    // Answers Yes to message boxes by default, so if New page asks about the edits of the page
    // being left, they are saved.
    StoryAnswers answers;
    answers.name = wxT("Trip");
    Click(maker, ZKStoryMaker::ID_NEW_BOOK);
    Type(maker, STORY_FIELD_TITLE, wxT("Our trip"));
    Type(maker, STORY_FIELD_AUTHOR, wxT("Ann"));
    Click(maker, ZKStoryMaker::ID_SAVE);
    // Chapter 1 gets no Save click of its own; its text is kept when the second New page leaves
    // it. The helper ends on chapter 2 with nothing unsaved, and later tests start from there.
    Click(maker, ZKStoryMaker::ID_NEW_PAGE);
    Type(maker, STORY_FIELD_TITLE, wxT("Day one"));
    Type(maker, STORY_FIELD_BODY, wxT("We left early."));
    Click(maker, ZKStoryMaker::ID_NEW_PAGE);
    Type(maker, STORY_FIELD_TITLE, wxT("Day two"));
    Type(maker, STORY_FIELD_BODY, wxT("Home again."));
    Click(maker, ZKStoryMaker::ID_SAVE);
}

TEST(StoryMaker, OpensOnTheListOfItsModeWithNoProjectOpen)
{
    // Each round builds a clean maker, so nothing carries over from the diary mode to the book
    // mode.
    for (int mode : {ZKStoryMaker::MODE_DIARY, ZKStoryMaker::MODE_BOOK}) {
        Maker maker(mode);
        const bool diary = mode == ZKStoryMaker::MODE_DIARY;
        EXPECT_EQ(diary ? wxT("My Diary") : wxT("My Books"), maker->GetTitle());
        EXPECT_TRUE(maker->GetProjectName().IsEmpty());
        EXPECT_EQ(ZKStoryMaker::ID_TAB_PROJECTS, maker->GetSelectedTab());
        // Being shown on screen also depends on the parents, so this tells which list the user can
        // really see.
        EXPECT_EQ(diary, maker->GetDiaryList()->IsShownOnScreen());
        EXPECT_EQ(!diary, maker->GetBookList()->IsShownOnScreen());
        for (int tab : {ZKStoryMaker::ID_TAB_DESIGN, ZKStoryMaker::ID_TAB_LAYOUT, ZKStoryMaker::ID_TAB_FRAMES,
                 ZKStoryMaker::ID_TAB_PRINT, ZKStoryMaker::ID_NEXT, ZKStoryMaker::ID_PREVIOUS})
            EXPECT_TRUE(maker->IsDrawnDisabled(tab)) << tab;
        EXPECT_TRUE(maker->GetDiaryDeleteButton()->IsDisabledLook());
        // Drawn-disabled tabs ignore clicks, and Save has nothing to do.
        Click(maker.window, ZKStoryMaker::ID_SAVE);
        // Holds whether Save wrote an empty list or no file at all, as Bytes returns an empty
        // string for a missing one.
        EXPECT_EQ(std::string::npos, Bytes(StoriesFile()).find("<project "));
    }
}

TEST(StoryMaker, AStoryBookOpensOnTheBooksAndOpeningADiaryWritesNothing)
{
    {
        Maker maker;
        StoryAnswers answers;
        answers.name = wxT("Days");
        Click(maker.window, ZKStoryMaker::ID_NEW_DIARY);
        Type(maker.window, STORY_FIELD_TITLE, wxT("My diary"));
        Click(maker.window, ZKStoryMaker::ID_SAVE);
    }
    // Taken after the first window has closed and compared at the end, so any write while the
    // diary is opened or closed would show as a difference.
    const std::string written = Bytes(StoriesFile());
    ASSERT_NE(std::string::npos, written.find("name=\"Days\""));

    {
        // "Story Book..." with a diary on disk: the books are shown, the diary stays closed.
        Maker book(ZKStoryMaker::MODE_BOOK, false);
        EXPECT_EQ(wxT("My Books"), book->GetTitle());
        EXPECT_TRUE(book->GetBookList()->IsShownOnScreen());
        EXPECT_FALSE(book->GetDiaryList()->IsShownOnScreen());
        EXPECT_TRUE(book->GetProjectName().IsEmpty());
        Screenshot(wxT("story_book_opened"));
    }

    // A double click opens the diary; today has no entry, and none is written for it.
    Maker diary(ZKStoryMaker::MODE_DIARY, false);
    ChooseProject(diary.window, true, wxT("Days"), true);
    EXPECT_EQ(wxT("Days"), diary->GetProjectName());
    EXPECT_FALSE(diary->IsPageModified());
    // Closed before the comparison, so a write made on closing would be caught as well.
    diary.Close();
    EXPECT_EQ(written, Bytes(StoriesFile())) << "opening a diary changed it on disk";
    const wxString folder = JoinPath(JoinPath(GetUserDataFolder(), wxT("StoryMaker")), wxT("Days"));
    // Only the body file of today is looked for: showing an empty entry for the day must not leave
    // one on disk.
    EXPECT_FALSE(wxFileExists(JoinPath(folder, FormatDiaryId(wxDateTime::Today()) + wxT("_body.xml"))));
}

TEST(StoryMaker, ATwoChapterBookIsWrittenClosedAndReopenedAsLeft)
{
    {
        Maker maker;
        WriteTrip(maker.window);
        EXPECT_EQ(wxT("My Books - Trip"), maker->GetTitle());
        EXPECT_EQ((std::vector<wxString>{wxT("Cover page"), wxT("1"), wxT("2")}), PageLabels(maker.window));
        Screenshot(wxT("story_book_written"));
    }
    const std::string stories = Bytes(StoriesFile());
    // Books are stored with type 0; the diary check further down uses type 1.
    EXPECT_NE(std::string::npos, stories.find("type=\"0\" name=\"Trip\""));
    EXPECT_NE(std::string::npos, stories.find("<chapter id=\"1\""));
    EXPECT_NE(std::string::npos, stories.find("<chapter id=\"2\""));
    const wxString folder = JoinPath(JoinPath(GetUserDataFolder(), wxT("StoryMaker")), wxT("Trip"));
    EXPECT_TRUE(wxFileExists(JoinPath(folder, wxT("Cover page_title.xml"))));
    EXPECT_TRUE(wxFileExists(JoinPath(folder, wxT("2_body.xml"))));

    Maker again(ZKStoryMaker::MODE_BOOK, false);
    // With only a book on disk the window still starts with no project open; the click on My Books
    // is what opens Trip, on its cover.
    EXPECT_TRUE(again->GetProjectName().IsEmpty());
    Click(again.window, ZKStoryMaker::ID_MY_BOOKS);
    EXPECT_EQ(wxT("Trip"), again->GetProjectName());
    EXPECT_TRUE(again->IsCoverShown());
    EXPECT_EQ(wxT("Our trip"), Text(again.window, STORY_FIELD_TITLE));
    EXPECT_EQ(wxT("Ann"), Text(again.window, STORY_FIELD_AUTHOR));
    EXPECT_EQ((std::vector<wxString>{wxT("Cover page"), wxT("1"), wxT("2")}), PageLabels(again.window));
    ChoosePage(again.window, 1);
    EXPECT_EQ(wxT("1"), again->GetPageId());
    EXPECT_EQ(wxT("Day one"), Text(again.window, STORY_FIELD_TITLE));
    EXPECT_EQ(wxT("We left early."), Text(again.window, STORY_FIELD_BODY));
    ChoosePage(again.window, 2);
    EXPECT_EQ(wxT("Home again."), Text(again.window, STORY_FIELD_BODY));
    // Moving between pages loads their texts into the fields, and that must not count as editing.
    EXPECT_FALSE(again->IsPageModified());
    // Saving again what was reopened writes the same file.
    Click(again.window, ZKStoryMaker::ID_SAVE);
    // Compared byte for byte, so loading and saving may not lose, reorder or add anything in the
    // list file.
    EXPECT_EQ(stories, Bytes(StoriesFile()));
    Screenshot(wxT("story_book_reopened"));
}

TEST(StoryMaker, ATwoEntryDiaryIsWrittenAndTheCalendarMarksItsDays)
{
    const wxDateTime first(5, wxDateTime::Mar, 2009);
    const wxDateTime second(7, wxDateTime::Mar, 2009);
    {
        Maker maker;
        StoryAnswers answers;
        answers.name = wxT("Days");
        Click(maker.window, ZKStoryMaker::ID_NEW_DIARY);
        EXPECT_EQ(wxT("My Diary - Days"), maker->GetTitle());
        Type(maker.window, STORY_FIELD_TITLE, wxT("My diary"));
        Click(maker.window, ZKStoryMaker::ID_SAVE);
        // The later day is written first on purpose; only then does the sorted page list below
        // prove anything.
        for (const wxDateTime& date : {second, first}) {
            // The picker takes this date during the New page click, and the formatted date becomes
            // both the page id and the text of the date field.
            answers.date = date;
            Click(maker.window, ZKStoryMaker::ID_NEW_PAGE);
            EXPECT_EQ(FormatDiaryId(date), maker->GetPageId());
            EXPECT_EQ(FormatDiaryId(date), Text(maker.window, STORY_FIELD_DATE));
            Type(maker.window, STORY_FIELD_BODY, wxT("Entry of ") + date.FormatISODate());
            Click(maker.window, ZKStoryMaker::ID_SAVE);
        }
        // Dates in date order, whatever order they were written in.
        EXPECT_EQ((std::vector<wxString>{wxT("Cover page"), wxT("Mar 05, 2009"), wxT("Mar 07, 2009")}),
            PageLabels(maker.window));
    }
    const wxString folder = JoinPath(JoinPath(GetUserDataFolder(), wxT("StoryMaker")), wxT("Days"));
    EXPECT_TRUE(wxFileExists(JoinPath(folder, wxT("Mar 05, 2009_body.xml"))));

    Maker again(ZKStoryMaker::MODE_DIARY, false);
    // A diary exists: the window opened it on the way and highlighted it.
    EXPECT_EQ(wxT("My Diary"), again->GetTitle());
    // The diary is highlighted although the title names no project; the click that follows opens
    // it.
    EXPECT_EQ(0, again->GetDiaryList()->GetSelection());
    ChooseProject(again.window, true, wxT("Days"), false);
    EXPECT_EQ(wxT("My diary"), Text(again.window, STORY_FIELD_TITLE));
    ChoosePage(again.window, 1);
    EXPECT_EQ(wxT("Entry of 2009-03-05"), Text(again.window, STORY_FIELD_BODY));
    EXPECT_TRUE(again->GetEntryDate().IsSameDate(first));

    DlgDiaryDatePicker* picker = again->GetDatePicker();
    ASSERT_NE(nullptr, picker);
    // The calendar must show March 2009 before the days are marked, because attributes are kept
    // per day number of the month on display. Days 5 and 7 get one, while day 6 between them stays
    // plain.
    picker->GetCalendar()->SetDate(first);
    picker->HighlightEntries();
    EXPECT_NE(nullptr, picker->GetCalendar()->GetAttr(5));
    EXPECT_NE(nullptr, picker->GetCalendar()->GetAttr(7));
    EXPECT_EQ(nullptr, picker->GetCalendar()->GetAttr(6));
    // A day already written is refused by the picker: nothing new comes of it.
    StoryAnswers answers;
    answers.date = second;
    Click(again.window, ZKStoryMaker::ID_NEW_PAGE);
    // The cover and two entries, as before: 7 March is not added a second time.
    EXPECT_EQ(3, again->GetPageList()->GetItemCount());
}

TEST(StoryMaker, PicturesComeFromTheCropDialogAndFromLibraryDrops)
{
    Maker maker;
    WriteTrip(maker.window);
    ChoosePage(maker.window, 1);
    StoryPanel* canvas = maker->GetCanvas();
    // The layout has to provide a picture area, or the drop at its centre later on would have no
    // valid target.
    ASSERT_FALSE(canvas->GetImageArea().IsEmpty());
    EXPECT_TRUE(canvas->IsTemplateImage() || !canvas->HasImage());

    const wxString folder = MakeTempFolder(wxT("pictures"));
    const wxString cropped = JoinPath(folder, wxT("cropped.jpg"));
    WriteJpeg(cropped, 300, 200);
    wxCommandEvent done(EVT_CROP_DONE);
    done.SetString(cropped);
    // The answer goes directly to the canvas without opening the dialog first; the canvas takes
    // the path and the maker marks the page as modified.
    canvas->GetEventHandler()->ProcessEvent(done);
    EXPECT_EQ(cropped, canvas->GetImagePath());
    EXPECT_TRUE(maker->IsPageModified());
    Click(maker.window, ZKStoryMaker::ID_SAVE);
    // The list file stores the full path as UTF-8, so the test converts it the same way before
    // searching.
    EXPECT_NE(std::string::npos, Bytes(StoriesFile()).find("image=\"" + std::string(cropped.utf8_str()) + "\""));

    // A photo dragged from the library onto chapter 2's picture area.
    ChoosePage(maker.window, 2);
    // The registry has to hold the source while the drop is delivered, because the payload is
    // resolved to library items through it.
    NodeRegistry registry;
    auto* drive = new NodeDisk();
    registry.AddNode(drive);
    const wxString photo = JoinPath(folder, wxT("library.jpg"));
    WriteJpeg(photo, 200, 300);
    drive->AddItem(new CIPhoto(photo));
    VynContentDataObject drag;
    drag.AddItem(drive->GetItemList(MEDIA_PHOTO)->GetItem(0));
    const wxDataFormat format = VynContentDataObject::GetContentFormat();
    std::vector<char> bytes(drag.GetDataSize(format));
    ASSERT_TRUE(drag.GetDataHere(format, bytes.data()));
    auto* target = static_cast<StoryPanelDropTarget*>(canvas->GetDropTarget());
    ASSERT_TRUE(target->GetPayload()->SetData(format, bytes.size(), bytes.data()));
    const wxRect area = canvas->GetImageArea();
    // The area comes from the current template, so the centre is computed from it rather than from
    // fixed numbers.
    EXPECT_EQ(wxDragCopy, target->Deliver(area.x + area.width / 2, area.y + area.height / 2, wxDragCopy));
    EXPECT_EQ(photo, canvas->GetImagePath());
    Screenshot(wxT("story_dropped_picture"));
    Click(maker.window, ZKStoryMaker::ID_SAVE);
    // Everything is saved by now, so the No given on closing loses nothing, and the second window
    // reads the pages from disk.
    maker.Close();

    Maker again(ZKStoryMaker::MODE_BOOK, false);
    Click(again.window, ZKStoryMaker::ID_MY_BOOKS);
    ChoosePage(again.window, 1);
    EXPECT_EQ(cropped, again->GetCanvas()->GetImagePath());
    EXPECT_TRUE(again->GetCanvas()->HasImage());
    ChoosePage(again.window, 2);
    EXPECT_EQ(photo, again->GetCanvas()->GetImagePath());
}

TEST(StoryMaker, NewBookAsksBeforeTheShownPageLosesItsEdits)
{
    Maker maker;
    WriteTrip(maker.window);
    // WriteTrip leaves chapter 2 open, so this edit belongs to the file 2_body.xml that is read
    // further down.
    Type(maker.window, STORY_FIELD_BODY, wxT("An edit not saved yet."));
    ASSERT_TRUE(maker->IsPageModified());
    {
        // Cancelling the name dialog changes nothing and asks nothing.
        StoryAnswers cancel;
        // No name is set, so the name dialog is cancelled. An empty message list shows that the
        // name is asked for before the question about saving.
        Click(maker.window, ZKStoryMaker::ID_NEW_DIARY);
        EXPECT_TRUE(cancel.messages.empty());
        EXPECT_EQ(wxT("Trip"), maker->GetProjectName());
        EXPECT_EQ(ZKStoryMaker::MODE_BOOK, maker->GetMode());
        EXPECT_TRUE(maker->IsPageModified());
    }
    {
        StoryAnswers yes(wxID_YES);
        yes.name = wxT("Second");
        Click(maker.window, ZKStoryMaker::ID_NEW_BOOK);
        ASSERT_EQ(1u, yes.messages.size());
        EXPECT_EQ(wxT("Do you want to save your project?"), yes.messages[0]);
        // The question carries the name of the project whose edits are at stake, not that of the
        // new one.
        EXPECT_EQ(wxT("Trip"), yes.titles[0]);
        EXPECT_EQ(wxT("Second"), maker->GetProjectName());
    }
    const wxString body = JoinPath(JoinPath(JoinPath(GetUserDataFolder(), wxT("StoryMaker")), wxT("Trip")), wxT("2_body.xml"));
    // Yes must save into the folder of Trip before Second takes over the fields.
    EXPECT_NE(std::string::npos, Bytes(body).find("An edit not saved yet."));

    // A refused name also asks first.
    Type(maker.window, STORY_FIELD_TITLE, wxT("Second cover"));
    StoryAnswers no(wxID_NO);
    // Differs from Trip only in its capital letter and is still refused, so book names are
    // compared without regard to case.
    no.name = wxT("trip");
    Click(maker.window, ZKStoryMaker::ID_NEW_BOOK);
    // First the question about the edits, then the refusal of the name.
    ASSERT_EQ(2u, no.messages.size());
    EXPECT_EQ(wxT("Do you want to save your project?"), no.messages[0]);
    EXPECT_TRUE(no.messages[1].StartsWith(wxT("A book with this name already exists.")));
}

TEST(StoryMaker, ACancelledBackgroundColourDialogChangesNothing)
{
    Maker maker;
    WriteTrip(maker.window);
    ChoosePage(maker.window, 1);
    const wxColour before = maker->GetCanvas()->GetBackgroundColour();
    ASSERT_FALSE(maker->IsPageModified());
    {
        // Red is offered together with Cancel, so a maker that took the colour without looking at
        // the dialog's result would fail the checks below.
        ColourAnswer cancel(wxID_CANCEL, *wxRED);
        Click(maker.window, ZKStoryMaker::ID_BACKGROUND_COLOUR);
        // Proves that the dialog really came up; otherwise an ignored click would look like a
        // correct cancel.
        EXPECT_EQ(1, cancel.shown);
    }
    EXPECT_EQ(before, maker->GetCanvas()->GetBackgroundColour());
    EXPECT_FALSE(maker->IsPageModified());
    {
        ColourAnswer ok(wxID_OK, wxColour(250, 230, 200));
        Click(maker.window, ZKStoryMaker::ID_BACKGROUND_COLOUR);
    }
    EXPECT_EQ(wxColour(250, 230, 200), maker->GetCanvas()->GetBackgroundColour());
    // The text fields lie on the canvas and must take its colour along, or they would stand out as
    // boxes on the page.
    EXPECT_EQ(wxColour(250, 230, 200), Field(maker.window, STORY_FIELD_BODY)->GetBackgroundColour());
    EXPECT_TRUE(maker->IsPageModified());
    Click(maker.window, ZKStoryMaker::ID_SAVE);
    EXPECT_NE(std::string::npos, Bytes(StoriesFile()).find("color=\"rgb(250, 230, 200)\""));
}

TEST(StoryMaker, TabsStepOverTheEmptyPositionAndPrintLocksTheCanvas)
{
    Maker maker;
    WriteTrip(maker.window);
    // Walked in order, each step starting from the tab the previous one reached. The two repeated
    // results check that Next and Previous stop at the ends.
    const struct {
        int click, selected;
    } steps[] = {
        {ZKStoryMaker::ID_TAB_FRAMES, ZKStoryMaker::ID_TAB_FRAMES},
        {ZKStoryMaker::ID_NEXT, ZKStoryMaker::ID_TAB_PRINT},  // the empty position is skipped
        {ZKStoryMaker::ID_NEXT, ZKStoryMaker::ID_TAB_PRINT},  // nothing after Print
        {ZKStoryMaker::ID_PREVIOUS, ZKStoryMaker::ID_TAB_FRAMES},
        {ZKStoryMaker::ID_PREVIOUS, ZKStoryMaker::ID_TAB_LAYOUT},
        {ZKStoryMaker::ID_PREVIOUS, ZKStoryMaker::ID_TAB_DESIGN},
        {ZKStoryMaker::ID_PREVIOUS, ZKStoryMaker::ID_TAB_PROJECTS},
        {ZKStoryMaker::ID_PREVIOUS, ZKStoryMaker::ID_TAB_PROJECTS},  // nothing before Projects
    };
    for (const auto& step : steps) {
        Click(maker.window, step.click);
        EXPECT_EQ(step.selected, maker->GetSelectedTab()) << step.click;
        // The canvas is locked on the Print tab alone, and leaving that tab must unlock it again.
        EXPECT_EQ(step.selected == ZKStoryMaker::ID_TAB_PRINT, !maker->GetCanvas()->IsEnabled());
        // The chapter panel accompanies every tab except Projects, where no page is being worked
        // on.
        EXPECT_EQ(step.selected != ZKStoryMaker::ID_TAB_PROJECTS,
            maker->GetToolPanel(ZKStoryMaker::ID_CHAPTER_PANEL)->IsShown());
    }
    Click(maker.window, ZKStoryMaker::ID_TAB_LAYOUT);
    EXPECT_TRUE(maker->GetToolPanel(ZKStoryMaker::ID_LAYOUT_PANEL)->IsShown());
    EXPECT_FALSE(maker->GetToolPanel(ZKStoryMaker::ID_DESIGN_PANEL)->IsShown());
    EXPECT_GT(maker->GetTemplateTable()->GetCount(), 0);
    Screenshot(wxT("story_layout_tab"));
}

TEST(StoryMaker, FramesAreChosenFromTheTableAndNoFrameRemovesThem)
{
    Maker maker;
    WriteTrip(maker.window);
    ChoosePage(maker.window, 1);
    Click(maker.window, ZKStoryMaker::ID_TAB_FRAMES);
    ZKImgTable* frames = maker->GetFrameTable();
    // More than one entry is needed, since entry 0 stands for no frame and the test goes on to
    // click entry 1.
    ASSERT_GT(frames->GetCount(), 1);
    EXPECT_EQ(0, frames->GetSelectedIndex());
    ClickCell(frames, 1);
    const wxString chosen = maker->GetCanvas()->GetFramePath();
    EXPECT_FALSE(chosen.IsEmpty());
    EXPECT_TRUE(maker->GetCanvas()->GetFrameImage().IsOk());
    Screenshot(wxT("story_frame"));
    Click(maker.window, ZKStoryMaker::ID_TAB_DESIGN);
    Click(maker.window, ZKStoryMaker::ID_TAB_FRAMES);
    // Leaving the tab and coming back must mark the frame the page really uses, both here and
    // after the frame has been removed.
    EXPECT_EQ(1, frames->GetSelectedIndex());
    // The "no frame" entry.
    ClickCell(frames, 0);
    EXPECT_TRUE(maker->GetCanvas()->GetFramePath().IsEmpty());
    Click(maker.window, ZKStoryMaker::ID_TAB_DESIGN);
    Click(maker.window, ZKStoryMaker::ID_TAB_FRAMES);
    EXPECT_EQ(0, frames->GetSelectedIndex());
}

TEST(StoryMaker, ChaptersAreNumberedAndOnlyTheLastOneGoes)
{
    Maker maker;
    WriteTrip(maker.window);
    Click(maker.window, ZKStoryMaker::ID_NEW_PAGE);
    Type(maker.window, STORY_FIELD_BODY, wxT("Three"));
    Click(maker.window, ZKStoryMaker::ID_SAVE);
    EXPECT_EQ(wxT("3"), maker->GetPageId());
    {
        StoryAnswers yes(wxID_YES);
        ChoosePage(maker.window, 2);
        Click(maker.window, ZKStoryMaker::ID_DELETE_PAGE);
        // Two boxes appear for chapter 2 of 3: the refusal comes second, after an earlier box that
        // was answered Yes. The four rows checked next are the cover and three chapters.
        ASSERT_EQ(2u, yes.messages.size());
        EXPECT_EQ(wxT("Sorry, can only delete the last chapter"), yes.messages[1]);
        EXPECT_EQ(4, maker->GetPageList()->GetItemCount());
        ChoosePage(maker.window, 3);
        Click(maker.window, ZKStoryMaker::ID_DELETE_PAGE);
        EXPECT_EQ(3, maker->GetPageList()->GetItemCount());
        // After a chapter is deleted the maker shows the cover, so no field still belongs to the
        // page that is gone.
        EXPECT_TRUE(maker->IsCoverShown());
    }
    Click(maker.window, ZKStoryMaker::ID_NEW_PAGE);
    // The number of the deleted chapter is free again, so the numbering runs on without a gap.
    EXPECT_EQ(wxT("3"), maker->GetPageId());
    ChoosePage(maker.window, 0);
    // The cover cannot be deleted, and the button shows this by its disabled look.
    EXPECT_TRUE(maker->IsDrawnDisabled(ZKStoryMaker::ID_DELETE_PAGE));
}

TEST(StoryMaker, DeletingAProjectRemovesItsFilesAndClosesIt)
{
    Maker maker;
    WriteTrip(maker.window);
    const wxString folder = JoinPath(JoinPath(GetUserDataFolder(), wxT("StoryMaker")), wxT("Trip"));
    ASSERT_TRUE(wxDirExists(folder));
    {
        StoryAnswers no(wxID_NO);
        Click(maker.window, ZKStoryMaker::ID_TAB_PROJECTS);
        // Clears the highlight to reach the case where Delete has no project to work on; the
        // single message then asks for a choice.
        maker->GetBookList()->SetSelection(wxNOT_FOUND);
        // The click goes to the parent of the book list's own delete button rather than to the
        // whole window as in Click.
        ClickButton(maker->GetBookDeleteButton()->GetParent(), ZKStoryMaker::ID_DELETE_PROJECT);
        ASSERT_EQ(1u, no.messages.size());
        EXPECT_EQ(wxT("Please select a project from the list and try again"), no.messages[0]);
    }
    StoryAnswers yes(wxID_YES);
    maker->GetBookList()->SetSelection(0);
    ClickButton(maker->GetBookDeleteButton()->GetParent(), ZKStoryMaker::ID_DELETE_PROJECT);
    Drain();
    EXPECT_TRUE(maker->GetBookList()->IsEmpty());
    EXPECT_TRUE(maker->GetBookDeleteButton()->IsDisabledLook());
    EXPECT_TRUE(maker->GetProjectName().IsEmpty());
    EXPECT_EQ(ZKStoryMaker::ID_TAB_PROJECTS, maker->GetSelectedTab());
    // Both traces must go: the project's folder and its entry in the list file.
    EXPECT_FALSE(wxDirExists(folder));
    EXPECT_EQ(std::string::npos, Bytes(StoriesFile()).find("Trip"));
}

TEST(StoryMaker, PrintAllOfTheTwoChapterBookGivesThreePdfPages)
{
    // Comes before the maker is created, so that printing goes to a file and needs no real
    // printer.
    UseFilePrinterOnly();
    Maker maker;
    WriteTrip(maker.window);
    const wxString pdf = JoinPath(MakeTempFolder(wxT("print")), wxT("trip.pdf"));
    PrintDialogAnswer answer;
    answer.path = pdf;
    {
        // The watch has to be alive during the click, because the print dialog is modal and is
        // answered while the click is still being handled.
        PrintDialogWatch watch(answer);
        Click(maker.window, ZKStoryMaker::ID_PRINT_ALL);
        EXPECT_TRUE(watch.Answered());
    }
    // A page to print of -1 stands for all pages. Three PDF pages are the cover and the two
    // chapters, one sheet each.
    EXPECT_EQ(-1, maker->GetPrintout()->GetPageToPrint());
    EXPECT_EQ(3, PdfPageCount(pdf));
    ChoosePage(maker.window, 0);
    const wxString cover = JoinPath(MakeTempFolder(wxT("print")), wxT("cover.pdf"));
    answer.path = cover;
    {
        PrintDialogWatch watch(answer);
        Click(maker.window, ZKStoryMaker::ID_PRINT);
    }
    // Print sets the row of the current page instead, 0 for the cover, and the file then holds a
    // single page.
    EXPECT_EQ(0, maker->GetPrintout()->GetPageToPrint());
    EXPECT_EQ(1, PdfPageCount(cover));
}

TEST(StoryMaker, TheOpenerBringsTheOneWindowForward)
{
    wxWindow* first = OpenStoryMaker(nullptr, nullptr, ZKStoryMaker::MODE_DIARY);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(wxT("StoryMaker"), first->GetName());
    // The second call asks for the other mode and still gets the same window, so only one maker is
    // open at a time.
    EXPECT_EQ(first, OpenStoryMaker(nullptr, nullptr, ZKStoryMaker::MODE_BOOK));
    // The window is not held by a Maker here, so the test closes it itself and answers a possible
    // question with No.
    StoryAnswers no(wxID_NO);
    first->Close(true);
    Drain();
}

}  // namespace

// A save that fails says so and keeps the page with its edits: Save tells the user, and Close after a
// failed save leaves the window open. Stories.xml unreadable (never written over) and a file the
// program's safe replace refuses (read-only, failing as a full disk would) both fail.
TEST(StoryMaker, AFailedSaveSaysSoAndTheWindowKeepsTheWork)
{
    const wxString folder = JoinPath(GetUserDataFolder(), wxT("StoryMaker"));
    struct Case
    {
        const char* name;
        bool unreadable;
        // Only the end of the message, compared with EndsWith, so any text in front of it does not
        // matter.
        const char* message;
    };
    const Case cases[] = {
        {"unreadable", true, "cannot be read, so Trip could not be saved. The file is left as it is."},
        {"read-only", false, "The project Trip could not be saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (wxDirExists(folder))
            RemoveFolderTree(folder);
        if (c.unreadable) {
            // The broken file must be in place before the maker starts, so its folder is made by
            // hand here.
            ASSERT_TRUE(wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL));
            wxFFile broken(StoriesFile(), wxT("wb"));
            // The XML breaks off inside a tag, which makes it unreadable; 18 is the length of the
            // text without its closing zero.
            broken.Write("<projects><project", 18);
            broken.Close();
        }
        // The folder was prepared above, and a clean start would delete the broken file along with
        // it.
        Maker maker(ZKStoryMaker::MODE_BOOK, false);
        const std::string before = Bytes(StoriesFile());
        {
            StoryAnswers answers;
            answers.name = wxT("Trip");
            Click(maker.window, ZKStoryMaker::ID_NEW_BOOK);
        }
        ASSERT_EQ(wxT("Trip"), maker->GetProjectName());
        if (!c.unreadable) {
            // Write permission goes only now, after New Book, which needs to write the file in
            // this case; chmod also fails if the file does not exist yet.
            ASSERT_EQ(0, chmod(StoriesFile().fn_str(), 0444));
        }
        Type(maker.window, STORY_FIELD_TITLE, wxT("Our trip"));
        // Copied out of the hook so that the checks can run after the hook has gone.
        std::vector<wxString> said;
        {
            StoryAnswers answers(wxID_OK);
            Click(maker.window, ZKStoryMaker::ID_SAVE);
            said = answers.messages;
        }
        ASSERT_EQ(1u, said.size());
        EXPECT_TRUE(said[0].EndsWith(wxString::FromUTF8(c.message))) << said[0];
        EXPECT_TRUE(maker->IsPageModified()) << "the edits are still the window's";
        {
            // The printout reads the saved project: without the edits nothing is printed, and the user hears why.
            StoryAnswers answers(wxID_OK);
            Click(maker.window, ZKStoryMaker::ID_PRINT);
            // Printing saves first, and when that fails it must stop before any print dialog
            // opens; the hook counts such dialogs here.
            EXPECT_EQ(0, answers.otherDialogs) << "a print dialog came up for a page that could not be saved";
            ASSERT_EQ(1u, answers.messages.size());
            EXPECT_TRUE(answers.messages[0].EndsWith(wxString::FromUTF8(c.message))) << answers.messages[0];
        }
        EXPECT_TRUE(maker->IsPageModified());
        {
            StoryAnswers yes(wxID_YES);
            // False allows the window to refuse closing. After the Yes the save fails, which must
            // cancel the close.
            maker->Close(false);
            Drain();
            ASSERT_EQ(2u, yes.messages.size()) << "the question, then the failure";
            EXPECT_EQ(wxT("Do you want to save your project?"), yes.messages[0]);
            EXPECT_TRUE(yes.messages[1].EndsWith(wxString::FromUTF8(c.message)));
        }
        // Gives the permission back before anything can leave the loop round, so the next case and
        // the clean-up can write again.
        chmod(StoriesFile().fn_str(), 0600);
        // The window may have been deleted, so its pointer is only looked up in the list of open
        // windows and not followed. Clearing it keeps the Maker's destructor from closing a window
        // that is gone.
        if (!wxTopLevelWindows.Find(maker.window)) {
            maker.window = nullptr;
            ADD_FAILURE() << "the window closed and the work went with it";
            continue;
        }
        // A closed window can stay in that list until it is really deleted, so being found there
        // is not enough.
        EXPECT_FALSE(maker->IsBeingDeleted()) << "kept open with the work";
        EXPECT_EQ(wxT("Our trip"), Text(maker.window, STORY_FIELD_TITLE));
        if (c.unreadable) {
            EXPECT_EQ(before, Bytes(StoriesFile())) << "the unreadable file is left as it is";
        }
    }
}

// A new diary may not take the name of a book: its pages would live in the book's folder and write over
// the book's cover.
TEST(StoryMaker, ANewDiaryCannotTakeTheNameOfABook)
{
    Maker maker;
    WriteTrip(maker.window);
    const wxString cover = JoinPath(JoinPath(JoinPath(GetUserDataFolder(), wxT("StoryMaker")), wxT("Trip")),
        wxT("Cover page_title.xml"));
    const std::string coverBefore = Bytes(cover);
    // Two missing files would compare as equal, since Bytes gives an empty string for both, so the
    // cover must have content first.
    ASSERT_FALSE(coverBefore.empty());
    {
        StoryAnswers answers(wxID_OK);
        answers.name = wxT("Trip");
        Click(maker.window, ZKStoryMaker::ID_NEW_DIARY);
        // Only the refusal appears: WriteTrip saved its work, so there are no edits to ask about.
        ASSERT_EQ(1u, answers.messages.size());
        EXPECT_EQ(wxT("The name Trip is already used by a book or a diary. Please choose another name."),
            answers.messages[0]);
    }
    EXPECT_EQ(wxNOT_FOUND, maker->GetDiaryList()->FindString(wxT("Trip")));
    EXPECT_EQ(coverBefore, Bytes(cover));
    // Type 1 marks a diary; the book of the same name has type 0 and remains in the file.
    EXPECT_EQ(std::string::npos, Bytes(StoriesFile()).find("type=\"1\" name=\"Trip\""));
}

// An entry written before the month names changed language is shown in today's language and still
// opens, takes new text into its own files under its own id, prints alone and can be deleted.
TEST(StoryMaker, DiaryEntriesOfAnotherLanguageOpenSaveAndGo)
{
    const wxDateTime day(5, wxDateTime::Mar, 2009);
    {
        // This window writes the entry and closes before the month names change, so the stored id
        // keeps the English form.
        Maker maker;
        StoryAnswers answers;
        answers.name = wxT("Days");
        Click(maker.window, ZKStoryMaker::ID_NEW_DIARY);
        Click(maker.window, ZKStoryMaker::ID_SAVE);
        answers.date = day;
        Click(maker.window, ZKStoryMaker::ID_NEW_PAGE);
        Type(maker.window, STORY_FIELD_BODY, wxT("Written in English"));
        Click(maker.window, ZKStoryMaker::ID_SAVE);
        ASSERT_EQ(wxT("Mar 05, 2009"), maker->GetPageId());
    }
    // Switches the month names while it is in scope. Without the locale the rest would prove
    // nothing, so the test is skipped instead of failing.
    GermanMonths german;
    if (!german.ok)
        GTEST_SKIP() << "no German locale on this machine";
    const wxString shown = FormatDiaryId(day);
    // The label and the stored id have to differ, or the checks below could not tell which of them
    // the maker uses.
    ASSERT_NE(wxT("Mar 05, 2009"), shown);

    Maker again(ZKStoryMaker::MODE_DIARY, false);
    ChooseProject(again.window, true, wxT("Days"), false);
    ASSERT_EQ((std::vector<wxString>{wxT("Cover page"), shown}), PageLabels(again.window));
    ChoosePage(again.window, 1);
    // The row carries the label in the current language, but the page behind it keeps the id it
    // was saved with.
    EXPECT_EQ(wxT("Mar 05, 2009"), again->GetPageId()) << "found by its stored id";
    EXPECT_EQ(wxT("Written in English"), Text(again.window, STORY_FIELD_BODY));
    Type(again.window, STORY_FIELD_BODY, wxT("Und auf Deutsch"));
    Click(again.window, ZKStoryMaker::ID_SAVE);
    const wxString folder = JoinPath(JoinPath(GetUserDataFolder(), wxT("StoryMaker")), wxT("Days"));
    // The new text must land in the file named after the stored id; a file named after the label
    // would split the day into two entries.
    EXPECT_NE(std::string::npos, Bytes(JoinPath(folder, wxT("Mar 05, 2009_body.xml"))).find("Und auf Deutsch"));
    const std::string stories = Bytes(StoriesFile());
    EXPECT_EQ(std::string::npos, stories.find(std::string(shown.utf8_str()))) << "no second entry for the day";
    // Row 0 is the cover, so the only entry is 1; the stored id must lead to it for single-page
    // printing to work.
    EXPECT_EQ(1, again->GetModel()->GetChapterIndex(again->GetPageId())) << "Print prints this page alone";

    StoryAnswers yes(wxID_YES);
    Click(again.window, ZKStoryMaker::ID_DELETE_PAGE);
    EXPECT_EQ((std::vector<wxString>{wxT("Cover page")}), PageLabels(again.window));
    // Deleting must also go by the stored id, or the row would vanish from the list while the
    // entry stayed on disk.
    EXPECT_EQ(std::string::npos, Bytes(StoriesFile()).find("Mar 05, 2009"));
}
