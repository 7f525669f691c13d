/*
 * Takes one picture out of a video file with FFmpeg and reports the clip's length, picture size,
 * frame rate and stream count. GrabVideoFrame opens the file and decoder, settles the duration,
 * then decodes from the start or seeks and decodes from there, and CopyPicture turns the result
 * into an RGB image. The FFmpeg objects belong to one GrabState per call, whose destructor frees
 * them on every return path. Calls share only the codec lock.
 */
#include "library/GrabVideoFrame.h"

#include <mutex>
#include <wx/filename.h>
#include <wx/image.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/macros.h>
#include <libavutil/mem.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

// Decoder opening and closing must not overlap between the GUI thread's snapshots and the workers' grabs.
std::mutex& CodecLock()
{
    // A local static is built on first use, and the language makes that safe when several threads
    // arrive together.
    static std::mutex lock;
    return lock;
}

// These limits keep a damaged or oddly interleaved file from being read to its end. A plain grab
// after a seek reads at most 20 times 250, that is 5000 packets.
constexpr int maxPacketsAfterSeek = 20;
constexpr int maxReadsPerPacket = 250;
constexpr int maxPacketsFromStart = 1000;

// The members start null, so the destructor copes with a state that was only partly set up when
// GrabVideoFrame returned early.
struct GrabState {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;

    ~GrabState()
    {
        av_packet_free(&packet);
        av_frame_free(&picture);
        if (codec) {
            std::lock_guard<std::mutex> guard(CodecLock());
            avcodec_free_context(&codec);
        }
        if (format)
            avformat_close_input(&format);
    }

    // Next packet of the video stream; false at the end of the file, on a read error or when 250 packets
    // of other streams came first.
    bool ReadStreamPacket()
    {
        for (int reads = 0; reads < maxReadsPerPacket; ++reads) {
            // av_read_frame overwrites the packet without releasing it, so the old data has to be
            // dropped before each read.
            av_packet_unref(packet);
            if (av_read_frame(format, packet) < 0)
                return false;
            if (packet->stream_index == stream)
                return true;
        }
        av_packet_unref(packet);
        return false;
    }

    // 1 a picture came out, 0 none yet, -1 the decoder refused the packet.
    int Decode(const AVPacket* input)
    {
        // A null packet tells the decoder that the stream has ended. EAGAIN and EOF are not
        // refusals here, as a finished picture may still be waiting to be fetched.
        int sent = avcodec_send_packet(codec, input);
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF)
            return -1;
        int received = avcodec_receive_frame(codec, picture);
        if (received == 0)
            return 1;
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return 0;
        return -1;
    }

    // The decoder may hold back pictures until it sees the end of the stream.
    bool Drain() { return Decode(nullptr) == 1; }

    // Used from the start of the file. Packets of other streams are skipped without counting,
    // while a packet the decoder refuses counts like one that gave no picture. Only a true end of
    // file drains the decoder; a read error fails.
    bool DecodeNextPicture()
    {
        int withoutPicture = 0;
        while (true) {
            av_packet_unref(packet);
            int read = av_read_frame(format, packet);
            if (read == AVERROR_EOF)
                return Drain();
            if (read < 0)
                return false;
            if (packet->stream_index != stream)
                continue;
            int result = Decode(packet);
            if (result == 1)
                return true;
            if (++withoutPicture >= maxPacketsFromStart)
                return false;
        }
    }

    // From a seek on: the last picture that starts at or before the target (stream time base), the one a
    // player paused there shows; the first picture when all start later.
    bool DecodeUpTo(int64_t target)
    {
        AVFrame* kept = av_frame_alloc();
        if (!kept)
            return false;
        bool have = false;
        bool done = false;
        // kept holds the best picture so far. With a target of 100 and pictures at 0, 40, 80 and
        // 120, the first three replace each other, and 120 ends the search with 80 kept. If 120
        // comes first, it is kept and ends the search. A picture without a timestamp also ends it,
        // since it cannot be compared.
        const auto take = [&]() {
            const int64_t start = picture->best_effort_timestamp;
            if (start != AV_NOPTS_VALUE && start > target && have) {
                done = true;
                return;
            }
            // av_frame_move_ref overwrites its destination without releasing it, so the older
            // picture must be dropped first or it would leak.
            av_frame_unref(kept);
            av_frame_move_ref(kept, picture);
            have = true;
            done = start == AV_NOPTS_VALUE || start >= target;
        };
        for (int packets = 0; packets < maxPacketsFromStart && !done; ++packets) {
            const bool read = ReadStreamPacket();
            int result = Decode(read ? packet : nullptr);
            // A refused key packet ends the search because the pictures after it build on it;
            // other refused packets are passed over.
            if (result < 0 && read && (packet->flags & AV_PKT_FLAG_KEY))
                break;
            // One packet, or the drain at the end, can release several pictures, so they are
            // fetched until none is left or the target is reached.
            while (result == 1 && !done) {
                take();
                result = avcodec_receive_frame(codec, picture) == 0 ? 1 : 0;
            }
            if (!read)
                break;
        }
        if (have) {
            // picture may still hold the one beyond the target; it is released before the kept one
            // takes its place.
            av_frame_unref(picture);
            av_frame_move_ref(picture, kept);
        }
        av_frame_free(&kept);
        return have;
    }

    // Settles for the first picture after the seek, which is quicker than DecodeUpTo but may lie
    // before the wanted position.
    bool DecodeAfterSeek()
    {
        for (int i = 0; i < maxPacketsAfterSeek; ++i) {
            if (!ReadStreamPacket())
                return Drain();
            int result = Decode(packet);
            if (result == 1)
                return true;
            if (result < 0 && (packet->flags & AV_PKT_FLAG_KEY))
                return false;
        }
        return false;
    }
};

