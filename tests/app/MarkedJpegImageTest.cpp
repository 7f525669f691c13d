/*
 * Checks JPEG loading, scaling and saving with libjpeg itself as the independent witness.
 * WriteJpeg builds inputs with chosen markers and coding, and ReadJpeg reads markers and pixels
 * back without the code under test. The fixture gives each test its own temporary folder and
 * removes it afterwards, while CountingLog replaces the active log target where the number of
 * reported errors matters. The size passed to LoadJpegScaled and LoadImageScaled goes in as the
 * box and comes back as the fitted size, so a box must be set anew before each load.
 */
#include "app/common/MarkedJpegImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

extern "C" {
#include <jpeglib.h>
}

#include "AppTestSupport.h"

namespace {

struct Marker
{
    int code;
    std::string data;
    bool operator==(const Marker& o) const { return code == o.code && data == o.data; }
};

// Stays at its defaults when the file cannot be opened; for CMYK and YCCK files only the colour
// space and the markers are filled in.
struct Decoded
{
    int width = 0;
    int height = 0;
    J_COLOR_SPACE colourSpace = JCS_UNKNOWN;
    std::vector<Marker> markers;
    std::vector<unsigned char> pixels;  // RGB
};

using PixelFunction = std::function<void(int x, int y, unsigned char* out)>;

// Neighbouring pixels differ and each channel has its own slope, so a shifted row or swapped
// channels would change the bytes. Values wrap at 256: x = 40 gives 280, which is stored as 24.
void Gradient(int x, int y, unsigned char* out)
{
    out[0] = static_cast<unsigned char>(x * 7);
    out[1] = static_cast<unsigned char>(y * 5);
    out[2] = static_cast<unsigned char>((x + y) * 3);
}

// Writes a JPEG with libjpeg itself: the given markers right after the start of image.
// `tune` may change the coding (progressive, arithmetic) after the defaults are set.
void WriteJpeg(const std::string& path, int width, int height, const std::vector<Marker>& markers,
               bool jfif = true, bool cmyk = false, PixelFunction pixel = Gradient,
               const std::function<void(jpeg_compress_struct&)>& tune = nullptr)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    // A failed ASSERT leaves only the function it stands in, which must return void; the calling
    // test goes on.
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    // The standard handler ends the whole process on a fatal libjpeg error, so this helper and
    // ReadJpeg must be given only settings and files that libjpeg accepts.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = cmyk ? 4 : 3;
    cinfo.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // The defaults depend on in_color_space, so it is set before; they also overwrite the JFIF
    // flag and the coding choices, so those come after. For CMYK input they turn on an Adobe
    // marker.
    jpeg_set_defaults(&cinfo);
    cinfo.write_JFIF_header = jfif ? TRUE : FALSE;
    if (tune)
        tune(cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg accepts extra markers only between the start of compression and the first scanline.
    // Its own JFIF or Adobe header is already written by then and so comes first in the file.
    for (const Marker& m : markers)
        jpeg_write_marker(&cinfo, m.code, reinterpret_cast<const JOCTET*>(m.data.data()), m.data.size());
    const int components = cmyk ? 4 : 3;
    std::vector<unsigned char> row(width * components);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char rgb[3];
            pixel(x, y, rgb);
            if (cmyk) {
                row[x * 4 + 0] = rgb[0];
                row[x * 4 + 1] = rgb[1];
                row[x * 4 + 2] = rgb[2];
                // The fourth channel varies too, so a conversion that ignored it would show in the
                // pixels.
                row[x * 4 + 3] = static_cast<unsigned char>(x + y);
            } else {
                std::memcpy(&row[x * 3], rgb, 3);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

// Reads a file with libjpeg directly: its markers and its pixels at scale 1/denominator.
Decoded ReadJpeg(const std::string& path, int denominator = 1)
{
    Decoded result;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return result;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    // Markers must be requested before jpeg_read_header, which otherwise does not keep them. The
    // limit 0xFFFF is above the 65533 bytes a marker can carry, so none is cut short.
    jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
    for (int i = 0; i < 16; ++i)
        jpeg_save_markers(&cinfo, JPEG_APP0 + i, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    result.colourSpace = cinfo.jpeg_color_space;
    // The list belongs to the decompressor and goes away with it, so the data is copied, and by
    // length because it may contain zero bytes.
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        result.markers.push_back({m->marker, std::string(reinterpret_cast<char*>(m->data), m->data_length)});
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&cinfo);  // the library delivers no RGB for these
        std::fclose(file);
        return result;
    }
    cinfo.out_color_space = JCS_RGB;
    cinfo.scale_num = 1;
    cinfo.scale_denom = denominator;
    jpeg_start_decompress(&cinfo);
    // The output size depends on the scale and is filled in by the start of decompression: 800x600
    // at 1/8 gives 100x75.
    result.width = cinfo.output_width;
    result.height = cinfo.output_height;
    result.pixels.resize(static_cast<size_t>(result.width) * result.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {&result.pixels[static_cast<size_t>(cinfo.output_scanline) * result.width * 3]};
        jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return result;
}

class CountingLog : public wxLog
{
public:
    // SetActiveTarget returns the target it replaces, which the destructor puts back. Two of these
    // may overlap as long as the later one is destroyed first, as happens within one scope.
    CountingLog() : previous(wxLog::SetActiveTarget(this)) {}
    ~CountingLog() override { wxLog::SetActiveTarget(previous); }
    int errors = 0;

protected:
    void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override
    {
        // Lower wxLog levels are more severe, so this counts warnings as well as errors and drops
        // the rest.
        if (level <= wxLOG_Warning)
            ++errors;
    }

private:
    wxLog* previous;
};

class MarkedJpeg : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Image handlers are registered for the whole process, so they are added only if the PNG
        // handler is not there yet.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
    }
    void SetUp() override
    {
        // mkdtemp writes the unique name into this array, so it cannot be a string constant;
        // folder keeps a copy.
        char pattern[] = "/tmp/markedjpeg-XXXXXX";
        folder = mkdtemp(pattern);
    }
    void TearDown() override { std::system(("rm -rf " + folder).c_str()); }
    // Some tests put these paths unquoted into shell commands, so names used there must contain no
    // spaces.
    std::string Path(const std::string& name) const { return folder + "/" + name; }
    static wxString W(const std::string& s) { return wxString::FromUTF8(s); }

    std::string folder;
};

// Keeps zero bytes inside the literal, at which a std::string made from the bare pointer would
// stop, and drops only the closing one: for "a\0b" N is 4 and the result has 3 bytes.
template <size_t N>
std::string Bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}

