// A timeline of media sources for the movie maker: groups (one per media kind), each holding tracks,
// each holding sources placed at a timeline span and showing a span of their media file. It is only a
// description; the render engine and the preview engine read it.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <deque>
#include <vector>

namespace qntimeline {

enum class MediaKind { Video, Audio };

// Why a timeline operation failed.
enum class Failure {
    MediaUnreadable,    // a source file cannot be opened or has no stream to decode
    OutputFile,         // the output file cannot be made
    CompressorMissing,  // no compressor of that friendly name in its category
    Encoding,           // decoding, encoding or writing failed while running
    Cancelled,          // the caller asked the render to stop
};

class TimelineError : public std::runtime_error
{
public:
    TimelineError(Failure failure, const std::string& detail) : std::runtime_error(detail), failure(failure) {}
    Failure failure;
};

// A picture the caller drew itself, shown in place of a file: packed RGB, width x height.
struct StillPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Times in seconds.
struct TimelineSource {
    std::string mediaName;
    double timelineStart = 0;
    double timelineStop = 0;
    double mediaStart = 0;
    double mediaStop = 0;
    // How the file's pixels turn to stand upright (an Exif Orientation value, 1 for as stored).
    int orientation = 1;
    // When set, the source shows this picture and its file is never opened.
    std::shared_ptr<const StillPicture> still;
};

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

struct TimelineTrack {
    // Sources may be shared by tracks of both groups.
    std::vector<std::shared_ptr<const TimelineSource>> sources;
};

struct TimelineGroup {
    explicit TimelineGroup(MediaKind kind) : kind(kind) {}
    // A new track after the others.
    TimelineTrack& InsertTrack();

    MediaKind kind;
    std::vector<TimelineTrack> tracks;
};

class Timeline
{
public:
    TimelineGroup& AddGroup(MediaKind kind);
    // The first group of that kind, or none.
    const TimelineGroup* FindGroup(MediaKind kind) const;
    // The latest stop of any source.
    double Duration() const;

    // A deque: groups handed out stay where they are when more are added.
    std::deque<TimelineGroup> groups;
    // What shows around a picture whose shape differs from the frame's.
    Rgb background;
};

// What the media detector reports of a file: the length of stream 0 and the number of audio and video
// streams.
struct MediaInfo {
    double streamLength = 0;
    int outputStreams = 0;
};

// Throws TimelineError(MediaUnreadable) when the file cannot be opened or decoded.
MediaInfo DetectMedia(const std::string& path);

}  // namespace qntimeline
