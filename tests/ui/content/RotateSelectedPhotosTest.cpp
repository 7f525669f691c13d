#include "ui/content/RotateSelectedPhotos.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/TestMedia.h"

namespace {

wxString NewFolder(const char* name)
{
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    return mkdtemp(pattern.data()) ? wxString::FromUTF8(pattern) : wxString();
}

std::string Identify(const wxString& path, const char* format)
{
    return CommandOutput(std::string("identify -format '") + format + "' '" + path.utf8_string() + "' 2>/dev/null");
}

// Selected photos of a local source, which owns them.
struct Photos {
    NodeDisk node;
    ContentItemList& list = *node.GetItemList(MEDIA_PHOTO);
    std::vector<CIPhoto*> photos;
    CIPhoto* Add(const wxString& path)
    {
        CIPhoto* photo = new CIPhoto(path);
        photo->selected = true;
        EXPECT_TRUE(node.AddItem(photo)) << path;
        photos.push_back(photo);
        return photo;
    }
};

}  // namespace

TEST(RotateSelectedPhotos, AJpegKeepsItsOwnQuality)
{
    const wxString folder = NewFolder("rotate-quality");
    for (int quality : {60, 88, 95}) {
        Photos set;
        const wxString path = wxString::Format(wxT("%s/q%d.jpg"), folder, quality);
        WriteJpeg(path, 320, 240, quality, quality);
        ASSERT_EQ(std::to_string(quality), Identify(path, "%Q"));
        CIPhoto* photo = set.Add(path);
        RotateSelectedPhotos(set.list, true);
        EXPECT_EQ("240x320", Identify(path, "%wx%h")) << quality;
        EXPECT_EQ(std::to_string(quality), Identify(path, "%Q")) << "quality estimated from the tables";
        EXPECT_EQ(240, photo->width);
        EXPECT_EQ(320, photo->height);
    }
    RemoveTree(folder);
}

TEST(RotateSelectedPhotos, FullImagesAreReleasedPhotoByPhoto)
{
    // 50 portraits of 1200 x 1600: 5.5 MiB each decoded, 275 MiB had every one been kept.
    const wxString folder = NewFolder("rotate-memory");
    Photos set;
    for (int i = 0; i < 50; ++i) {
        const wxString path = wxString::Format(wxT("%s/p%02d.jpg"), folder, i);
        WriteJpeg(path, 1200, 1600, i, 80);
        set.Add(path);
    }
    CIPhoto* shown = set.photos[7];
    ASSERT_TRUE(shown->LoadFullImage());  // a view showing this one keeps it

    const long before = PeakMappedKilobytes();
    ASSERT_GT(before, 0);
    RotateSelectedPhotos(set.list, false);
    const long grown = PeakMappedKilobytes() - before;
    EXPECT_LT(grown, 100 * 1024) << "peak grew by kB";
    std::printf("peak grew by %ld kB rotating 50 portraits\n", grown);

    for (CIPhoto* photo : set.photos) {
        EXPECT_EQ(photo == shown, photo->fullImage != nullptr) << photo->path;
        EXPECT_EQ("1600x1200", Identify(photo->path, "%wx%h")) << photo->path;
    }
    RemoveTree(folder);
}
