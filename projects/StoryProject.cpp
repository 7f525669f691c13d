/*
 * Keeps story books and diaries in one XML document: the root holds project elements, a project
 * holds chapter elements, and their attributes carry the settings of a page and the paths of its
 * text files. SetCurrent chooses a project by name and type, and the page methods then work on it,
 * page 0 being the project element itself (the cover) and pages from 1 its chapters. For a diary,
 * two parallel lists, dates and dateIds, turn a page number into a chapter id. Adding a project or
 * chapter and writing page values change only the tree until Save is called, while the delete
 * methods save themselves. Layouts and calendar colours are read from the skin document instead.
 */
#include "projects/StoryProject.h"

#include <algorithm>

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/richtext/richtextbuffer.h>
#include <wx/richtext/richtextxml.h>

#include "app/common/BoundedXmlLoad.h"
#include "app/common/FileOperations.h"
#include "app/common/SpecialFolders.h"
#include "app/common/XmlUtilities.h"
#include "projects/MakerFolders.h"
#include "projects/StoryPageFields.h"
#include "ui/SkinDocument.h"

namespace
{
// English names are kept apart from the locale's, so that an id written under an English locale
// can be read under another one.
const wxChar* const kEnglishMonths[12] = {wxT("jan"), wxT("feb"), wxT("mar"), wxT("apr"), wxT("may"), wxT("jun"),
                                          wxT("jul"), wxT("aug"), wxT("sep"), wxT("oct"), wxT("nov"), wxT("dec")};
const wxChar* const kEnglishMonthsFull[12] = {wxT("january"), wxT("february"), wxT("march"),     wxT("april"),
                                              wxT("may"),     wxT("june"),     wxT("july"),      wxT("august"),
                                              wxT("september"), wxT("october"), wxT("november"), wxT("december")};

bool IsElement(const wxXmlNode* node, const wxString& name)
{
    // Child lists also hold text and comment nodes, hence the type test. A null node counts as no
    // element.
    return node && node->GetType() == wxXML_ELEMENT_NODE && node->GetName() == name;
}

// A month name compared without case and without a trailing point ("mars", "Mär.", "Sept").
wxString MonthKey(wxString name)
{
    // Blanks go first, because a blank after the point would hide it: "Mar. " becomes "Mar.", then
    // "Mar", then "mar".
    name.Trim(true).Trim(false);
    if (name.EndsWith(wxT(".")))
        name.RemoveLast();
    return name.Lower();
}

// Returns 0 for January to 11 for December, or -1 when the name is not known. The English table is
// tried first, then the month names of the current locale.
int MonthFromName(const wxString& text)
{
    const wxString key = MonthKey(text);
    if (key.empty())
        return -1;
    for (int m = 0; m < 12; ++m)
    {
        if (key == kEnglishMonths[m] || key == kEnglishMonthsFull[m])
            return m;
    }
    // FormatDiaryId writes the month with %b, which follows the locale, so ids in the user's own
    // language have to be recognised here.
    for (int m = 0; m < 12; ++m)
    {
        const auto month = static_cast<wxDateTime::Month>(m);
        if (key == MonthKey(wxDateTime::GetMonthName(month, wxDateTime::Name_Abbr)) ||
            key == MonthKey(wxDateTime::GetMonthName(month, wxDateTime::Name_Full)))
            return m;
    }
    // Some languages abbreviate "Sept" or "juil." longer or shorter than strftime does.
    if (key == wxT("sept"))
        return 8;
    return -1;
}

// Meant for a name that is already sanitised. Joined to the StoryMaker folder, an empty name or
// "." would give that folder itself and ".." its parent, so projects with such names are neither
// found, added nor given a folder.
bool IsRefusedProjectName(const wxString& name)
{
    return name.empty() || name == wxT(".") || name == wxT("..");
}

wxString StoryMakerFolderPath()
{
    return JoinPath(GetUserDataFolder(), wxT("StoryMaker"));
}

// The attributes of a cover or chapter that name its rich-text files.
const wxChar* const STORY_FILE_KEYS[] = {wxT("title"), wxT("body"), wxT("date"), wxT("author")};
}  // namespace