const std::vector<Marker>& MetadataMarkers()
{
    // A marker's two-byte length counts itself, so 65535 - 2 = 65533 bytes is the most its data
    // can have. The other entries contain zero bytes, which would expose any handling as C
    // strings.
    static const std::vector<Marker> markers = {
        {JPEG_APP0 + 1, Bytes("Exif\0\0MM\0*\0\0\0\x08\0\0")},
        {JPEG_APP0 + 1, Bytes("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta xmlns:x='adobe:ns:meta/'/>")},
        {JPEG_APP0 + 13, Bytes("Photoshop 3.0\0" "8BIM\x04\x04\0\0\0\0\0\x05\x1c\x02\x19\0\x01k")},
        {JPEG_COM, Bytes("a comment with \xC3\xA9 and \0 inside")},
        {JPEG_APP0 + 15, std::string(65533, '\x5A')},  // the largest marker a file can hold
    };
    return markers;
}

TEST_F(MarkedJpeg, MarkersSurviveLoadChangeAndSaveByteForByte)
{
    const struct
    {
        const char* what;
        bool jfif;
    } cases[] = {{"with JFIF header", true}, {"without APP0", false}};
    for (const auto& c : cases) {
        WriteJpeg(Path("in.jpg"), 40, 30, MetadataMarkers(), c.jfif);
        const std::vector<Marker> original = ReadJpeg(Path("in.jpg")).markers;
        // Guards the comparison below: five markers, and a sixth when libjpeg adds its JFIF
        // header. If the reader lost some, equal lists would prove less.
        ASSERT_EQ(original.size(), MetadataMarkers().size() + (c.jfif ? 1 : 0)) << c.what;

        MarkedJpegImage photo;
        ASSERT_TRUE(photo.LoadFile(W(Path("in.jpg")))) << c.what;
        ASSERT_NE(photo.GetImage(), nullptr);
        EXPECT_EQ(photo.GetImage()->GetSize(), wxSize(40, 30));
        EXPECT_EQ(photo.GetMarkers().GetCount(), original.size());
        photo.GetImage()->Mirror().GetData();  // the picture may change; the markers must not
        photo.GetImage()->SetRGB(0, 0, 1, 2, 3);
        ASSERT_TRUE(photo.SaveFile(W(Path("out.jpg")))) << c.what;

        const Decoded saved = ReadJpeg(Path("out.jpg"));
        EXPECT_EQ(saved.markers, original) << c.what;  // same markers, same order, no second JFIF
        EXPECT_EQ(saved.width, 40);
        EXPECT_EQ(saved.colourSpace, JCS_YCbCr);
    }
}

