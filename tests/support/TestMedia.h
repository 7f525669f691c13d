// Media files made by the tests: JPEG photos (with metadata written through Exiv2) and short video clips
// encoded with FFmpeg's libraries, in temporary folders that go away with the test.
#pragma once
#include <string>
#include <vector>
#include <wx/string.h>

// A fresh folder below the test run's temporary root.
wxString MakeTempFolder(const wxString& name);
void RemoveTree(const wxString& folder);

// A noisy RGB JPEG of the given size (noise keeps the file well above the library's 10 KiB minimum).
void WriteJpeg(const wxString& path, int width, int height, int seed = 1, int quality = 90);
// Exiv2 keys and values written into an existing JPEG, e.g. {"Exif.Photo.DateTimeOriginal", "2009:03:05 14:07:09"}.
struct MetadataEntry {
    const char* key;
    std::string value;
};
void WriteMetadata(const wxString& path, std::initializer_list<MetadataEntry> entries);
// Keys and values through the exiv2 command-line tool ("exiv2 -pa" lines), empty when it is missing.
std::string ExivToolPrint(const wxString& path);
// The raw values of one key as the exiv2 tool prints them ("-Pkycv"), in file order.
std::vector<std::string> ExivToolValues(const wxString& path, const std::string& key);
// The same from a print made once, for many keys of one file.
std::vector<std::string> ExivToolValuesIn(const std::string& print, const std::string& key);
bool HasExivTool();

// A clip of frames pictures at fps frames per second; codec "mpeg4" or "mjpeg", container by extension
// (.avi, .mp4). False when the encoder is missing.
bool WriteVideoClip(const wxString& path, int width, int height, int frames, int fps, const char* codec = "mpeg4");
void WriteBytes(const wxString& path, size_t count, char fill = 'x');
std::string ReadAll(const wxString& path);
// Puts bytes into a JPEG between its first segment after the start of image and the next one (fill bytes
// that belong to the next marker, or stray bytes a reader has to skip).
void InsertAfterFirstSegment(const wxString& path, const std::string& inserted);
