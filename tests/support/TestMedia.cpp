/*
 * Makes photos and video clips for tests, alters their metadata or raw bytes, and reads them back.
 * Photos are random pixels saved by wxWidgets, whose JPEG handler must be registered first.
 * Metadata goes in through the Exiv2 library and comes out through the separate exiv2 program,
 * whose printed columns are parsed here. The functions that add metadata or bytes rewrite a file
 * in place, so it has to exist already. Clips are encoded and muxed in one call that cleans up
 * after itself on failure too.
 */
#include "tests/support/TestMedia.h"

#include "tests/support/CommandOutput.h"

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/image.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

void RemoveTree(const wxString& folder)
{
    // Links are removed, not followed; names that are not valid text go too.
    std::error_code ignored;
    // A folder that is empty or does not begin with /tmp/ is left alone, and errors while removing
    // are dropped.
    if (!folder.empty() && folder.StartsWith(wxT("/tmp/")))
        std::filesystem::remove_all(std::string(folder.fn_str()), ignored);
}

void WriteJpeg(const wxString& path, int width, int height, int seed, int quality)
{
    wxImage image(width, height, false);
    // The generator's sequence is fixed by the C++ standard, so the same seed and size give the
    // same pixels on every run.
    std::mt19937 random(static_cast<unsigned>(seed));
    unsigned char* data = image.GetData();
    // Widened before multiplying, so that a large picture does not overflow int.
    for (long i = 0; i < static_cast<long>(width) * height * 3; ++i)
        data[i] = static_cast<unsigned char>(random() & 0xff);
    image.SetOption(wxIMAGE_OPTION_QUALITY, quality);
    image.SaveFile(path, wxBITMAP_TYPE_JPEG);
}

void WriteMetadata(const wxString& path, std::initializer_list<MetadataEntry> entries)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Exiv2::XmpParser::initialize();
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(std::string(path.utf8_str()));
    // Read first, because writing replaces the file's metadata with what the image object holds;
    // tags already there would otherwise be lost.
    image->readMetadata();
    for (const MetadataEntry& entry : entries) {
        const std::string key = entry.key;
        if (key.rfind("Exif.", 0) == 0)
            image->exifData()[key] = entry.value;
        else if (key.rfind("Xmp.", 0) == 0)
            image->xmpData()[key] = entry.value;
        else if (key == "Iptc.Application2.Keywords") {
            // Keywords may repeat, so each one is added as a new entry. Assigning by key, as in
            // the other branches, would overwrite the first: entries "a" and "b" would leave only
            // "b".
            Exiv2::Iptcdatum datum{Exiv2::IptcKey(key)};
            datum.setValue(entry.value);
            image->iptcData().add(datum);
        } else
            image->iptcData()[key] = entry.value;
    }
    image->writeMetadata();
#pragma GCC diagnostic pop
}

bool HasExivTool() { return wxFileName::FileExists(wxT("/usr/bin/exiv2")); }

std::string ExivToolPrint(const wxString& path)
{
    if (!HasExivTool())
        return std::string();
    // The letters after -P choose the columns key, type, count and value, which ExivToolValuesIn
    // relies on.
    std::string command = "/usr/bin/exiv2 -q -Pkycv '" + std::string(path.utf8_str()) + "' 2>/dev/null";
    return CommandOutput(command);
}

std::vector<std::string> ExivToolValues(const wxString& path, const std::string& key)
{
    return ExivToolValuesIn(ExivToolPrint(path), key);
}

// Takes a line such as "Exif.Photo.ColorSpace  Short  1  65535" apart by its first three words and
// keeps the rest as the value, here "65535". The key must match whole, and a key that occurs
// several times gives one value for each line. An unknown key or an empty print gives an empty
// list.
std::vector<std::string> ExivToolValuesIn(const std::string& print, const std::string& key)
{
    std::vector<std::string> values;
    std::istringstream lines(print);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, type, count;
        fields >> name >> type >> count;
        if (name != key)
            continue;
        std::string rest;
        std::getline(fields, rest);
        // Columns are separated by two blanks; anything beyond them belongs to the value.
        values.push_back(rest.size() >= 2 ? rest.substr(2) : std::string());
    }
    return values;
}

