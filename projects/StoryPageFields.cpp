/*
 * Runs the four rich-text fields (body, title, author and date) that lie on the canvas of a story
 * or diary page. A template's XML gives the area and the default content of each field; applying
 * it hides the fields, then places, shows and fills those its layout names. Loading and saving
 * work only on shown fields, so the template comes first and the page's files after it. Fields are
 * not held by pointer but found by window id among the canvas window's children, and each keeps
 * its own file name. The canvas supplies the window, the template name and the picture, and has a
 * changed flag of its own.
 */
#include "projects/StoryPageFields.h"

#include <algorithm>

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/richtext/richtextxml.h>
#include <wx/xml/xml.h>

#include "app/common/AppResources.h"
#include "app/common/BoundedXmlLoad.h"
#include "app/common/FileOperations.h"
#include "app/common/XmlUtilities.h"
#include "projects/MakerFolders.h"
#include "projects/StoryProject.h"

namespace
{
const int kFieldIds[] = {STORY_FIELD_BODY, STORY_FIELD_TITLE, STORY_FIELD_AUTHOR, STORY_FIELD_DATE};

// Layout numbers beyond this come from a broken skin; windows that large cannot be made anyway.
const long kAreaLimit = 32767;

int ClampArea(long value)
{
    // The value -1 passes through unchanged, which matters because PlaceStoryArea reads it as a
    // size to be worked out.
    return static_cast<int>(std::max(-kAreaLimit, std::min(kAreaLimit, value)));
}

wxString EscapeXmlText(const wxString& text)
{
    wxString escaped;
    escaped.reserve(text.length());
    // Walks the source and not the result, so the ampersands it inserts are not escaped again.
    for (const wxUniChar c : text)
    {
        switch (c.GetValue())
        {
        case '&': escaped += wxT("&amp;"); break;
        case '<': escaped += wxT("&lt;"); break;
        case '>': escaped += wxT("&gt;"); break;
        case '"': escaped += wxT("&quot;"); break;
        case '\'': escaped += wxT("&apos;"); break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

// Loads rich-text XML into the buffer only when it reads whole; the buffer is left alone otherwise.
bool LoadRichTextXml(wxRichTextBuffer& target, const wxString& xml)
{
    // Both memory streams read from this buffer without copying it, so it must outlive them.
    const wxScopedCharBuffer utf8 = xml.utf8_str();
    wxRichTextXMLHandler handler;
    // A trial load into a scratch buffer: a load that fails halfway could otherwise leave the
    // target with part of its content.
    wxRichTextBuffer check;
    {
        wxLogNull quiet;
        wxMemoryInputStream in(utf8.data(), utf8.length());
        if (!handler.LoadFile(&check, in))
            return false;
    }
    // The trial used up its stream, so the real load needs a new one.
    wxMemoryInputStream in(utf8.data(), utf8.length());
    wxLogNull quiet;
    return handler.LoadFile(&target, in);
}

void EnsureXmlHandler()
{
    // Handlers are registered for the whole program and owned by the toolkit, hence the test
    // before adding. Saving depends on this one, since it picks the handler by the file's
    // extension.
    if (!wxRichTextBuffer::FindHandler(wxRICHTEXT_TYPE_XML))
        wxRichTextBuffer::AddHandler(new wxRichTextXMLHandler(wxT("XML"), wxT("xml"), wxRICHTEXT_TYPE_XML));
}
}  // namespace

int FieldIdFromName(const wxString& name)
{
    if (name == wxT("body"))
        return STORY_FIELD_BODY;
    if (name == wxT("title"))
        return STORY_FIELD_TITLE;
    if (name == wxT("author"))
        return STORY_FIELD_AUTHOR;
    if (name == wxT("date"))
        return STORY_FIELD_DATE;
    return STORY_FIELD_NONE;
}

// The reverse of FieldIdFromName, except for an unknown id: that gives "etc", which does not turn
// back into a field.
wxString FieldNameFromId(int id)
{
    switch (id)
    {
    case STORY_FIELD_BODY: return wxT("body");
    case STORY_FIELD_TITLE: return wxT("title");
    case STORY_FIELD_AUTHOR: return wxT("author");
    case STORY_FIELD_DATE: return wxT("date");
    default: return wxT("etc");
    }
}

// The text a field shows until the user types. HandleFieldClick compares a field's content with
// it, so both must use the same diary setting. The date has none.
wxString StoryFieldPlaceholder(int id, bool diary)
{
    switch (id)
    {
    case STORY_FIELD_BODY: return diary ? _("Click to enter diary text...") : _("Click to enter text...");
    case STORY_FIELD_TITLE: return _("Click to add Title");
    case STORY_FIELD_AUTHOR: return _("Click to add Name");
    default: return wxString();
    }
}

wxString SanitiseStoryFileName(const wxString& name)
{
    wxString result(name);
    for (wxString::iterator it = result.begin(); it != result.end(); ++it)
    {
        // These characters are not allowed in Windows file names, and the slashes would also split
        // the name into folders.
        if (wxString(wxT("*?\\/:\"<>|")).Find(*it) != wxNOT_FOUND)
            *it = wxT('-');
    }
    return result;
}

wxString StoryFieldFilePath(const wxString& projectName, const wxString& pageId, const wxString& fieldName)
{
    const wxString folder = StoryProject::GetProjectFolder(projectName);
    if (folder.empty())
        return wxString();
    // The name is cleaned after it is joined, so a page id cannot lead into another folder: page
    // "12:30" and field "title" give "12-30_title.xml". Without a project folder the path is
    // empty, which LoadField takes as nothing to load.
    return JoinPath(folder, SanitiseStoryFileName(pageId + wxT("_") + fieldName) + wxT(".xml"));
}

wxRect ReadStoryArea(const wxXmlNode* item)
{
    return wxRect(ClampArea(XmlGetIntProperty(item, wxT("posX"))), ClampArea(XmlGetIntProperty(item, wxT("posY"))),
                  ClampArea(XmlGetIntProperty(item, wxT("width"))), ClampArea(XmlGetIntProperty(item, wxT("height"))));
}

wxXmlNode* FindStoryTemplate(bool cover, const wxString& name)
{
    return StoryProject::FindTemplate(StoryProject::GetTemplatesNode(cover), name);
}

// Diaries and books have separate default entries in the same template list. The name is empty
// when the list or the entry is missing.
wxString GetDefaultTemplateName(bool cover, bool diary)
{
    const wxXmlNode* templates = StoryProject::GetTemplatesNode(cover);
    const wxXmlNode* entry = templates ? XmlFindChild(templates, diary ? wxT("default") : wxT("defaultBook")) : nullptr;
    return entry ? entry->GetAttribute(wxT("name")) : wxString();
}

// Keeps the order of the layout. For a text item src is the name of a field, for any other item
// the path of a picture; ApplyTemplate relies on that difference. A missing template or layout
// gives an empty list.
std::vector<StoryLayoutItem> ReadStoryLayout(const wxXmlNode* templateNode)
{
    std::vector<StoryLayoutItem> items;
    const wxXmlNode* layout = templateNode ? XmlFindChild(templateNode, wxT("layout")) : nullptr;
    for (const wxXmlNode* item = layout ? layout->GetChildren() : nullptr; item; item = item->GetNext())
    {
        // White space and comments between the elements are nodes too.
        if (item->GetType() != wxXML_ELEMENT_NODE)
            continue;
        StoryLayoutItem entry;
        entry.isText = item->GetAttribute(wxT("type")) == wxT("RichText");
        entry.src = item->GetAttribute(wxT("src"));
        entry.rect = ReadStoryArea(item);
        items.push_back(entry);
    }
    return items;
}

bool StoryFieldDefaultContent(const wxXmlNode* templateNode, const wxString& fieldName, const wxString& fill,
                              wxString& xml)
{
    const wxXmlNode* content = templateNode ? XmlFindChild(templateNode, fieldName) : nullptr;
    if (!content)
        return false;
    xml = content->GetNodeContent();
    // The node's content is itself rich-text XML that is parsed later, so the fill text must be
    // escaped or a "<" in it would break that parse. Every "%s" is replaced.
    xml.Replace(wxT("%s"), EscapeXmlText(fill), true);
    return true;
}

void ListStoryTemplateFolders(bool diary, wxArrayString& names)
{
    // The file system lists entries in no particular order.
    wxArrayString found;
    ListMakerFolder(found, diary ? wxT("DiaryTemplates") : wxT("StoryTemplates"));
    // Sorted before it is appended, so names already in the caller's list keep their places.
    found.Sort();
    for (const wxString& name : found)
        names.Add(name);
}

wxString StoryTemplateThumbnailFolder(bool diary, const wxString& entry)
{
    const wxString folder = ReadMakerPathSetting(diary ? wxT("DiaryTemplates") : wxT("StoryTemplates"));
    const AppResources* resources = GetAppResources();
    const wxString relative = JoinPath(folder, entry);
    return resources ? resources->FindLocalizedFile(relative, true) : relative;
}

wxString StoryTemplateNameFromThumbnail(const wxString& path)
{
    // Drops the folder and the last extension: "thumbs/Beach.png" gives "Beach".
    return wxFileName(path).GetName();
}

wxRect PlaceStoryArea(const wxRect& area, const wxSize& clientSize)
{
    wxRect placed(area);
    // A size of -1 stretches the area to 40 pixels short of the window's far edge: x 100 in a
    // window 800 wide gives 660. In a very small window the result can be negative, which
    // PlaceField cuts to 0.
    if (placed.width == -1)
        placed.width = clientSize.x - area.x - 40;
    if (placed.height == -1)
        placed.height = clientSize.y - area.y - 40;
    return placed;
}

StoryPageFields::StoryPageFields(StoryPageCanvas& canvasPort, bool diaryMode) : canvas(canvasPort), diary(diaryMode)
{
}

void StoryPageFields::CreateFields()
{
    EnsureXmlHandler();
    wxWindow* parent = canvas.GetCanvasWindow();
    for (const int id : kFieldIds)
    {
        // Created in two steps so that it can be hidden before its window exists; otherwise it
        // would flash up at the default position. The parent window owns it.
        auto* field = new wxRichTextCtrl();
        field->Hide();
        field->Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxWANTS_CHARS,
                      wxDefaultValidator, wxT("text"));
        // Only the body may scroll; the others are confined to their template area.
        if (id != STORY_FIELD_BODY)
        {
            field->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
            field->EnableScrolling(false, false);
        }
        if (id == STORY_FIELD_DATE)
            field->SetEditable(false);
        // The handler holds this object's address, so the object must live as long as the fields
        // can be clicked. Skip passes the click on to the control, which still needs it for its
        // own mouse handling.
        field->Bind(wxEVT_LEFT_UP, [this, field](wxMouseEvent& event) {
            HandleFieldClick(field);
            event.Skip();
        });
    }
}

wxRichTextCtrl* StoryPageFields::GetField(int id) const
{
    // The field ids are taken as one unbroken range from body to date. Any other id is turned away
    // here, so it cannot match some other child of the canvas.
    if (id < STORY_FIELD_BODY || id > STORY_FIELD_DATE)
        return nullptr;
    wxWindow* parent = canvas.GetCanvasWindow();
    for (wxWindow* child : parent->GetChildren())
    {
        // Gives null if the child with this id is no rich-text control. Callers test for null,
        // which is also the result before CreateFields has run.
        if (child->GetId() == id)
            return wxDynamicCast(child, wxRichTextCtrl);
    }
    return nullptr;
}

// Changes the names only. A field that already has a file name keeps it, so the fields would still
// point to the previous page's files until LoadDefaultContent empties their names; apply the
// template after this call and before loading.
void StoryPageFields::SetPage(const wxString& project, const wxString& page)
{
    projectName = project;
    pageId = page;
}

wxString StoryPageFields::FieldFilePath(const wxString& name)
{
    wxRichTextCtrl* field = GetField(FieldIdFromName(name));
    // The stored name wins over the current project and page. A name is worked out only for a
    // field without one, and is then stored in the field for SaveField.
    if (field && !field->GetFilename().empty())
        return field->GetFilename();
    const wxString path = StoryFieldFilePath(projectName, pageId, name);
    if (field)
        field->SetFilename(path);
    return path;
}

namespace
{
bool IsHexDigit(wxUniChar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The rich-text reader stops on a toolkit assertion for a colour written "#" without six hexadecimal digits
// after it, and for one whose digits are lower case (it reads upper case only): the first are dropped (the
// text keeps the template's), the second given as the reader reads them. It reads no more than the six.
void RepairColours(wxXmlNode* root)
{
    // A list of pending nodes instead of recursion, so deeply nested XML cannot exhaust the call
    // stack.
    std::vector<wxXmlNode*> pending{root};
    while (!pending.empty())
    {
        wxXmlNode* node = pending.back();
        pending.pop_back();
        for (wxXmlNode* child = node->GetChildren(); child; child = child->GetNext())
            pending.push_back(child);
        // Names are collected first and deleted after the loop, since deleting an attribute would
        // pull it from under the walk.
        std::vector<wxString> broken;
        for (wxXmlAttribute* attribute = node->GetAttributes(); attribute; attribute = attribute->GetNext())
        {
            const wxString& value = attribute->GetValue();
            if (!attribute->GetName().Lower().EndsWith(wxT("color")) || !value.StartsWith(wxT("#")))
                continue;
            // "#" and six digits make seven characters: "#a1b2c3ff" becomes "#A1B2C3", while
            // "#abc" is too short and is dropped.
            bool hex = value.length() >= 7;
            for (size_t i = 1; hex && i < 7; ++i)
                hex = IsHexDigit(value[i]);
            if (hex)
                attribute->SetValue(value.Left(7).Upper());
            else
                broken.push_back(attribute->GetName());
        }
        for (const wxString& name : broken)
            node->DeleteAttribute(name);
    }
}
}  // namespace

// Parses the text, repairs its colours, writes the document back to memory and lets the rich-text
// reader load that copy. The repair has to come before the reader sees the text. The reader works
// directly on the buffer given, so callers who must keep their content try a scratch buffer first.
bool LoadStoryFieldText(wxRichTextBuffer& buffer, const char* text, size_t length)
{
    wxXmlDocument document;
    if (!LoadXmlTextBounded(document, text, length))
        return false;
    RepairColours(document.GetRoot());
    wxMemoryOutputStream repaired;
    if (!document.Save(repaired))
        return false;
    wxMemoryInputStream stream(repaired);
    wxRichTextXMLHandler handler;
    wxLogNull quiet;
    return handler.LoadFile(&buffer, stream);
}

bool LoadStoryFieldFile(wxRichTextBuffer& buffer, const wxString& path)
{
    std::vector<char> bytes;
    return ReadXmlFileBytes(path, bytes) && LoadStoryFieldText(buffer, bytes.data(), bytes.size());
}

bool StoryPageFields::LoadField(int id)
{
    wxRichTextCtrl* field = GetField(id);
    // A hidden field is not part of the current template, so its file is left unread.
    if (!field || !field->IsShown())
        return false;
    // This also stores the path in the field, even when the file does not exist yet; SaveField
    // needs it for the first save of a new page.
    const wxString path = FieldFilePath(FieldNameFromId(id));
    if (path.empty() || !wxFileExists(path))
        return false;
    // A damaged file leaves the field as the template made it. The field gets the file as checked, with
    // its colours repaired: the toolkit's own load of the file would stop on them.
    wxRichTextBuffer check;
    if (!LoadStoryFieldFile(check, path))
        return false;
    // The focus may be on an object nested in the text, such as a table cell, which the load is
    // about to destroy.
    field->SetFocusObject(&field->GetBuffer(), true);
    if (!LoadStoryFieldFile(field->GetBuffer(), path))
        return false;
    // Loading is no edit: without this IsPageModified could report a page that was only opened.
    field->DiscardEdits();
    field->SetInsertionPoint(0);
    field->LayoutContent();
    field->PositionCaret();
    field->SetupScrollbars(true);
    field->Refresh(false);
    field->SetFilename(path);
    return true;
}

bool StoryPageFields::SaveField(int id)
{
    wxRichTextCtrl* field = GetField(id);
    // A field filled from the template has no file name until FieldFilePath gives it one, so
    // LoadField or FieldFilePath must have run for this page first.
    if (!field || !field->IsShown() || field->GetFilename().empty())
        return false;
    // With this type the handler is chosen by the extension ".xml", the one EnsureXmlHandler
    // registers.
    return field->SaveFile(field->GetFilename(), wxRICHTEXT_TYPE_ANY);
}

bool StoryPageFields::IsPageModified() const
{
    for (const int id : kFieldIds)
    {
        // Hidden fields count as well, so a change made before a switch of template is still
        // noticed.
        const wxRichTextCtrl* field = GetField(id);
        if (field && field->GetBuffer().IsModified())
            return true;
    }
    return canvas.IsCanvasChanged();
}

// Resets both sources that IsPageModified asks, the fields' buffers and the canvas flag; clearing
// one alone would leave the page modified.
void StoryPageFields::ClearModified()
{
    for (const int id : kFieldIds)
    {
        if (wxRichTextCtrl* field = GetField(id))
            field->DiscardEdits();
    }
    canvas.SetCanvasChanged(false);
}

void StoryPageFields::HideFields()
{
    for (const int id : {STORY_FIELD_BODY, STORY_FIELD_TITLE, STORY_FIELD_DATE, STORY_FIELD_AUTHOR})
    {
        if (wxRichTextCtrl* field = GetField(id))
            field->Hide();
    }
}

void StoryPageFields::PlaceField(const wxString& name, const wxRect& area)
{
    wxRichTextCtrl* field = GetField(FieldIdFromName(name));
    if (!field)
        return;
    wxWindow* window = canvas.GetCanvasWindow();
    const wxRect placed = PlaceStoryArea(area, window->GetClientSize());
    field->Move(placed.x, placed.y);
    // wxWidgets reads a size of -1 as "keep the present one", so negative results are cut to 0.
    field->SetSize(std::max(0, placed.width), std::max(0, placed.height));
    field->Show();
    field->SetBackgroundColour(window->GetBackgroundColour());
}

bool StoryPageFields::LoadDefaultContent(bool cover, const wxString& name, wxString& oldText)
{
    const int id = FieldIdFromName(name);
    wxRichTextCtrl* field = GetField(id);
    if (!field)
        return false;
    // Taken before anything can fail or be overwritten, so the caller can put the text back after
    // the template's content has been loaded.
    oldText = field->GetValue();
    const wxXmlNode* templateNode = FindStoryTemplate(cover, canvas.GetCanvasTemplateName());
    const wxString fill = id == STORY_FIELD_DATE ? wxDateTime::Now().Format(wxT("%b %d, %Y"))
                                                 : StoryFieldPlaceholder(id, diary);
    wxString xml;
    if (!StoryFieldDefaultContent(templateNode, name, fill, xml))
        return false;
    if (!LoadRichTextXml(field->GetBuffer(), xml))
        return false;
    // Template content belongs to no file. The empty name makes FieldFilePath work out a path for
    // the current page, instead of keeping the one of the page shown before.
    field->SetFilename(wxString());
    field->SetInsertionPoint(0);
    field->LayoutContent();
    field->Refresh();
    return true;
}

// With defaults, the template's picture and text replace what the page holds; without them, the
// user's picture and words move into the new layout. When the template is not found the fields
// stay hidden and the result is false.
bool StoryPageFields::ApplyTemplate(bool cover, bool withDefaults)
{
    HideFields();
    wxWindow* window = canvas.GetCanvasWindow();
    // Holds back repainting while the fields move. Every way out from here needs its own Thaw, or
    // the window stays frozen.
    window->Freeze();
    if (withDefaults)
        canvas.ClearPictureAndFrame();
    const wxXmlNode* templateNode = FindStoryTemplate(cover, canvas.GetCanvasTemplateName());
    if (!templateNode)
    {
        window->Thaw();
        return false;
    }
    bool hasPicture = false;
    for (const StoryLayoutItem& item : ReadStoryLayout(templateNode))
    {
        if (!item.isText)
        {
            const wxString userPicture = canvas.GetPicturePath();
            // The user's picture gives way only when defaults are wanted; a page without a picture
            // gets the template's in either case.
            if (withDefaults || userPicture.empty())
            {
                const AppResources* resources = GetAppResources();
                const wxString path =
                    resources && !item.src.empty() ? resources->FindLocalizedFile(item.src, false) : item.src;
                canvas.SetPicture(path, item.rect, true);
            }
            else
            {
                canvas.SetPicture(userPicture, item.rect, false);
            }
            hasPicture = true;
            continue;
        }
        PlaceField(item.src, item.rect);
        wxString oldText;
        wxRichTextCtrl* field = GetField(FieldIdFromName(item.src));
        if (!LoadDefaultContent(cover, item.src, oldText))
        {
            // PlaceField has just shown it. A field without usable default content is hidden
            // again, which also keeps it out of loading and saving.
            if (field)
                field->Hide();
            continue;
        }
        if (!withDefaults && field)
        {
            // The default content was loaded over the user's text, so its styles are cleared
            // before the words go back. GetValue returned plain text, so earlier formatting is not
            // carried over here.
            field->SetDefaultStyle(wxRichTextAttr());
            field->SetBasicStyle(wxRichTextAttr());
            field->SetValue(oldText);
        }
    }
    // A layout without a picture must not keep the one of the previous template.
    if (!hasPicture)
        canvas.SetPicture(wxString(), wxRect(0, 0, 0, 0), false);
    window->Layout();
    window->Thaw();
    window->Refresh();
    return true;
}

void StoryPageFields::ShowEntryDate()
{
    wxRichTextCtrl* field = GetField(STORY_FIELD_DATE);
    if (!field || !field->IsShown() || !entryDate.IsValid())
        return;
    field->SetDefaultStyle(wxRichTextAttr());
    field->SetBasicStyle(wxRichTextAttr());
    // The text shown is the page id itself; entryDate only decides whether it is shown.
    field->SetValue(pageId);
}

void StoryPageFields::SetPageColour(const wxColour& colour)
{
    wxWindow* window = canvas.GetCanvasWindow();
    window->SetBackgroundColour(colour);
    for (const int id : kFieldIds)
    {
        wxRichTextCtrl* field = GetField(id);
        // Hidden fields can be skipped because PlaceField gives a field the window's colour when
        // it shows it.
        if (field && field->IsShown())
            field->SetBackgroundColour(colour);
    }
    canvas.SetCanvasChanged(true);
    window->Refresh();
}

// The field that text commands should act on: the one clicked last, or the body if there is no
// such field. Null when the fields have not been created.
wxRichTextCtrl* StoryPageFields::GetTextTarget() const
{
    wxRichTextCtrl* active = GetField(activeFieldId);
    return active ? active : GetField(STORY_FIELD_BODY);
}

void StoryPageFields::HandleFieldClick(wxRichTextCtrl* field)
{
    if (!field)
        return;
    // Set before the listener is called, so a listener that asks GetTextTarget gets the clicked
    // field.
    activeFieldId = field->GetId();
    if (clickListener)
        clickListener(field);
    for (const int id : {STORY_FIELD_TITLE, STORY_FIELD_AUTHOR, STORY_FIELD_BODY})
    {
        wxRichTextCtrl* each = GetField(id);
        if (!each)
            continue;
        // Leaves a selection in the clicked field alone. If that field still holds its
        // placeholder, all of it is selected, so the first key typed replaces it.
        if (id != activeFieldId)
            each->SelectNone();
        else if (each->GetValue() == StoryFieldPlaceholder(id, diary))
            each->SelectAll();
    }
    if (wxRichTextCtrl* date = GetField(STORY_FIELD_DATE))
    {
        // The date cannot be edited, so a click selects it whole whatever it holds.
        if (activeFieldId == STORY_FIELD_DATE)
            date->SelectAll();
        else
            date->SelectNone();
    }
}
