/*
 * Opens a media file with FFmpeg and reads its stream information, without decoding it for
 * playback, to decide whether it can be played.
 */
#include "views/PlayableMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

bool IsPlayableMedia(const wxString& path)
{
    AVFormatContext* format = nullptr;
    // On failure FFmpeg frees the context itself, so only the path after a successful open needs
    // avformat_close_input.
    if (avformat_open_input(&format, path.utf8_str(), nullptr, nullptr) < 0)
        return false;
    bool playable = false;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        for (unsigned i = 0; i < format->nb_streams && !playable; ++i) {
            const AVCodecParameters* codec = format->streams[i]->codecpar;
            const bool media = codec->codec_type == AVMEDIA_TYPE_VIDEO || codec->codec_type == AVMEDIA_TYPE_AUDIO;
            playable = media && avcodec_find_decoder(codec->codec_id) != nullptr;
        }
    }
    avformat_close_input(&format);
    return playable;
}