void WriteBytes(const wxString& path, size_t count, char fill)
{
    std::ofstream out(std::string(path.utf8_str()), std::ios::binary);
    std::string bytes(count, fill);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadAll(const wxString& path)
{
    std::ifstream in(std::string(path.utf8_str()), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void InsertAfterFirstSegment(const wxString& path, const std::string& inserted)
{
    std::string bytes = ReadAll(path);
    if (bytes.size() < 6)
        return;
    // After the two-byte start of image and the two-byte marker comes a big-endian length that
    // counts its own two bytes, so the segment ends at 4 + length. Bytes 00 10 mean 16, and the
    // insertion goes to offset 20. A length beyond the file is cut to its end.
    const size_t length = static_cast<size_t>(static_cast<unsigned char>(bytes[4]) << 8 | static_cast<unsigned char>(bytes[5]));
    bytes.insert(std::min(bytes.size(), 4 + length), inserted);
    std::ofstream out(std::string(path.utf8_str()), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each step runs only while ok still holds, and the cleanup at the end runs either way. False
// therefore also covers an unknown container, a file that cannot be opened or a frame the encoder
// refuses, and a partial file may remain.
bool WriteVideoClip(const wxString& path, int width, int height, int frames, int fps, const char* codecName)
{
    const std::string file(path.utf8_str());
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, nullptr, file.c_str()) < 0 || !format)
        return false;
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
    if (!codec) {
        avformat_free_context(format);
        return false;
    }
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = width;
    context->height = height;
    context->time_base = AVRational{1, fps};
    context->framerate = AVRational{fps, 1};
    // The MJPEG encoder is given the full-range variant of 4:2:0, the others the ordinary one.
    context->pix_fmt = std::string(codecName) == "mjpeg" ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    context->gop_size = 12;
    context->bit_rate = 800000;
    // Containers such as MP4 keep the codec's headers in their own header; the encoder must know
    // this before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    bool ok = avcodec_open2(context, codec, nullptr) >= 0;
    ok = ok && avcodec_parameters_from_context(stream->codecpar, context) >= 0;
    stream->time_base = context->time_base;
    ok = ok && avio_open(&format->pb, file.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(format, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    frame->format = context->pix_fmt;
    frame->width = width;
    frame->height = height;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    // Writes out the packets the encoder has ready, which may be none after a given frame. The
    // muxer can change the stream's time base when the header is written, hence the rescaling:
    // frame 10 at 25 fps becomes 5120 in a base of 1/12800. Writing takes over the packet's data
    // and leaves the packet blank for the next round.
    auto drain = [&]() {
        while (avcodec_receive_packet(context, packet) == 0) {
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    for (int i = 0; ok && i < frames; ++i) {
        // The encoder may still hold the previous picture's buffer; this gives the frame its own
        // copy in that case.
        av_frame_make_writable(frame);
        // A diagonal gradient that shifts by 3 with each frame and wraps at 256: x 200, y 50 in
        // frame 5 is 265, stored as 9.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(x + y + i * 3);
        // In 4:2:0 the two colour planes have half the width and half the height.
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x) {
                frame->data[1][y * frame->linesize[1] + x] = static_cast<uint8_t>(128 + y + i * 2);
                frame->data[2][y * frame->linesize[2] + x] = static_cast<uint8_t>(64 + x + i * 5);
            }
        // Counted in the encoder's time base of 1/fps, so the frame number is the time stamp.
        frame->pts = i;
        ok = avcodec_send_frame(context, frame) >= 0;
        drain();
    }
    if (ok) {
        // A null frame tells the encoder to give up the packets it held back; they must be written
        // before the trailer.
        avcodec_send_frame(context, nullptr);
        drain();
        av_write_trailer(format);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    // The output was opened here, not by the muxer, so it is closed here while the format context
    // still exists. It is null when an earlier step failed.
    if (format->pb)
        avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}
