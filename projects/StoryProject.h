// Every story book and diary of the user in one file, StoryMaker/Stories.xml of the user data folder:
// projects, their pages (cover page 0, chapters 1..n), a diary's sorted entry dates, chapter deletion
// and the skin's page layouts. The story maker writes page values through the document and calls Save.
#pragma once

#include <vector>

#include <wx/colour.h>
#include <wx/datetime.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/xml/xml.h>

class wxArrayString;
class wxRichTextBuffer;

enum StoryProjectType
{
    STORY_BOOK = 0,
    STORY_DIARY = 1
};

// The values of one page as the story maker writes them; empty texts are written as empty attributes
// except image, which is left out when empty.
struct StoryPageValues
{
    wxString id;  // chapters only
    wxString image;
    wxString templateName;
    wxString colour;  // as StoryColourText gives it
    wxString title;
    wxString body;  // chapters only
    wxString author;  // cover only
    wxString frame;
    wxString date;  // diary chapters only
};

class StoryProject
{
public:
    // Runs Load on GetStoriesFile().
    StoryProject();
    // Runs Load on that file instead (its project folders stay those of the user data folder).
    explicit StoryProject(const wxString& storiesFile);

    // StoryMaker/Stories.xml of the user data folder; the StoryMaker folder is created when missing.
    static wxString GetStoriesFile();
    // StoryMaker of the user data folder, created when missing.
    static wxString GetStoryMakerFolder();
    // StoryMaker/<project name with forbidden characters replaced>, created when missing. Empty for a
    // name that cannot name a folder of its own there ("", ".", "..").
    static wxString GetProjectFolder(const wxString& projectName);

    // True at once when a document is held. A missing file is created with an empty "projects" root; a
    // file that does not parse leaves no document, and Save then refuses to replace it.
    bool Load();
    // UTF-8, indentation step 1, replaced without ever leaving it half written.
    bool Save();
    bool IsUnreadable() const { return unreadable; }

    wxXmlDocument& GetDocument() { return document; }
    // For a diary the entry dates are loaded too.
    void SetCurrent(const wxString& name, int type);
    const wxString& GetCurrentName() const { return currentName; }
    int GetCurrentType() const { return currentType; }
    bool IsDiary() const { return currentType == STORY_DIARY; }

    // Projects named "." or ".." are never found or listed: their folder would be StoryMaker itself or
    // the user data folder.
    wxXmlNode* FindProject(const wxString& name) const;
    // True when a project of either type already has the folder the name would get.
    bool IsFolderInUse(const wxString& name) const;
    bool ListProjects(int type, wxArrayString& list) const;
    // A new "project" element of the current name and type appended to the root (not saved).
    wxXmlNode* AddProject();
    // A new "chapter" element with that id appended to the current project (not saved); null without one.
    wxXmlNode* AddChapter(const wxString& id);
    // Rewrites the page attributes in the order the story file keeps them (cover when element is a
    // project, else a chapter of the current type). Not saved.
    void WritePageValues(wxXmlNode* element, const StoryPageValues& values) const;

    wxString GetValue(int page, const wxString& key) const;
    wxColour GetColour(int page) const;
    wxString GetImage(int page) const { return GetValue(page, wxT("image")); }
    wxString GetFrame(int page) const { return GetValue(page, wxT("frame")); }
    wxString GetTemplateName(int page) const { return GetValue(page, wxT("template")); }
    bool LoadRichText(int page, const wxString& key, wxRichTextBuffer& buffer) const;

    int GetChapterCount() const;
    wxString GetLastChapterId() const;
    wxXmlNode* FindChapter(const wxString& id) const;
    // The chapter element shown as page (1..GetChapterCount()); null when none.
    wxXmlNode* GetPageElement(int page) const;
    // The page's label: the translated "Cover page" for 0, else the chapter's id.
    wxString GetPageId(int page) const;
    int GetChapterIndex(const wxString& label) const;
    bool ListPages(wxArrayString& labels) const;

    bool DeleteChapter(const wxString& id);
    bool DeleteChapterNode(wxXmlNode* chapter);
    bool DeleteProject(const wxString& name);

    // Diary entry dates, kept sorted.
    bool LoadDates();
    void AddDate(const wxDateTime& date);
    bool HasDate(const wxDateTime& date) const;
    void ClearDates(bool destroy = false);
    bool HasDateList() const { return hasDateList; }
    const std::vector<wxDateTime>& GetDates() const { return dates; }
    // The chapter id each date of GetDates was read from.
    const std::vector<wxString>& GetDateIds() const { return dateIds; }
    // The id of the date's entry as stored, or the date in today's language when it has none.
    wxString GetDateId(const wxDateTime& date) const;

    // Layout templates of the skin's "RovezEdedi" section.
    static wxXmlNode* GetTemplatesNode(bool cover);
    static wxXmlNode* FindTemplate(wxXmlNode* templates, const wxString& name);
    wxXmlNode* GetLayout(int page) const;
    wxRect GetImageRect(int page) const;
    wxRect GetTextRect(const wxString& src, int page) const;
    static bool GetCalendarColours(wxColour& foreground, wxColour& background);

private:
    wxXmlNode* CurrentProject() const { return FindProject(currentName); }
    // Removes the file only when it lies directly in the project's own folder and no page but the
    // owner's names it.
    void RemoveProjectFile(const wxXmlNode* owner, const wxString& projectName, const wxString& path) const;
    bool IsFileNamedElsewhere(const wxXmlNode* owner, const wxString& path) const;
    static wxXmlNode* FindChapterExactly(wxXmlNode* project, const wxString& id);
    void InsertDate(const wxDateTime& date, const wxString& id);

    std::vector<wxDateTime> dates;
    // The chapter id each date was read from, parallel to dates.
    std::vector<wxString> dateIds;
    bool hasDateList = true;
    wxXmlDocument document;
    wxString storiesFile;
    wxString currentName;
    int currentType = STORY_BOOK;
    // The file exists but does not parse: it is never overwritten.
    bool unreadable = false;
};

// "%b %d, %Y" in the interface language.
wxString FormatDiaryId(const wxDateTime& date);
// Reads "%b %d, %Y" with English or interface-language month names (abbreviated or full); the date at
// 00:00 local time, invalid when the text is not such a date.
wxDateTime ParseDiaryId(const wxString& id);
// The colour's name, or "rgb(r, g, b)" when it has none.
wxString StoryColourText(const wxColour& colour);
