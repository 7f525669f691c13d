// The rich-text fields of a story page on a real canvas window, laid out from the shipped templates, and
// the files their text is kept in.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/xml/xml.h>

#include "app/common/FileOperations.h"
#include "app/common/XmlUtilities.h"
#include "projects/StoryPageFields.h"
#include "projects/StoryProject.h"
#include "tests/projects/StoryTestSupport.h"
#include "tests/support/GuiTestEnvironment.h"

namespace
{
// The page editor as the fields see it: a white 402 by 496 panel keeping a picture path and rectangle.
class TestCanvas : public wxPanel, public StoryPageCanvas
{
public:
    // wxWidgets deletes a child window together with its parent, so the canvas must be created
    // with new and is never deleted here. The fixed size is what the rectangles expected further
    // down are worked out from.
    explicit TestCanvas(wxWindow* parent) : wxPanel(parent, 124, wxDefaultPosition, wxSize(402, 496))
    {
        SetBackgroundColour(*wxWHITE);
    }
    wxWindow* GetCanvasWindow() override { return this; }
    wxString GetCanvasTemplateName() const override { return templateName; }
    wxString GetPicturePath() const override { return picturePath; }
    void SetPicture(const wxString& path, const wxRect& rect, bool templatePicture) override
    {
        picturePath = path;
        pictureRect = rect;
        isTemplatePicture = templatePicture;
    }
    // Empties the path but leaves pictureRect and isTemplatePicture alone, and resets the changed
    // flag. A test that expects an empty rectangle therefore depends on a SetPicture call, not on
    // this one.
    void ClearPictureAndFrame() override
    {
        picturePath.clear();
        frameCleared = true;
        changed = false;
    }
    bool IsCanvasChanged() const override { return changed; }
    void SetCanvasChanged(bool value) override { changed = value; }

    wxString templateName;
    wxString picturePath;
    wxRect pictureRect;
    bool isTemplatePicture = false;
    // Set once and not reset by the canvas, so a test can only tell that a clearing happened at
    // some point since the canvas was made.
    bool frameCleared = false;
    bool changed = false;
};

// Owns one page for the length of a test. The fields hold on to the canvas by reference and create
// their controls on it, so the frame and canvas have to exist before the fields and go after them.
struct PageFixture
{
    explicit PageFixture(bool diary = false)
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("story page"));
        canvas = new TestCanvas(frame);
        frame->SetClientSize(402, 496);
        frame->Show();
        fields.reset(new StoryPageFields(*canvas, diary));
        fields->CreateFields();
    }
    ~PageFixture()
    {
        // The fields go first, while the canvas they refer to still exists.
        fields.reset();
        // Destroy on a top-level window only queues the deletion for later event processing.
        // Draining the events afterwards lets it happen before the next test opens its own frame.
        frame->Destroy();
        DrainGuiEvents();
    }
    wxFrame* frame;
    TestCanvas* canvas;
    std::unique_ptr<StoryPageFields> fields;
};
}  // namespace

TEST(StoryPageFields, FieldNamesIdsAndPlaceholders)
{
    struct Case
    {
        const wxChar* name;
        int id;
        const wxChar* back;
    };
    // Names are matched by case, so "Body" is not "body". Anything unknown, the empty name
    // included, falls to id 172, which maps back to "etc"; for such names the round trip does not
    // return what went in.
    const Case cases[] = {{wxT("body"), 168, wxT("body")},   {wxT("title"), 169, wxT("title")},
                          {wxT("author"), 170, wxT("author")}, {wxT("date"), 171, wxT("date")},
                          {wxT("Body"), 172, wxT("etc")},    {wxT(""), 172, wxT("etc")}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.id, FieldIdFromName(c.name)) << c.name;
        EXPECT_EQ(c.back, FieldNameFromId(c.id)) << c.name;
    }
    // The diary flag changes the prompt of the body; the title reads the same in a story and in a
    // diary. The date has no prompt, because its text comes from the entry date.
    EXPECT_EQ(wxT("Click to enter text..."), StoryFieldPlaceholder(STORY_FIELD_BODY, false));
    EXPECT_EQ(wxT("Click to enter diary text..."), StoryFieldPlaceholder(STORY_FIELD_BODY, true));
    EXPECT_EQ(wxT("Click to add Title"), StoryFieldPlaceholder(STORY_FIELD_TITLE, true));
    EXPECT_EQ(wxT("Click to add Name"), StoryFieldPlaceholder(STORY_FIELD_AUTHOR, false));
    EXPECT_EQ(wxString(), StoryFieldPlaceholder(STORY_FIELD_DATE, false));
}

