// The media decoder loaded by the plug-in manager as the program loads it: its formats, the
// media fields of sox- and ffmpeg-made files, the view it makes for the plug-in view, and the media
// module (Qt Multimedia) that it opens only at a view or a file that is not a WAV.

#include "panes/CPlugInView.h"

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

#include <QLabel>
#include <QPushButton>

#include <algorithm>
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

/// Whether any of the libraries only the media module brings is in the process.
bool MultimediaMapped()
{
    return IsMapped("libQt6Multimedia") || IsMapped("libpulse");
}

double NumberOf(MediaMetadata* media, std::uint32_t tag)
{
    double value = -1;
    const MediaMetadataItem* item = media != nullptr ? media->FindItem(tag) : nullptr;
    if (item != nullptr)
        Media::GetDouble(*item, &value);
    return value;
}

std::string TextOf(MediaMetadata* media, std::uint32_t tag)
{
    const MediaMetadataItem* item = media != nullptr ? media->FindItem(tag) : nullptr;
    return item != nullptr ? Exif::GetAsciiText(*item).value_or("") : std::string();
}

/// The plug-in in PlugIns/ of a program folder of its own, as installed; the media module beside
/// that folder's program unless the fixture leaves it out.
class MediaPlugIn : public ::testing::Test {
protected:
    virtual bool WithModule() const { return true; }

    void SetUp() override
    {
        EnsureApplication();
        CDIBFactory::CreateInstance();
        const fs::path plugIns = m_program.path() / "PlugIns";
        fs::create_directories(plugIns);
        fs::copy_file(MEDIA_PLUGIN_PATH, plugIns / "ID_Media.qxm");
        if (WithModule())
            fs::create_symlink(MEDIA_MODULE_PATH, m_program.path() / "OrquilMedia.so");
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

    /// A file made by ffmpeg from its arguments before the name, or an empty path when it cannot.
    fs::path Ffmpeg(const std::string& name, const std::vector<std::string>& arguments)
    {
        if (!HaveProgram("/usr/bin/ffmpeg"))
            return {};
        const fs::path path = m_files.path() / name;
        std::vector<std::string> argv{"/usr/bin/ffmpeg", "-v", "error", "-y"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        argv.push_back(path.string());
        int status = -1;
        RunProgram(argv, &status);
        return status == 0 && fs::exists(path) ? path : fs::path();
    }

    ScopedTempDir m_program;
    ScopedTempDir m_files;
};

class MediaPlugInWithoutModule : public MediaPlugIn {
protected:
    bool WithModule() const override { return false; }
};

/// A suite of its own, so that it runs in a process that has not opened the module yet.
class MediaPlugInAtLoad : public MediaPlugIn {};

/// A host that has chosen no media backend.
class MediaPlugInInAnyHost : public MediaPlugIn {
protected:
    void SetUp() override
    {
        m_chosen = qgetenv("QT_MEDIA_BACKEND");
        qunsetenv("QT_MEDIA_BACKEND");
        MediaPlugIn::SetUp();
    }
    void TearDown() override
    {
        MediaPlugIn::TearDown();
        if (!m_chosen.isNull())
            qputenv("QT_MEDIA_BACKEND", m_chosen);
    }
    QByteArray m_chosen;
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
        EXPECT_NEAR(NumberOf(media, 0xF001), c.length, 0.001);
        EXPECT_EQ(NumberOf(media, 0xF003), c.channels);
        EXPECT_EQ(NumberOf(media, 0xF004), c.rate);
        EXPECT_EQ(NumberOf(media, 0xF005), c.bits);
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

TEST_F(MediaPlugIn, AVideoGivesItsLengthFrameRateAndTagsThroughTheModule)
{
    const fs::path path = Ffmpeg("clip.mp4", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-c:v",
                                              "mpeg4", "-metadata", "title=Lights", "-metadata", "artist=Someone",
                                              "-metadata", "album=Evenings", "-metadata", "comment=Quiet"});
    if (path.empty())
        GTEST_SKIP() << "ffmpeg cannot make the video";
    Image image(orquil::text::Utf8ToUtf16(path.string()).c_str(), 0);
    MediaMetadata* media = image.GetPageMediaMetadata(0);
    if (media == nullptr || media->FindItem(0xF001) == nullptr)
        GTEST_SKIP() << "no multimedia backend loads the file here";
    EXPECT_TRUE(IsMapped("OrquilMedia.so"));
    EXPECT_NEAR(NumberOf(media, 0xF001), 1.0, 0.05);
    EXPECT_NEAR(NumberOf(media, 0xF002), 25.0, 0.01);
    EXPECT_EQ(TextOf(media, 0xF100), "Someone");
    EXPECT_EQ(TextOf(media, 0xF101), "Lights");
    EXPECT_EQ(TextOf(media, 0xF102), "Evenings");
    EXPECT_EQ(TextOf(media, 0xF103), "Quiet");

    // Its view shows the picture on the module's surface, and goes with it.
    COptions options(kOptionsKey);
    QWidget owner;
    auto view = std::make_unique<CPlugInView>(&options, 1, &owner);
    view->setGeometry(0, 0, 320, 200);
    ASSERT_EQ(view->Show(EntryOf(path)), 0);
    QWidget* shown = view->GetViewWindow();
    ASSERT_NE(shown, nullptr);
    const auto children = shown->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    EXPECT_TRUE(std::any_of(children.begin(), children.end(),
                            [](QWidget* child) { return child->inherits("QVideoWidget"); }));
    view.reset();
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
        // The sound's view names the file; stop is on only while the player plays.
        const auto labels = shown->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front()->text().toStdString(), "clip.wav");
        auto* stop = shown->findChild<QPushButton*>("MediaStop");
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(stop->isEnabled(), c.plays);
        if (c.plays) {
            stop->click();
            EXPECT_FALSE(stop->isEnabled());
        }
    }
}