// In an English locale 5 March 2024 gives "Mar 05, 2024". The result depends on the locale, so an
// id kept in the file may differ from one formatted later for the same day. An invalid date gives
// an empty string.
wxString FormatDiaryId(const wxDateTime& date)
{
    return date.IsValid() ? date.Format(wxT("%b %d, %Y")) : wxString();
}

// Takes the id apart from its end and returns an invalid date for whatever does not fit. In "Mar
// 05, 2024" the last comma is at 6 and the last space at 7; the text before the comma splits at
// the space at 3 into "Mar" (month 2) and "05", and the year is "2024".
wxDateTime ParseDiaryId(const wxString& id)
{
    // "<month> <day>, <year>"
    const wxString text = wxString(id).Trim(true).Trim(false);
    const int space = text.Find(wxT(' '), true);
    const int comma = text.Find(wxT(','), true);
    // The last space must follow the comma. In "Mar 5,2024" it is the one at 3, before the comma
    // at 5, so the id is refused.
    if (comma == wxNOT_FOUND || space == wxNOT_FOUND || space < comma)
        return wxDateTime();
    const wxString before = text.Left(static_cast<size_t>(comma));
    const int daySpace = before.Find(wxT(' '), true);
    if (daySpace == wxNOT_FOUND)
        return wxDateTime();
    const int month = MonthFromName(before.Left(static_cast<size_t>(daySpace)));
    const wxString dayText = before.Mid(static_cast<size_t>(daySpace) + 1);
    const wxString yearText = text.Mid(static_cast<size_t>(space) + 1);
    unsigned long day = 0;
    unsigned long year = 0;
    // Exactly one space may stand between comma and year: with two, the last space is at comma + 2
    // and the id is refused. The year needs four characters and the day one or two.
    if (month < 0 || dayText.empty() || dayText.length() > 2 || !dayText.ToULong(&day) || yearText.length() != 4 ||
        !yearText.ToULong(&year) || !wxString(text.Mid(static_cast<size_t>(comma) + 1, 1)).IsSameAs(wxT(" ")) ||
        static_cast<size_t>(space) != static_cast<size_t>(comma) + 1)
        return wxDateTime();
    // ToULong also accepts a sign or leading blanks, so a day such as "+5" gets through the
    // conversion and is stopped here.
    if (dayText.find_first_not_of(wxT("0123456789")) != wxString::npos ||
        yearText.find_first_not_of(wxT("0123456789")) != wxString::npos)
        return wxDateTime();
    const auto monthValue = static_cast<wxDateTime::Month>(month);
    // The day is checked against the month in that year before the date is built: Feb 29 passes
    // for 2024 and fails for 2023.
    if (day < 1 || static_cast<int>(day) > wxDateTime::GetNumberOfDays(monthValue, static_cast<int>(year)))
        return wxDateTime();
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), monthValue, static_cast<int>(year));
}

wxString StoryColourText(const wxColour& colour)
{
    // Empty text stands for no colour; GetColour turns it back into an invalid colour.
    if (!colour.IsOk())
        return wxString();
    // The colour's name when it has one, else the rgb() form.
    return colour.GetAsString(wxC2S_NAME | wxC2S_CSS_SYNTAX);
}

StoryProject::StoryProject() : StoryProject(GetStoriesFile()) {}

// The result of Load is not passed on. After a failed parse the object exists without a root, the
// lookups find nothing and Save returns false.
StoryProject::StoryProject(const wxString& storiesFile) : storiesFile(storiesFile)
{
    Load();
}

wxString StoryProject::GetStoryMakerFolder()
{
    return MakeMakerFolder(GetUserDataFolder(), {wxT("StoryMaker")}, true);
}

wxString StoryProject::GetStoriesFile()
{
    return JoinPath(GetStoryMakerFolder(), wxT("Stories.xml"));
}

// Returns an empty string when the name leaves no usable folder name, so callers must test for it
// before joining a file name. The type plays no part: a book and a diary of one name get the same
// folder.
wxString StoryProject::GetProjectFolder(const wxString& projectName)
{
    const wxString folder = SanitiseStoryFileName(projectName);
    if (IsRefusedProjectName(folder))
        return wxString();
    return MakeMakerFolder(GetUserDataFolder(), {wxT("StoryMaker"), folder}, true);
}

