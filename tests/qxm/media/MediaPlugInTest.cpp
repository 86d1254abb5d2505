// The media decoder loaded by the plug-in manager as the program loads it: its formats, the
// media fields of sox-made sounds, and the view it makes for the plug-in view.

#include "viewer/panes/CPlugInView.h"

#include "filemodel/CAsset.h"
#include "imageio/Image.h"
#include "imaging/CDIBFactory.h"
#include "metadata/MediaMetadata.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "core/RegistrySettings.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/PlugInManager.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QMediaPlayer>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kOptionsKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";
constexpr char16_t kMediaPlugInKey[] = u"Software\\ZEL Systems\\Orquil Vantor 7\\PlugIns\\ID_Media2";

DirEntryRefCountPtr EntryOf(const fs::path& path)
{
    return MakeDirEntry(std::make_shared<CAsset>(orquil::text::Utf8ToUtf16(path.string()), DirEntryRefCountPtr(),
                                                 DirEntryRefCountPtr(), nullptr, false, false),
                        DirEntryRefCountPtr(), nullptr);
}

class MediaPlugIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        CDIBFactory::CreateInstance();
        const fs::path plugIns = m_program.path() / "PlugIns";
        fs::create_directories(plugIns);
        fs::copy_file(MEDIA_PLUGIN_PATH, plugIns / "ID_Media.qxm");
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = orquil::text::Utf8ToUtf16(m_program.path().string());
        ThePlugInManager().Init(startup);
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER);
    }
    void TearDown() override { ThePlugInManager().Shutdown(); }

    /// A sound made by sox, or an empty path when sox cannot make it.
    fs::path Sox(const std::string& name, const std::vector<std::string>& format, const std::string& seconds)
    {
        const fs::path path = m_files.path() / name;
        std::vector<std::string> argv{"/usr/bin/sox", "-q", "-n"};
        argv.insert(argv.end(), format.begin(), format.end());
        argv.insert(argv.end(), {path.string(), "synth", seconds, "sine", "440"});
        int status = -1;
        RunProgram(argv, &status);
        return status == 0 && fs::exists(path) ? path : fs::path();
    }

    ScopedTempDir m_program;
    ScopedTempDir m_files;
};

TEST_F(MediaPlugIn, DeclaresViewableSoundsAndVideos)
{
    struct Case {
        const char16_t* extension;
        std::uint32_t kind; // 0x8 sound, 0x4 video
    };
    const Case cases[] = {{u"wav", 0x8}, {u"mp3", 0x8}, {u"ogg", 0x8}, {u"opus", 0x8}, {u"flac", 0x8},
                          {u"m4a", 0x8}, {u"mp4", 0x4}, {u"mov", 0x4}, {u"mkv", 0x4}, {u"avi", 0x4},
                          {u"webm", 0x4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.extension));
        int index = -1;
        ID_PlugIn* decoder = ThePlugInManager().FindDecoderByExtension(c.extension, &index);
        ASSERT_NE(decoder, nullptr);
        ASSERT_NE(decoder->GetInfo(), nullptr);
        ASSERT_GE(index, 0);
        EXPECT_EQ(decoder->GetInfo()->Format(static_cast<std::size_t>(index)).info.flags & 0xE, 0x2u | c.kind);
    }
}