TEST(StoryPageFields, FieldFilesLieInTheSanitisedProjectFolder)
{
    const wxString maker = FreshStoryMaker();
    // Nine reserved characters, each replaced by one dash, so the name keeps its length. Spaces,
    // as the next check shows, are kept.
    EXPECT_EQ(wxT("a-b-c-d-e-f-g-h-i-j"), SanitiseStoryFileName(wxT("a*b?c\\d/e:f\"g<h>i|j")));
    EXPECT_EQ(JoinPath(maker, wxT("Trip- day-/Cover page_title.xml")),
              StoryFieldFilePath(wxT("Trip: day*"), wxT("Cover page"), wxT("title")));
    // Nothing has been saved yet: asking for the path is enough to create the project folder.
    EXPECT_TRUE(wxFileName::DirExists(JoinPath(maker, wxT("Trip- day-"))));
    // A diary page uses its formatted date as page id. The comma and spaces in "Mar 05, 2009" pass
    // into the file name unchanged.
    EXPECT_EQ(JoinPath(maker, wxT("D/Mar 05, 2009_body.xml")),
              StoryFieldFilePath(wxT("D"), FormatDiaryId(wxDateTime(5, wxDateTime::Mar, 2009)), wxT("body")));
    // A page id with a separator stays inside the folder.
    EXPECT_EQ(JoinPath(maker, wxT("D/..-..-x_body.xml")), StoryFieldFilePath(wxT("D"), wxT("../../x"), wxT("body")));
    // These names hold no character to replace, yet they stand for the story folder itself or its
    // parent. They have to give an empty path, or fields would be written outside a project's own
    // folder.
    for (const wxChar* refused : {wxT(""), wxT("."), wxT("..")})
        EXPECT_EQ(wxString(), StoryFieldFilePath(refused, wxT("1"), wxT("body"))) << refused;
    // "/.." is sanitised to "-..", a folder of its own.
    EXPECT_EQ(JoinPath(maker, wxT("-../1_body.xml")), StoryFieldFilePath(wxT("/.."), wxT("1"), wxT("body")));
}

TEST(StoryPageFields, TemplateTextIsNeverAFormat)
{
    wxXmlNode templ(wxXML_ELEMENT_NODE, wxT("template"));
    // A node built with a parent links itself into that parent, which deletes it later. Only the
    // root lives on the stack; the children must come from new.
    auto* title = new wxXmlNode(&templ, wxXML_ELEMENT_NODE, wxT("title"));
    new wxXmlNode(title, wxXML_CDATA_SECTION_NODE, wxString(), wxT("<a>%s %d %n %s %% %</a>"));
    wxString xml;
    ASSERT_TRUE(StoryFieldDefaultContent(&templ, wxT("title"), wxT("Tom & <Jerry>"), xml));
    // Both %s become the title, escaped so that it stays text inside the XML. The other percent
    // signs come through untouched, which a printf-style call would not do: %d and %n would ask
    // for arguments nobody passes.
    EXPECT_EQ(wxT("<a>Tom &amp; &lt;Jerry&gt; %d %n Tom &amp; &lt;Jerry&gt; %% %</a>"), xml);
    // With no element of that name, or no template at all, the call reports failure and the caller
    // has to do without default text.
    EXPECT_FALSE(StoryFieldDefaultContent(&templ, wxT("body"), wxT("x"), xml));
    EXPECT_FALSE(StoryFieldDefaultContent(nullptr, wxT("title"), wxT("x"), xml));
}

