/*
 * Demuxed opens a file, feeds packets of one stream to its decoder and hands out frames with times
 * counted from the stream's start; both readers are built on it. VideoFrameReader keeps the shown
 * picture and one picture ahead, steps forward until the one ahead is too late, then fits the
 * shown one into the asked frame and caches the result. AudioSampleReader pushes decoded sound
 * through a resampler into a FIFO, from which Read takes exact counts. Each reader keeps its
 * position between calls, so the order of the calls matters.
 */
#include "platform/timeline/MediaReaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/image/PixelTurn.h"
#include "platform/timeline/PictureFit.h"
#include "platform/timeline/Timeline.h"

namespace qntimeline {

namespace {

// Half a millisecond: frame times within it count as reached.
constexpr double kTimeSlack = 0.0005;

bool SameColour(const Rgb& a, const Rgb& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// Owns the demuxer, decoder and packet of one stream. The pointers start null and the free
// functions accept null, so an Open that stops halfway is still cleaned up by the destructor. The
// other methods need an Open that returned true.
struct Demuxed {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    bool inputDone = false;
    bool decoderDone = false;

    ~Demuxed()
    {
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Opens the best stream of the kind; false when there is none to decode.
    bool Open(const std::string& path, AVMediaType kind)
    {
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
            return false;
        if (avformat_find_stream_info(format, nullptr) < 0)
            return false;
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, kind, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder)
            return false;
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0)
            return false;
        // Zero lets FFmpeg choose the number of threads; it must be set before avcodec_open2 to
        // take effect.
        codec->thread_count = 0;
        packet = av_packet_alloc();
        return packet && avcodec_open2(codec, decoder, nullptr) >= 0;
    }

    // The next decoded frame into frame; false at the end of the stream. Damaged packets are skipped.
    bool Decode(AVFrame* frame)
    {
        // Asks the decoder for a frame first and reads another packet only when it answers EAGAIN,
        // since one packet may yield several frames or none.
        while (!decoderDone) {
            const int received = avcodec_receive_frame(codec, frame);
            if (received == 0)
                return true;
            if (received == AVERROR_EOF) {
                decoderDone = true;
                break;
            }
            if (received != AVERROR(EAGAIN))
                continue;
            if (inputDone) {
                decoderDone = true;
                break;
            }
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                inputDone = true;
                // A null packet starts draining: the decoder gives out the frames it still holds
                // back, then reports AVERROR_EOF.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            // Packets of other streams are read and dropped, as the demuxer delivers all streams
            // interleaved.
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
        return false;
    }

    // The stream's own first timestamp in seconds, 0 when unknown. FrameTime subtracts it and Seek
    // adds it back: with a time base of 1/1000 and a start of 500, a frame stamped 1500 is at 1.0
    // second.
    double StartTime() const
    {
        const AVStream* s = format->streams[stream];
        return s->start_time == AV_NOPTS_VALUE ? 0.0 : s->start_time * av_q2d(s->time_base);
    }

    // Seconds from the stream's start; nan when the frame carries no time.
    double FrameTime(const AVFrame* frame) const
    {
        const int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            return std::nan("");
        return pts * av_q2d(format->streams[stream]->time_base) - StartTime();
    }

    // Takes seconds from the stream's start and lands on a key frame at or before them, so the
    // next decoded frames may be earlier than asked and the caller has to pass over them.
    void Seek(double seconds)
    {
        const AVStream* s = format->streams[stream];
        const int64_t target = static_cast<int64_t>((seconds + StartTime()) / av_q2d(s->time_base));
        if (av_seek_frame(format, stream, target, AVSEEK_FLAG_BACKWARD) >= 0) {
            // Frames buffered from the old position must go, and clearing both flags lets Decode
            // run again after it had reached the end. A failed seek leaves the decoder and the
            // flags as they were.
            avcodec_flush_buffers(codec);
            inputDone = decoderDone = false;
        }
    }
};

}  // namespace

// --- VideoFrameReader ---

struct VideoFrameReader::State {
    Demuxed input;
    // `current` is the picture being shown and `next` the one decoded ahead of it; they are
    // swapped rather than copied when the reader steps forward.
    AVFrame* current = av_frame_alloc();
    AVFrame* next = av_frame_alloc();
    AVFrame* converted = av_frame_alloc();
    // The picture scaled to its place before it is turned, and the frame it is placed on when the asked
    // format is not packed RGB.
    AVFrame* scaled = av_frame_alloc();
    AVFrame* canvas = av_frame_alloc();
    SwsContext* scaler = nullptr;
    SwsContext* converter = nullptr;
    int orientation = qnimage::kOrientationUpright;
    double currentTime = 0;
    double nextTime = 0;
    bool hasCurrent = false;
    bool hasNext = false;
    bool ended = false;
    // Seconds per picture, used to time frames that carry no timestamp; this default is 25
    // pictures per second.
    double frameStep = 0.04;
    // What `converted` holds: the decoded picture number and the asked size and format.
    uint64_t pictureNumber = 0;
    // Zero matches no shown picture, because pictureNumber is at least 1 by the time FrameAt
    // compares the two.
    uint64_t convertedNumber = 0;
    int convertedWidth = 0, convertedHeight = 0, convertedFormat = -1;
    Rgb convertedBackground;

