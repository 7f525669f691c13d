// The grids' kept pictures: reused only for the same size and the very thumbnail they came from,
// bounded to what the last paint drew.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>
#include <wx/image.h>

#include "library/ContentItem.h"
#include "views/ScaledThumbnailCache.h"

namespace {

// Each red byte gets the given value and the others a pattern that varies with position, so a
// shifted or wrongly scaled picture shows up. With red 10 the data starts 10, 13, 26, 10, 52.
wxImage Filled(int width, int height, unsigned char red)
{
    wxImage image(width, height);
    unsigned char* data = image.GetData();
    for (int i = 0; i < width * height * 3; ++i)
        data[i] = static_cast<unsigned char>(i % 3 == 0 ? red : i * 13 % 251);
    return image;
}

bool SamePixels(const wxImage& a, const wxImage& b)
{
    // The sizes are compared first, so memcmp never reads past the smaller picture.
    return a.GetSize() == b.GetSize() &&
           memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

}  // namespace

TEST(ScaledThumbnailCache, ScalesOnceAndFollowsANewPictureAtTheSameAddress)
{
    for (wxImageResizeQuality quality : {wxIMAGE_QUALITY_NORMAL, wxIMAGE_QUALITY_BILINEAR}) {
        ScaledThumbnailCache cache(quality);
        CIPhoto item(wxT("/a.jpg"));
        // One thumbnail object whose picture is replaced: its address stays, its pixels do not.
        wxImage thumbnail = Filled(64, 48, 10);
        cache.StartPaint();
        const wxBitmap first = cache.Get(&item, thumbnail, wxSize(32, 24));
        EXPECT_TRUE(SamePixels(thumbnail.Scale(32, 24, quality), first.ConvertToImage()));
        // IsSameAs asks whether two bitmaps share the same data, not whether they look alike, so a
        // fresh scaling with equal pixels would fail here.
        EXPECT_TRUE(first.IsSameAs(cache.Get(&item, thumbnail, wxSize(32, 24)))) << "not scaled again";

        thumbnail = Filled(64, 48, 200);
        const wxBitmap replaced = cache.Get(&item, thumbnail, wxSize(32, 24));
        EXPECT_FALSE(first.IsSameAs(replaced));
        EXPECT_TRUE(SamePixels(thumbnail.Scale(32, 24, quality), replaced.ConvertToImage()));

        const wxBitmap resized = cache.Get(&item, thumbnail, wxSize(16, 12));
        EXPECT_EQ(wxSize(16, 12), resized.GetSize());
        // At the thumbnail's own size the pixels must come back unchanged.
        EXPECT_TRUE(SamePixels(thumbnail, cache.Get(&item, thumbnail, wxSize(64, 48)).ConvertToImage()));
        // A side of zero yields an invalid bitmap rather than a failed scaling.
        EXPECT_FALSE(cache.Get(&item, thumbnail, wxSize(0, 12)).IsOk());
    }
}

TEST(ScaledThumbnailCache, KeepsOnlyWhatThePaintDrewOncePastTheBound)
{
    ScaledThumbnailCache cache(wxIMAGE_QUALITY_NORMAL);
    std::vector<std::unique_ptr<CIPhoto>> items;
    for (int i = 0; i < 10; ++i)
        items.push_back(std::make_unique<CIPhoto>(wxString::Format(wxT("/%d.jpg"), i)));
    const wxImage thumbnail = Filled(20, 20, 1);
    cache.StartPaint();
    for (const auto& item : items)
        cache.Get(item.get(), thumbnail, wxSize(10, 10));
    // Ten entries against a bound of ten: the limit itself is still allowed.
    cache.EndPaint(10);
    EXPECT_EQ(10u, cache.GetCount()) << "within the bound nothing goes";

    cache.StartPaint();
    for (int i = 7; i < 10; ++i)
        cache.Get(items[i].get(), thumbnail, wxSize(10, 10));
    // Ten entries now exceed nine, so everything this paint did not draw goes. Items 7, 8 and 9
    // remain, which makes three, not a cache trimmed down to nine.
    cache.EndPaint(9);
    EXPECT_EQ(3u, cache.GetCount());
    cache.Clear();
    EXPECT_EQ(0u, cache.GetCount());
}
