#include "app/common/MarkedJpegImage.h"

#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/listimpl.cpp>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/wfstream.h>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

#include "app/common/FileOperations.h"
#include "app/common/FileTypes.h"
#include "app/common/ImageUtils.h"
#include "app/common/JpegOrientation.h"
#include "app/common/SafeFileReplace.h"

WX_DEFINE_LIST(JPEGMarkerList);

namespace {

constexpr size_t kStreamBufferBytes = 64 * 1024;

// Error handling: libjpeg's error exit jumps back to the function that set up `jump`.
// Only plain data lives in the frames it crosses.
struct ErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
};

extern "C" void ErrorExit(j_common_ptr cinfo)
{
    ErrorManager* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    longjmp(manager->jump, 1);
}

extern "C" void SilentMessage(j_common_ptr) {}

extern "C" void LoggedMessage(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    wxLogDebug(wxT("JPEG: %s"), wxString::FromUTF8(text));
}

void SetUpErrors(ErrorManager& manager, bool messages)
{
    jpeg_std_error(&manager.pub);
    manager.pub.error_exit = ErrorExit;
    manager.pub.output_message = messages ? LoggedMessage : SilentMessage;
}

// Source manager over a toolkit input stream. A stream that ends before the image does
// is an error, not a grey tail: a truncated file must not load as if it were whole.
struct StreamSource
{
    jpeg_source_mgr pub;
    wxInputStream* stream;
    bool endOfStream;  // the stream ran out before the end-of-image marker
    JOCTET buffer[kStreamBufferBytes];
};

extern "C" void InitSource(j_decompress_ptr) {}

extern "C" boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    StreamSource* source = reinterpret_cast<StreamSource*>(cinfo->src);
    source->stream->Read(source->buffer, sizeof source->buffer);
    const size_t got = source->stream->LastRead();
    if (got == 0) {
        // As libjpeg's own file source does: pretend the image ends here. Whether that cut
        // anything off is decided once decoding is done (see FailIfTruncated).
        source->endOfStream = true;
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        source->pub.next_input_byte = source->buffer;
        source->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = got;
    return TRUE;
}

extern "C" void SkipInputData(j_decompress_ptr cinfo, long count)
{
    StreamSource* source = reinterpret_cast<StreamSource*>(cinfo->src);
    while (count > 0) {
        if (static_cast<size_t>(count) <= source->pub.bytes_in_buffer) {
            source->pub.next_input_byte += count;
            source->pub.bytes_in_buffer -= static_cast<size_t>(count);
            return;
        }
        count -= static_cast<long>(source->pub.bytes_in_buffer);
        source->pub.bytes_in_buffer = 0;
        FillInputBuffer(cinfo);
    }
}

extern "C" void TermSource(j_decompress_ptr) {}

void UseStreamSource(j_decompress_ptr cinfo, StreamSource& source, wxInputStream& stream)
{
    source.stream = &stream;
    source.endOfStream = false;
    source.pub.init_source = InitSource;
    source.pub.fill_input_buffer = FillInputBuffer;
    source.pub.skip_input_data = SkipInputData;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = TermSource;
    source.pub.next_input_byte = nullptr;
    source.pub.bytes_in_buffer = 0;
    cinfo->src = &source.pub;
}

struct StreamDestination
{
    jpeg_destination_mgr pub;
    wxOutputStream* stream;
    JOCTET buffer[kStreamBufferBytes];
};

extern "C" void InitDestination(j_compress_ptr cinfo)
{
    StreamDestination* destination = reinterpret_cast<StreamDestination*>(cinfo->dest);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = sizeof destination->buffer;
}

bool WriteAll(wxOutputStream& stream, const JOCTET* data, size_t count)
{
    stream.Write(data, count);
    return stream.LastWrite() == count && stream.IsOk();
}

