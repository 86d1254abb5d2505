#pragma once
// The audio and video formats the media decoder declares, and the file kind of a path.

#include <cstdint>
#include <string_view>

namespace orquil::qxm::media {

// Format flags the host reads: a view window, a video, a sound.
inline constexpr std::uint32_t kFormatHasView = 0x2;
inline constexpr std::uint32_t kFormatVideo = 0x4;
inline constexpr std::uint32_t kFormatAudio = 0x8;

struct MediaFormat {
    const char* letters;     ///< the format id's letters
    const char* description;
    const char* shortName;
    const char* extensions;  ///< zero-separated, ended by an empty one
    std::uint32_t flags;
};

inline constexpr MediaFormat kMediaFormats[] = {
    {"WAV", "WAV Audio", "WAV", "wav\0wave\0", kFormatHasView | kFormatAudio},
    {"MP3", "MP3 Audio", "MP3", "mp3\0", kFormatHasView | kFormatAudio},
    {"OGA", "Ogg Vorbis Audio", "OGG", "ogg\0oga\0", kFormatHasView | kFormatAudio},
    {"OPUS", "Opus Audio", "OPUS", "opus\0", kFormatHasView | kFormatAudio},
    {"FLAC", "FLAC Audio", "FLAC", "flac\0", kFormatHasView | kFormatAudio},
    {"M4A", "MPEG-4 Audio", "M4A", "m4a\0", kFormatHasView | kFormatAudio},
    {"MP4", "MPEG-4 Video", "MP4", "mp4\0m4v\0", kFormatHasView | kFormatVideo},
    {"MOV", "QuickTime Video", "MOV", "mov\0", kFormatHasView | kFormatVideo},
    {"MKV", "Matroska Video", "MKV", "mkv\0", kFormatHasView | kFormatVideo},
    {"AVI", "AVI Video", "AVI", "avi\0", kFormatHasView | kFormatVideo},
    {"WEBM", "WebM Video", "WEBM", "webm\0", kFormatHasView | kFormatVideo},
};

/// The format whose extension list holds the path's extension (ignoring case), or null.
const MediaFormat* FormatOfPath(std::u16string_view path);

} // namespace orquil::qxm::media
