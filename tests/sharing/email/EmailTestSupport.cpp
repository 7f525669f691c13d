/*
 * Builds the inputs of the e-mail tests and reads back what the code under test left behind.
 * Photos are generated and saved as JPEG, while external commands report on written copies and on
 * the keyring, giving an empty string when they find nothing. The recording client works through
 * two files: its constructor writes a script and registers it in the configuration, a send runs
 * that script, and the script's record is then parsed back into arguments.
 */
#include "tests/sharing/email/EmailTestSupport.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/image.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"

wxString WritePhoto(const wxString& folder, const wxString& name, int width, int height)
{
    wxImage image(width, height);
    unsigned char* data = image.GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, data += 3) {
            // The cast keeps the low byte, so the pattern repeats: x = 40 gives 280, stored as 24.
            data[0] = static_cast<unsigned char>(x * 7);
            data[1] = static_cast<unsigned char>(y * 5);
            data[2] = static_cast<unsigned char>((x ^ y) & 0xff);
        }
    const wxString path = folder + wxT("/") + name;
    // wxImage can only write JPEG once its handler is registered, which the test environment has
    // to do first.
    image.SaveFile(path, wxBITMAP_TYPE_JPEG);
    return path;
}

std::unique_ptr<ContentItemList> PhotoListOf(const std::vector<wxString>& paths)
{
    auto list = std::make_unique<ContentItemList>();
    for (const wxString& path : paths)
        list->AddUnique(new CIPhoto(path), false);
    return list;
}

std::string IdentifyPhoto(const wxString& path)
{
    // The shell sees the path in single quotes, so it must not contain one itself. The format ends
    // without a newline, which lets callers compare the result directly.
    const std::string command = "identify -format '%w %h %Q' '" + std::string(path.fn_str()) + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::string();
    char line[256] = "";
    const size_t got = fread(line, 1, sizeof line - 1, pipe);
    pclose(pipe);
    return std::string(line, got);
}

std::string KeyringLookup(const std::string& group, const std::string& login)
{
    const std::string command = "secret-tool lookup group '" + group + "' login '" + login + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::string();
    char buffer[256] = "";
    const size_t got = fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    return std::string(buffer, got);
}

std::string GroupValues(const wxString& group)
{
    wxConfigBase* config = wxConfigBase::Get();
    const wxString old = config->GetPath();
    // Entries are enumerated at the current path of the shared configuration object, so the old
    // path is put back afterwards. Subgroups are not visited.
    config->SetPath(group);
    std::string text;
    wxString name;
    long cookie = 0;
    for (bool more = config->GetFirstEntry(name, cookie); more; more = config->GetNextEntry(name, cookie))
        text += std::string(name.utf8_str()) + "=" + std::string(config->Read(name, wxString()).utf8_str()) + "\n";
    config->SetPath(old);
    return text;
}

RecordingMailClient::RecordingMailClient(const wxString& folder, int exitStatus)
    : script(folder + wxT("/mail-client.sh")), record(folder + wxT("/mail-client.args"))
{
    // A record left by an earlier client in this folder would make Ran() true before the new
    // script has run.
    if (wxFileExists(record))
        wxRemoveFile(record);
    std::ofstream out(std::string(script.fn_str()));
    // The script empties the record before the loop, so even a run without arguments leaves a
    // file.
    out << "#!/bin/sh\n: > '" << record.fn_str() << "'\nfor a in \"$@\"; do printf '%s\\n\\0' \"$a\" >> '"
        << record.fn_str() << "'; done\nexit " << exitStatus << "\n";
    // The script has to be complete and closed before it is run; Linux refuses to execute a file
    // that is open for writing.
    out.close();
    chmod(std::string(script.fn_str()).c_str(), 0700);
    wxConfigBase::Get()->Write(wxT("/Mail/ClientCommand"), script);
}

bool RecordingMailClient::Ran() const { return wxFileExists(record); }

std::vector<std::string> RecordingMailClient::Arguments() const
{
    std::ifstream in(std::string(record.fn_str()), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string all = content.str();
    std::vector<std::string> arguments;
    size_t at = 0;
    while (at < all.size()) {
        const size_t end = all.find('\0', at);
        if (end == std::string::npos)
            break;
        std::string one = all.substr(at, end - at);
        // Removes just the one newline the script adds, so newlines within an argument survive.
        // The bytes "--body\n\0\n\0" give "--body" and an empty argument.
        if (!one.empty() && one.back() == '\n')
            one.pop_back();
        arguments.push_back(one);
        at = end + 1;
    }
    return arguments;
}
