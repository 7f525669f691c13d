// Scrapbook.xml of a project folder: reading it, replacing it without ever leaving it half written,
// removing the photos no page names any more, and the names of exported pages.
#pragma once

#include <memory>
#include <wx/string.h>

class wxXmlNode;

enum class ScrapBookFileState {
    Read,
    Missing,
    // The file is there but does not parse: it must never be replaced by an empty design.
    Unreadable
};

wxString ScrapBookFilePath(const wxString& projectFolder);
// The root element (owned by the caller), or null with the state telling why.
wxXmlNode* ReadScrapBookFile(const wxString& projectFolder, ScrapBookFileState* state);
// UTF-8 with an indentation step of one, written beside the file and renamed over it.
bool WriteScrapBookFile(const wxString& projectFolder, const wxXmlNode* root);
// The whole save: the document is checked to read back before it replaces the file, the file is read
// back and its root becomes the held root, and only then are unreferenced images removed. False when the
// file was not replaced or could not be read back: the held root, the file's old content and every
// image then stay.
bool SaveScrapBookProject(
    const wxString& projectFolder, const wxString& imagesFolder, std::unique_ptr<wxXmlNode>& root);
// Deletes every entry of the images folder that no "Image" element of any page names (letter case
// aside). Nothing happens without a root or an images folder.
void RemoveUnreferencedImages(const wxXmlNode* root, const wxString& imagesFolder);
// "<project>_<page>.jpg" inside the folder.
wxString ScrapBookExportPath(const wxString& folder, const wxString& project, const wxString& pageName);