TEST_F(MarkedJpeg, SaveImageWritesAnotherPictureWithTheseMarkers)
{
    WriteJpeg(Path("in.jpg"), 16, 16, MetadataMarkers());
    MarkedJpegImage photo;
    ASSERT_TRUE(photo.LoadFile(W(Path("in.jpg"))));
    wxImage other(24, 8);
    ASSERT_TRUE(photo.SaveImage(other, W(Path("other.JPEG"))));
    const Decoded saved = ReadJpeg(Path("other.JPEG"));
    EXPECT_EQ(saved.width, 24);
    EXPECT_EQ(saved.markers, ReadJpeg(Path("in.jpg")).markers);
    // Saving leaves the quality as an option on the image passed in, so the caller's object is
    // changed by the call.
    EXPECT_EQ(other.GetOptionInt(wxIMAGE_OPTION_QUALITY), 75);
}

TEST_F(MarkedJpeg, CmykLoadsAsTheToolkitReaderDoesAndSavesAsPlainYCbCr)
{
    // No JFIF header is asked for, but libjpeg adds an Adobe marker for CMYK, so the source has
    // two markers.
    WriteJpeg(Path("cmyk.jpg"), 32, 24, {{JPEG_COM, "cmyk"}}, false, true);
    ASSERT_EQ(ReadJpeg(Path("cmyk.jpg")).colourSpace, JCS_CMYK);

    MarkedJpegImage photo;
    ASSERT_TRUE(photo.LoadFile(W(Path("cmyk.jpg"))));
    wxImage reference;
    {
        wxLogNull quiet;
        ASSERT_TRUE(reference.LoadFile(W(Path("cmyk.jpg")), wxBITMAP_TYPE_JPEG));
    }
    ASSERT_EQ(photo.GetImage()->GetSize(), reference.GetSize());
    EXPECT_EQ(0, std::memcmp(photo.GetImage()->GetData(), reference.GetData(), 32 * 24 * 3));

    // The source's Adobe marker describes CMYK data; in front of the new RGB-based data
    // it would make readers take the picture for RGB.
    ASSERT_TRUE(photo.SaveFile(W(Path("out.jpg"))));
    const Decoded saved = ReadJpeg(Path("out.jpg"));
    EXPECT_EQ(saved.colourSpace, JCS_YCbCr);
    // Only the comment remains of the source's two markers, and the new file has no JFIF header
    // either.
    ASSERT_EQ(saved.markers.size(), 1u);
    EXPECT_EQ(saved.markers[0], (Marker{JPEG_COM, "cmyk"}));
    int worst = 0;
    // Keeps the largest difference of all bytes, since an average would hide a few badly wrong
    // pixels.
    for (size_t i = 0; i < saved.pixels.size(); ++i)
        worst = std::max(worst, std::abs(saved.pixels[i] - reference.GetData()[i]));
    EXPECT_LT(worst, 48);  // lossy, but the same picture
}

