// The rich-text fields of a story page (title, author, date, body), the files that keep their text, and
// the skin's layout templates that place them and the page picture.
#pragma once

#include <functional>
#include <vector>

#include <wx/colour.h>
#include <wx/datetime.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxArrayString;
class wxRichTextBuffer;
class wxRichTextCtrl;
class wxWindow;
class wxXmlNode;

enum StoryFieldId
{
    STORY_FIELD_BODY = 168,
    STORY_FIELD_TITLE = 169,
    STORY_FIELD_AUTHOR = 170,
    STORY_FIELD_DATE = 171,
    STORY_FIELD_NONE = 172
};

// "body", "title", "author", "date"; any other name is STORY_FIELD_NONE, which maps back to "etc".
int FieldIdFromName(const wxString& name);
wxString FieldNameFromId(int id);
// The translated placeholder a new field shows; empty for the date field.
wxString StoryFieldPlaceholder(int id, bool diary);

// Every character that file names on any desktop system forbid (* ? \ / : " < > |) becomes "-".
wxString SanitiseStoryFileName(const wxString& name);
// StoryMaker/<project>/<page id>_<field>.xml with both names sanitised; the folders are created when
// missing. Empty when the project name cannot name a folder of its own.
wxString StoryFieldFilePath(const wxString& projectName, const wxString& pageId, const wxString& fieldName);

// A field file's rich text into the buffer, once its XML has shown to be well formed and nested no deeper
// than the makers' bound (the toolkit builds and frees it recursively); false, the buffer as it was or
// emptied, otherwise.
bool LoadStoryFieldText(wxRichTextBuffer& buffer, const char* text, size_t length);
bool LoadStoryFieldFile(wxRichTextBuffer& buffer, const wxString& path);

// One child of a template's "layout": a text field (src names it) or the page picture (src its file).
struct StoryLayoutItem
{
    bool isText = false;
    wxString src;
    wxRect rect;  // width or height -1 reaches the page's right or bottom edge
};

// posX, posY, width, height of a layout item as base-10 integers; missing ones are 0.
wxRect ReadStoryArea(const wxXmlNode* item);
// The "template" child of "RovezEdedi"/"CoverTemplates" (cover) or "RovezEdedi"/"Templates" named so.
wxXmlNode* FindStoryTemplate(bool cover, const wxString& name);
// The "default" (diary) or "defaultBook" (book) name of that section; empty when missing.
wxString GetDefaultTemplateName(bool cover, bool diary);
std::vector<StoryLayoutItem> ReadStoryLayout(const wxXmlNode* templateNode);
// The rich-text XML a field starts with: the template's child named after the field with every "%s"
// replaced by the fill text (escaped for XML). The skin text is never used as a format. False when the
// template has no such child.
bool StoryFieldDefaultContent(const wxXmlNode* templateNode, const wxString& fieldName, const wxString& fill,
                              wxString& xml);
// Where a layout area lies on a canvas of that client size: -1 reaches to 40 pixels before the edge.
wxRect PlaceStoryArea(const wxRect& area, const wxSize& clientSize);

// The template thumbnail folders ("StoryTemplates" for books, "DiaryTemplates" for diaries): the names of
// their sub-folders sorted, so the cover folder ("1_Covers") comes before the page folder ("2_Pages").
void ListStoryTemplateFolders(bool diary, wxArrayString& names);
// The localized folder of one of those entries, whose "*.png" pictures are the thumbnails.
wxString StoryTemplateThumbnailFolder(bool diary, const wxString& entry);
// A chosen thumbnail names its template by its file name without extension.
wxString StoryTemplateNameFromThumbnail(const wxString& path);

// What the fields need from the page canvas that holds them.
class StoryPageCanvas
{
public:
    virtual ~StoryPageCanvas() = default;
    virtual wxWindow* GetCanvasWindow() = 0;
    virtual wxString GetCanvasTemplateName() const = 0;
    virtual wxString GetPicturePath() const = 0;
    // templatePicture: the picture comes from the template, not from the user.
    virtual void SetPicture(const wxString& path, const wxRect& rect, bool templatePicture) = 0;
    virtual void ClearPictureAndFrame() = 0;
    virtual bool IsCanvasChanged() const = 0;
    virtual void SetCanvasChanged(bool changed) = 0;
};

class StoryPageFields
{
public:
    StoryPageFields(StoryPageCanvas& canvas, bool diary);

    // The four fields, hidden, as children of the canvas window (which deletes them).
    void CreateFields();
    wxRichTextCtrl* GetField(int id) const;

    // The page shown: the project and the page id the field files are named after.
    void SetPage(const wxString& projectName, const wxString& pageId);
    void SetEntryDate(const wxDateTime& date) { entryDate = date; }
    bool IsDiary() const { return diary; }
    // The window switches between books and diaries; placeholders and default templates follow.
    void SetDiary(bool flag) { diary = flag; }

    wxString FieldFilePath(const wxString& name);
    bool LoadField(int id);
    bool SaveField(int id);
    bool IsPageModified() const;
    void ClearModified();
    void HideFields();
    // The default template of the page kind; empty when the skin names none.
    wxString GetDefaultTemplate(bool cover) const { return GetDefaultTemplateName(cover, diary); }
    // Lays the page out from the canvas's template name.
    bool ApplyTemplate(bool cover, bool withDefaults);
    void ShowEntryDate();
    void SetPageColour(const wxColour& colour);

    int GetActiveFieldId() const { return activeFieldId; }
    wxRichTextCtrl* GetTextTarget() const;
    // Called after a click with the field clicked, so the text tools can follow its style.
    void SetClickListener(std::function<void(wxRichTextCtrl*)> listener) { clickListener = std::move(listener); }
    // The click rules (active field, placeholder selection) as the left-button release runs them.
    void HandleFieldClick(wxRichTextCtrl* field);

private:
    bool LoadDefaultContent(bool cover, const wxString& name, wxString& oldText);
    void PlaceField(const wxString& name, const wxRect& area);

    StoryPageCanvas& canvas;
    bool diary;
    wxString projectName;
    wxString pageId;
    wxDateTime entryDate;
    int activeFieldId = STORY_FIELD_BODY;
    std::function<void(wxRichTextCtrl*)> clickListener;
};
