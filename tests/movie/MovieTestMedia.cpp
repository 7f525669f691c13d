/*
 * Makes the photos and clips the movie tests use and reads the finished movies back for checking.
 * Writing happens in the program itself, through wxImage and the FFmpeg libraries, while reading
 * runs the ffprobe and ffmpeg commands and parses what they print. The two sides share no state,
 * but SecondGray links them: a clip shows one known gray per second, so a picture taken with
 * MovieFrameAt and averaged by MiddleColour tells which second it came from. Near makes that
 * comparison tolerant of encoding losses. Most failures come back as a value, such as false, -1 or
 * an invalid image.
 */
#include "tests/movie/MovieTestMedia.h"

#include "library/ContentItem.h"
#include "movie/MMContentItems.h"
#include "tests/support/CommandOutput.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

void WriteFlatPhoto(const wxString& path, int width, int height, const wxColour& colour)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    // High quality keeps the colour close to the one asked for, but JPEG is still lossy, so
    // compare it with Near.
    image.SetOption(wxT("quality"), 95);
    image.SaveFile(path, wxBITMAP_TYPE_JPEG);
}

// Builds the frame item for a clip without reading its length from the file: the caller states it.
// In and Out are set after construction, so they replace whatever the constructor chose.
MMCIVideo* ClipItem(const wxString& path, int seconds, int64_t in, int64_t out)
{
    auto* clip = new CIVideo(path);
    clip->duration = seconds;
    auto* video = new MMCIVideo(clip);
    video->In = in;
    video->Out = out;
    return video;
}

// Runs from 20 to 239. Neighbouring seconds differ by 17, as 20 and 37 for seconds 0 and 1, or by
// 203 where the remainder wraps, as 224 and 21 for seconds 12 and 13. No gray repeats within 220
// seconds.
int SecondGray(int second) { return 20 + (second * 17) % 220; }

// Width and height should be even, since the colour planes have half the size each way. After a
// failure ok stays false and skips the remaining setup and the picture loop, while the release
// calls at the end still run.
bool WriteSecondsClip(const wxString& path, int width, int height, int seconds, int fps, bool withSound)
{
    const std::string file(path.utf8_str());
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "avi", file.c_str()) < 0)
        return false;
    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    AVStream* videoStream = avformat_new_stream(format, nullptr);
    AVCodecContext* video = avcodec_alloc_context3(videoCodec);
    video->width = width;
    video->height = height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per picture, so a picture's time stamp is simply its index.
    video->time_base = AVRational{1, fps};
    video->framerate = AVRational{fps, 1};
    video->gop_size = fps;
    video->bit_rate = 400000;
    videoStream->time_base = video->time_base;
    // The parameters are copied after the encoder is opened, because opening fills in data the
    // stream needs, and before the header is written from them.
    bool ok = avcodec_open2(video, videoCodec, nullptr) >= 0 &&
              avcodec_parameters_from_context(videoStream->codecpar, video) >= 0;
    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    const int rate = 22050;
    if (withSound && ok) {
        audioStream = avformat_new_stream(format, nullptr);
        audio = avcodec_alloc_context3(audioCodec);
        audio->sample_fmt = AV_SAMPLE_FMT_S16;
        audio->sample_rate = rate;
        av_channel_layout_default(&audio->ch_layout, 1);
        audio->time_base = AVRational{1, rate};
        audioStream->time_base = audio->time_base;
        ok = avcodec_open2(audio, audioCodec, nullptr) >= 0 &&
             avcodec_parameters_from_context(audioStream->codecpar, audio) >= 0;
    }
    ok = ok && avio_open(&format->pb, file.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(format, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    // Takes out every packet the encoder has ready and stops when it wants more input or is
    // finished. The times are rescaled because the muxer may choose another time base for the
    // stream when it writes the header. Writing takes over the packet's data, so the same packet
    // can be filled again.
    auto drain = [&](AVCodecContext* codec, AVStream* stream) {
        while (avcodec_receive_packet(codec, packet) == 0) {
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    AVFrame* picture = av_frame_alloc();
    picture->format = video->pix_fmt;
    picture->width = width;
    picture->height = height;
    ok = ok && av_frame_get_buffer(picture, 0) >= 0;
    AVFrame* sound = av_frame_alloc();
    // At 10 pictures per second this is 2205 samples. The sound is exactly as long as the picture
    // when fps divides 22050.
    const int samplesPerFrame = rate / fps;
    if (audio) {
        sound->format = AV_SAMPLE_FMT_S16;
        sound->sample_rate = rate;
        sound->nb_samples = samplesPerFrame;
        av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
        ok = ok && av_frame_get_buffer(sound, 0) >= 0;
    }
    for (int i = 0; ok && i < seconds * fps; ++i) {
        // The encoder may still hold the previous picture's buffer, and this gives the frame one
        // of its own before it is painted over.
        av_frame_make_writable(picture);
        // Whole division: at 10 pictures per second, pictures 0 to 9 get the gray of second 0 and
        // 10 to 19 that of second 1.
        const int gray = SecondGray(i / fps);
        // Filled row by row, because a row in memory may be longer than the picture is wide.
        for (int y = 0; y < height; ++y)
            std::fill_n(picture->data[0] + y * picture->linesize[0], width, static_cast<uint8_t>(gray));
        // 128 is the neutral value of both colour planes, which leaves a pure gray.
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < height / 2; ++y)
                std::fill_n(picture->data[plane] + y * picture->linesize[plane], width / 2, static_cast<uint8_t>(128));
        picture->pts = i;
        avcodec_send_frame(video, picture);
        drain(video, videoStream);
        if (audio) {
            av_frame_make_writable(sound);
            auto* samples = reinterpret_cast<int16_t*>(sound->data[0]);
            // A 440 Hz tone. The sample index runs on across pictures, so the wave has no jump
            // where one block meets the next.
            for (int s = 0; s < samplesPerFrame; ++s)
                samples[s] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * (i * samplesPerFrame + s) / rate));
            // Counted in samples, as the time base is 1/rate: picture 3 at 10 per second starts at
            // 6615.
            sound->pts = static_cast<int64_t>(i) * samplesPerFrame;
            avcodec_send_frame(audio, sound);
            drain(audio, audioStream);
        }
    }
    // A null frame tells the encoder that no more is coming, and it releases the packets it held
    // back. They must be written before the trailer.
    avcodec_send_frame(video, nullptr);
    drain(video, videoStream);
    if (audio) {
        avcodec_send_frame(audio, nullptr);
        drain(audio, audioStream);
    }
    ok = ok && av_write_trailer(format) >= 0;
    av_frame_free(&picture);
    av_frame_free(&sound);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

namespace {

// Quoted so that the shell takes a path with spaces as one argument.
std::string Quote(const wxString& path) { return "'" + std::string(path.utf8_str()) + "'"; }

std::string Run(const std::string& command) { return CommandOutput(command); }

}  // namespace

// The keys stay in the output, so callers can search for text such as "format_name=avi". Error
// output is mixed in, so a failed probe explains itself in the returned text.
std::string ProbeMovie(const wxString& path)
{
    return Run("ffprobe -v error -show_entries format=format_name:stream=codec_type,codec_name,width,height,"
               "avg_frame_rate,sample_rate,channels -of compact=p=0:nk=0 " +
               Quote(path) + " 2>&1");
}

double ProbeDuration(const wxString& path)
{
    const std::string text = Run("ffprobe -v error -show_entries format=duration -of csv=p=0 " + Quote(path));
    return text.empty() ? -1 : std::atof(text.c_str());
}

int ProbePictureCount(const wxString& path)
{
    // Decodes the whole stream and counts the pictures that come out, not what the header claims.
    // No output gives -1, which stays distinct from a count of 0.
    const std::string text = Run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                 "stream=nb_read_frames -of csv=p=0 " + Quote(path));
    return text.empty() ? -1 : std::atoi(text.c_str());
}