bool StoryProject::Load()
{
    // A tree that is already loaded stays. Reading it again would drop unsaved changes and
    // invalidate the node pointers handed out by the find methods.
    if (document.GetRoot())
        return true;
    const wxString& path = storiesFile;
    if (!wxFileName::FileExists(path))
    {
        // A missing file is created with an empty root and then read back below like an existing
        // one.
        document.SetRoot(new wxXmlNode(wxXML_ELEMENT_NODE, wxT("projects")));
        if (!Save())
        {
            // Nothing on disk: keep the empty root so a later save can still create the file.
            return false;
        }
    }
    wxXmlDocument parsed;
    bool ok = false;
    {
        // Silences the log messages of the parser; the inner block ends that again as soon as the
        // file is read.
        wxLogNull quiet;
        ok = LoadXmlFileBounded(parsed, path);
    }
    if (!ok)
    {
        // An unreadable file is the user's only copy of every story: it is never replaced by an empty one.
        document.SetRoot(nullptr);
        unreadable = true;
        return false;
    }
    unreadable = false;
    // DetachRoot hands the tree over to document; otherwise it would be freed together with parsed
    // at the end of this method.
    document.SetRoot(parsed.DetachRoot());
    return true;
}

bool StoryProject::Save()
{
    // With unreadable set, writing would replace the file that Load could not parse.
    if (unreadable || !document.GetRoot())
        return false;
    document.SetVersion(wxT("1.0"));
    document.SetFileEncoding(wxT("utf-8"));
    return SaveXmlFileSafely(document, storiesFile);
}

// The project need not exist yet: AddProject creates it from the name and type stored here. The
// date lists are not cleared for a book, but GetPageElement consults them only for a diary.
void StoryProject::SetCurrent(const wxString& name, int type)
{
    currentName = name;
    currentType = type;
    // A diary's pages are its dates: they are read at once, so no page is looked up in a stale list.
    if (type == STORY_DIARY)
        LoadDates();
}

// Searches only projects of the current type, so a book and a diary may share a name. Case is
// ignored in the name and the first match wins. The node still belongs to the document.
wxXmlNode* StoryProject::FindProject(const wxString& name) const
{
    const wxXmlNode* root = document.GetRoot();
    if (!root || IsRefusedProjectName(SanitiseStoryFileName(name)))
        return nullptr;
    const wxString type = wxString::Format(wxT("%d"), currentType);
    for (wxXmlNode* child = root->GetChildren(); child; child = child->GetNext())
    {
        if (IsElement(child, wxT("project")) && child->GetAttribute(wxT("type")) == type &&
            child->GetAttribute(wxT("name")).IsSameAs(name, false))
            return child;
    }
    return nullptr;
}

// Appends to the list without clearing it, and goes by the type passed in, not by the current one.
// Without a document it adds nothing and still returns true.
bool StoryProject::ListProjects(int type, wxArrayString& list) const
{
    const wxXmlNode* root = document.GetRoot();
    if (!root)
        return true;
    const wxString typeText = wxString::Format(wxT("%d"), type);
    for (const wxXmlNode* child = root->GetChildren(); child; child = child->GetNext())
    {
        wxString value;
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName().IsSameAs(wxT("project"), false) &&
            child->GetAttribute(wxT("type"), &value) && value == typeText)
        {
            const wxString name = child->GetAttribute(wxT("name"));
            // Names that FindProject refuses are not offered.
            if (!IsRefusedProjectName(SanitiseStoryFileName(name)))
                list.Add(name);
        }
    }
    return true;
}

// Does not look for an existing project of that name and type. The caller has to, because
// FindProject would go on returning the earlier one. The root owns the new node.
wxXmlNode* StoryProject::AddProject()
{
    wxXmlNode* root = document.GetRoot();
    if (!root || IsRefusedProjectName(SanitiseStoryFileName(currentName)))
        return nullptr;
    auto* project = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("project"));
    project->AddAttribute(wxT("type"), wxString::Format(wxT("%d"), currentType));
    project->AddAttribute(wxT("name"), currentName);
    root->AddChild(project);
    return project;
}