TEST_F(MarkedJpeg, FileKindIsDecidedByExtension)
{
    WriteJpeg(Path("photo.JPG"), 20, 10, {{JPEG_COM, "kept"}});
    // The same bytes under another extension: the picture is still decoded, but its markers are
    // not collected.
    std::system(("cp " + Path("photo.JPG") + " " + Path("photo.dat")).c_str());
    wxImage png(12, 6);
    png.SetRGB(wxRect(0, 0, 12, 6), 10, 200, 30);
    ASSERT_TRUE(png.SaveFile(W(Path("picture.png")), wxBITMAP_TYPE_PNG));

    const struct
    {
        const char* name;
        size_t markers;
        wxSize size;
    } cases[] = {
        {"photo.JPG", 2, wxSize(20, 10)},  // its JFIF header and the comment
        {"photo.dat", 0, wxSize(20, 10)},  // a JPEG the toolkit loads, without markers
        {"picture.png", 0, wxSize(12, 6)},
    };
    for (const auto& c : cases) {
        MarkedJpegImage image;
        ASSERT_TRUE(image.LoadFile(W(Path(c.name)))) << c.name;
        EXPECT_EQ(image.GetMarkers().GetCount(), c.markers) << c.name;
        EXPECT_EQ(image.GetImage()->GetSize(), c.size) << c.name;
    }

    MarkedJpegImage image;
    ASSERT_TRUE(image.LoadFile(W(Path("picture.png"))));
    ASSERT_TRUE(image.SaveFile(W(Path("copy.png"))));
    wxImage copy(W(Path("copy.png")), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(copy.IsOk());
    EXPECT_EQ(copy.GetRed(3, 3), 10);
    EXPECT_EQ(copy.GetGreen(3, 3), 200);
}

TEST_F(MarkedJpeg, BrokenFilesFailWithOneLogEntryAndLeaveNothing)
{
    WriteJpeg(Path("whole.jpg"), 64, 64, MetadataMarkers());
    struct stat info;
    ASSERT_EQ(stat(Path("whole.jpg").c_str(), &info), 0);
    std::system(("head -c " + std::to_string(info.st_size - 200) + " " + Path("whole.jpg") + " > " +
                 Path("truncated.jpg")).c_str());
    // 300 bytes end inside the 65533-byte marker, so this file has a valid start but no picture
    // header.
    std::system(("head -c 300 " + Path("whole.jpg") + " > " + Path("header-only.jpg")).c_str());
    std::system(("head -c 5000 /dev/urandom > " + Path("noise.jpg")).c_str());

    for (const char* name : {"truncated.jpg", "header-only.jpg", "noise.jpg", "absent.jpg"}) {
        if (std::string(name) != "absent.jpg") {
            wxImage scaled;
            wxSize size(16, 16), full;
            CountingLog log;
            EXPECT_FALSE(LoadJpegScaled(scaled, W(Path(name)), size, full)) << name;
            // Exactly one entry is wanted: none would leave the failure without a reason, and two
            // would report it twice.
            EXPECT_EQ(log.errors, 1) << name;
            // 64 to 20 across: the load that samples while it decodes.
            wxImage fitted;
            wxSize box(20, 20);
            CountingLog fittedLog;
            EXPECT_FALSE(LoadImageScaled(fitted, W(Path(name)), box, full)) << name;
            EXPECT_EQ(fittedLog.errors, 1) << name;
        }
        MarkedJpegImage photo;
        // A good photo is loaded first, so that the failing load has an image and markers to
        // clear; leftovers would pass for the new file's content.
        ASSERT_TRUE(photo.LoadFile(W(Path("whole.jpg"))));
        CountingLog log;
        EXPECT_FALSE(photo.LoadFile(W(Path(name)))) << name;
        EXPECT_EQ(log.errors, 1) << name;
        EXPECT_TRUE(photo.GetImage() == nullptr || !photo.GetImage()->IsOk()) << name;
        EXPECT_EQ(photo.GetMarkers().GetCount(), 0u) << name;
    }
}

TEST_F(MarkedJpeg, MissingEndMarkerAfterCompleteDataStillLoads)
{
    WriteJpeg(Path("whole.jpg"), 16, 16, {});
    struct stat info;
    ASSERT_EQ(stat(Path("whole.jpg").c_str(), &info), 0);
    // The last two bytes are the end-of-image marker. All picture data is still there, so this
    // file must load, unlike the truncated one above, which lost more.
    std::system(("head -c " + std::to_string(info.st_size - 2) + " " + Path("whole.jpg") + " > " +
                 Path("no-eoi.jpg")).c_str());
    MarkedJpegImage photo;
    ASSERT_TRUE(photo.LoadFile(W(Path("no-eoi.jpg"))));
    EXPECT_EQ(photo.GetImage()->GetSize(), wxSize(16, 16));
    wxImage image;
    wxSize size(8, 8), full;
    EXPECT_TRUE(LoadJpegScaled(image, W(Path("no-eoi.jpg")), size, full));
}

// A header that declares far more blocks than the file has bits is refused before any pixel buffer is
// made; real pictures, however well they compress, still load.
TEST_F(MarkedJpeg, HeaderDeclaringMorePixelsThanTheFileHoldsIsRefused)
{
    WriteJpeg(Path("small.jpg"), 16, 16, {});
    std::string bytes = ReadFile(Path("small.jpg"));
    // FF C0 starts the frame header of a baseline picture, the form WriteJpeg produces when no
    // tune is given.
    const size_t frame = bytes.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // Start of frame: length (2), precision (1), height (2), width (2).
    for (size_t at : {frame + 5, frame + 7}) {
        // frame is the offset of the 0xFF, so the height is at +5 and the width at +7, high byte
        // first: 4000 becomes 15 and 160. That claims 500 x 500 = 250000 luma blocks of 8x8 where
        // the data was coded from 4.
        bytes[at] = static_cast<char>(4000 >> 8);
        bytes[at + 1] = static_cast<char>(4000 & 0xFF);
    }
    WriteFile(Path("forged.jpg"), bytes);
    {
        MarkedJpegImage photo;
        CountingLog log;
        EXPECT_FALSE(photo.LoadFile(W(Path("forged.jpg"))));
        EXPECT_EQ(log.errors, 1);
        wxImage scaled;
        wxSize size(100, 100), full;
        EXPECT_FALSE(LoadJpegScaled(scaled, W(Path("forged.jpg")), size, full));
    }

    // Plain white compresses about as far as a picture can. Progressive and arithmetic coding may
    // spend less than one bit per block, so a size check that demanded a bit for each block would
    // refuse these files.
    const auto white = [](int, int, unsigned char* out) { std::memset(out, 255, 3); };
    const struct { const char* name; std::function<void(jpeg_compress_struct&)> tune; } pictures[] = {
        {"baseline", nullptr},
        {"progressive", [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); }},
        {"optimised tables", [](jpeg_compress_struct& c) { c.optimize_coding = TRUE; }},
        {"arithmetic", [](jpeg_compress_struct& c) { c.arith_code = TRUE; }},
    };
    for (const auto& p : pictures) {
        const std::string path = Path(std::string(p.name) + ".jpg");
        WriteJpeg(path, 2048, 1536, {}, true, false, white, p.tune);
        MarkedJpegImage photo;
        ASSERT_TRUE(photo.LoadFile(W(path))) << p.name << ", " << ReadFile(path).size() << " bytes";
        EXPECT_EQ(photo.GetImage()->GetSize(), wxSize(2048, 1536)) << p.name;
    }
}