wxImage MovieFrameAt(const wxString& path, double seconds)
{
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", seconds);
    // Raw pixels carry no dimensions, so the size has to be asked for first.
    const std::string size = Run("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 " +
                                 Quote(path));
    int width = 0, height = 0;
    if (std::sscanf(size.c_str(), "%d,%d", &width, &height) != 2 || width <= 0 || height <= 0)
        return wxImage();
    const std::string pixels = Run(std::string("ffmpeg -v error -ss ") + time + " -i " + Quote(path) +
                                   " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    // Exactly one whole picture is accepted, 57600 bytes for 160 x 120. A time past the end yields
    // no pixels and so an invalid image.
    if (pixels.size() != static_cast<size_t>(width) * height * 3)
        return wxImage();
    wxImage image(width, height, false);
    std::copy(pixels.begin(), pixels.end(), image.GetData());
    return image;
}

// Averages the middle third each way, which keeps borders and edges out. For 160 x 120 that is
// columns 53 to 105 and rows 40 to 79, 2120 pixels. An image one pixel wide or high has no such
// middle and gives an invalid colour.
wxColour MiddleColour(const wxImage& image)
{
    long sums[3] = {0, 0, 0};
    long count = 0;
    const int w = image.GetWidth(), h = image.GetHeight();
    for (int y = h / 3; y < 2 * h / 3; ++y)
        for (int x = w / 3; x < 2 * w / 3; ++x) {
            sums[0] += image.GetRed(x, y);
            sums[1] += image.GetGreen(x, y);
            sums[2] += image.GetBlue(x, y);
            ++count;
        }
    if (count == 0)
        return wxColour();
    return wxColour(sums[0] / count, sums[1] / count, sums[2] / count);
}

// Each channel is judged alone and the limit is included: with a tolerance of 16, a 40 matches 56
// but not 57.
bool Near(const wxColour& a, const wxColour& b, int tolerance)
{
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}