// The first start's scan loads every plug-in and asks its information; a WAV's fields come from its
// header. None of that may bring Qt Multimedia, which would stay mapped for the whole run.
TEST_F(MediaPlugInAtLoad, LoadingAndAskingTheInformationLeavesQtMultimediaOut)
{
    // Run alone (as every suite is), nothing has opened the module yet.
    const bool opened = IsMapped("OrquilMedia.so");
    ASSERT_TRUE(opened || !MultimediaMapped()) << "Qt Multimedia is mapped with no module: at start or by the plug-in scan";
    if (opened)
        GTEST_SKIP() << "the module was opened before this test";
    int index = -1;
    ID_PlugIn* decoder = ThePlugInManager().FindDecoderByExtension(u"mkv", &index);
    ASSERT_NE(decoder, nullptr);
    ASSERT_NE(decoder->GetInfo(), nullptr);
    ASSERT_EQ(decoder->Load(), PLUGIN_LOAD_OK);
    EXPECT_TRUE(IsMapped("ID_Media.qxm"));
    const fs::path wav = Sox("note.wav", {"-r", "8000", "-c", "1", "-b", "16"}, "0.5");
    if (!wav.empty()) {
        Image image(orquil::text::Utf8ToUtf16(wav.string()).c_str(), 0);
        EXPECT_NEAR(NumberOf(image.GetPageMediaMetadata(0), 0xF001), 0.5, 0.001);
    }
    EXPECT_FALSE(IsMapped("OrquilMedia.so"));
    EXPECT_FALSE(IsMapped("libQt6Multimedia"));
    EXPECT_FALSE(IsMapped("libpulse"));
}

// A plug-in starts on whichever thread first needs it: writing the environment there could crash
// another thread that reads it at the same moment (a start's font loading did). The host chooses.
TEST_F(MediaPlugInInAnyHost, LoadingTheDecoderLeavesTheEnvironmentAlone)
{
    int index = -1;
    ID_PlugIn* decoder = ThePlugInManager().FindDecoderByExtension(u"wav", &index);
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->Load(), PLUGIN_LOAD_OK);
    ASSERT_NE(decoder->GetInfo(), nullptr);
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"));
}

// Without the module a WAV still gives its header's fields; another file, or a view, gets an answer
// that names the module, and nothing of Qt Multimedia is loaded.
TEST_F(MediaPlugInWithoutModule, AWavStillGivesItsFieldsAndTheRestNamesTheModule)
{
    const bool before = MultimediaMapped();
    const fs::path wav = Sox("note.wav", {"-r", "8000", "-c", "1", "-b", "16"}, "0.5");
    const fs::path ogg = Sox("tone.ogg", {"-r", "44100", "-c", "2"}, "1");
    if (wav.empty() || ogg.empty())
        GTEST_SKIP() << "sox cannot make the sounds";
    {
        Image image(orquil::text::Utf8ToUtf16(wav.string()).c_str(), 0);
        EXPECT_NEAR(NumberOf(image.GetPageMediaMetadata(0), 0xF001), 0.5, 0.001);
        EXPECT_EQ(NumberOf(image.GetPageMediaMetadata(0), 0xF004), 8000);
    }
    {
        Image image(orquil::text::Utf8ToUtf16(ogg.string()).c_str(), 0);
        MediaMetadata* media = image.GetPageMediaMetadata(0);
        EXPECT_TRUE(media == nullptr || media->FindItem(0xF001) == nullptr);
        EXPECT_LT(image.GetLastResult(), -999);
        std::u16string text;
        EXPECT_EQ(image.GetErrorText(nullptr, text, 512), 0);
        EXPECT_NE(orquil::text::Utf16ToUtf8(text).find("OrquilMedia.so"), std::string::npos)
            << orquil::text::Utf16ToUtf8(text);
    }
    COptions options(kOptionsKey);
    QWidget owner;
    for (const fs::path& path : {wav, ogg}) {
        SCOPED_TRACE(path.filename().string());
        CPlugInView view(&options, 0, &owner);
        EXPECT_LT(view.Show(EntryOf(path)), -999);
        EXPECT_EQ(view.GetViewWindow(), nullptr);
    }
    if (!before) {
        EXPECT_FALSE(MultimediaMapped());
    }
}

} // namespace
} // namespace orquil::test