// Appends at the end, for a diary too, and does not check whether the id is taken. The date lists
// are not touched: a dated diary entry gets its page number only after AddDate or LoadDates.
wxXmlNode* StoryProject::AddChapter(const wxString& id)
{
    wxXmlNode* project = CurrentProject();
    if (!project)
        return nullptr;
    auto* chapter = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("chapter"));
    chapter->AddAttribute(wxT("id"), id);
    project->AddChild(chapter);
    return chapter;
}

// Deletes the attributes it knows and adds them again, because AddAttribute appends without
// looking for an existing one. Other attributes stay, among them the type and name of a project,
// by which FindProject finds it.
void StoryProject::WritePageValues(wxXmlNode* element, const StoryPageValues& values) const
{
    if (!element)
        return;
    const bool cover = element->GetName() == wxT("project");
    static const wxChar* const kCoverKeys[] = {wxT("image"), wxT("template"), wxT("color"),
                                               wxT("title"), wxT("author"),   wxT("frame")};
    static const wxChar* const kChapterKeys[] = {wxT("body"),  wxT("title"), wxT("image"), wxT("template"),
                                                 wxT("color"), wxT("frame"), wxT("date")};
    if (cover)
    {
        for (const wxChar* key : kCoverKeys)
            element->DeleteAttribute(key);
        // An empty picture path gets no attribute at all; GetValue returns an empty string either
        // way.
        if (!values.image.empty())
            element->AddAttribute(wxT("image"), values.image);
        element->AddAttribute(wxT("template"), values.templateName);
        element->AddAttribute(wxT("color"), values.colour);
        element->AddAttribute(wxT("title"), values.title);
        element->AddAttribute(wxT("author"), values.author);
        element->AddAttribute(wxT("frame"), values.frame);
        return;
    }
    for (const wxChar* key : kChapterKeys)
        element->DeleteAttribute(key);
    // An empty id in the values keeps the one the chapter has.
    if (!values.id.empty())
    {
        element->DeleteAttribute(wxT("id"));
        // The id leads: a chapter is found by it.
        wxXmlAttribute* first = element->GetAttributes();
        // The new attribute takes the present list as its successor and then becomes the head, so
        // the rest is kept. AddAttribute would put the id at the end.
        auto* id = new wxXmlAttribute(wxT("id"), values.id, first);
        element->SetAttributes(id);
    }
    element->AddAttribute(wxT("body"), values.body);
    element->AddAttribute(wxT("title"), values.title);
    if (!values.image.empty())
        element->AddAttribute(wxT("image"), values.image);
    element->AddAttribute(wxT("template"), values.templateName);
    element->AddAttribute(wxT("color"), values.colour);
    element->AddAttribute(wxT("frame"), values.frame);
    // The date was deleted above for both types, so a book's chapter ends up without one.
    if (currentType == STORY_DIARY)
        element->AddAttribute(wxT("date"), values.date);
}

// In a book the page number itself is the id: page 3 is the chapter with id "3". In a diary page 1
// is the earliest date, whatever the order in the file. The cover has no chapter element, so pages
// below 1 give null.
wxXmlNode* StoryProject::GetPageElement(int page) const
{
    wxXmlNode* project = CurrentProject();
    if (!project || page < 1)
        return nullptr;
    if (currentType != STORY_DIARY)
        return FindChapterExactly(project, wxString::Format(wxT("%d"), page));
    const size_t index = static_cast<size_t>(page - 1);
    if (index < dateIds.size())
        return FindChapterExactly(project, dateIds[index]);
    // Entries whose id is no readable date follow the dated ones, in the order the file keeps them, so
    // none becomes unreachable.
    size_t undated = index - dateIds.size();
    // With two dated entries, page 4 has index 3 and undated starts at 1: the first undated
    // chapter is passed over and the second returned.
    for (wxXmlNode* child = project->GetChildren(); child; child = child->GetNext())
    {
        if (!IsElement(child, wxT("chapter")) || ParseDiaryId(child->GetAttribute(wxT("id"))).IsValid())
            continue;
        if (undated == 0)
            return child;
        --undated;
    }
    return nullptr;
}

