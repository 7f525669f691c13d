/*
 * Renders by stepping through the picture frames: each is read from the source on show, or made
 * black, encoded, and followed by the sound up to that frame's end, so both streams advance
 * together in the file. AviWriter owns the muxer, both encoders and the output file; its
 * constructor opens them, Encode feeds them and Finish completes the file. Failures travel as
 * TimelineError, and unwinding the writer before Finish is through deletes the file.
 */
#include "platform/timeline/RenderEngine.h"

#include <cmath>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

#include "platform/timeline/MediaReaders.h"
#include "platform/timeline/ReaderPool.h"
#include "platform/timeline/TimelineSound.h"

namespace qntimeline {

namespace {

// Two bytes a pixel; the black fill in RenderToAvi counts on that size.
constexpr AVPixelFormat kVideoPixels = AV_PIX_FMT_RGB555LE;

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Owns the codec context only; the stream belongs to the muxer context and is freed with it.
struct Encoder {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&codec); }
};

// Constructed, then fed through Encode, then ended by one call of Finish. The encoders are public
// because the render needs the audio frame size and channel layout they settled on.
class AviWriter
{
public:
    AviWriter(const OutputFormat& format, const std::string& path, const Compressor& video, const Compressor& audio)
        : path(path)
    {
        if (avformat_alloc_output_context2(&output, nullptr, "avi", path.c_str()) < 0 || !output)
            throw TimelineError(Failure::OutputFile, "cannot make an AVI writer");
        // Both streams must exist before the header is written. Opening the encoders before the
        // file means a missing compressor leaves nothing on disk. Video becomes stream 0, audio
        // stream 1.
        OpenVideo(format, video);
        OpenAudio(format, audio);
        const int opened = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (opened < 0)
            throw TimelineError(Failure::OutputFile, "cannot create " + path + ": " + ErrorText(opened));
        fileMade = true;
        Check(avformat_write_header(output, nullptr), "header");
        packet = av_packet_alloc();
    }

    // After a successful Finish the file is already closed and complete is set, so just the memory
    // is released. Otherwise the file is closed first and then removed.
    ~AviWriter()
    {
        av_packet_free(&packet);
        if (output) {
            if (output->pb)
                avio_closep(&output->pb);
            avformat_free_context(output);
        }
        if (fileMade && !complete)
            unlink(path.c_str());
    }

    void Check(int result, const char* step)
    {
        if (result < 0)
            throw TimelineError(Failure::Encoding, std::string(step) + ": " + ErrorText(result));
        // Writes are buffered, so a full disk may show up in the I/O context while the call itself
        // reports success.
        if (output->pb && output->pb->error < 0)
            throw TimelineError(Failure::Encoding, std::string(step) + ": " + ErrorText(output->pb->error));
    }