    ~State()
    {
        sws_freeContext(scaler);
        sws_freeContext(converter);
        av_frame_free(&current);
        av_frame_free(&next);
        av_frame_free(&converted);
        av_frame_free(&scaled);
        av_frame_free(&canvas);
    }

    // The frame at the size and format, its buffer kept while they stay the same.
    static bool Shape(AVFrame* frame, int width, int height, int format)
    {
        // A new frame has no data, so it falls through to the allocation even if its other fields
        // should match.
        if (frame->width == width && frame->height == height && frame->format == format && frame->data[0])
            return true;
        av_frame_unref(frame);
        frame->width = width;
        frame->height = height;
        frame->format = format;
        return av_frame_get_buffer(frame, 0) >= 0;
    }

    // The current picture turned upright and fitted into width x height with its shape kept, centred on
    // the background, in pixelFormat, into `converted`.
    bool Place(int width, int height, int pixelFormat, Rgb background);

    // Decodes one picture into `next` and works out its time; `current` stays untouched. After the
    // end it keeps returning false until Restart clears `ended`.
    bool LoadNext()
    {
        if (ended)
            return false;
        if (!input.Decode(next)) {
            ended = true;
            return false;
        }
        double time = input.FrameTime(next);
        // A frame without a time follows the current one by a step: after 2.00 with a step of 0.04
        // it is placed at 2.04.
        if (std::isnan(time))
            time = hasCurrent ? currentTime + frameStep : 0;
        nextTime = time;
        hasNext = true;
        return true;
    }