extern "C" boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    StreamDestination* destination = reinterpret_cast<StreamDestination*>(cinfo->dest);
    if (!WriteAll(*destination->stream, destination->buffer, sizeof destination->buffer))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = sizeof destination->buffer;
    return TRUE;
}

extern "C" void TermDestination(j_compress_ptr cinfo)
{
    StreamDestination* destination = reinterpret_cast<StreamDestination*>(cinfo->dest);
    const size_t count = sizeof destination->buffer - destination->pub.free_in_buffer;
    if (count > 0 && !WriteAll(*destination->stream, destination->buffer, count))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    destination->stream->Sync();
}

void UseStreamDestination(j_compress_ptr cinfo, StreamDestination& destination,
                          wxOutputStream& stream)
{
    destination.stream = &stream;
    destination.pub.init_destination = InitDestination;
    destination.pub.empty_output_buffer = EmptyOutputBuffer;
    destination.pub.term_destination = TermDestination;
    cinfo->dest = &destination.pub;
}

// The toolkit's own JPEG reader converts CMYK this way (Adobe files store inverted ink).
inline void CmykToRgb(unsigned char* rgb, const unsigned char* cmyk)
{
    const int k = 255 - cmyk[3];
    const int k2 = cmyk[3];
    for (int i = 0; i < 3; ++i) {
        const int c = k + k2 * (255 - cmyk[i]) / 255;
        rgb[i] = static_cast<unsigned char>(c > 255 ? 0 : 255 - c);
    }
}

void ChooseOutputColourSpace(j_decompress_ptr cinfo)
{
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK)
        cinfo->out_color_space = JCS_CMYK;
    else
        cinfo->out_color_space = JCS_RGB;
}

// Decompresses into `image` (created at the output size). Returns false when the image
// cannot be created; library errors jump out to the caller's setjmp.
bool ReadPixels(j_decompress_ptr cinfo, wxImage& image, JSAMPLE* row)
{
    // The toolkit sizes its pixel buffer in int arithmetic.
    const unsigned long long bytes =
        static_cast<unsigned long long>(cinfo->output_width) * cinfo->output_height * 3;
    if (bytes == 0 || bytes > static_cast<unsigned long long>(INT_MAX))
        return false;
    if (!image.Create(static_cast<int>(cinfo->output_width),
                      static_cast<int>(cinfo->output_height), false))
        return false;
    image.SetMask(false);
    unsigned char* pixels = image.GetData();
    const size_t width = cinfo->output_width;
    const bool cmyk = cinfo->out_color_space == JCS_CMYK;
    while (cinfo->output_scanline < cinfo->output_height) {
        unsigned char* out = pixels + static_cast<size_t>(cinfo->output_scanline) * width * 3;
        if (cmyk) {
            JSAMPROW rows[1] = {row};
            jpeg_read_scanlines(cinfo, rows, 1);
            for (size_t x = 0; x < width; ++x)
                CmykToRgb(out + x * 3, row + x * 4);
        } else {
            JSAMPROW rows[1] = {out};
            jpeg_read_scanlines(cinfo, rows, 1);
        }
    }
    return true;
}

// 16.16 steps of the toolkit's nearest-neighbour rescale: a pixel comes from the same source pixel.
unsigned long NearestStep(int from, int to)
{
    return (static_cast<unsigned long>(from) << 16) / static_cast<unsigned long>(to);
}

void SampleNearestRow(const unsigned char* source, unsigned long step, unsigned char* out, int width)
{
    unsigned long x = 0;
    for (int i = 0; i < width; ++i, x += step) {
        const unsigned char* pixel = source + (x >> 16) * 3;
        out[0] = pixel[0];
        out[1] = pixel[1];
        out[2] = pixel[2];
        out += 3;
    }
}