// Compares case as well, unlike FindChapter, and returns the first match.
wxXmlNode* StoryProject::FindChapterExactly(wxXmlNode* project, const wxString& id)
{
    for (wxXmlNode* child = project->GetChildren(); child; child = child->GetNext())
    {
        if (IsElement(child, wxT("chapter")) && child->GetAttribute(wxT("id")) == id)
            return child;
    }
    return nullptr;
}

// A missing project, chapter or attribute gives an empty string, so the caller cannot tell these
// from an empty value.
wxString StoryProject::GetValue(int page, const wxString& key) const
{
    if (page <= 0)
    {
        const wxXmlNode* project = CurrentProject();
        return project ? project->GetAttribute(key) : wxString();
    }
    const wxXmlNode* chapter = GetPageElement(page);
    return chapter ? chapter->GetAttribute(key) : wxString();
}

// The cover's label is translated; GetChapterIndex compares with the same translation to get back
// to page 0.
wxString StoryProject::GetPageId(int page) const
{
    return page <= 0 ? wxString(_("Cover page")) : GetValue(page, wxT("id"));
}

wxColour StoryProject::GetColour(int page) const
{
    const wxString text = GetValue(page, wxT("color"));
    wxColour colour;
    // Set reads both forms that StoryColourText writes, a colour name and rgb().
    if (!text.empty())
        colour.Set(text);
    return colour;
}

// Returns false without touching the buffer when the page names no file for that key.
bool StoryProject::LoadRichText(int page, const wxString& key, wxRichTextBuffer& buffer) const
{
    const wxString path = GetValue(page, key);
    return !path.empty() && LoadStoryFieldFile(buffer, path);
}

// Returns -1 without a current project and 0 for one that has just its cover. Undated diary
// entries count too, which matches the page numbers GetPageElement accepts.
int StoryProject::GetChapterCount() const
{
    const wxXmlNode* project = CurrentProject();
    if (!project)
        return -1;
    int count = 0;
    for (const wxXmlNode* child = project->GetChildren(); child; child = child->GetNext())
    {
        if (IsElement(child, wxT("chapter")))
            ++count;
    }
    return count;
}

// Last means last in the file, which in a diary need not be the latest date.
wxString StoryProject::GetLastChapterId() const
{
    const wxXmlNode* project = CurrentProject();
    const wxXmlNode* last = nullptr;
    for (const wxXmlNode* child = project ? project->GetChildren() : nullptr; child; child = child->GetNext())
    {
        if (IsElement(child, wxT("chapter")))
            last = child;
    }
    return last ? last->GetAttribute(wxT("id")) : wxString();
}

wxXmlNode* StoryProject::FindChapter(const wxString& id) const
{
    wxXmlNode* project = CurrentProject();
    for (wxXmlNode* child = project ? project->GetChildren() : nullptr; child; child = child->GetNext())
    {
        if (IsElement(child, wxT("chapter")) && child->GetAttribute(wxT("id")).IsSameAs(id, false))
            return child;
    }
    return nullptr;
}

// Goes through the pages by number, so for a diary the result follows the dates and not the file.
// The cover gives 0, an unknown label or a missing project -1.
int StoryProject::GetChapterIndex(const wxString& label) const
{
    if (!CurrentProject())
        return -1;
    if (label == _("Cover page"))
        return 0;
    const int count = GetChapterCount();
    for (int page = 1; page <= count; ++page)
    {
        if (GetValue(page, wxT("id")) == label)
            return page;
    }
    return -1;
}

// Lists the chapters in file order. For a diary a position in this list is therefore not the page
// number; GetChapterIndex translates a label into it. The cover's label is there even when false
// is returned.
bool StoryProject::ListPages(wxArrayString& labels) const
{
    labels.Clear();
    labels.Add(_("Cover page"));
    const wxXmlNode* project = CurrentProject();
    if (!project)
        return false;
    for (const wxXmlNode* child = project->GetChildren(); child; child = child->GetNext())
    {
        if (IsElement(child, wxT("chapter")))
            labels.Add(child->GetAttribute(wxT("id")));
    }
    return true;
}

