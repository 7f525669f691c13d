/*
 * Checks library items one behaviour at a time: default fields, keyword splitting and joining,
 * text search, cloning, file size, thumbnail loading and use stamps. Items that need no file get a
 * made-up path. Where a size or thumbnail is read from disk, the test writes the file into a temp
 * folder and points the item's ownerNode at a local NodeDisk, because the item reaches its file
 * through that node. The node is declared before the items that point to it, so it is destroyed
 * after them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include <wx/filename.h>

#include "LibraryTestEnvironment.h"
#include "tests/support/TestMedia.h"
#include "library/ContentItem.h"
#include "library/NodeDisk.h"
#include "tests/support/PictureBombs.h"
#include "tests/support/ProcessMemory.h"

TEST(ContentItem, NewPhotoAndVideoDefaults)
{
    CIPhoto photo(wxT("/a/b.jpg"));
    EXPECT_EQ(1u, photo.MediaType());
    EXPECT_EQ(3, photo.rating);
    EXPECT_EQ(-1, photo.databaseId);
    EXPECT_EQ(-1, photo.fileSize);
    // 361 lies outside the range of real coordinates, so a photo without a position cannot pass
    // for one taken at 0, 0.
    EXPECT_EQ(361.0, photo.longitude);
    EXPECT_EQ(361.0, photo.latitude);
    // Today() is midnight of the current day, so a photo built without a date gets a day but no
    // time of day.
    EXPECT_EQ(wxDateTime::Today(), photo.DateTaken());
    EXPECT_EQ(wxT("/a/b.jpg"), photo.path);
    CIVideo video(wxT("/a/c.avi"));
    EXPECT_EQ(2u, video.MediaType());
    EXPECT_EQ(0, video.duration);
}

struct SplitCase {
    const wxChar* text;
    std::vector<wxString> keywords;
};

TEST(ContentItem, SplitKeywordsTable)
{
    // An empty keyword between two delimiters is kept, but a delimiter at the end adds none, and
    // empty text gives no keywords at all. Blanks in front of a keyword are dropped.
    const SplitCase cases[] = {
        {wxT("sun, sea;sky"), {wxT("sun"), wxT("sea"), wxT("sky")}},
        {wxT("a,,b"), {wxT("a"), wxT(""), wxT("b")}},
        {wxT("a;b;"), {wxT("a"), wxT("b")}},
        {wxT(""), {}},
        {wxT("  lead"), {wxT("lead")}},
    };
    for (const SplitCase& c : cases) {
        wxArrayString keywords;
        // The leftover entry shows that SplitKeywords replaces the array's contents rather than
        // appending: the empty text must bring the count to 0.
        keywords.Add(wxT("stale"));
        SplitKeywords(keywords, c.text, wxT(",;"));
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // keywords by the actual count.
        ASSERT_EQ(c.keywords.size(), keywords.size()) << c.text;
        for (size_t i = 0; i < keywords.size(); ++i)
            EXPECT_EQ(c.keywords[i], keywords[i]) << c.text;
    }
}

TEST(ContentItem, JoinKeywordsAddsOneBlank)
{
    wxArrayString keywords;
    keywords.Add(wxT("sun"));
    keywords.Add(wxT("sea"));
    // This keyword already starts with a blank, so the join must not add a second one after the
    // semicolon.
    keywords.Add(wxT(" sky"));
    EXPECT_EQ(wxT("sun; sea; sky"), JoinKeywords(keywords, wxT(';')));
    // Splitting the joined text gives the three keywords back, though not byte for byte: " sky"
    // returns as "sky".
    wxArrayString back;
    SplitKeywords(back, JoinKeywords(keywords, wxT(';')), wxT(",;"));
    EXPECT_EQ(3u, back.size());
    EXPECT_EQ(wxT("sky"), back[2]);
}

TEST(ContentItem, MatchesTitleDescriptionAndKeywords)
{
    CIPhoto photo(wxT("/x.jpg"));
    photo.title = wxT("Beach day");
    photo.description = wxT("With Anna");
    photo.keywords.Add(wxT("holiday"));
    // The search texts are in capitals while the fields are in mixed or lower case, so the match
    // has to fold the item's own text.
    EXPECT_TRUE(photo.MatchesText(wxT("BEACH")));
    EXPECT_TRUE(photo.MatchesText(wxT("ANNA")));
    EXPECT_TRUE(photo.MatchesText(wxT("HOLIDAY")));
    EXPECT_TRUE(photo.MatchesText(wxString()));
    EXPECT_FALSE(photo.MatchesText(wxT("MOUNTAIN")));
}

TEST(ContentItem, CloneIsIndependentAndCarriesNoTexts)
{
    CIPhoto photo(wxT("/x.jpg"));
    photo.title = wxT("T");
    photo.keywords.Add(wxT("k"));
    photo.databaseId = 7;
    photo.latitude = 10.5;
    // The item takes over the image; the test neither keeps the pointer nor deletes it.
    photo.SetThumbnail(new wxImage(4, 3));
    photo.thumbnail->SetRGB(1, 1, 9, 8, 7);
    // Clone returns a new object that the caller must delete. The cast holds because the clone of
    // a CIPhoto is a CIPhoto.
    std::unique_ptr<CIPhoto> copy(static_cast<CIPhoto*>(photo.Clone()));
    ASSERT_NE(nullptr, copy->thumbnail);
    EXPECT_NE(photo.thumbnail, copy->thumbnail);
    EXPECT_EQ(9, copy->thumbnail->GetRed(1, 1));
    EXPECT_EQ(nullptr, copy->fullImage);
    // Title and keywords stay behind while the id and position are copied, so code that needs the
    // texts of a clone must fetch them separately.
    EXPECT_TRUE(copy->title.empty());
    EXPECT_TRUE(copy->keywords.empty());
    EXPECT_EQ(7, copy->databaseId);
    EXPECT_EQ(10.5, copy->latitude);
}

TEST(ContentItem, CloneKeepsTheDateTakenAsGivenOrUnknown)
{
    // The last second of a leap day would expose a clone that drops the time of day or shifts the
    // date. The moment 0 in the list below is a valid date and must not be taken for an unknown
    // one.
    const wxDateTime taken(29, wxDateTime::Feb, 2012, 23, 59, 59);
    for (const wxDateTime& date : {taken, wxDateTime(wxLongLong(0)), wxInvalidDateTime}) {
        CIPhoto photo(wxT("/x.jpg"), date);
        std::unique_ptr<CIPhoto> copy(static_cast<CIPhoto*>(photo.Clone()));
        EXPECT_EQ(date.IsValid(), copy->DateTaken().IsValid());
        if (date.IsValid()) {
            EXPECT_EQ(date, copy->DateTaken());
        }
    }
}

TEST(ContentItem, FileSizeIsAskedOnceAndIsSixtyFourBit)
{
    const wxString folder = MakeTempFolder(wxT("size"));
    const wxString path = folder + wxT("/a.jpg");
    WriteBytes(path, 100);
    NodeDisk node;
    CIPhoto photo(path);
    photo.ownerNode = &node;
    EXPECT_EQ(100, photo.GetFileSize());
    WriteBytes(path, 200);
    EXPECT_EQ(100, photo.GetFileSize());  // cached

    CIPhoto missing(folder + wxT("/none.jpg"));
    missing.ownerNode = &node;
    EXPECT_EQ(-1, missing.GetFileSize());
    WriteBytes(folder + wxT("/none.jpg"), 5);
    EXPECT_EQ(5, missing.GetFileSize());  // -1 is asked again

    // The file exists and holds 200 bytes by now, yet an item without an owner node answers -1.
    CIPhoto orphan(path);
    EXPECT_EQ(-1, orphan.GetFileSize());

    // A sparse 5 GiB file keeps its size instead of wrapping to 32 bits.
    const wxString big = folder + wxT("/big.avi");
    FILE* file = fopen(big.fn_str(), "wb");
    ASSERT_NE(nullptr, file);
    // Seeking to the last byte and writing only that one gives a length of 5368709120 bytes. Cut
    // to 32 bits it would read as 1073741824.
    ASSERT_EQ(0, fseeko(file, 5LL * 1024 * 1024 * 1024 - 1, SEEK_SET));
    fputc(0, file);
    // The byte may still sit in the stream's buffer, so the file reaches its full length for
    // certain only once it is closed.
    fclose(file);
    CIVideo video(big);
    video.ownerNode = &node;
    EXPECT_EQ(5LL * 1024 * 1024 * 1024, video.GetFileSize());
}

TEST(ContentItem, ThumbnailLoadFailureAndSuccess)
{
    const wxString folder = MakeTempFolder(wxT("thumb"));
    NodeDisk node;
    CIPhoto broken(folder + wxT("/broken.jpg"));
    WriteBytes(broken.path, 50);
    broken.ownerNode = &node;
    broken.thumbnailPriority = 2;
    EXPECT_FALSE(broken.LoadThumbnail(320));
    EXPECT_TRUE(broken.thumbnailFailed);
    // A failed load leaves the priority at 2, whereas the successful one below resets it to 0. The
    // failure is told by thumbnailFailed, not by the priority.
    EXPECT_EQ(2, broken.thumbnailPriority);

    CIPhoto good(folder + wxT("/good.jpg"));
    WriteJpeg(good.path, 640, 480);
    good.ownerNode = &node;
    good.thumbnailPriority = 2;
    ASSERT_TRUE(good.LoadThumbnail(320));
    EXPECT_EQ(0, good.thumbnailPriority);
    EXPECT_LE(good.thumbnail->GetWidth(), 320);
    // Width and height describe the picture in the file, not the reduced thumbnail.
    EXPECT_EQ(640, good.width);
    EXPECT_EQ(480, good.height);

    // wxImage releases pixel data with free(), so the buffer must come from malloc. Four pixels of
    // three bytes make 12, and the call takes the buffer over.
    unsigned char* pixels = static_cast<unsigned char*>(malloc(12));
    wxImage* before = good.thumbnail;
    EXPECT_TRUE(good.SetThumbnailData(2, 2, pixels));  // freed, thumbnail kept
    EXPECT_EQ(before, good.thumbnail);
}

// A drive's thumbnail loader meets whatever files it holds: a kilobyte must not claim gigabytes.
TEST(ContentItem, ThumbnailsOfSmallFilesDeclaringHugePicturesAreRefusedWithoutAllocating)
{
    using namespace picture_bombs;
    const wxString folder = MakeTempFolder(wxT("bombs"));
    NodeDisk node;
    const struct { const char* extension; std::string (*make)(uint32_t, uint32_t); } formats[] = {
        {"png", Png}, {"gif", Gif}, {"bmp", Bmp}, {"tif", Tiff}};
    // 16000 x 16000 still fits the toolkit's int arithmetic; 30000 x 30000 does not.
    for (uint32_t side : {30000u, 16000u}) {
        for (const auto& f : formats) {
            const std::string path =
                folder.utf8_string() + "/bomb" + std::to_string(side) + "." + f.extension;
            Write(path, f.make(side, side));
            CIPhoto photo(wxString::FromUTF8(path));
            photo.ownerNode = &node;
            // The baseline is read after the file is built, so only the load counts. Comparing
            // peaks also catches a buffer that is released before the load returns: 16000 x 16000
            // x 3 bytes would be 768 MB against the 64 MiB allowed.
            const long before = PeakMappedKilobytes();
            ASSERT_GT(before, 0);
            EXPECT_FALSE(photo.LoadThumbnail(LIBRARY_THUMBNAIL_SIZE)) << path;
            EXPECT_LT(PeakMappedKilobytes() - before, 64 * 1024) << path << ": peak grew by kB";
        }
    }
    // The refusal must not catch normal pictures: 640 x 400 still loads, scaled to 320 x 200 with
    // its proportions kept.
    const struct { const char* name; wxBitmapType type; } ordinary[] = {
        {"p.png", wxBITMAP_TYPE_PNG}, {"p.bmp", wxBITMAP_TYPE_BMP}, {"p.tif", wxBITMAP_TYPE_TIFF}};
    for (const auto& o : ordinary) {
        wxImage picture(640, 400);
        picture.SetRGB(wxRect(0, 0, 640, 400), 10, 200, 30);
        CIPhoto photo(folder + wxT("/") + o.name);
        ASSERT_TRUE(picture.SaveFile(photo.path, o.type)) << o.name;
        photo.ownerNode = &node;
        ASSERT_TRUE(photo.LoadThumbnail(LIBRARY_THUMBNAIL_SIZE)) << o.name;
        EXPECT_EQ(wxSize(320, 200), photo.thumbnail->GetSize()) << o.name;
        EXPECT_EQ(640, photo.width) << o.name;
    }
    RemoveTree(folder);
}

TEST(ContentItem, AFailedThumbnailIsNotDecodedAgain)
{
    // Had the second call decoded again, the clip written in between would give it a thumbnail.
    const wxString folder = MakeTempFolder(wxT("thumbfail"));
    NodeDisk node;
    CIVideo clip(folder + wxT("/clip.avi"));
    clip.ownerNode = &node;
    WriteBytes(clip.path, 4000, 'z');
    EXPECT_FALSE(clip.LoadThumbnail(LIBRARY_THUMBNAIL_SIZE));
    EXPECT_TRUE(clip.thumbnailFailed);
    ASSERT_TRUE(WriteVideoClip(clip.path, 320, 240, 10, 10));
    EXPECT_FALSE(clip.LoadThumbnail(LIBRARY_THUMBNAIL_SIZE));
    EXPECT_EQ(nullptr, clip.thumbnail);

    CIVideo fresh(clip.path);  // the same file as a new item is read
    fresh.ownerNode = &node;
    EXPECT_TRUE(fresh.LoadThumbnail(LIBRARY_THUMBNAIL_SIZE));
}

TEST(ContentItem, VideoLoadInfoOnUndecodableFileChangesNothing)
{
    const wxString folder = MakeTempFolder(wxT("vinfo"));
    CIVideo video(folder + wxT("/junk.avi"));
    WriteBytes(video.path, 4000, 'z');
    // True does not mean that anything was decoded; callers have to look at the width or the
    // thumbnail.
    EXPECT_TRUE(video.LoadInfo());
    EXPECT_EQ(nullptr, video.thumbnail);
    EXPECT_EQ(0, video.width);
}

TEST(ContentItem, TouchGivesIncreasingStamps)
{
    CIPhoto a(wxT("/a.jpg"));
    CIPhoto b(wxT("/b.jpg"));
    a.Touch();
    b.Touch();
    EXPECT_GT(a.useStamp, 0u);
    // The counter is shared by all items, so the exact step of one holds only while no other
    // thread touches an item in between.
    EXPECT_EQ(a.useStamp + 1, b.useStamp);

    // Stamps taken for several items at once are the ones Touch would give them in turn, and the next
    // Touch follows them.
    for (const size_t count : {size_t{0}, size_t{1}, size_t{3}}) {
        SCOPED_TRACE(count);
        std::vector<std::unique_ptr<CIPhoto>> items;
        const uint64_t before = b.useStamp;
        b.Touch();
        // The call returns the stamp before the reserved block, hence the increment ahead of each
        // use. With before at 10 and a count of 3, b gets 11, the call returns 11, the items get
        // 12, 13 and 14, and the next Touch gives 15. A count of 0 reserves nothing, and the next
        // Touch gives 12.
        uint64_t stamp = ContentItem::TakeUseStamps(count);
        EXPECT_EQ(before + 1, stamp) << "the one before the first reserved";
        for (size_t i = 0; i < count; ++i) {
            items.push_back(std::make_unique<CIPhoto>(wxT("/c.jpg")));
            items.back()->TouchWith(++stamp);
            EXPECT_EQ(before + 2 + i, items.back()->useStamp);
        }
        a.Touch();
        EXPECT_EQ(before + 2 + count, a.useStamp);
        // Brings b up to the latest stamp, which the next round takes as its starting point. The
        // load() is needed because one atomic cannot be assigned from another.
        b.useStamp = a.useStamp.load();
    }
}