// Whether the toolkit's rescale takes the nearest pixel: a shrink by whole factors on both sides it
// averages instead, and that one stays with the toolkit.
bool SampledByNearest(unsigned int fromWidth, unsigned int fromHeight, const wxSize& to)
{
    if (to.GetWidth() <= 0 || to.GetHeight() <= 0)
        return false;
    const unsigned int width = static_cast<unsigned int>(to.GetWidth());
    const unsigned int height = static_cast<unsigned int>(to.GetHeight());
    return fromWidth % width != 0 || fromHeight % height != 0 || fromWidth < width || fromHeight < height;
}

// Bytes of scratch ReadPixelsFitted needs: a decoded row, and for CMYK its RGB form beside it.
size_t FittedScratchBytes(j_decompress_ptr cinfo)
{
    return static_cast<size_t>(cinfo->output_width) * (cinfo->out_color_space == JCS_CMYK ? 4 + 3 : 3);
}

// As ReadPixels, then the toolkit's nearest rescale to `fitted`, row by row: the decoded picture at
// its output size is never held, only the rows the thumbnail takes are sampled. `scratch` holds
// FittedScratchBytes (the caller frees it, also when a library error jumps out).
// The pixels' pages mapped and cleared before the sampled stores reach them, three bytes at a time. A
// thumbnail's memory mostly comes fresh from the system (a loader thread's arena hands back what a closed
// list freed): one call maps all its pages for a fraction of the cost of a fault a page, and the clearing
// pass then brings the lines into the cache for the stores, as it did the faults before.
void MapPixelPages(unsigned char* pixels, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(pixels) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(pixels) + bytes) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
    memset(pixels, 0, bytes);
}

bool ReadPixelsFitted(j_decompress_ptr cinfo, wxImage& image, const wxSize& fitted, JSAMPLE* scratch)
{
    const int width = fitted.GetWidth();
    const int height = fitted.GetHeight();
    if (!image.Create(width, height, false))
        return false;
    image.SetMask(false);
    unsigned char* pixels = image.GetData();
    MapPixelPages(pixels, static_cast<size_t>(width) * height * 3);
    const size_t sourceWidth = cinfo->output_width;
    const bool cmyk = cinfo->out_color_space == JCS_CMYK;
    JSAMPLE* const decoded = scratch;
    JSAMPLE* const rgb = cmyk ? scratch + sourceWidth * 4 : nullptr;
    const unsigned long across = NearestStep(static_cast<int>(sourceWidth), width);
    const unsigned long down = NearestStep(static_cast<int>(cinfo->output_height), height);
    unsigned long y = 0;
    int next = 0;
    while (cinfo->output_scanline < cinfo->output_height) {
        const unsigned long at = cinfo->output_scanline;
        JSAMPROW rows[1] = {decoded};
        jpeg_read_scanlines(cinfo, rows, 1);
        if (next >= height || (y >> 16) != at)
            continue;
        const JSAMPLE* source = decoded;
        if (cmyk) {
            for (size_t x = 0; x < sourceWidth; ++x)
                CmykToRgb(rgb + x * 3, decoded + x * 4);
            source = rgb;
        }
        for (; next < height && (y >> 16) == at; ++next, y += down)
            SampleNearestRow(source, across, pixels + static_cast<size_t>(next) * width * 3, width);
    }
    return true;
}

// Huffman coding spends at least one bit on every block, so a header declaring more blocks than the
// file has bits describes data that is not there: refused before anything image-sized is allocated, a few
// hundred bytes must not claim gigabytes. Arithmetic coding can do with less and is let through.
void RefuseSizeTheFileCannotHold(j_decompress_ptr cinfo, wxFileOffset fileBytes)
{
    if (cinfo->arith_code || fileBytes < 0)
        return;
    unsigned long long blocks = 0;
    for (int i = 0; i < cinfo->num_components; ++i) {
        const jpeg_component_info& component = cinfo->comp_info[i];
        blocks += static_cast<unsigned long long>(component.width_in_blocks) * component.height_in_blocks;
    }
    if (blocks > 8ULL * static_cast<unsigned long long>(fileBytes))
        ERREXIT(cinfo, JERR_INPUT_EOF);
}