bool StoryProject::DeleteChapter(const wxString& id)
{
    // Chapters of a book are found by their number, so a gap would break the numbering: without
    // chapter 2 of three, the count is 2, page 2 has no element and chapter 3 lies beyond the
    // count. Diary pages are renumbered from the dates instead.
    if (currentType != STORY_DIARY && id != GetLastChapterId())
    {
        wxMessageBox(_("Sorry, can only delete the last chapter"), _("Delete chapter"), wxOK);
        return false;
    }
    return DeleteChapterNode(FindChapter(id));
}

// Looks through the covers and chapters of both types, leaving out the owner, for a text attribute
// with exactly this path. It is asked before a file is removed, so that a file still named by
// another page stays.
bool StoryProject::IsFileNamedElsewhere(const wxXmlNode* owner, const wxString& path) const
{
    const wxXmlNode* root = document.GetRoot();
    for (const wxXmlNode* project = root ? root->GetChildren() : nullptr; project; project = project->GetNext()) {
        if (!IsElement(project, wxT("project")))
            continue;
        const wxXmlNode* page = project;
        while (page) {
            if (page != owner && (page == project || IsElement(page, wxT("chapter")))) {
                for (const wxChar* key : STORY_FILE_KEYS)
                    if (page->GetAttribute(key) == path)
                        return true;
            }
            // Steps from the project element to its first child and then along the siblings, so
            // the cover and the chapters share one loop.
            page = page == project ? project->GetChildren() : page->GetNext();
        }
    }
    return false;
}

// Compares folder names instead of project names, since different names may come out the same
// after sanitising. The type is ignored because books and diaries use the same parent folder.
bool StoryProject::IsFolderInUse(const wxString& name) const
{
    const wxString folder = SanitiseStoryFileName(name);
    const wxXmlNode* root = document.GetRoot();
    for (const wxXmlNode* project = root ? root->GetChildren() : nullptr; project; project = project->GetNext()) {
        if (IsElement(project, wxT("project")) && SanitiseStoryFileName(project->GetAttribute(wxT("name"))) == folder)
            return true;
    }
    return false;
}

void StoryProject::RemoveProjectFile(const wxXmlNode* owner, const wxString& projectName, const wxString& path) const
{
    // A book and a diary of one name from before each had a folder of their own may share a file.
    if (path.empty() || IsFileNamedElsewhere(owner, path))
        return;
    const wxString folder = SanitiseStoryFileName(projectName);
    if (IsRefusedProjectName(folder))
        return;
    // Both folders go through RealPath, so that they are compared in the same form.
    const wxString projectFolder = RealPath(JoinPath(StoryMakerFolderPath(), folder));
    const wxFileName file(path);
    const wxString name = file.GetFullName();
    // A relative path would depend on the working directory, so it is ignored.
    if (projectFolder.empty() || !file.IsAbsolute() || name.empty() || name == wxT(".") || name == wxT(".."))
        return;
    // Only a file directly inside the project's own folder: the story file may name any path.
    if (RealPath(file.GetPath()) != projectFolder)
        return;
    // Joined from the folder that was compared and the bare file name, not taken from the path in
    // the story file.
    const wxString target = JoinPath(projectFolder, name);
    // DirExists follows links, so the second test tells a link to a folder from a real folder,
    // which is left alone.
    if (wxFileName::DirExists(target) && !wxFileName::Exists(target, wxFILE_EXISTS_SYMLINK))
        return;
    if (wxFileName::Exists(target, wxFILE_EXISTS_REGULAR | wxFILE_EXISTS_SYMLINK))
        RemoveFile(target);
}

