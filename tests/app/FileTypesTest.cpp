/*
 * Checks how file names and MIME types are turned into numeric type codes and extensions. Each
 * test walks a table of inputs with their expected results and prints the input on failure, since
 * the loop alone would not tell which row broke. The paths are only examined as text, so none of
 * them has to exist.
 */
#include <gtest/gtest.h>

#include <wx/filename.h>

#include "app/common/FileTypes.h"

TEST(FileTypes, ImageTypeFromExtension)
{
    // Only the last extension of the last path part counts: "f.tiff.bmp" gives 1 as a BMP, and
    // "/dir.jpg/file" gives -1 because its dot belongs to a folder. A bare "/x/.png" does count
    // here, unlike "/x/.jpg" for HasJpegExtension below.
    const struct { const char* path; int code; } cases[] = {
        {"Photo.JPEG", 17}, {"a.jpg", 17},        {"/x.y/b.GIF", 13},   {"c.bmp", 1},  {"d.Png", 15},
        {"e.pcx", 21},      {"f.TIF", 11},        {"g.tiff", 11},       {"archive.tar.gz", -1},
        {"noextension", -1}, {"/dir.jpg/file", -1}, {"movie.avi", -1},   {"", -1},
        {"A.JPG", 17},      {"b.JpEg", 17},       {"/x/.png", 15},      {"c.jpé", -1}, {"d.jpgx", -1},
        {"e.", -1},         {"dir.gif/", -1},     {"f.tiff.bmp", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetImageTypeFromExtension(c.path), c.code) << c.path;
}

// A JPEG name has the extension that wxFileName gives it: any case counts, a hidden file's ".jpg" does not.
TEST(FileTypes, JpegExtensionAsTheFileNameHasIt)
{
    const char* const paths[] = {"a.jpg",   "A.JPG",   "b.JpEg", "/x/y.jpeg", ".jpg",  "/x/.jpg", "/x/..jpg",
                                 "x.jpg.png", "/x.jpg/y", "x.jpg/", "x.",       "jpg",   "/",       "",
                                 "/x/a b.Jpg", "x.jpgx", "d/.h.jpg", "c.jpé",   "/x/.JPEG"};
    for (const char* path : paths) {
        const wxString ext = wxFileName(wxString::FromUTF8(path)).GetExt().Lower();
        EXPECT_EQ(ext == wxT("jpg") || ext == wxT("jpeg"), HasJpegExtension(wxString::FromUTF8(path))) << path;
    }
    // The loop would also pass if both sides were wrong in the same way, so one true and one false
    // answer are fixed by value.
    EXPECT_TRUE(HasJpegExtension(wxT("/x/a b.Jpg")));
    EXPECT_FALSE(HasJpegExtension(wxT("/x/.jpg")));
}

TEST(FileTypes, MimeTypesCompareExactly)
{
    // Extensions match in any letter case but MIME types do not, so IMAGE/JPEG is unknown: code -1
    // and an empty extension.
    const struct { const char* mime; int code; const char* extension; } cases[] = {
        {"image/jpeg", 17, "jpg"}, {"image/pjpeg", 17, "jpg"}, {"image/gif", 13, "gif"},
        {"image/bmp", 1, "bmp"},   {"image/png", 15, "png"},   {"image/x-pcx", 21, "pcx"},
        {"image/tiff", 11, "tif"}, {"image/x-tiff", 11, "tif"}, {"IMAGE/JPEG", -1, ""},
        {"image/webp", -1, ""},    {"", -1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetImageTypeFromMimeType(c.mime), c.code) << c.mime;
        EXPECT_EQ(GetExtensionFromMimeType(c.mime), wxString(c.extension)) << c.mime;
    }
}

TEST(FileTypes, VideoAndAudioExtensions)
{
    // Video codes are a numbering of their own: 1 is MPEG here but BMP among the images.
    const struct { const char* path; int code; } videos[] = {
        {"a.mpg", 1}, {"a.MPEG", 1}, {"a.avi", 2}, {"a.wmv", 4}, {"a.divx", 5}, {"a.xvid", 6},
        {"a.3ivx", 7}, {"a.asf", 8}, {"a.flv", 9}, {"a.mp4", 10}, {"a.3gp", 11}, {"a.3g2", 12},
        {"clip.M4V", 12}, {"clip.mov", -1}, {"clip", -1},
    };
    for (const auto& c : videos)
        EXPECT_EQ(GetVideoTypeFromExtension(c.path), c.code) << c.path;
    EXPECT_TRUE(IsAudioFile("song.MP3"));
    EXPECT_TRUE(IsAudioFile("a.wma"));
    EXPECT_TRUE(IsAudioFile("a.wav"));
    EXPECT_FALSE(IsAudioFile("a.ogg"));
    // A name without a dot has no extension, even if the whole name spells one.
    EXPECT_FALSE(IsAudioFile("mp3"));
}