TEST_F(MarkedJpeg, SaveToAnUncreatableFileFails)
{
    MarkedJpegImage photo;
    photo.SetImage(new wxImage(8, 8));
    wxLogNull quiet;
    EXPECT_FALSE(photo.SaveFile(W(Path("no/such/folder/out.jpg"))));
}

TEST_F(MarkedJpeg, ScaledDecodeMatchesLibjpegAtEachScale)
{
    WriteJpeg(Path("big.jpg"), 800, 600, {{JPEG_COM, "c"}});
    // The strongest reduction that still covers the fitted size is expected: for a box of 150, 1/8
    // would give a width of 100 and is too small, so 1/4 with 200 is used; 399 and 400 take 1/2,
    // and 401 needs the full size.
    const struct
    {
        int box;
        int denominator;
    } cases[] = {{100, 8}, {150, 4}, {200, 4}, {399, 2}, {400, 2}, {401, 1}, {900, 1}};
    for (const auto& c : cases) {
        wxImage image;
        wxSize size(c.box, c.box), full;
        ASSERT_TRUE(LoadJpegScaled(image, W(Path("big.jpg")), size, full)) << c.box;
        EXPECT_EQ(full, wxSize(800, 600));
        const Decoded reference = ReadJpeg(Path("big.jpg"), c.denominator);
        ASSERT_EQ(image.GetWidth(), reference.width) << c.box;
        ASSERT_EQ(image.GetHeight(), reference.height) << c.box;
        EXPECT_EQ(0, std::memcmp(image.GetData(), reference.pixels.data(), reference.pixels.size()))
            << c.box;
        EXPECT_GE(image.GetWidth(), size.GetWidth()) << c.box;  // never narrower than the fit
    }
}