// The tables of the first component and, in a colour file, of the second: what a re-encode needs to keep
// the quality. A grey file's one table serves both.
std::vector<std::array<unsigned int, 64>> ReadQuantTables(j_decompress_ptr cinfo)
{
    std::vector<std::array<unsigned int, 64>> tables;
    for (int component = 0; component < cinfo->num_components && component < 2; ++component) {
        const int slot = cinfo->comp_info[component].quant_tbl_no;
        const JQUANT_TBL* table = slot >= 0 && slot < NUM_QUANT_TBLS ? cinfo->quant_tbl_ptrs[slot] : nullptr;
        if (!table)
            return {};
        std::array<unsigned int, 64> values;
        for (int i = 0; i < 64; ++i)
            values[i] = table->quantval[i];
        tables.push_back(values);
    }
    return tables;
}

// A stream that ended early is only harmless when nothing but the end marker was
// missing; if the library had to warn (data cut short), the file is truncated and must
// not load as a picture with a grey tail.
void FailIfTruncated(j_decompress_ptr cinfo)
{
    const StreamSource* source = reinterpret_cast<const StreamSource*>(cinfo->src);
    if (source->endOfStream && cinfo->err->num_warnings > 0)
        ERREXIT(cinfo, JERR_INPUT_EOF);
}

// A CMYK/YCCK source carries an Adobe marker whose transform flag describes its own
// colour data; written in front of our YCbCr data it would make readers take the new
// image for RGB. Only such Adobe markers are left out; every other marker is written.
bool MisdescribesOutput(const JpegMarker& marker)
{
    const unsigned char* d = marker.data.data();
    return marker.code == JPEG_APP0 + 14 && marker.data.size() >= 12 &&
           memcmp(d, "Adobe", 5) == 0 && d[11] != 1;
}

bool IsJpegPath(const wxString& path)
{
    return GetImageTypeFromExtension(path) == wxBITMAP_TYPE_JPEG;
}

// The toolkit's readers allocate the whole picture before reading its data: its header is checked first.
bool RefuseUndecodablePicture(const wxString& path, wxSize& declared)
{
    if (IsPictureFileDecodable(path, declared))
        return false;
    wxLogError(_("Can't load image from file '%s': its header is unreadable or declares more than the file holds."),
               path);
    return true;
}

int ScaleDenominator(int fullWidth, int fittedWidth)
{
    const long long full = fullWidth;
    const long long fitted = fittedWidth;
    if (full >= 8 * fitted)
        return 8;
    if (full >= 4 * fitted)
        return 4;
    if (full >= 2 * fitted)
        return 2;
    return 1;
}

// A new, empty folder of its own inside the process's private temporary folder.
std::string MakeCopyFolder()
{
    const wxString base = GetPrivateTempFolder();
    if (base.empty())
        return std::string();
    std::string pattern = base.utf8_string() + "copy-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return std::string();
    return pattern;
}

}  // namespace

MarkedJpegImage::MarkedJpegImage() : image(nullptr)
{
    markers.DeleteContents(true);
}

MarkedJpegImage::~MarkedJpegImage()
{
    delete image;
    markers.Clear();
}

void MarkedJpegImage::SetImage(wxImage* newImage)
{
    if (newImage != image)
        delete image;
    image = newImage;
}

void MarkedJpegImage::ClearMarkers()
{
    markers.Clear();
}

bool MarkedJpegImage::LoadFile(const wxString& path)
{
    delete image;
    image = new wxImage();
    markers.Clear();
    quantTables.clear();

    if (!IsJpegPath(path)) {
        wxSize declared;
        if (!RefuseUndecodablePicture(path, declared) && image->LoadFile(path, wxBITMAP_TYPE_ANY, -1))
            return true;
        delete image;
        image = nullptr;
        return false;
    }
    if (!wxFileName::FileExists(path)) {
        wxLogError(_("Can't load image from file '%s': file does not exist."), path);
        return false;
    }
    wxFileInputStream file(path);
    if (!file.IsOk())
        return false;
    wxBufferedInputStream stream(file);
    return LoadJpeg(stream, true);
}