bool CopyPicture(const AVFrame* picture, wxImage& image)
{
    const int width = picture->width;
    const int height = picture->height;
    if (width <= 0 || height <= 0)
        return false;
    SwsContext* scaler = sws_getContext(width, height, static_cast<AVPixelFormat>(picture->format), width, height,
                                        AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler)
        return false;
    // The scaler's vector code writes whole blocks of pixels: past the end of a row whose width is not a
    // multiple of the block (24 bytes past the picture for 200 pixels). Rows of a vector-aligned stride and
    // a spare row take what it writes beyond the picture.
    const int stride = FFALIGN(width * 3, 64);
    uint8_t* rgb[4] = {static_cast<uint8_t*>(av_malloc(static_cast<size_t>(stride) * (height + 1))), nullptr,
                       nullptr, nullptr};
    int lineSize[4] = {stride, 0, 0, 0};
    bool ok = rgb[0] != nullptr;
    if (ok)
        ok = sws_scale(scaler, picture->data, picture->linesize, 0, height, rgb, lineSize) == height;
    if (ok) {
        image.Create(width, height, false);
        unsigned char* target = image.GetData();
        // wxImage keeps its rows without padding, so they are copied singly: at a width of 200,
        // 600 bytes out of each 640.
        for (int y = 0; y < height; ++y)
            memcpy(target + static_cast<size_t>(y) * width * 3, rgb[0] + static_cast<size_t>(y) * lineSize[0],
                   static_cast<size_t>(width) * 3);
    }
    av_freep(&rgb[0]);
    sws_freeContext(scaler);
    return ok;
}

}  // namespace

double EstimateVideoDuration(long long fileSize, long long bitRate)
{
    // Whole-number division turns a bit rate below 8 into 0, which the next test catches before it
    // is used as a divisor. For 10,000,000 bytes at 8,000,000 bits per second the result is 9
    // seconds; -1 means no estimate.
    const long long bytesPerSecond = bitRate / 8;
    if (bitRate <= 0 || fileSize <= 0 || bytesPerSecond <= 0)
        return -1;
    return fileSize * 0.9 / bytesPerSecond;
}

