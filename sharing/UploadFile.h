// The local file an upload sends: the item's own file when it comes from this computer, otherwise a
// private copy ("VQI" and a unique ending, in the temporary folder) fetched through the item's source
// and removed again when the upload is done.
#pragma once
#include <string>

class ContentItem;

class UploadFile {
public:
    UploadFile() = default;
    ~UploadFile();
    UploadFile(const UploadFile&) = delete;
    UploadFile& operator=(const UploadFile&) = delete;

    // False when the item has no source or its copy failed.
    bool Prepare(ContentItem* item);
    const std::string& Path() const { return path; }
    // The file's name with extension.
    std::string Name() const;
    // -1 when the file cannot be read.
    long long Size() const;

private:
    std::string path;
    std::string copyPath;
};

// A header value with every control character (CR and LF above all) replaced by "_", so that text from
// a file name or a title cannot add header lines.
std::string HeaderSafe(const std::string& value);