    // Forgets both pictures so that FrameAt loads anew from the seek position. pictureNumber is
    // left to count on, so a converted picture from before the jump cannot be mistaken for a later
    // one.
    void Restart(double time)
    {
        if (time > 0)
            input.Seek(time);
        else
            input.Seek(0);
        hasCurrent = hasNext = ended = false;
    }
};

VideoFrameReader::VideoFrameReader(const TimelineSource& source)
    : VideoFrameReader(source.still ? std::string() : source.mediaName, source.orientation, source.still)
{
}

// A still is copied into `current` and served by the same FrameAt as a film; otherwise the file is
// opened but no picture is decoded yet.
VideoFrameReader::VideoFrameReader(const std::string& path, int orientation,
                                   const std::shared_ptr<const StillPicture>& still)
    : state(std::make_unique<State>())
{
    state->orientation = orientation;
    if (still) {
        AVFrame* picture = state->current;
        // The pixels are packed RGB without row padding, so a 4 x 2 picture needs at least 24
        // bytes. Checking this first keeps the copy below within the source.
        if (still->width <= 0 || still->height <= 0 ||
            still->rgb.size() < static_cast<size_t>(still->width) * still->height * 3 ||
            !State::Shape(picture, still->width, still->height, AV_PIX_FMT_RGB24))
            throw TimelineError(Failure::MediaUnreadable, "an empty picture");
        // Copied row by row because the frame's linesize may be wider than the picture's three
        // bytes per pixel.
        for (int y = 0; y < still->height; ++y)
            std::memcpy(picture->data[0] + static_cast<size_t>(y) * picture->linesize[0],
                        still->rgb.data() + static_cast<size_t>(y) * still->width * 3, static_cast<size_t>(still->width) * 3);
        state->hasCurrent = true;
        state->ended = true;
        // Number 1 matters for a still, whose input was never opened: FrameAt restarts only above
        // 1 and jumps ahead only at 0, so neither reaches Seek. `ended` likewise keeps LoadNext
        // from decoding.
        state->pictureNumber = 1;
        return;
    }
    if (!state->input.Open(path, AVMEDIA_TYPE_VIDEO))
        throw TimelineError(Failure::MediaUnreadable, "no picture to decode in " + path);
    const AVRational rate = state->input.format->streams[state->input.stream]->avg_frame_rate;
    // An unknown rate of 0/0 keeps the default step. Otherwise the step is the inverse: 50/1 gives
    // 0.02 seconds.
    if (rate.num > 0 && rate.den > 0)
        state->frameStep = av_q2d(av_inv_q(rate));
}

VideoFrameReader::~VideoFrameReader() = default;

const AVFrame* VideoFrameReader::FrameAt(double mediaTime, int width, int height, int pixelFormat, Rgb background)
{
    State& s = *state;
    // Back in time: start again from the key picture before it.
    if (s.hasCurrent && mediaTime + kTimeSlack < s.currentTime && s.pictureNumber > 1)
        s.Restart(mediaTime);
    // A first look deep into a clip jumps there instead of decoding everything before it.
    if (s.pictureNumber == 0 && !s.hasNext && mediaTime > 1.0)
        s.input.Seek(mediaTime);
    // The first picture is taken whatever its time, so a request before it still gets a picture.
    if (!s.hasCurrent) {
        if (!s.hasNext && !s.LoadNext())
            return nullptr;
        std::swap(s.current, s.next);
        s.currentTime = s.nextTime;
        s.hasCurrent = true;
        s.hasNext = false;
        ++s.pictureNumber;
    }
    // Steps forward without converting the pictures it passes. At the end of the stream the loop
    // stops with the last picture still current, which then serves all later times.
    while (true) {
        if (!s.hasNext && !s.LoadNext())
            break;
        if (s.nextTime > mediaTime + kTimeSlack)
            break;
        std::swap(s.current, s.next);
        s.currentTime = s.nextTime;
        s.hasNext = false;
        ++s.pictureNumber;
    }
    // Repeated requests, as when the output has more frames per second than the source, reuse the
    // converted picture as long as size, format and background are the same too.
    if (s.convertedNumber == s.pictureNumber && s.convertedWidth == width && s.convertedHeight == height &&
        s.convertedFormat == pixelFormat && SameColour(s.convertedBackground, background))
        return s.converted;
    if (!s.Place(width, height, pixelFormat, background))
        return nullptr;
    // Recorded only after Place has succeeded, so that the key describes a finished picture.
    s.convertedNumber = s.pictureNumber;
    s.convertedWidth = width;
    s.convertedHeight = height;
    s.convertedFormat = pixelFormat;
    s.convertedBackground = background;
    return s.converted;
}

// An upright picture that fills the frame is scaled straight into the asked format. Any other is
// composed as RGB24 over the background, then converted if another format was asked for.
bool VideoFrameReader::State::Place(int width, int height, int pixelFormat, Rgb background)
{
    const AVFrame* source = current;
    const AVPixelFormat sourceFormat = static_cast<AVPixelFormat>(source->format);
    const AVRational sar = source->sample_aspect_ratio;
    // A sample aspect ratio of 0/1 means unknown and is treated as square pixels.
    const FittedPicture fit = FitPicture(source->width, source->height, sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0, orientation,
                                         width, height);
    const bool upright = orientation == qnimage::kOrientationUpright;
    if (upright && fit.width == width && fit.height == height) {
        // Fills the frame as it is: one pass straight into the asked format.
        scaler = sws_getCachedContext(scaler, source->width, source->height, sourceFormat, width, height,
                                      static_cast<AVPixelFormat>(pixelFormat), SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler || !Shape(converted, width, height, pixelFormat))
            return false;
        sws_scale(scaler, source->data, source->linesize, 0, source->height, converted->data, converted->linesize);
        return true;
    }
    // For RGB24 the composed frame is already the result, which saves the last conversion.
    AVFrame* target = pixelFormat == AV_PIX_FMT_RGB24 ? converted : canvas;
    if (!Shape(target, width, height, AV_PIX_FMT_RGB24))
        return false;
    // The whole frame is painted each time because Shape keeps the buffer; otherwise bars could
    // show remains of the previous picture.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = target->data[0] + static_cast<size_t>(y) * target->linesize[0];
        for (int x = 0; x < width; ++x) {
            row[3 * x] = background.red;
            row[3 * x + 1] = background.green;
            row[3 * x + 2] = background.blue;
        }
    }
    // Byte offset of the fitted picture's top left corner: top 10, left 20 and a linesize of 1920
    // give 10 * 1920 + 20 * 3 = 19260.
    const size_t place = static_cast<size_t>(fit.top) * target->linesize[0] + static_cast<size_t>(fit.left) * 3;
    scaler = sws_getCachedContext(scaler, source->width, source->height, sourceFormat, fit.storedWidth,
                                  fit.storedHeight, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler)
        return false;
    if (upright) {
        // Scales directly into the canvas: the pointer starts at the offset while the stride stays
        // that of the full frame, so each row lands below the last.
        uint8_t* planes[4] = {target->data[0] + place, nullptr, nullptr, nullptr};
        int strides[4] = {target->linesize[0], 0, 0, 0};
        sws_scale(scaler, source->data, source->linesize, 0, source->height, planes, strides);
    } else {
        // Scaled at the size it has before turning, in a frame of its own, as TurnPixels then
        // writes the turned pixels into the canvas.
        if (!Shape(scaled, fit.storedWidth, fit.storedHeight, AV_PIX_FMT_RGB24))
            return false;
        sws_scale(scaler, source->data, source->linesize, 0, source->height, scaled->data, scaled->linesize);
        qnimage::TurnPixels(scaled->data[0], fit.storedWidth, fit.storedHeight, static_cast<size_t>(scaled->linesize[0]),
                            3, orientation, target->data[0] + place, static_cast<size_t>(target->linesize[0]));
    }
    if (target == converted)
        return true;
    // Both sides have the same size and only the format changes, so point sampling is enough.
    converter = sws_getCachedContext(converter, width, height, AV_PIX_FMT_RGB24, width, height,
                                     static_cast<AVPixelFormat>(pixelFormat), SWS_POINT, nullptr, nullptr, nullptr);
    if (!converter || !Shape(converted, width, height, pixelFormat))
        return false;
    sws_scale(converter, canvas->data, canvas->linesize, 0, height, converted->data, converted->linesize);
    return true;
}

// --- AudioSampleReader ---

struct AudioSampleReader::State {
    // Sound flows from `input` through `resampler` into `fifo`. `usable` turns true only once all
    // three are set up, and Read touches them only then.
    Demuxed input;
    bool usable = false;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = av_frame_alloc();
    int sampleRate = 44100;
    int channels = 2;
    double mediaStart = 0;
    bool first = true;
    // Samples per channel, at the output rate, still to be thrown away before the asked start.
    int64_t skip = 0;
    bool ended = false;
    std::vector<float> scratch;