TEST_F(MediaPlugIn, SoundsGiveTheirLengthRateChannelsAndBits)
{
    struct Case {
        const char* name;
        std::vector<std::string> format;
        const char* seconds;
        double length;
        int channels;
        int rate;
        int bits;
    };
    const std::vector<Case> cases = {
        {"mono8k.wav", {"-r", "8000", "-c", "1", "-b", "8"}, "2", 2.0, 1, 8000, 8},
        {"stereo44k.wav", {"-r", "44100", "-c", "2", "-b", "16"}, "1.5", 1.5, 2, 44100, 16},
        {"six48k.wav", {"-r", "48000", "-c", "6", "-b", "24"}, "0.25", 0.25, 6, 48000, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = Sox(c.name, c.format, c.seconds);
        if (path.empty())
            GTEST_SKIP() << "sox cannot make the sound";
        Image image(orquil::text::Utf8ToUtf16(path.string()).c_str(), 0);
        ASSERT_EQ(image.GetPageCount(), 1);
        MediaMetadata* media = image.GetPageMediaMetadata(0);
        ASSERT_NE(media, nullptr);
        const auto number = [&](std::uint32_t tag) {
            double value = -1;
            const MediaMetadataItem* item = media->FindItem(tag);
            if (item != nullptr)
                Media::GetDouble(*item, &value);
            return value;
        };
        EXPECT_NEAR(number(0xF001), c.length, 0.001);
        EXPECT_EQ(number(0xF003), c.channels);
        EXPECT_EQ(number(0xF004), c.rate);
        EXPECT_EQ(number(0xF005), c.bits);
    }
}

TEST_F(MediaPlugIn, CompressedSoundsGiveTheirLengthThroughTheBackend)
{
    for (const char* name : {"tone.flac", "tone.ogg"}) {
        SCOPED_TRACE(name);
        const fs::path path = Sox(name, {"-r", "44100", "-c", "2"}, "2");
        if (path.empty())
            GTEST_SKIP() << "sox cannot make the sound";
        Image image(orquil::text::Utf8ToUtf16(path.string()).c_str(), 0);
        MediaMetadata* media = image.GetPageMediaMetadata(0);
        const MediaMetadataItem* length = media != nullptr ? media->FindItem(0xF001) : nullptr;
        if (length == nullptr)
            GTEST_SKIP() << "no multimedia backend loads the file here";
        double seconds = 0;
        Media::GetDouble(*length, &seconds);
        EXPECT_NEAR(seconds, 2.0, 0.05);
    }
}

TEST_F(MediaPlugIn, AFileThatIsNoSoundGivesNoFieldsAndDoesNotHang)
{
    const fs::path path = m_files.path() / "broken.wav";
    WriteFile(path, std::string("RIFF\x10\0\0\0WAVEfmt \x02\0\0\0", 20));
    Image image(orquil::text::Utf8ToUtf16(path.string()).c_str(), 0);
    MediaMetadata* media = image.GetPageMediaMetadata(0);
    if (media != nullptr) {
        EXPECT_EQ(media->FindItem(0xF001), nullptr);
    }
}

TEST_F(MediaPlugIn, ACutOffSoundIsAsLongAsTheSamplesItHolds)
{
    const fs::path whole = Sox("whole.wav", {"-r", "8000", "-c", "1", "-b", "16"}, "2");
    if (whole.empty())
        GTEST_SKIP() << "sox cannot make the sound";
    // Half of the samples are cut off; the header still promises two seconds.
    const std::string bytes = ReadFile(whole);
    const fs::path cut = m_files.path() / "cut.wav";
    WriteFile(cut, bytes.substr(0, bytes.size() - 16000));
    Image image(orquil::text::Utf8ToUtf16(cut.string()).c_str(), 0);
    MediaMetadata* media = image.GetPageMediaMetadata(0);
    ASSERT_NE(media, nullptr);
    const MediaMetadataItem* length = media->FindItem(0xF001);
    ASSERT_NE(length, nullptr);
    double seconds = 0;
    Media::GetDouble(*length, &seconds);
    EXPECT_NEAR(seconds, 1.0, 0.001);
}

TEST_F(MediaPlugIn, TheViewIsMadeGetsThePathAndPlaysAsTheOptionsSay)
{
    const fs::path path = Sox("clip.wav", {"-r", "8000", "-c", "1", "-b", "16"}, "1");
    if (path.empty())
        GTEST_SKIP() << "sox cannot make the sound";
    COptions options(kOptionsKey);
    QWidget owner;
    owner.resize(320, 200);
    struct Case {
        const char* what;
        int mode; // 0 full view, 1 preview
        int autoPlay; // -1: not stored
        bool firstView;
        bool plays;
    };
    const Case cases[] = {
        {"full view, default", 0, -1, false, true},
        {"full view, auto-play off", 0, 0, false, false},
        {"preview", 1, 1, false, false},
        {"preview of the first view", 1, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.autoPlay >= 0) {
            CRegistrySettings media;
            media.Open(HKEY_CURRENT_USER, kMediaPlugInKey);
            ASSERT_EQ(media.WriteInt(u"MDEAutoPlay", c.autoPlay), ERROR_SUCCESS);
        }
        CPlugInView view(&options, c.mode, &owner);
        view.setGeometry(0, 0, 320, 200);
        if (c.firstView)
            view.SetFirstViewFlag();
        ASSERT_EQ(view.Show(EntryOf(path)), 0);
        QWidget* shown = view.GetViewWindow();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->objectName(), "MediaView");
        auto* player = shown->findChild<QMediaPlayer*>();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->source(), QUrl::fromLocalFile(QString::fromStdString(path.string())));
        EXPECT_EQ(player->playbackState() == QMediaPlayer::PlayingState, c.plays);
        player->stop();
    }
}

} // namespace
} // namespace orquil::test