TEST(StoryPageFields, AreasReachingTheEdgeStopFortyPixelsBeforeIt)
{
    struct Case
    {
        wxRect area;
        wxRect placed;
    };
    // A size of -1 means up to 40 pixels before the far edge: 402 - 40 - 30 = 332 wide, 496 - 40 -
    // 258 = 198 high. Other sizes are taken as given. An origin beyond the edge gives a negative
    // size, 402 - 40 - 500 = -138, which is not clamped, so users of the result must cope with it.
    const Case cases[] = {
        {wxRect(30, 10, -1, 50), wxRect(30, 10, 332, 50)},
        {wxRect(40, 258, -1, -1), wxRect(40, 258, 322, 198)},
        {wxRect(5, 6, 7, 8), wxRect(5, 6, 7, 8)},
        {wxRect(500, 600, -1, -1), wxRect(500, 600, -138, -144)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.placed, PlaceStoryArea(c.area, wxSize(402, 496)));

    // Layout numbers from a broken skin: missing, empty, not numbers, huge.
    wxXmlNode item(wxXML_ELEMENT_NODE, wxT("item"));
    // The empty posX reads as 0, posY keeps its leading digits and gives 12, and the oversized
    // width is capped at 32767. The height is left out on purpose and reads as 0, not as the -1
    // that would stretch the area.
    item.AddAttribute(wxT("posX"), wxT(""));
    item.AddAttribute(wxT("posY"), wxT("12abc"));
    item.AddAttribute(wxT("width"), wxT("99999999999999999999"));
    EXPECT_EQ(wxRect(0, 12, 32767, 0), ReadStoryArea(&item));
}

TEST(StoryPageFields, ShippedTemplatesPlaceFieldsAndPicture)
{
    FreshStoryMaker();
    PageFixture page;
    // The argument asks for a cover or an inner page. Whether it is a story or a diary comes from
    // the fixture here, while the free function below takes it as its second argument.
    EXPECT_EQ(wxT("CoverBook"), page.fields->GetDefaultTemplate(true));
    EXPECT_EQ(wxT("BookPage"), page.fields->GetDefaultTemplate(false));
    EXPECT_EQ(wxT("DiaryPage"), GetDefaultTemplateName(false, true));
    EXPECT_EQ(wxT("CoverDiary"), GetDefaultTemplateName(true, true));

    page.canvas->templateName = wxT("BookPage");
    // The first argument selects cover or page templates. The second, when true, fills in the
    // template's own text and picture; when false, as further down, what the user has entered is
    // carried over.
    ASSERT_TRUE(page.fields->ApplyTemplate(false, true));
    wxRichTextCtrl* title = page.fields->GetField(STORY_FIELD_TITLE);
    wxRichTextCtrl* body = page.fields->GetField(STORY_FIELD_BODY);
    // Stops the test here if a control is missing, since both pointers are used from now on.
    ASSERT_TRUE(title && body);
    EXPECT_TRUE(title->IsShown());
    EXPECT_TRUE(body->IsShown());
    EXPECT_FALSE(page.fields->GetField(STORY_FIELD_AUTHOR)->IsShown());
    EXPECT_FALSE(page.fields->GetField(STORY_FIELD_DATE)->IsShown());
    EXPECT_EQ(wxT("Click to add Title"), title->GetValue());
    EXPECT_EQ(wxT("Click to enter text..."), body->GetValue());
    // The same numbers as the second case of the edge test: 402 - 40 - 40 = 322 and 496 - 40 - 258
    // = 198.
    EXPECT_EQ(wxRect(40, 258, 322, 198), body->GetRect());
    EXPECT_TRUE(page.canvas->isTemplatePicture);
    EXPECT_TRUE(page.canvas->picturePath.EndsWith(wxT("story_picture.jpg")));
    EXPECT_TRUE(wxFileName::FileExists(page.canvas->picturePath));
    EXPECT_EQ(wxRect(80, 96, 242, 150), page.canvas->pictureRect);

    // The user's picture moves with a new template that has a picture; typed text stays as plain text.
    page.canvas->SetPicture(wxT("/photos/mine.jpg"), wxRect(1, 2, 3, 4), false);
    body->SetValue(wxT("We went to the sea."));
    page.canvas->templateName = wxT("DiaryPage");
    ASSERT_TRUE(page.fields->ApplyTemplate(false, false));
    EXPECT_EQ(wxT("/photos/mine.jpg"), page.canvas->picturePath);
    // The flag has to stay false along with the path, or the user's picture would pass for one
    // that belongs to the template.
    EXPECT_FALSE(page.canvas->isTemplatePicture);
    EXPECT_EQ(wxRect(80, 120, 242, 140), page.canvas->pictureRect);
    EXPECT_EQ(wxT("We went to the sea."), body->GetValue());
    EXPECT_TRUE(page.fields->GetField(STORY_FIELD_DATE)->IsShown());

    // A template without a picture removes it.
    page.canvas->templateName = wxT("BookText");
    ASSERT_TRUE(page.fields->ApplyTemplate(false, false));
    EXPECT_EQ(wxString(), page.canvas->picturePath);
    // ClearPictureAndFrame does not touch the rectangle, so this holds only if the picture is
    // taken away through SetPicture with an empty rectangle.
    EXPECT_EQ(wxRect(0, 0, 0, 0), page.canvas->pictureRect);
    EXPECT_FALSE(page.fields->GetField(STORY_FIELD_DATE)->IsShown());
    EXPECT_EQ(wxT("We went to the sea."), body->GetValue());

    // An unknown template leaves the page without fields.
    page.canvas->templateName = wxT("Gone");
    // The fields of the previous template must be hidden even though the call fails; otherwise the
    // page would go on showing a layout it no longer has.
    EXPECT_FALSE(page.fields->ApplyTemplate(false, true));
    EXPECT_FALSE(body->IsShown());
    EXPECT_FALSE(title->IsShown());
    // Cover templates are not page templates.
    page.canvas->templateName = wxT("CoverBook");
    // The same name fails as a page and succeeds as a cover, so the lookup keeps the two kinds
    // apart.
    EXPECT_FALSE(page.fields->ApplyTemplate(false, true));
    EXPECT_TRUE(page.fields->ApplyTemplate(true, true));
    EXPECT_TRUE(page.fields->GetField(STORY_FIELD_AUTHOR)->IsShown());
    EXPECT_TRUE(page.canvas->frameCleared);
}

TEST(StoryPageFields, NewDiaryPageShowsItsDate)
{
    FreshStoryMaker();
    PageFixture page(true);
    page.canvas->templateName = wxT("DiaryPage");
    ASSERT_TRUE(page.fields->ApplyTemplate(false, true));
    wxRichTextCtrl* date = page.fields->GetField(STORY_FIELD_DATE);
    // No entry date has been set, so a new page shows today's.
    EXPECT_EQ(wxDateTime::Now().Format(wxT("%b %d, %Y")), date->GetValue());
    // The field shows the entry's date and is not a place to type one, hence read-only.
    EXPECT_FALSE(date->IsEditable());
    EXPECT_EQ(wxT("Click to enter diary text..."), page.fields->GetField(STORY_FIELD_BODY)->GetValue());

    const wxDateTime entry(5, wxDateTime::Mar, 2009);
    page.fields->SetPage(wxT("D"), FormatDiaryId(entry));
    page.fields->SetEntryDate(entry);
    page.fields->ShowEntryDate();
    // The visible date and the page id are the same string, here "Mar 05, 2009". Changing the
    // format in FormatDiaryId would change the file names of diary pages as well.
    EXPECT_EQ(FormatDiaryId(entry), date->GetValue());
}

TEST(StoryPageFields, ClicksSelectOnlyAnUntouchedPlaceholder)
{
    FreshStoryMaker();
    PageFixture page;
    page.canvas->templateName = wxT("BookPage");
    ASSERT_TRUE(page.fields->ApplyTemplate(false, true));
    wxRichTextCtrl* title = page.fields->GetField(STORY_FIELD_TITLE);
    wxRichTextCtrl* body = page.fields->GetField(STORY_FIELD_BODY);
    wxRichTextCtrl* heard = nullptr;
    page.fields->SetClickListener([&heard](wxRichTextCtrl* field) { heard = field; });

    // Before the first click there is no active field, and the body stands in as target for text
    // commands.
    EXPECT_EQ(body, page.fields->GetTextTarget());
    page.fields->HandleFieldClick(title);
    EXPECT_EQ(title, heard);
    EXPECT_EQ(STORY_FIELD_TITLE, page.fields->GetActiveFieldId());
    EXPECT_EQ(title, page.fields->GetTextTarget());
    // The whole prompt is selected, so the first key typed replaces it.
    EXPECT_EQ(title->GetValue(), title->GetStringSelection());

    page.fields->HandleFieldClick(body);
    // Moving to another field drops the selection in the one left behind, so that only one field
    // shows a selection.
    EXPECT_FALSE(title->HasSelection());
    EXPECT_EQ(body->GetValue(), body->GetStringSelection());

    title->SetValue(wxT("Our trip"));
    // The end position is exclusive: 1 to 3 covers the second and third letters of "Our trip",
    // "ur". The text is no longer the prompt, so the click must leave this selection as the user
    // made it.
    title->SetSelection(1, 3);
    page.fields->HandleFieldClick(title);
    EXPECT_EQ(wxT("ur"), title->GetStringSelection());
    EXPECT_FALSE(body->HasSelection());
}

TEST(StoryPageFields, FieldsSaveAndLoadTheirFiles)
{
    FreshStoryMaker();
    wxString path;
    {
        PageFixture page;
        page.canvas->templateName = wxT("BookPage");
        page.fields->SetPage(wxT("Trip"), wxT("1"));
        ASSERT_TRUE(page.fields->ApplyTemplate(false, true));
        // Filling in prompts must not count as an edit, or every page would look modified as soon
        // as it is opened.
        EXPECT_FALSE(page.fields->IsPageModified());
        wxRichTextCtrl* body = page.fields->GetField(STORY_FIELD_BODY);
        body->SetValue(wxT("Day one"));
        // SetValue leaves a control marked as unmodified, so the edit that typing would cause has
        // to be flagged by hand.
        body->MarkDirty();
        EXPECT_TRUE(page.fields->IsPageModified());
        // Without a file name nothing is written.
        EXPECT_FALSE(page.fields->SaveField(STORY_FIELD_BODY));
        // More than a getter: the save just before this call fails and the one after it succeeds.
        // Asking for the path is what ties the field to its file, so the order of these steps
        // matters.
        path = page.fields->FieldFilePath(wxT("body"));
        EXPECT_EQ(JoinPath(StoryMakerFolder(), wxT("Trip/1_body.xml")), path);
        ASSERT_TRUE(page.fields->SaveField(STORY_FIELD_BODY));
        page.fields->ClearModified();
        EXPECT_FALSE(page.fields->IsPageModified());
        // A page counts as modified when a field is dirty or when the canvas is; with the fields
        // just cleared, this checks the canvas half alone.
        page.canvas->changed = true;
        EXPECT_TRUE(page.fields->IsPageModified());
        // A hidden field is not saved.
        EXPECT_FALSE(page.fields->SaveField(STORY_FIELD_AUTHOR));
    }
    const std::string saved = FileBytes(path);
    // Keeps the byte comparison further down from passing on two empty files.
    ASSERT_FALSE(saved.empty());
    {
        // A new window with new controls, so the text can only come from the file. The template is
        // applied first to show the fields, and loading then replaces its prompt.
        PageFixture page;
        page.canvas->templateName = wxT("BookPage");
        page.fields->SetPage(wxT("Trip"), wxT("1"));
        ASSERT_TRUE(page.fields->ApplyTemplate(false, true));
        ASSERT_TRUE(page.fields->LoadField(STORY_FIELD_BODY));
        EXPECT_EQ(wxT("Day one"), page.fields->GetField(STORY_FIELD_BODY)->GetValue());
        // The title has no file yet: it keeps the template's text.
        EXPECT_FALSE(page.fields->LoadField(STORY_FIELD_TITLE));
        EXPECT_EQ(wxT("Click to add Title"), page.fields->GetField(STORY_FIELD_TITLE)->GetValue());
        // No path is asked for this time: loading has already given the field its file name.
        // Saving unchanged text must give the same bytes, so opening and saving a page does not
        // alter its file.
        ASSERT_TRUE(page.fields->SaveField(STORY_FIELD_BODY));
        EXPECT_EQ(saved, FileBytes(path));

        // A damaged file leaves the field as it was.
        WriteFileBytes(path, saved.substr(0, saved.size() / 2));
        // The earlier load left the file name on the field. It is emptied so that this load starts
        // from a field without a file; half of the XML lacks its closing tags and cannot be
        // parsed.
        page.fields->GetField(STORY_FIELD_BODY)->SetFilename(wxString());
        EXPECT_FALSE(page.fields->LoadField(STORY_FIELD_BODY));
        EXPECT_EQ(wxT("Day one"), page.fields->GetField(STORY_FIELD_BODY)->GetValue());
    }
}

TEST(StoryPageFields, PageColourReachesCanvasAndShownFields)
{
    FreshStoryMaker();
    PageFixture page;
    page.canvas->templateName = wxT("BookText");
    ASSERT_TRUE(page.fields->ApplyTemplate(false, true));
    const wxColour sand(240, 220, 180);
    page.fields->SetPageColour(sand);
    EXPECT_EQ(sand, page.canvas->GetBackgroundColour());
    EXPECT_EQ(sand, page.fields->GetField(STORY_FIELD_BODY)->GetBackgroundColour());
    // BookText does not show the author, and a hidden field keeps its own colour.
    EXPECT_NE(sand, page.fields->GetField(STORY_FIELD_AUTHOR)->GetBackgroundColour());
    // The colour is part of the page, so setting it has to mark the canvas as changed, or the
    // change could be lost without a save.
    EXPECT_TRUE(page.canvas->changed);
}

// Every template the skin offers has a thumbnail to choose it by, and every thumbnail a template.
TEST(StoryPageFields, EveryThumbnailNamesATemplate)
{
    for (const wxChar* root : {wxT("StoryTemplates"), wxT("DiaryTemplates")})
    {
        // Each folder is paired with the flag that FindStoryTemplate takes for covers. The lookup
        // has no diary argument, so thumbnails of both roots are searched for in the same way.
        for (const auto& folder : {std::make_pair(wxT("1_Covers"), true), std::make_pair(wxT("2_Pages"), false)})
        {
            wxArrayString files;
            wxDir::GetAllFiles(JoinPath(JoinPath(StoryGraphics(), root), folder.first), &files, wxT("*.png"));
            // An empty listing would let the loop below pass without checking anything.
            EXPECT_FALSE(files.empty()) << root;
            for (const wxString& file : files)
            {
                const wxString name = wxFileName(file).GetName();
                const wxXmlNode* templ = FindStoryTemplate(folder.second, name);
                ASSERT_NE(nullptr, templ) << file;
                for (const StoryLayoutItem& item : ReadStoryLayout(templ))
                {
                    // Picture items have no default text to look up; only text items need an
                    // element in the template named after their src.
                    if (!item.isText)
                        continue;
                    wxString xml;
                    EXPECT_TRUE(StoryFieldDefaultContent(templ, item.src, wxT("x"), xml)) << name << item.src;
                }
            }
        }
    }
}

TEST(StoryPageFields, ThumbnailFoldersListCoversFirst)
{
    for (const bool diary : {false, true})
    {
        wxArrayString names;
        ListStoryTemplateFolders(diary, names);
        // Must stop the test on failure, since the entries are indexed right after it.
        ASSERT_EQ(2u, names.size());
        EXPECT_EQ(wxT("1_Covers"), names[0]);
        EXPECT_EQ(wxT("2_Pages"), names[1]);
        const wxString covers = StoryTemplateThumbnailFolder(diary, names[0]);
        EXPECT_TRUE(wxFileName::FileExists(JoinPath(covers, diary ? wxT("CoverDiary.png") : wxT("CoverBook.png"))))
            << covers;
    }
    // The name is taken from the path alone, without folder and extension; no such file has to
    // exist.
    EXPECT_EQ(wxT("BookText"), StoryTemplateNameFromThumbnail(wxT("/x/2_Pages/BookText.png")));
}

// Damaged skin templates and field files: fields are hidden or keep their text, nothing crashes.
// A field file's colours that the toolkit's reader would stop on reach the field repaired: lower-case digits
// read as written, a colour without six digits dropped.
TEST(StoryPageFields, FieldFilesWithDamagedColoursLoadRepaired)
{
    FreshStoryMaker();
    PageFixture page;
    page.canvas->templateName = wxT("BookPage");
    page.fields->SetPage(wxT("Colours"), wxT("1"));
    ASSERT_TRUE(page.fields->ApplyTemplate(false, true));
    const wxString path = page.fields->FieldFilePath(wxT("body"));
    WriteFileBytes(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<richtext version=\"1.0.0.0\" "
                         "xmlns=\"http://www.wxwidgets.org\"><paragraphlayout>"
                         "<paragraph textcolor=\"#ff8000\"><text>Warm</text></paragraph>"
                         "<paragraph textcolor=\"#12\" bgcolor=\"#00000f0\"><text>Plain</text></paragraph>"
                         "</paragraphlayout></richtext>");
    ASSERT_TRUE(page.fields->LoadField(STORY_FIELD_BODY));
    wxRichTextCtrl* body = page.fields->GetField(STORY_FIELD_BODY);
    EXPECT_EQ(wxT("Warm\nPlain"), body->GetValue());
    // Neither loading nor repairing counts as an edit, so a page with a repaired file does not ask
    // to be saved just for being opened.
    EXPECT_FALSE(body->IsModified());
    // The field must stay tied to the real file, so that the next save goes there.
    EXPECT_EQ(path, body->GetFilename());
    const wxRichTextParagraph* warm = body->GetBuffer().GetParagraphAtLine(0);
    const wxRichTextParagraph* plain = body->GetBuffer().GetParagraphAtLine(1);
    ASSERT_NE(nullptr, warm);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(wxColour(255, 128, 0), warm->GetAttributes().GetTextColour());
    // "#12" is too short to be a colour and is dropped; the paragraph keeps its text and simply
    // has no text colour.
    EXPECT_FALSE(plain->GetAttributes().HasTextColour());
    // "#00000f0" has one digit too many. Its first six, 00000f, are used, which gives blue 15, and
    // the last is ignored.
    EXPECT_EQ(wxColour(0, 0, 15), plain->GetAttributes().GetBackgroundColour());
}

TEST(StoryPageFields, DamagedTemplatesAndFieldFilesAreHarmless)
{
    FreshStoryMaker();
    // This is the list that ApplyTemplate searches for page templates, so nodes added to it can be
    // applied by name. It outlives the test, and each round must take its own node out again.
    wxXmlNode* templates = StoryProject::GetTemplatesNode(false);
    ASSERT_NE(nullptr, templates);
    const wxXmlNode* good = FindStoryTemplate(false, wxT("DiaryPage"));
    ASSERT_NE(nullptr, good);
    const wxString goodBody = XmlFindChild(good, wxT("body"))->GetNodeContent();
    PageFixture page(true);
    page.fields->SetPage(wxT("Fuzz"), wxT("1"));
    // A fixed seed gives the same damage in each run, so a failing round can be repeated.
    std::mt19937 random(11);
    // Covers the stretch value -1, text, an empty string, numbers out of range and plain ones. The
    // index below is taken modulo 8, so it has to change along with the number of entries.
    const wxChar* values[] = {wxT("-1"), wxT(""), wxT("abc"), wxT("99999999999"), wxT("-99999"), wxT("0"),
                              wxT("12"), wxT("400")};
    for (int round = 0; round < 60; ++round)
    {
        auto* templ = new wxXmlNode(templates, wxXML_ELEMENT_NODE, wxT("template"));
        templ->AddAttribute(wxT("name"), wxString::Format(wxT("Fuzz%d"), round));
        auto* layout = new wxXmlNode(templ, wxXML_ELEMENT_NODE, wxT("layout"));
        // "etc" and the empty name have no field of their own and both go to the fallback id 172.
        for (const wxChar* src : {wxT("title"), wxT("body"), wxT("date"), wxT("author"), wxT("etc"), wxT("")})
        {
            auto* item = new wxXmlNode(layout, wxXML_ELEMENT_NODE, wxT("item"));
            item->AddAttribute(wxT("type"), random() % 4 ? wxT("RichText") : wxT("Image"));
            item->AddAttribute(wxT("src"), src);
            for (const wxChar* key : {wxT("posX"), wxT("posY"), wxT("width"), wxT("height")})
                if (random() % 5)
                    item->AddAttribute(key, values[random() % 8]);
            std::string content(goodBody.utf8_str());
            switch (random() % 4)
            {
            // The + 1 lets the length run from 0 to the full text, so undamaged content can occur
            // too.
            case 0: content.resize(random() % (content.size() + 1)); break;
            // The new byte may break the UTF-8, in which case FromUTF8 gives an empty string, or
            // be zero, which ends the text early at c_str().
            case 1: content[random() % content.size()] = static_cast<char>(random() % 256); break;
            case 2: content = "%s%d%n%s%x"; break;
            default: break;
            }
            auto* text = new wxXmlNode(templ, wxXML_ELEMENT_NODE, src);
            new wxXmlNode(text, wxXML_CDATA_SECTION_NODE, wxString(), wxString::FromUTF8(content.c_str()));
        }
        page.canvas->templateName = templ->GetAttribute(wxT("name"));
        // Even rounds take the template's content, odd rounds carry over what the last round left.
        // The result is not checked, as either outcome is allowed for a damaged template.
        page.fields->ApplyTemplate(false, round % 2 == 0);
        // A field file of the same page, damaged the same ways.
        const wxString path = page.fields->FieldFilePath(wxT("body"));
        std::string bytes(goodBody.utf8_str());
        bytes.resize(random() % (bytes.size() + 1));
        WriteFileBytes(path, bytes);
        // Taken after the template is applied, because a failed load has to leave exactly this
        // text. After a successful load the text may be anything the cut file still yields.
        const wxString before = page.fields->GetField(STORY_FIELD_BODY)->GetValue();
        if (!page.fields->LoadField(STORY_FIELD_BODY))
        {
            EXPECT_EQ(before, page.fields->GetField(STORY_FIELD_BODY)->GetValue());
        }
        page.fields->SaveField(STORY_FIELD_BODY);
        // RemoveChild only unlinks the node, so it must be deleted as well; that also frees its
        // layout and texts. Deleting it while still linked would leave the shared list pointing at
        // freed memory.
        templates->RemoveChild(templ);
        delete templ;
    }
}