    // Sends a frame (none flushes) and writes every packet the encoder gives back.
    void Encode(Encoder& encoder, const AVFrame* frame)
    {
        Check(avcodec_send_frame(encoder.codec, frame), "encode");
        // One frame may yield no packet or several. EAGAIN means the encoder wants more input, EOF
        // that a flush has given out everything; neither is a failure.
        while (true) {
            const int received = avcodec_receive_packet(encoder.codec, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                break;
            Check(received, "encode");
            // Writing the header may change the stream's time base, so the encoder's timestamps
            // are converted for each packet. The write takes over the packet's data and leaves it
            // blank for reuse.
            av_packet_rescale_ts(packet, encoder.codec->time_base, encoder.stream->time_base);
            packet->stream_index = encoder.stream->index;
            Check(av_interleaved_write_frame(output, packet), "write");
        }
    }

    void Finish()
    {
        // The order matters: encoders still hold delayed packets, the trailer must follow the last
        // of them, and closing writes out what is buffered, so its result counts too. Only then is
        // the file marked complete.
        Encode(video, nullptr);
        Encode(audio, nullptr);
        Check(av_write_trailer(output), "trailer");
        const int closed = avio_closep(&output->pb);
        if (closed < 0)
            throw TimelineError(Failure::Encoding, "close: " + ErrorText(closed));
        complete = true;
    }

    Encoder video;
    Encoder audio;

private:
    void OpenVideo(const OutputFormat& format, const Compressor& compressor)
    {
        const AVCodec* codec = avcodec_find_encoder_by_name(compressor.encoderName.c_str());
        if (!codec)
            throw TimelineError(Failure::CompressorMissing, compressor.friendlyName);
        video.stream = avformat_new_stream(output, nullptr);
        video.codec = avcodec_alloc_context3(codec);
        if (!video.stream || !video.codec)
            throw TimelineError(Failure::OutputFile, "out of memory");
        video.codec->width = format.width;
        video.codec->height = format.height;
        video.codec->pix_fmt = kVideoPixels;
        // One tick is one picture, so a frame's number serves as its timestamp: at 25 a second, 50
        // stands for 2 seconds.
        video.codec->time_base = AVRational{1, format.frameRate};
        video.codec->framerate = AVRational{format.frameRate, 1};
        video.stream->time_base = video.codec->time_base;
        // Has to be set before the encoder is opened, which is when it decides where its headers
        // go.
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            video.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int opened = avcodec_open2(video.codec, codec, nullptr);
        if (opened < 0)
            throw TimelineError(Failure::OutputFile, "video compressor: " + ErrorText(opened));
        // Copied after opening, since the encoder may fill in parameters and header data then.
        if (avcodec_parameters_from_context(video.stream->codecpar, video.codec) < 0)
            throw TimelineError(Failure::OutputFile, "video stream");
    }

    void OpenAudio(const OutputFormat& format, const Compressor& compressor)
    {
        const AVCodec* codec = avcodec_find_encoder_by_name(compressor.encoderName.c_str());
        if (!codec)
            throw TimelineError(Failure::CompressorMissing, compressor.friendlyName);
        audio.stream = avformat_new_stream(output, nullptr);
        audio.codec = avcodec_alloc_context3(codec);
        if (!audio.stream || !audio.codec)
            throw TimelineError(Failure::OutputFile, "out of memory");
        // Must match the sample format of the sound frame in RenderToAvi.
        audio.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio.codec->sample_rate = format.sampleRate;
        av_channel_layout_default(&audio.codec->ch_layout, format.channels);
        audio.codec->bit_rate = format.audioBitRate;
        // Audio timestamps count samples.
        audio.codec->time_base = AVRational{1, format.sampleRate};
        audio.stream->time_base = audio.codec->time_base;
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            audio.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int opened = avcodec_open2(audio.codec, codec, nullptr);
        if (opened < 0)
            throw TimelineError(Failure::OutputFile, "audio compressor: " + ErrorText(opened));
        if (avcodec_parameters_from_context(audio.stream->codecpar, audio.codec) < 0)
            throw TimelineError(Failure::OutputFile, "audio stream");
    }

    std::string path;
    AVFormatContext* output = nullptr;
    AVPacket* packet = nullptr;
    bool fileMade = false;
    bool complete = false;
};

// Lets a unique_ptr release a frame together with its reference to the buffers.
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

FramePtr MakeFrame()
{
    FramePtr frame(av_frame_alloc());
    if (!frame)
        throw TimelineError(Failure::Encoding, "out of memory");
    return frame;
}

}  // namespace

const TimelineSource* SourceAt(const TimelineGroup* group, double t)
{
    if (!group)
        return nullptr;
    // Tracks are searched from last to first, so a later one covers those before it. The start
    // belongs to a span and the stop does not: with sources at 0 to 5 and 5 to 8 in one track,
    // time 5 shows the second. The pointer stays owned by the track.
    for (auto track = group->tracks.rbegin(); track != group->tracks.rend(); ++track)
        for (const auto& source : track->sources)
            if (t >= source->timelineStart && t < source->timelineStop)
                return source.get();
    return nullptr;
}

