/*
 * Gathers length, format and tag facts for one media file, trying the cheap way first. ProbeMedia
 * lets ReadWaveFacts parse the RIFF chunks, and turns to the media module only when that gives
 * nothing and a Qt application exists. OpenMediaModule tells the loader where the module lies,
 * once per process and before the first open through it. Facts that a source does not supply stay
 * empty rather than zero.
 */
#include "qxm/ID_Media/MediaProbe.h"

#include "qxm/ID_Media/MediaFormats.h"

#include "platform/sound/MediaLibrary.h"

#include <QCoreApplication>
#include <QString>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace orquil::qxm::media {

namespace {

std::uint32_t Le32(const unsigned char* bytes)
{
    // The top byte is widened to unsigned before the shift, as 0x80 or more would otherwise reach
    // the sign bit of an int.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::uint16_t Le16(const unsigned char* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

/// Where the module is: the plug-in sits in PlugIns/ beside the program, which has the module.
std::u16string ModuleBesidePlugIns()
{
    // The address of this very function makes dladdr report the plug-in's own library file, not
    // the program's.
    Dl_info self{};
    if (::dladdr(reinterpret_cast<const void*>(&ModuleBesidePlugIns), &self) == 0 || self.dli_fname == nullptr)
        return {};
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(self.dli_fname, error);
    if (error)
        return {};
    return (file.parent_path().parent_path() / orquil::media::kMediaLibraryModuleName).u16string();
}

} // namespace

// Length stays empty when no data chunk is found or the byte rate is zero; otherwise 352800 data
// bytes at 176400 bytes per second give 2.0 seconds.
std::optional<MediaFacts> ReadWaveFacts(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char head[12];
    if (!file.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::optional<MediaFacts> facts;
    std::uint32_t byteRate = 0;
    std::optional<std::uint32_t> dataSize;
    unsigned char chunk[8];
    // Chunks may come in any order; walk them until both are seen or the file ends.
    while ((!facts || !dataSize) && file.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
        const std::uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !facts) {
            if (size < 16)
                return std::nullopt;
            unsigned char format[16];
            if (!file.read(reinterpret_cast<char*>(format), sizeof format))
                return std::nullopt;
            facts.emplace();
            facts->channels = Le16(format + 2);
            facts->sampleRate = Le32(format + 4);
            byteRate = Le32(format + 8);
            facts->bitsPerSample = Le16(format + 14);
            // Sixteen bytes are already read, so only the rest is skipped, plus the pad byte of an
            // odd chunk: size 18 skips 2, size 17 skips 1 + 1.
            file.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
            continue;
        }
        if (std::memcmp(chunk, "data", 4) == 0) {
            // A cut-off file plays only the samples it holds.
            const std::streamoff at = file.tellg();
            file.seekg(0, std::ios::end);
            const std::streamoff left = file.tellg() - at;
            file.seekg(at);
            // A header that claims 1000 bytes with 600 left in the file counts as 600.
            dataSize = static_cast<std::uint32_t>(std::min<std::streamoff>(size, std::max<std::streamoff>(left, 0)));
        }
        // This may land beyond the end of a cut-off file; the next chunk read then fails and ends
        // the walk.
        file.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
    }
    // No result here also sends ProbeMedia on to the module.
    if (!facts || *facts->channels == 0 || *facts->sampleRate == 0)
        return std::nullopt;
    if (dataSize && byteRate != 0)
        facts->lengthSeconds = static_cast<double>(*dataSize) / byteRate;
    return facts;
}

orquil::media::IMediaLibrary* OpenMediaModule(std::u16string& error)
{
    static std::once_flag placed;
    std::call_once(placed, [] {
        // Empty when the loader cannot tell: beside the program, the same folder when installed.
        orquil::media::SetMediaLibraryModule(ModuleBesidePlugIns());
    });
    return orquil::media::OpenMediaLibrary(error);
}

std::optional<MediaFacts> ProbeMedia(const std::u16string& path, std::chrono::milliseconds limit,
                                     std::u16string& moduleError)
{
    const QString name = QString::fromStdU16String(path);
    std::optional<MediaFacts> wave = ReadWaveFacts(name.toStdString());
    // Without an application object the module is not tried, and moduleError stays as the caller
    // passed it.
    if (wave || QCoreApplication::instance() == nullptr)
        return wave;
    orquil::media::IMediaLibrary* library = OpenMediaModule(moduleError);
    if (library == nullptr)
        return std::nullopt;
    const std::optional<orquil::media::MediaTags> tags = library->Probe(path, limit);
    if (!tags)
        return std::nullopt;
    // Channels, sample rate and bits stay empty on this route; a duration of 1500 ms becomes 1.5
    // seconds, and zero or less leaves the length empty.
    MediaFacts facts;
    if (tags->durationMs > 0)
        facts.lengthSeconds = static_cast<double>(tags->durationMs) / 1000.0;
    if (tags->frameRate > 0)
        facts.frameRate = tags->frameRate;
    facts.artist = tags->artist;
    facts.title = tags->title;
    facts.album = tags->album;
    facts.comment = tags->comment;
    return facts;
}

} // namespace orquil::qxm::media
