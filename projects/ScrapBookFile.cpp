/*
 * Reads and writes the scrapbook document of a project folder and tidies its images folder. A save
 * runs through WriteScrapBookFile, then ReadScrapBookFile, and last RemoveUnreferencedImages, so
 * images are deleted on the word of a document that was read back from disk.
 */
#include "projects/ScrapBookFile.h"

#include <set>
#include <sys/stat.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "app/common/BoundedXmlLoad.h"
#include "app/common/FileOperations.h"
#include "app/common/XmlUtilities.h"

wxString ScrapBookFilePath(const wxString& projectFolder) { return JoinPath(projectFolder, wxT("Scrapbook.xml")); }

wxXmlNode* ReadScrapBookFile(const wxString& projectFolder, ScrapBookFileState* state)
{
    const wxString path = ScrapBookFilePath(projectFolder);
    if (!wxFileName::FileExists(path)) {
        *state = ScrapBookFileState::Missing;
        return nullptr;
    }
    wxLogNull quiet;
    wxXmlDocument document;
    if (!LoadXmlFileBounded(document, path)) {
        *state = ScrapBookFileState::Unreadable;
        return nullptr;
    }
    *state = ScrapBookFileState::Read;
    // Detached so that the tree outlives the local document, which would otherwise delete it.
    return document.DetachRoot();
}

bool WriteScrapBookFile(const wxString& projectFolder, const wxXmlNode* root)
{
    if (!root)
        return false;
    wxXmlDocument document;
    document.SetVersion(wxT("1.0"));
    document.SetFileEncoding(wxT("utf-8"));
    // The document deletes its root, so it gets a copy and the caller's tree stays intact.
    document.SetRoot(new wxXmlNode(*root));
    return SaveXmlFileSafely(document, ScrapBookFilePath(projectFolder));
}

bool SaveScrapBookProject(const wxString& projectFolder, const wxString& imagesFolder, std::unique_ptr<wxXmlNode>& root)
{
    if (!root || !WriteScrapBookFile(projectFolder, root.get()))
        return false;
    ScrapBookFileState state;
    std::unique_ptr<wxXmlNode> reread(ReadScrapBookFile(projectFolder, &state));
    if (!reread)
        return false;
    // Frees the old tree: node pointers taken from it before the save are no longer valid.
    root = std::move(reread);
    RemoveUnreferencedImages(root.get(), imagesFolder);
    return true;
}

void RemoveUnreferencedImages(const wxXmlNode* root, const wxString& imagesFolder)
{
    if (!root || imagesFolder.IsEmpty() || !wxDirExists(imagesFolder))
        return;
    // Names are held in lower case. Clipart elements do not count, and an Image without a name
    // adds an empty string, which matches no folder entry.
    std::set<wxString> named;
    for (const wxXmlNode* page = root->GetChildren(); page; page = page->GetNext())
        for (const wxXmlNode* element = page->GetChildren(); element; element = element->GetNext())
            if (element->GetType() == wxXML_ELEMENT_NODE && element->GetName() == wxT("Image"))
                named.insert(element->GetAttribute(wxT("Name")).Lower());
    // Names are collected first, so nothing is deleted while the folder is being walked.
    wxArrayString doomed;
    {
        wxLogNull quiet;
        wxDir dir(imagesFolder);
        wxString name;
        for (bool more = dir.IsOpened() && dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
             more; more = dir.GetNext(&name))
            if (!named.count(name.Lower()))
                doomed.Add(name);
    }
    wxLogNull quiet;
    for (const wxString& name : doomed) {
        const wxString path = JoinPath(imagesFolder, name);
        struct stat info;
        // A link is removed itself, never walked into.
        if (lstat(path.fn_str(), &info) == 0 && S_ISDIR(info.st_mode))
            RemoveFolderTree(path);
        else
            RemoveFile(path);
    }
}

wxString ScrapBookExportPath(const wxString& folder, const wxString& project, const wxString& pageName)
{
    return JoinPath(folder, project + wxT("_") + pageName + wxT(".jpg"));
}