// position is in milliseconds: 0 takes the first picture and -1 the middle of the clip. image,
// duration, size and frameRate are written only on success, but streamCount is already set once
// the streams are known, even if a later step fails.
bool GrabVideoFrame(const wxString& path, wxImage& image, int& duration, wxSize& size, double& frameRate,
                    int& streamCount, long position, bool exactFrame)
{
    if (!wxFileName::FileExists(path))
        return false;

    GrabState state;
    if (avformat_open_input(&state.format, path.utf8_str(), nullptr, nullptr) < 0)
        return false;
    state.format->flags |= AVFMT_FLAG_GENPTS;
    if (avformat_find_stream_info(state.format, nullptr) < 0)
        return false;
    streamCount = static_cast<int>(state.format->nb_streams);

    for (unsigned i = 0; i < state.format->nb_streams; ++i) {
        if (state.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            state.stream = static_cast<int>(i);
            break;
        }
    }
    if (state.stream < 0)
        return false;
    AVStream* stream = state.format->streams[state.stream];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return false;
    {
        // The guard's scope ends before state is destroyed, even on the returns inside it. That
        // matters because the destructor takes the same lock, which cannot be locked twice by one
        // thread.
        std::lock_guard<std::mutex> guard(CodecLock());
        state.codec = avcodec_alloc_context3(decoder);
        if (!state.codec)
            return false;
        // Frame threads would hold pictures back past the 20-packet budget.
        state.codec->thread_count = 1;
        if (avcodec_parameters_to_context(state.codec, stream->codecpar) < 0 ||
            avcodec_open2(state.codec, decoder, nullptr) < 0)
            return false;
    }
    state.picture = av_frame_alloc();
    state.packet = av_packet_alloc();
    if (!state.picture || !state.packet)
        return false;

    double seconds = 0;
    if (state.format->duration != AV_NOPTS_VALUE && state.format->duration > 0)
        seconds = state.format->duration / 1000000.0;
    // Without a duration in the container it is estimated from file size and bit rate. If that
    // fails too, the grab fails, even for position 0.
    if (seconds <= 0) {
        long long fileSize = state.format->pb ? avio_size(state.format->pb) : -1;
        long long bitRate = stream->codecpar->bit_rate > 0 ? stream->codecpar->bit_rate : state.codec->bit_rate;
        seconds = EstimateVideoDuration(fileSize, bitRate);
    }
    if (seconds <= 0)
        return false;
    const int wholeSeconds = static_cast<int>(seconds);

    if (position == -1)
        position = static_cast<long>(seconds * 1000 * 0.5);

    bool decoded = false;
    if (position == 0) {
        decoded = state.DecodeNextPicture();
    } else {
        // The position counts from the clip's own start, which some containers place after 0.
        double start = 0;
        if (state.format->start_time != AV_NOPTS_VALUE && state.format->start_time > 0)
            start = state.format->start_time / 1000000.0;
        // The seek target is in microseconds: position 6000 in a clip starting at 1.4 seconds
        // gives 7,400,000.
        const int64_t target = static_cast<int64_t>((position / 1000.0 + start) * 1000000.0);
        int sought = av_seek_frame(state.format, -1, target, AVSEEK_FLAG_BACKWARD);
        if (sought < 0)
            return false;
        // The seek moves only the reader, so the decoder must forget what it held from before. The
        // backward flag asks for a key picture at or before the target, from which decoding can
        // start.
        avcodec_flush_buffers(state.codec);
        // Picture times count in the stream's own unit, so the target is converted: 7,400,000
        // microseconds become 666,000 at 1/90000 second.
        if (exactFrame)
            decoded = state.DecodeUpTo(av_rescale_q(target, AV_TIME_BASE_Q, stream->time_base));
        else
            decoded = state.DecodeAfterSeek();
    }
    if (!decoded)
        return false;

    wxImage frame;
    if (!CopyPicture(state.picture, frame))
        return false;
    avcodec_flush_buffers(state.codec);

    image = frame;
    duration = wholeSeconds;
    size = wxSize(frame.GetWidth(), frame.GetHeight());
    // A zero denominator would make the division meaningless, so the rate is then given as 0.
    frameRate = stream->r_frame_rate.den ? av_q2d(stream->r_frame_rate) : 0.0;
    return true;
}

// The level applies to FFmpeg logging in the whole process, not just to grabs made here.
void LimitVideoDecoderMessagesToErrors() { av_log_set_level(AV_LOG_ERROR); }