// The fitted load samples while it decodes: it must give what the reduced decode rescaled by the
// toolkit (as the thumbnails have always been made) gives, pixel for pixel.
TEST_F(MarkedJpeg, FittedLoadMatchesReducedDecodeRescaledByTheToolkit)
{
    const struct
    {
        int width, height, box;
        bool cmyk;
    } cases[] = {
        {4000, 3000, 320, false},  // a camera photo in a library cell: 1/8 then 500x375 to 320x239
        {801, 599, 100, false},    // odd sizes, steps that are not whole
        {333, 777, 100, false},    // tall
        {1023, 17, 64, false},     // 128x3 to 64x1: whole factors, the toolkit averages
        {1024, 768, 64, false},    // 128x96 to 64x48: the same
        {1000, 16, 96, false},     // 125x2 to 96x1: one source row taken of two
        {640, 480, 320, false},    // the reduced scale is the fit: nothing to sample
        {100, 50, 320, false},     // never enlarged
        {801, 599, 120, true},     // CMYK converted before it is sampled
    };
    for (const auto& c : cases) {
        const std::string name = "fit-" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                 (c.cmyk ? "-cmyk" : "") + ".jpg";
        WriteJpeg(Path(name), c.width, c.height, {}, !c.cmyk, c.cmyk);
        wxImage reference;
        wxSize referenceSize(c.box, c.box), referenceFull;
        // LoadJpegScaled leaves the image at the reduced scale and puts the fit into
        // referenceSize, 500x375 and 320x239 for the first row; the toolkit then does the last
        // step.
        ASSERT_TRUE(LoadJpegScaled(reference, W(Path(name)), referenceSize, referenceFull)) << name;
        reference.Rescale(referenceSize.GetWidth(), referenceSize.GetHeight(), wxIMAGE_QUALITY_NEAREST);

        wxImage fitted;
        wxSize size(c.box, c.box), full;
        ASSERT_TRUE(LoadImageScaled(fitted, W(Path(name)), size, full)) << name;
        EXPECT_EQ(full, wxSize(c.width, c.height)) << name;
        EXPECT_EQ(size, referenceSize) << name;
        // The sizes are asserted first because memcmp reads the reference's length from both
        // buffers.
        ASSERT_EQ(fitted.GetSize(), reference.GetSize()) << name;
        EXPECT_EQ(0, std::memcmp(fitted.GetData(), reference.GetData(),
                                 static_cast<size_t>(reference.GetWidth()) * reference.GetHeight() * 3))
            << name;
    }
}

