#include "qxm/ID_Media/MediaProbe.h"

#include "qxm/ID_Media/MediaFormats.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

namespace orquil::qxm::media {

namespace {

std::uint32_t Le32(const unsigned char* bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::uint16_t Le16(const unsigned char* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::u16string TextOf(const QMediaMetaData& data, QMediaMetaData::Key key)
{
    const QVariant value = data.value(key);
    const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(u"; ")
                                                                  : value.toString();
    return text.toStdU16String();
}

/// Loads the file in a player of this thread's own and waits for it within the limit.
std::optional<MediaFacts> AskPlayer(const QString& path, std::chrono::milliseconds limit)
{
    QMediaPlayer player;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::InvalidMedia)
            loop.quit();
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
    player.setSource(QUrl::fromLocalFile(path));
    if (player.mediaStatus() != QMediaPlayer::LoadedMedia && player.error() == QMediaPlayer::NoError) {
        timer.start(static_cast<int>(limit.count()));
        loop.exec();
    }
    if (player.mediaStatus() != QMediaPlayer::LoadedMedia)
        return std::nullopt;
    const QMediaMetaData data = player.metaData();
    MediaFacts facts;
    if (player.duration() > 0)
        facts.lengthSeconds = static_cast<double>(player.duration()) / 1000.0;
    if (const QVariant rate = data.value(QMediaMetaData::VideoFrameRate); rate.isValid() && rate.toDouble() > 0)
        facts.frameRate = rate.toDouble();
    facts.artist = TextOf(data, QMediaMetaData::ContributingArtist);
    if (facts.artist.empty())
        facts.artist = TextOf(data, QMediaMetaData::AlbumArtist);
    facts.title = TextOf(data, QMediaMetaData::Title);
    facts.album = TextOf(data, QMediaMetaData::AlbumTitle);
    facts.comment = TextOf(data, QMediaMetaData::Comment);
    return facts;
}

} // namespace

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
            file.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
            continue;
        }
        if (std::memcmp(chunk, "data", 4) == 0) {
            // A cut-off file plays only the samples it holds.
            const std::streamoff at = file.tellg();
            file.seekg(0, std::ios::end);
            const std::streamoff left = file.tellg() - at;
            file.seekg(at);
            dataSize = static_cast<std::uint32_t>(std::min<std::streamoff>(size, std::max<std::streamoff>(left, 0)));
        }
        file.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
    }
    if (!facts || *facts->channels == 0 || *facts->sampleRate == 0)
        return std::nullopt;
    if (dataSize && byteRate != 0)
        facts->lengthSeconds = static_cast<double>(*dataSize) / byteRate;
    return facts;
}

std::optional<MediaFacts> ProbeMedia(const std::u16string& path, std::chrono::milliseconds limit)
{
    const QString name = QString::fromStdU16String(path);
    std::optional<MediaFacts> wave = ReadWaveFacts(name.toStdString());
    if (wave || QCoreApplication::instance() == nullptr)
        return wave;
    // The backend's loading needs an event loop; a thread of its own keeps the caller's loop out
    // of it, and the limit ends the wait for a backend that never answers.
    std::optional<MediaFacts> facts;
    std::unique_ptr<QThread> probe(QThread::create([&] { facts = AskPlayer(name, limit); }));
    probe->start();
    probe->wait();
    return facts;
}

} // namespace orquil::qxm::media
