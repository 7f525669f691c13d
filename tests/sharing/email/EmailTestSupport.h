// What the e-mail tests share: photos written as real JPEG files, a photo list over them, a recording
// stand-in for the desktop mail client, and ImageMagick's view of a written copy.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include <wx/string.h>

class ContentItemList;

// A JPEG of the given size in the folder; the path.
wxString WritePhoto(const wxString& folder, const wxString& name, int width, int height);
// A list that owns a CIPhoto of every path.
std::unique_ptr<ContentItemList> PhotoListOf(const std::vector<wxString>& paths);
// "identify -format '%w %h %Q'" of a file: width, height and JPEG quality.
std::string IdentifyPhoto(const wxString& path);

// What `secret-tool lookup` finds for the group and login in the test keyring; empty when nothing.
std::string KeyringLookup(const std::string& group, const std::string& login);
// Every value stored in a configuration group, "entry=value" lines.
std::string GroupValues(const wxString& group);

// A mail client script that writes every argument it gets into a file (one per line, NUL-terminated) and
// exits with the given status. "/Mail/ClientCommand" is pointed at it.
class RecordingMailClient {
public:
    RecordingMailClient(const wxString& folder, int exitStatus = 0);
    // The arguments of the last run, without the program name.
    std::vector<std::string> Arguments() const;
    bool Ran() const;

private:
    wxString script, record;
};