void RenderToAvi(const Timeline& timeline, const OutputFormat& format, const std::string& path,
                 const Compressor& videoCompressor, const Compressor& audioCompressor, const RenderProgress& progress)
{
    AviWriter writer(format, path, videoCompressor, audioCompressor);
    const TimelineGroup* videoGroup = timeline.FindGroup(MediaKind::Video);
    const TimelineGroup* audioGroup = timeline.FindGroup(MediaKind::Audio);
    const double duration = timeline.Duration();
    // Rounded to the nearest picture: 10.03 seconds at 25 a second is 250.75, so 251.
    const int64_t frames = static_cast<int64_t>(std::llround(duration * format.frameRate));

    FramePtr picture = MakeFrame();
    picture->format = kVideoPixels;
    picture->width = format.width;
    picture->height = format.height;
    // The buffer is sized from the format and dimensions, which therefore come first.
    writer.Check(av_frame_get_buffer(picture.get(), 0), "picture");

    // A frame size of zero means the encoder takes any number of samples, so a size is picked
    // here.
    const int audioFrameSize = writer.audio.codec->frame_size > 0 ? writer.audio.codec->frame_size : 2048;
    const int64_t totalSamples = static_cast<int64_t>(std::llround(duration * format.sampleRate));
    // Whole encoder frames, rounded to the nearest. One second at 44100 with 1152 samples a frame
    // gives 44676 / 1152, so 38 frames; the rest of the second is not written.
    const int64_t audioFrames = (totalSamples + audioFrameSize / 2) / audioFrameSize;
    FramePtr sound = MakeFrame();
    sound->format = AV_SAMPLE_FMT_FLTP;
    sound->sample_rate = format.sampleRate;
    sound->nb_samples = audioFrameSize;
    av_channel_layout_copy(&sound->ch_layout, &writer.audio.codec->ch_layout);
    writer.Check(av_frame_get_buffer(sound.get(), 0), "sound");

    ReaderPool<VideoFrameReader> pictures;
    TimelineSound sounds(audioGroup, format.sampleRate, format.channels);
    int64_t audioFrame = 0;

    // Sound up to the given sample, in whole encoder frames.
    auto writeSoundUntil = [&](int64_t untilSample) {
        // Writes a frame if at least half of it lies before the limit. After the first picture at
        // 25 a second the limit is 1764: with 1152 samples a frame, ends at 1152 and 2304 pass (up
        // to 2340), 3456 waits.
        while (audioFrame < audioFrames && (audioFrame + 1) * audioFrameSize <= untilSample + audioFrameSize / 2) {
            // The encoder may still hold a reference to the last buffer; this gives the frame its
            // own copy before it is overwritten.
            writer.Check(av_frame_make_writable(sound.get()), "sound");
            float* planes[8] = {};
            for (int c = 0; c < format.channels && c < 8; ++c)
                planes[c] = reinterpret_cast<float*>(sound->extended_data[c]);
            const int64_t first = audioFrame * audioFrameSize;
            // Read moves on by itself, so it must be called exactly once per audio frame to keep
            // the sound in step with the timestamp.
            sounds.Read(planes, 0, audioFrameSize);
            sound->pts = first;
            writer.Encode(writer.audio, sound.get());
            ++audioFrame;
        }
    };

    for (int64_t n = 0; n < frames; ++n) {
        // Computed from n each time, so no rounding error adds up over a long movie.
        const double t = static_cast<double>(n) / format.frameRate;
        writer.Check(av_frame_make_writable(picture.get()), "picture");
        const AVFrame* shown = nullptr;
        if (const TimelineSource* source = SourceAt(videoGroup, t)) {
            VideoFrameReader& reader =
                pictures.Get(source, [&] { return std::make_unique<VideoFrameReader>(*source); });
            // A source placed at 2 that shows its media from 10 is read at 11.5 when t is 3.5, and
            // no later than its media stop.
            const double mediaTime = std::min(source->mediaStart + (t - source->timelineStart), source->mediaStop);
            shown = reader.FrameAt(mediaTime, format.width, format.height, kVideoPixels, timeline.background);
        }
        if (shown) {
            writer.Check(av_frame_copy(picture.get(), shown), "picture");
        } else {
            // Zero in both bytes of a pixel is black. It goes row by row because the line size may
            // exceed the row's bytes.
            for (int y = 0; y < format.height; ++y)
                std::fill_n(picture->data[0] + static_cast<size_t>(y) * picture->linesize[0], format.width * 2, 0);
        }
        picture->pts = n;
        writer.Encode(writer.video, picture.get());
        // Keeps the reader just used, as its source stops after t; those of sources already passed
        // are freed.
        pictures.DropBefore(t);
        writeSoundUntil(static_cast<int64_t>(std::llround(static_cast<double>(n + 1) / format.frameRate *
                                                          format.sampleRate)));
        // The writer removes what it wrote when the caller stops the render.
        if (progress && !progress(static_cast<double>(n + 1) / static_cast<double>(frames)))
            throw TimelineError(Failure::Cancelled, "cancelled");
    }
    // The picture loop can end slightly short of the duration because of rounding, which leaves
    // sound to catch up. It must come before Finish flushes the encoder.
    writeSoundUntil(totalSamples);
    writer.Finish();
}

}  // namespace qntimeline