TEST_F(MarkedJpeg, LoadImageScaledFitsWithoutEnlarging)
{
    WriteJpeg(Path("camera.jpg"), 4000, 3000, {}, true, false,
              [](int, int, unsigned char* out) { out[0] = out[1] = out[2] = 128; });
    wxImage image;
    wxSize size(320, 320), full;
    ASSERT_TRUE(LoadImageScaled(image, W(Path("camera.jpg")), size, full));
    EXPECT_EQ(full, wxSize(4000, 3000));
    // The result is cut as in FitSize: 3000 times just under 0.08 gives 239, not 240, and the
    // image is made to that exact size.
    EXPECT_EQ(size, wxSize(320, 239));
    EXPECT_EQ(image.GetSize(), wxSize(320, 239));

    wxImage small(200, 100);
    ASSERT_TRUE(small.SaveFile(W(Path("small.png")), wxBITMAP_TYPE_PNG));
    wxImage loaded;
    // The load above overwrote size with the fit, so the box is set again.
    size = wxSize(320, 320);
    ASSERT_TRUE(LoadImageScaled(loaded, W(Path("small.png")), size, full));
    EXPECT_EQ(size, wxSize(200, 100));
    EXPECT_EQ(loaded.GetSize(), wxSize(200, 100));

    size = wxSize(320, 320);
    EXPECT_FALSE(LoadImageScaled(loaded, W(Path("absent.jpg")), size, full));
}

TEST_F(MarkedJpeg, ResizedCopiesAreUniquePrivateAndKeepMarkers)
{
    std::system(("mkdir " + Path("a") + " " + Path("b")).c_str());
    WriteJpeg(Path("a/IMG_0001.JPG"), 400, 300, {{JPEG_COM, "from a"}});
    WriteJpeg(Path("b/IMG_0001.JPG"), 300, 400, {{JPEG_COM, "from b"}});

    // Both sources are called IMG_0001.JPG and the copies keep that name, so they can differ only
    // by their folder; in one shared folder the second would overwrite the first.
    const wxString copyA = MakeResizedCopy(W(Path("a/IMG_0001.JPG")), 100, 100);
    const wxString copyB = MakeResizedCopy(W(Path("b/IMG_0001.JPG")), 100, 100);
    ASSERT_NE(copyA, copyB);
    EXPECT_EQ(wxFileName(copyA).GetFullName(), wxT("IMG_0001.JPG"));
    EXPECT_EQ(wxFileName(copyB).GetFullName(), wxT("IMG_0001.JPG"));

    const Decoded a = ReadJpeg(copyA.utf8_string());
    const Decoded b = ReadJpeg(copyB.utf8_string());
    EXPECT_EQ(a.width, 100);
    EXPECT_EQ(a.height, 75);
    EXPECT_EQ(b.width, 75);
    EXPECT_EQ(b.height, 100);
    // The JFIF header comes first, so the comment is at index 1.
    ASSERT_EQ(a.markers.size(), 2u);
    EXPECT_EQ(a.markers[1], (Marker{JPEG_COM, "from a"}));

    // Nobody else can reach into the folders the copies live in.
    struct stat info;
    // 077 masks the rights of group and others: mode 0700 leaves 0, while 0755 would leave 055.
    ASSERT_EQ(stat(wxFileName(copyA).GetPath().utf8_string().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
    // The folder one level up is checked as well, since its rights decide who may rename the
    // folder below it.
    ASSERT_EQ(stat(wxFileName(wxFileName(copyA).GetPath()).GetPath().utf8_string().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(MarkedJpeg, ResizedCopyFallsBackToTheOriginal)
{
    WriteJpeg(Path("p.jpg"), 50, 50, {});
    // A bound of zero or less gives the original path back, unlike ScaleImageCopy, where 0 only
    // lifts the limit on that side.
    EXPECT_EQ(MakeResizedCopy(W(Path("p.jpg")), 0, 100), W(Path("p.jpg")));
    EXPECT_EQ(MakeResizedCopy(W(Path("p.jpg")), 100, -1), W(Path("p.jpg")));
    std::system(("head -c 100 " + Path("p.jpg") + " > " + Path("broken.jpg")).c_str());
    wxLogNull quiet;
    // A photo that cannot be decoded also gives its own path back, so a caller can tell by
    // comparing the paths whether a copy was made.
    EXPECT_EQ(MakeResizedCopy(W(Path("broken.jpg")), 10, 10), W(Path("broken.jpg")));

    // A photo that already fits is still written anew, at its own size.
    const wxString copy = MakeResizedCopy(W(Path("p.jpg")), 100, 100);
    EXPECT_NE(copy, W(Path("p.jpg")));
    EXPECT_EQ(ReadJpeg(copy.utf8_string()).width, 50);
}

}  // namespace
