// Shared by the gift tests: catalogue folders of the test's own and text files written into them.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/string.h>

class MakerPaths;

// Failures show paths and names as text.
void PrintTo(const wxString& text, std::ostream* out);

void WriteText(const wxString& path, const wxString& text);
// A picture file's bytes as a server sends them.
std::string PictureBytes(const wxImage& image, wxBitmapType type);
// A solid PNG of that size.
std::string PngBytes(int width, int height);

// "/Paths/GiftGenerator" pointed at a fresh folder (or the one given) while it lives; files it writes into
// the shared gift folder are removed at the end.
class GiftFolders {
public:
    explicit GiftFolders(const wxString& programFolder = wxString());
    ~GiftFolders();

    wxString Program(const wxString& name) const;
    wxString Shared(const wxString& name) const;
    void WriteProgram(const wxString& name, const wxString& text) const;
    void WriteShared(const wxString& name, const wxString& text);
    // A file the code under test may make in the shared folder, removed at the end.
    void ForgetShared(const wxString& name) { sharedFiles.push_back(Shared(name)); }

    wxString program;

private:
    std::unique_ptr<MakerPaths> settings;
    std::vector<wxString> sharedFiles;
};
