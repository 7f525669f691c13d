// Shared pieces of the shell's tests: the toolkit's base initialised once, scratch folders and files.
#pragma once
#include <string>
#include <sys/resource.h>
#include <wx/string.h>

// A fresh folder below the test's temporary folder, removed with everything in it when destroyed.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }
    wxString WxFile(const std::string& name) const { return wxString::FromUTF8(File(name)); }

private:
    std::string path;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

// Files are limited to `bytes` while it lives, as on a full disk: writing past that fails with EFBIG
// instead of the signal that would end the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};
