// A photo file looked at once for the library: its size and modification time from the opened file and,
// for a JPEG, its bytes from the start through the start of its picture data, where all its metadata
// lies, read in one or a few reads. Exiv2 then reads the metadata from these bytes instead of opening the
// file again and reading it a segment at a time.
#pragma once
#include <cstdint>
#include <vector>
#include <wx/datetime.h>
#include <wx/string.h>

class PhotoFileHead {
public:
    PhotoFileHead();
    ~PhotoFileHead();
    PhotoFileHead(const PhotoFileHead&) = delete;
    PhotoFileHead& operator=(const PhotoFileHead&) = delete;

    // The file's length and modification time, as GetFileLengthAndTime gives them (false where it gives
    // false), and with `metadata` its leading bytes. The buffer is kept for the next file.
    bool Read(const wxString& path, bool metadata);

    int64_t Length() const { return length; }
    const wxDateTime& Modified() const { return modified; }
    // True when the file is a JPEG whose segments up to its picture data all lie in it, one after the
    // other as a reader walks them: what Exiv2 reads of the file, it reads of Data() alike.
    bool HasMetadataBytes() const { return headSize > 0; }
    const unsigned char* Data() const { return bytes.data(); }
    size_t Size() const { return headSize; }

private:
    // The file's bytes [0, end) in the buffer, reading what is missing; false past the file's end or on a
    // short read.
    bool Have(int descriptor, size_t end);
    // The bytes through the start-of-scan marker and a few beyond, or 0 when the segments do not lead there.
    size_t WalkSegments(int descriptor);

    std::vector<unsigned char> bytes;
    size_t filled = 0;
    size_t headSize = 0;
    int64_t length = -1;
    wxDateTime modified;
};
