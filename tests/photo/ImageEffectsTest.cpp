// The effect table, the skin's choice of effects, and applying and cancelling one.
#include <gtest/gtest.h>

#include <random>
#include <wx/image.h>

#include "photo/ImageAdjuster.h"
#include "photo/ImageEffects.h"

namespace {

wxArrayString Names(std::initializer_list<const char*> names)
{
    wxArrayString result;
    for (const char* name : names)
        result.Add(wxString::FromUTF8(name));
    return result;
}

// Order and repeats are kept, so comparing the result also checks the sequence of the list. The
// rows are used without a null check, so the list must not contain null pointers.
wxArrayString Offered(const ZKListEffects& effects)
{
    wxArrayString names;
    for (const ImageEffectEntry* row : effects)
        names.Add(row->name);
    return names;
}

// The seed is fixed, so each call with the same size gives the same picture.
wxImage Noise(int width, int height)
{
    wxImage image(width, height, false);
    std::mt19937 random(3);
    for (int i = 0; i < width * height * 3; ++i)
        image.GetData()[i] = static_cast<unsigned char>(random() & 0xff);
    return image;
}

}  // namespace

// An empty skin list gives the eight default effects. A list with names is followed in its own
// order with repeats kept, and unknown names are dropped. If none of its names is known, the
// result is empty and does not fall back to the defaults.
TEST(ImageEffects, SkinListsChooseTheOfferedEffects)
{
    struct Case {
        wxArrayString skin;
        wxArrayString offered;
    } cases[] = {
        {Names({}), Names({"Charcoal", "Negate", "Oil Paint", "Wave", "Texturize", "Emboss", "Grayscale", "Sepia"})},
        {Names({"Edge", "Raise", "LargeWave"}), Names({"Edge", "Raise", "LargeWave"})},
        {Names({"Blur", "sepia"}), Names({})},
        {Names({"None", "Negate", "Negate"}), Names({"None", "Negate", "Negate"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Offered(BuildEffectList(c.skin)), c.offered);
}

TEST(ImageEffects, LookUpIsExact)
{
    ASSERT_NE(FindImageEffect(wxT("Sepia")), nullptr);
    EXPECT_EQ(FindImageEffect(wxT("sepia")), nullptr);
    EXPECT_EQ(FindImageEffect(wxString()), nullptr);
    ASSERT_NE(FindImageEffect(wxT("None")), nullptr);
    // The entry exists but has no function, so code that runs an effect must test the pointer
    // before calling it.
    EXPECT_EQ(FindImageEffect(wxT("None"))->function, nullptr);
}

TEST(ImageEffects, EveryEffectChangesThePictureAndCancelGivesItBack)
{
    // The table has no stored length. A row with an empty name ends it, so a new effect has to go
    // before that row.
    for (const ImageEffectEntry* row = ImageEffectTable; !row->name.empty(); ++row) {
        if (!row->function)
            continue;
        SCOPED_TRACE(row->name.ToStdString());
        ImageAdjuster adjuster;
        adjuster.SetImage(Noise(64, 48));
        // A setting other than zero is in place so that cancelling has to bring back the adjusted
        // look and the setting, not just the bare base picture.
        adjuster.SetBrightness(10);
        const wxImage before = ImageAdjuster::ToWxImage(adjuster.GetWorking());
        // The effect works on the adjuster's working picture directly, so the result is read from
        // there without a rebuild.
        ASSERT_TRUE(row->function(adjuster));
        const wxImage changed = ImageAdjuster::ToWxImage(adjuster.GetWorking());
        EXPECT_FALSE(std::equal(before.GetData(), before.GetData() + 64 * 48 * 3, changed.GetData()));
        adjuster.CancelEffect();
        const wxImage after = ImageAdjuster::ToWxImage(adjuster.GetWorking());
        EXPECT_TRUE(std::equal(before.GetData(), before.GetData() + 64 * 48 * 3, after.GetData()));
        // The setting has to survive the cancelled effect, otherwise the next rebuild would lose
        // the brightness.
        EXPECT_EQ(adjuster.GetBrightness(), 10);
    }
}

TEST(ImageEffects, CommitMakesTheEffectTheNewBase)
{
    ImageAdjuster adjuster;
    adjuster.SetImage(Noise(40, 30));
    adjuster.SetContrast(10);
    FindImageEffect(wxT("Negate"))->function(adjuster);
    const wxImage negated = ImageAdjuster::ToWxImage(adjuster.GetWorking());
    adjuster.CommitEffect();
    // The contrast of 10 is now part of the base. If the setting stayed at 10, the rebuild below
    // would apply it a second time and the comparison would fail.
    EXPECT_EQ(adjuster.GetContrast(), 0);
    adjuster.Rebuild();
    const wxImage rebuilt = ImageAdjuster::ToWxImage(adjuster.GetWorking());
    EXPECT_TRUE(std::equal(negated.GetData(), negated.GetData() + 40 * 30 * 3, rebuilt.GetData()));
}

TEST(ImageEffects, SepiaKeepsAColourPicture)
{
    ImageAdjuster adjuster;
    adjuster.SetImage(Noise(20, 20));
    FindImageEffect(wxT("Sepia"))->function(adjuster);
    const wxImage sepia = ImageAdjuster::ToWxImage(adjuster.GetWorking());
    // Warm: red above blue wherever the grey is in the middle.
    int warmer = 0;
    // The 20x20 picture has 400 pixels, and each comparison adds 1 or 0. Equal red and blue count
    // as well, because tinting leaves black and white without a colour.
    for (int i = 0; i < 400; ++i)
        warmer += sepia.GetData()[3 * i] >= sepia.GetData()[3 * i + 2];
    EXPECT_EQ(warmer, 400);
}