bool MarkedJpegImage::LoadJpeg(wxInputStream& stream, bool messages)
{
    if (!image)
        image = new wxImage();

    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    StreamSource* source = new StreamSource;
    JSAMPLE* volatile row = nullptr;
    cinfo.err = &errors.pub;
    SetUpErrors(errors, messages);

    if (setjmp(errors.jump)) {
        if (messages)
            wxLogError(_("JPEG: Couldn't load - file is probably corrupted."));
        jpeg_destroy_decompress(&cinfo);
        delete source;
        free(row);
        delete image;
        image = nullptr;
        markers.Clear();
        quantTables.clear();
        return false;
    }

    jpeg_create_decompress(&cinfo);
    UseStreamSource(&cinfo, *source, stream);
    jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
    for (int app = 0; app < 16; ++app)
        jpeg_save_markers(&cinfo, JPEG_APP0 + app, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    RefuseSizeTheFileCannotHold(&cinfo, stream.GetLength());
    ChooseOutputColourSpace(&cinfo);
    quantTables = ReadQuantTables(&cinfo);

    for (jpeg_saved_marker_ptr saved = cinfo.marker_list; saved; saved = saved->next) {
        JpegMarker* marker = new JpegMarker;
        marker->code = saved->marker;
        marker->length = saved->data_length;
        marker->data.assign(saved->data, saved->data + saved->data_length);
        markers.Append(marker);
    }

    jpeg_start_decompress(&cinfo);
    if (cinfo.out_color_space == JCS_CMYK) {
        row = static_cast<JSAMPLE*>(malloc(static_cast<size_t>(cinfo.output_width) * 4));
        if (!row)
            ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
    }
    const bool created = ReadPixels(&cinfo, *image, row);
    if (created) {
        jpeg_finish_decompress(&cinfo);
        FailIfTruncated(&cinfo);
    }
    else
        jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    delete source;
    free(row);
    if (!created) {
        delete image;
        image = nullptr;
        markers.Clear();
        quantTables.clear();
    }
    return created;
}

bool MarkedJpegImage::SaveFile(const wxString& path)
{
    if (!image || !image->IsOk())
        return false;
    return SaveImage(*image, path);
}

bool MarkedJpegImage::SaveImage(wxImage& other, const wxString& path)
{
    if (!other.IsOk())
        return false;
    // The photo is replaced only once its new content is complete: a failed save leaves it as it was.
    if (!IsJpegPath(path)) {
        wxImageHandler* handler =
            wxImage::FindHandler(wxFileName(path).GetExt().Lower(), wxBITMAP_TYPE_ANY);
        if (!handler) {
            wxLogError(_("Couldn't save '%s': no image format for this extension."), path);
            return false;
        }
        const wxBitmapType type = handler->GetType();
        return ReplaceFileSafely(path, [&other, type](wxOutputStream& stream) {
            return other.SaveFile(stream, type);
        });
    }
    if (!UsesSourceTables())
        other.SetOption(wxIMAGE_OPTION_QUALITY, 75);
    other.SetOption(wxIMAGE_OPTION_FILENAME, path);
    return ReplaceFileSafely(path, [this, &other](wxOutputStream& stream) {
        return SaveJpeg(other, stream, true);
    });
}

bool MarkedJpegImage::SaveJpeg(wxImage& img, wxOutputStream& stream, bool messages)
{
    if (!img.IsOk())
        return false;

    jpeg_compress_struct cinfo;
    ErrorManager errors;
    StreamDestination* destination = new StreamDestination;
    cinfo.err = &errors.pub;
    SetUpErrors(errors, messages);

    if (setjmp(errors.jump)) {
        if (messages)
            wxLogError(_("JPEG: Couldn't save image."));
        jpeg_destroy_compress(&cinfo);
        delete destination;
        return false;
    }

    jpeg_create_compress(&cinfo);
    UseStreamDestination(&cinfo, *destination, stream);
    cinfo.image_width = static_cast<JDIMENSION>(img.GetWidth());
    cinfo.image_height = static_cast<JDIMENSION>(img.GetHeight());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    if (UsesSourceTables()) {
        // The defaults code Y with table 0 and both chrominance components with table 1.
        jpeg_add_quant_table(&cinfo, 0, quantTables.front().data(), 100, TRUE);
        jpeg_add_quant_table(&cinfo, 1, quantTables.back().data(), 100, TRUE);
    } else if (img.HasOption(wxIMAGE_OPTION_QUALITY))
        jpeg_set_quality(&cinfo, img.GetOptionInt(wxIMAGE_OPTION_QUALITY), TRUE);
    cinfo.write_JFIF_header = FALSE;
    cinfo.write_Adobe_marker = FALSE;

    jpeg_start_compress(&cinfo, TRUE);
    for (JPEGMarkerList::compatibility_iterator node = markers.GetFirst(); node;
         node = node->GetNext()) {
        const JpegMarker* marker = node->GetData();
        if (MisdescribesOutput(*marker))
            continue;
        const unsigned int length = marker->length < marker->data.size()
                                        ? marker->length
                                        : static_cast<unsigned int>(marker->data.size());
        jpeg_write_marker(&cinfo, marker->code, marker->data.data(), length);
    }

    unsigned char* pixels = img.GetData();
    const size_t stride = static_cast<size_t>(img.GetWidth()) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {pixels + static_cast<size_t>(cinfo.next_scanline) * stride};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    delete destination;
    return true;
}

namespace {

// The Orientation of the first Exif marker among those the header read saved.
unsigned int SavedExifOrientation(j_decompress_ptr cinfo)
{
    for (jpeg_saved_marker_ptr saved = cinfo->marker_list; saved; saved = saved->next)
        if (saved->marker == JPEG_APP0 + 1 && IsExifPayload(saved->data, saved->data_length))
            return ReadExifOrientation(std::vector<unsigned char>(saved->data, saved->data + saved->data_length));
    return kExifOrientationUpright;
}

// `fit`: the picture sampled down to the fitted size as it is decoded, rather than left at the
// reduced scale's size. With `orientation`, the box is the upright picture's: the Orientation comes
// from the same header read, and the box is turned with the stored picture.
bool DecodeJpegScaled(wxImage& image, const wxString& path, wxSize& size, wxSize& fullSize, bool fit,
                      unsigned int* orientation)
{
    // Read straight into the source's own 64 KB buffer: a buffered stream over it would read the file
    // in 1 KB system calls, hundreds per photo.
    wxFileInputStream stream(path);
    if (!stream.IsOk())
        return false;

    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    StreamSource* source = new StreamSource;
    JSAMPLE* volatile row = nullptr;
    cinfo.err = &errors.pub;
    SetUpErrors(errors, false);

    if (setjmp(errors.jump)) {
        wxLogError(_("JPEG: Couldn't load - file is probably corrupted."));
        jpeg_destroy_decompress(&cinfo);
        delete source;
        free(row);
        image.Destroy();
        return false;
    }

    jpeg_create_decompress(&cinfo);
    UseStreamSource(&cinfo, *source, stream);
    if (orientation)
        jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    RefuseSizeTheFileCannotHold(&cinfo, stream.GetLength());
    ChooseOutputColourSpace(&cinfo);
    if (orientation) {
        *orientation = SavedExifOrientation(&cinfo);
        if (OrientationSwapsSides(*orientation))
            size = wxSize(size.GetHeight(), size.GetWidth());
    }

    const int fullWidth = static_cast<int>(cinfo.image_width);
    const int fullHeight = static_cast<int>(cinfo.image_height);
    fullSize = wxSize(fullWidth, fullHeight);
    size = FitSize(fullWidth, fullHeight, size.GetWidth(), size.GetHeight(), true);

    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned int>(ScaleDenominator(fullWidth, size.GetWidth()));
    jpeg_start_decompress(&cinfo);
    const bool sampled = fit && SampledByNearest(cinfo.output_width, cinfo.output_height, size);
    if (sampled || cinfo.out_color_space == JCS_CMYK) {
        row = static_cast<JSAMPLE*>(
            malloc(sampled ? FittedScratchBytes(&cinfo) : static_cast<size_t>(cinfo.output_width) * 4));
        if (!row)
            ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
    }
    const bool created = sampled ? ReadPixelsFitted(&cinfo, image, size, row) : ReadPixels(&cinfo, image, row);
    if (created) {
        jpeg_finish_decompress(&cinfo);
        FailIfTruncated(&cinfo);
    }
    else
        jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    delete source;
    free(row);
    return created;
}

}  // namespace

bool LoadJpegScaled(wxImage& image, const wxString& path, wxSize& size, wxSize& fullSize)
{
    return DecodeJpegScaled(image, path, size, fullSize, false, nullptr);
}

bool LoadImageScaled(wxImage& image, const wxString& path, wxSize& size, wxSize& fullSize)
{
    // Fitted as it is seen: the box is turned with the picture and turned back after.
    unsigned int orientation = kExifOrientationUpright;
    if (IsJpegPath(path)) {
        if (!wxFileName::FileExists(path) || !DecodeJpegScaled(image, path, size, fullSize, true, &orientation))
            return false;
    } else {
        // No reader of these formats decodes at a reduced scale: the check stands in for that.
        wxSize declared;
        if (RefuseUndecodablePicture(path, declared) || !image.LoadFile(path, wxBITMAP_TYPE_ANY, -1))
            return false;
        fullSize = image.GetSize();
        size = FitSize(fullSize.GetWidth(), fullSize.GetHeight(), size.GetWidth(),
                       size.GetHeight(), true);
    }
    if (size.GetWidth() <= 0 || size.GetHeight() <= 0)
        return false;
    if (image.GetSize() != size)
        image.Rescale(size.GetWidth(), size.GetHeight(), wxIMAGE_QUALITY_NORMAL);
    if (orientation > kExifOrientationUpright) {
        image = TurnUpright(image, orientation);
        size = image.GetSize();
        if (OrientationSwapsSides(orientation))
            fullSize = wxSize(fullSize.GetHeight(), fullSize.GetWidth());
    }
    return true;
}

wxString MakeResizedCopy(const wxString& path, int maxWidth, int maxHeight)
{
    if (maxWidth <= 0 || maxHeight <= 0)
        return path;

    // Callers attach or upload whatever path comes back, so every failure returns the
    // original photo rather than a missing or partial copy.
    MarkedJpegImage photo;
    if (!photo.LoadFile(path) || !photo.GetImage() || !photo.GetImage()->IsOk())
        return path;
    wxImage* image = photo.GetImage();
    const wxSize fitted = FitSize(image->GetWidth(), image->GetHeight(), maxWidth, maxHeight, true);
    if (fitted.GetWidth() <= 0 || fitted.GetHeight() <= 0)
        return path;
    image->Rescale(fitted.GetWidth(), fitted.GetHeight(), wxIMAGE_QUALITY_NORMAL);

    // A folder of its own per copy: photos of the same name from different folders
    // each keep their own copy, under their own name.
    const std::string folder = MakeCopyFolder();
    if (folder.empty())
        return path;
    const wxString target =
        wxString::FromUTF8(folder) + wxFileName::GetPathSeparator() + wxFileName(path).GetFullName();
    if (!photo.SaveFile(target)) {
        wxRemoveFile(target);
        return path;
    }
    return target;
}