bool StoryProject::DeleteChapterNode(wxXmlNode* chapter)
{
    if (!chapter || !chapter->GetParent())
        return false;
    wxXmlNode* project = chapter->GetParent();
    const wxString projectName = project->GetAttribute(wxT("name"));
    // The files go while the node still exists, since their paths are read from its attributes.
    // The image attribute is not among these keys, so the picture file stays on disk.
    for (const wxChar* key : STORY_FILE_KEYS)
        RemoveProjectFile(chapter, projectName, chapter->GetAttribute(key));
    // RemoveChild only unlinks the node, which must then be deleted separately.
    if (!project->RemoveChild(chapter))
        return false;
    delete chapter;
    // The pages after the deleted date move down by one, so the lists are built anew. After
    // ClearDates(true) no list is in use and this is skipped.
    if (currentType == STORY_DIARY && project == CurrentProject() && hasDateList)
        LoadDates();
    return Save();
}

bool StoryProject::DeleteProject(const wxString& name)
{
    wxXmlNode* project = FindProject(name);
    if (!project)
        return false;
    // Taken from the element, because FindProject ignores case and the folder was named after the
    // stored spelling.
    const wxString projectName = project->GetAttribute(wxT("name"));
    for (const wxChar* key : STORY_FILE_KEYS)
        RemoveProjectFile(project, projectName, project->GetAttribute(key));
    // Starts again from the first child on each round, because the chapter just removed can no
    // longer lead to its successor.
    for (;;)
    {
        wxXmlNode* chapter = project->GetChildren();
        while (chapter && !IsElement(chapter, wxT("chapter")))
            chapter = chapter->GetNext();
        if (!chapter)
            break;
        if (!DeleteChapterNode(chapter))
        {
            // A chapter that could not be taken out would be visited forever.
            if (chapter->GetParent() == project)
                break;
        }
    }
    // The project's own folder goes when nothing is left in it; no other folder is touched.
    const wxString folder = SanitiseStoryFileName(projectName);
    if (!IsRefusedProjectName(folder))
    {
        const wxString projectFolder = JoinPath(StoryMakerFolderPath(), folder);
        if (wxFileName::DirExists(projectFolder) && !wxFileName::Exists(projectFolder, wxFILE_EXISTS_SYMLINK))
        {
            // Rmdir without flags fails on a folder that still holds something; that is expected
            // here, so its message is suppressed.
            wxLogNull quiet;
            wxFileName::Rmdir(projectFolder);
        }
    }
    wxXmlNode* root = document.GetRoot();
    if (!root || !root->RemoveChild(project))
        return false;
    delete project;
    return Save();
}

// Rebuilds both lists from the chapters of the current diary. The id is kept as the file spells
// it, since GetPageElement looks for it exactly: "Mar 5, 2024" would not be found as "Mar 05,
// 2024".
bool StoryProject::LoadDates()
{
    if (currentType != STORY_DIARY)
        return false;
    dates.clear();
    dateIds.clear();
    hasDateList = true;
    const wxXmlNode* project = currentName.empty() ? nullptr : CurrentProject();
    if (!project)
        return false;
    for (const wxXmlNode* child = project->GetChildren(); child; child = child->GetNext())
    {
        if (!IsElement(child, wxT("chapter")))
            continue;
        const wxString id = child->GetAttribute(wxT("id"));
        InsertDate(ParseDiaryId(id), id);
    }
    return true;
}

// Keeps dates ascending and dateIds in step, so that one index serves both. Inserting 5 March
// between 3 and 7 March puts the date and its id at offset 1. An equal date goes after those
// already there, and an invalid one is ignored.
void StoryProject::InsertDate(const wxDateTime& date, const wxString& id)
{
    if (!date.IsValid())
        return;
    hasDateList = true;
    const auto at = std::upper_bound(dates.begin(), dates.end(), date,
                                     [](const wxDateTime& a, const wxDateTime& b) { return a.IsEarlierThan(b); });
    // The offset is taken before the insertion, which invalidates the iterator.
    const auto offset = at - dates.begin();
    dates.insert(at, date);
    dateIds.insert(dateIds.begin() + offset, id);
}

// The id is formatted in the current locale, so the chapter must have been given the same text for
// GetPageElement to find it. A date already listed is added again; HasDate can be asked first.
void StoryProject::AddDate(const wxDateTime& date)
{
    InsertDate(date, FormatDiaryId(date));
}