    ~State()
    {
        swr_free(&resampler);
        if (fifo)
            av_audio_fifo_free(fifo);
        av_frame_free(&frame);
    }

    // Decodes one more frame into the FIFO; false at the end.
    bool Fill()
    {
        if (ended)
            return false;
        if (!input.Decode(frame)) {
            // What the resampler still holds.
            Convert(nullptr, 0);
            ended = true;
            return false;
        }
        // A seek usually lands before mediaStart, and the surplus is measured once, on the first
        // frame. With a start of 2.0, a frame at 1.9 and a rate of 44100, 4410 samples are to be
        // skipped.
        if (first) {
            first = false;
            const double time = input.FrameTime(frame);
            if (!std::isnan(time) && time < mediaStart)
                skip = static_cast<int64_t>(std::llround((mediaStart - time) * sampleRate));
        }
        Convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        av_frame_unref(frame);
        return true;
    }

    // Resamples one frame, drops what `skip` still asks for and appends the rest to the FIFO. Null
    // data with 0 samples drains the resampler.
    void Convert(const uint8_t** data, int samples)
    {
        const int room = swr_get_out_samples(resampler, samples);
        if (room <= 0)
            return;
        // One block holds all the channels, `room` floats apart: with room for 1024 samples,
        // channel 1 starts at float 1024. `room` is an upper bound, so fewer samples may be made.
        scratch.resize(static_cast<size_t>(room) * channels);
        std::vector<uint8_t*> planes(static_cast<size_t>(channels));
        for (int c = 0; c < channels; ++c)
            planes[static_cast<size_t>(c)] = reinterpret_cast<uint8_t*>(scratch.data() + static_cast<size_t>(c) * room);
        int made = swr_convert(resampler, planes.data(), room, data, samples);
        if (made <= 0)
            return;
        int offset = 0;
        if (skip > 0) {
            // The skip may span several frames: with 1500 to skip and 1024 made, this call writes
            // nothing and leaves 476; the next 1024 lose those and 548 are written.
            const int dropped = static_cast<int>(std::min<int64_t>(skip, made));
            skip -= dropped;
            offset = dropped;
            made -= dropped;
        }
        if (made <= 0)
            return;
        // The plane pointers count bytes, hence the factor sizeof(float).
        for (int c = 0; c < channels; ++c)
            planes[static_cast<size_t>(c)] += static_cast<size_t>(offset) * sizeof(float);
        av_audio_fifo_write(fifo, reinterpret_cast<void**>(planes.data()), made);
    }
};

// Does not throw when the sound cannot be set up: an early return leaves `usable` false and Read
// then delivers only silence.
AudioSampleReader::AudioSampleReader(const std::string& path, double mediaStart, int sampleRate, int channels)
    : state(std::make_unique<State>())
{
    State& s = *state;
    s.sampleRate = sampleRate;
    s.channels = channels;
    s.mediaStart = mediaStart;
    if (!s.input.Open(path, AVMEDIA_TYPE_AUDIO))
        return;
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels);
    AVChannelLayout inLayout = s.input.codec->ch_layout;
    // A stream that gives only a channel count gets the default layout for that count, so the
    // resampler knows which channel is which; a count of 0 is taken as mono.
    if (inLayout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inLayout, inLayout.nb_channels > 0 ? inLayout.nb_channels : 1);
    if (swr_alloc_set_opts2(&s.resampler, &outLayout, AV_SAMPLE_FMT_FLTP, sampleRate, &inLayout,
                            s.input.codec->sample_fmt, s.input.codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(s.resampler) < 0)
        return;
    // 4096 is only the starting capacity, since av_audio_fifo_write enlarges the FIFO when needed.
    s.fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, 4096);
    if (!s.fifo)
        return;
    if (mediaStart > 0)
        s.input.Seek(mediaStart);
    s.usable = true;
}

AudioSampleReader::~AudioSampleReader() = default;

void AudioSampleReader::Read(float* const* planes, int offset, int count)
{
    State& s = *state;
    int done = 0;
    if (s.usable) {
        // Decodes until the request can be met or the sound ends. One pass may add nothing, for
        // instance while samples are being skipped. What exceeds `count` stays in the FIFO for the
        // next call.
        while (av_audio_fifo_size(s.fifo) < count && s.Fill()) {
        }
        std::vector<void*> targets(static_cast<size_t>(s.channels));
        for (int c = 0; c < s.channels; ++c)
            targets[static_cast<size_t>(c)] = planes[c] + offset;
        // A negative result is an error and counts as no samples read.
        done = std::max(0, av_audio_fifo_read(s.fifo, targets.data(), count));
    }
    // Fills what is missing: if 1024 samples are asked for and 600 remain, the last 424 of each
    // channel become zero.
    for (int c = 0; c < s.channels; ++c)
        std::fill(planes[c] + offset + done, planes[c] + offset + count, 0.0f);
}

}  // namespace qntimeline
