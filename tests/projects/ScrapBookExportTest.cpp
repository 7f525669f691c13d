// An exported page beside ImageMagick composing the same layers from the same files: pattern tiles,
// the eight frame pieces, a photo at its size, a scaled photo and clip art with transparency.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <wx/filename.h>

#include "app/common/FileOperations.h"
#include "projects/ScrapBookPage.h"
#include "tests/projects/ScrapBookTestSupport.h"

namespace {

double Psnr(const wxImage& a, const wxImage& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return 0;
    // Widened before the multiplication; for this page it is 1200 * 1600 * 3 = 5,760,000 bytes.
    const size_t n = static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(a.GetData()[i]) - b.GetData()[i];
        sum += d * d;
    }
    return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(n)));
}

// Keeps the shell from splitting a path at its spaces, as in "Summer Holiday". The path itself
// must hold no single quote, which would end the quoting early.
wxString Quote(const wxString& path) { return wxT("'") + path + wxT("'"); }

TEST(ScrapBookExport, AnExportedPageMatchesImageMagickComposingTheSameLayers)
{
    const wxString graphics = WorkshopGraphics();
    const wxString patterns = JoinPath(graphics, wxT("Patterns"));
    const wxString frames = JoinPath(graphics, wxT("SBFrames"));
    const wxString clipart = JoinPath(graphics, wxT("Clipart"));
    const wxString photos = JoinPath(graphics, wxT("SBSamples/Summer Holiday/Images"));
    PageWindow window(wxSize(300, 400), frames, patterns, clipart);
    ScrapBookPage* page = window.page;
    page->NewPage(wxSize(1200, 1600));
    ASSERT_TRUE(page->SetPattern(JoinPath(patterns, wxT("Dots.jpg"))));
    ASSERT_TRUE(page->SetFrame(JoinPath(frames, wxT("Wood.png"))));
    ASSERT_TRUE(page->AddImage(JoinPath(photos, wxT("Hills.jpg")), SBTYPE_IMAGE));
    SBItem* hills = page->GetSelection();
    // Only the place is set: the command below composes this photo without a resize, so the size
    // that AddImage gave it has to stay.
    hills->x = 150;
    hills->y = 260;
    ASSERT_TRUE(page->AddImage(JoinPath(photos, wxT("Sail.jpg")), SBTYPE_IMAGE));
    SBItem* sail = page->GetSelection();
    sail->x = 620;
    sail->y = 820;
    sail->width = 450;
    sail->height = 600;
    ASSERT_TRUE(page->AddImage(JoinPath(clipart, wxT("Nature/cat.png")), SBTYPE_CLIPART));
    SBItem* cat = page->GetSelection();
    cat->x = 300;
    cat->y = 1000;
    // Kept in variables because the command must sample the picture to the very numbers the page
    // draws it at.
    const int catWidth = cat->width * 3;
    const int catHeight = cat->height * 3;
    cat->width = catWidth;
    cat->height = catHeight;

    const wxString folder = ScrapTestFolder(wxT("psnr"));
    const wxString jpeg = folder + wxT("/page.jpg");
    const wxString png = folder + wxT("/page.png");
    ASSERT_TRUE(page->SaveImage(jpeg));
    // The PNG loses nothing, so its figure shows the drawing alone; the JPEG adds the loss of
    // compression.
    ASSERT_TRUE(page->SaveImage(png));

    const wxString wood = Quote(JoinPath(frames, wxT("Wood.png")));
    const wxString magick = folder + wxT("/magick.png");
    wxString command
        = wxT("convert -background none -size 1200x1600 tile:") + Quote(JoinPath(patterns, wxT("Dots.jpg")));
    // The frame picture becomes 80 by 40: the right 40 by 40 is the edge, the left one the corner.
    // "+repage" drops the offset left by the crop, and "+delete" takes the piece off the image
    // list once "mpr:" holds it, so that it is not composed by itself.
    command += wxT(" \\( ") + wood + wxT(" -sample 80x40! -crop 40x40+40+0 +repage -write mpr:edge +delete \\)");
    command += wxT(" \\( ") + wood + wxT(" -sample 80x40! -crop 40x40+0+0 +repage -write mpr:corner +delete \\)");
    // Edges first, the corners over their ends.
    command
        += wxT(" \\( -size 1160x40 xc:none -tile mpr:edge -draw \"color 0,0 reset\" \\) -geometry +40+0 -composite");
    // The left edge starts below the corner at y 40 and runs 1560 pixels to the bottom of the
    // paper, so its end lies under the bottom-left corner drawn later.
    command += wxT(" \\( mpr:edge -rotate -90 -write mpr:left +delete \\) \\( -size 40x1560 xc:none -tile mpr:left "
                   "-draw \"color 0,0 reset\" \\) -geometry +0+40 -composite");
    command += wxT(" \\( mpr:edge -rotate 90 -write mpr:right +delete \\) \\( -size 40x1560 xc:none -tile mpr:right "
                   "-draw \"color 0,0 reset\" \\) -geometry +1160+40 -composite");
    command += wxT(" \\( mpr:edge -rotate 180 -write mpr:bottom +delete \\) \\( -size 1160x40 xc:none -tile mpr:bottom "
                   "-draw \"color 0,0 reset\" \\) -geometry +40+1560 -composite");
    command += wxT(" mpr:corner -geometry +0+0 -composite");
    command += wxT(" \\( mpr:corner -rotate 90 \\) -geometry +1160+0 -composite");
    command += wxT(" \\( mpr:corner -rotate -90 \\) -geometry +0+1560 -composite");
    command += wxT(" \\( mpr:corner -rotate 180 \\) -geometry +1160+1560 -composite");
    command += wxT(" ") + Quote(JoinPath(photos, wxT("Hills.jpg"))) + wxT(" -geometry +150+260 -composite");
    command += wxT(" \\( ") + Quote(JoinPath(photos, wxT("Sail.jpg")))
        + wxT(" -sample 450x600! \\) -geometry +620+820 -composite");
    // "-sample" takes the nearest pixel without blending, and "!" forces the exact size whatever
    // the ratio of the picture.
    command += wxString::Format(wxT(" \\( %s -sample %dx%d! \\) -geometry +300+1000 -composite"),
        Quote(JoinPath(clipart, wxT("Nature/cat.png"))), catWidth, catHeight);
    command += wxT(" -alpha off ") + Quote(magick);
    // Needs "convert" on the path; on failure the whole command is printed, ready to be run by
    // hand.
    ASSERT_EQ(0, std::system(command.utf8_str())) << command;
    const wxImage reference(magick);
    ASSERT_TRUE(reference.IsOk());
    const double lossless = Psnr(wxImage(png), reference);
    const double exported = Psnr(wxImage(jpeg), reference);
    std::printf("PSNR against ImageMagick: PNG %.2f dB, JPEG %.2f dB\n", lossless, exported);
    // Measured 36.2 and 34.3 dB: nearest-pixel sampling picks neighbouring pixels at a few edges.
    EXPECT_GT(lossless, 34.0);
    // Lower than the limit for the PNG, to leave room for the JPEG loss.
    EXPECT_GT(exported, 30.0);
}

}  // namespace
