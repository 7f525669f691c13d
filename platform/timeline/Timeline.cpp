/*
 * Builds and searches the timeline description that the engines read, and probes a media file for
 * its length and streams. Groups own tracks by value, while tracks share their sources.
 */
#include "platform/timeline/Timeline.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace qntimeline {

// The reference points into a vector: a further InsertTrack on this group may move the tracks and
// leave it dangling.
TimelineTrack& TimelineGroup::InsertTrack()
{
    tracks.emplace_back();
    return tracks.back();
}

TimelineGroup& Timeline::AddGroup(MediaKind kind)
{
    groups.emplace_back(kind);
    return groups.back();
}

const TimelineGroup* Timeline::FindGroup(MediaKind kind) const
{
    for (const TimelineGroup& group : groups)
        if (group.kind == kind)
            return &group;
    return nullptr;
}

double Timeline::Duration() const
{
    // Stays 0 for a timeline without sources. Tracks ending at 4 and 7.5 give 7.5.
    double end = 0;
    for (const TimelineGroup& group : groups)
        for (const TimelineTrack& track : group.tracks)
            for (const auto& source : track.sources)
                end = std::max(end, source->timelineStop);
    return end;
}

MediaInfo DetectMedia(const std::string& path)
{
    AVFormatContext* format = nullptr;
    if (path.empty() || avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        throw TimelineError(Failure::MediaUnreadable, "cannot open " + path);
    MediaInfo info;
    bool decodable = false;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams > 0) {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVCodecParameters* parameters = format->streams[i]->codecpar;
            if (parameters->codec_type != AVMEDIA_TYPE_VIDEO && parameters->codec_type != AVMEDIA_TYPE_AUDIO)
                continue;
            // Counted even without a decoder; a single decodable stream is enough to accept the
            // file.
            ++info.outputStreams;
            if (avcodec_find_decoder(parameters->codec_id))
                decodable = true;
        }
        // Durations come in the stream's own ticks: 250 at 1/25 make 10 seconds. Failing that, the
        // container's duration is used, and if neither is known the length stays 0.
        const AVStream* first = format->streams[0];
        if (first->duration != AV_NOPTS_VALUE && first->duration > 0)
            info.streamLength = first->duration * av_q2d(first->time_base);
        else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            info.streamLength = format->duration / static_cast<double>(AV_TIME_BASE);
    }
    // Closed before the throw, so both ways out release the file.
    avformat_close_input(&format);
    if (!decodable)
        throw TimelineError(Failure::MediaUnreadable, "no stream to decode in " + path);
    return info;
}

}  // namespace qntimeline