// Prefers the spelling in the file, so that an existing entry is found under its own id, and
// formats a new id only for a day not listed. The time of day is ignored.
wxString StoryProject::GetDateId(const wxDateTime& date) const
{
    for (size_t i = 0; date.IsValid() && i < dates.size(); ++i)
        if (dates[i].IsSameDate(date))
            return dateIds[i];
    return FormatDiaryId(date);
}

// Compares the time of day too. Dates read from ids are at midnight, so 5 March at 14:30 does not
// match an entry for 5 March.
bool StoryProject::HasDate(const wxDateTime& date) const
{
    if (!date.IsValid())
        return false;
    return std::any_of(dates.begin(), dates.end(), [&date](const wxDateTime& d) { return d.IsEqualTo(date); });
}

// Without destroy the list stays in use, just empty, and deleting a diary chapter fills it again;
// with destroy it is not refilled then.
void StoryProject::ClearDates(bool destroy)
{
    dates.clear();
    dateIds.clear();
    if (destroy)
        hasDateList = false;
}

// The node belongs to the skin document and must not be deleted by the caller. Without a skin the
// result is null.
wxXmlNode* StoryProject::GetTemplatesNode(bool cover)
{
    const SkinDocument* skin = GetSkinDocument();
    return skin ? skin->FindElement(wxT("RovezEdedi"), cover ? wxT("CoverTemplates") : wxT("Templates")) : nullptr;
}

wxXmlNode* StoryProject::FindTemplate(wxXmlNode* templates, const wxString& name)
{
    if (!templates)
        return nullptr;
    for (wxXmlNode* child = XmlFindChild(templates, wxT("template")); child; child = child->GetNext())
    {
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetAttribute(wxT("name")) == name)
            return child;
    }
    return nullptr;
}

// Covers and chapters choose from separate groups of templates, so the page decides where the name
// is looked up. Null means that no template is named, that the skin lacks it, or that it has no
// layout.
wxXmlNode* StoryProject::GetLayout(int page) const
{
    wxString name;
    if (page <= 0)
    {
        const wxXmlNode* project = CurrentProject();
        if (!project || !project->GetAttribute(wxT("template"), &name))
            return nullptr;
    }
    else
    {
        name = GetValue(page, wxT("template"));
    }
    if (name.empty())
        return nullptr;
    const wxXmlNode* found = FindTemplate(GetTemplatesNode(page <= 0), name);
    return found ? XmlFindChild(found, wxT("layout")) : nullptr;
}

// Returns the first picture area of the layout; an empty rectangle means that the page has none.
wxRect StoryProject::GetImageRect(int page) const
{
    const wxXmlNode* layout = GetLayout(page);
    for (const wxXmlNode* item = layout ? layout->GetChildren() : nullptr; item; item = item->GetNext())
    {
        if (item->GetType() == wxXML_ELEMENT_NODE && item->GetAttribute(wxT("type")) == wxT("Image"))
            return ReadStoryArea(item);
    }
    return wxRect(0, 0, 0, 0);
}

// A layout may hold several text areas, and src tells them apart. The first match counts, and an
// empty rectangle means that this text has no place on the page.
wxRect StoryProject::GetTextRect(const wxString& src, int page) const
{
    const wxXmlNode* layout = GetLayout(page);
    for (const wxXmlNode* item = layout ? layout->GetChildren() : nullptr; item; item = item->GetNext())
    {
        if (item->GetType() == wxXML_ELEMENT_NODE && item->GetAttribute(wxT("type")) == wxT("RichText") &&
            item->GetAttribute(wxT("src")) == src)
            return ReadStoryArea(item);
    }
    return wxRect(0, 0, 0, 0);
}

// Leaves both colours as they were when it returns false, so the caller can set defaults
// beforehand.
bool StoryProject::GetCalendarColours(wxColour& foreground, wxColour& background)
{
    const SkinDocument* skin = GetSkinDocument();
    const wxXmlNode* calendar = skin ? skin->FindElement(wxT("RovezEdedi"), wxT("Calendar")) : nullptr;
    if (!calendar)
        return false;
    foreground = SkinDocument::ReadColour(calendar, wxT("HighlightForColor"));
    background = SkinDocument::ReadColour(calendar, wxT("HighlightBackColor"));
    return true;
}
