// The file tab's audio panel over JPEGs with a side-car WAV or an embedded one: what it applies
// to, the copy it plays and when that copy goes.
#include "properties/CPropsAudioDlg.h"

#include "browser/UpdateTypes.h"
#include "core/ThreadLib.h"
#include "imageio/FileMetadataWriter.h"
#include "platform/sound/FakeSoundSystem.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "imageview/audio/AudioAnnotationFiles.h"
#include "imageview/audio/CMediaPlayer2.h"
#include "imageview/audio/CDlgAudioEditor.h"
#include "properties/CPropertyBar2.h"

#include "tests/support/DecoderPlugIns.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tests/properties/PropsMergeTestSupport.h"
#include "tests/properties/PropsUiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Answers GetEntries with whatever the test has put in selection and ignores both int arguments,
// so a selection change means filling the table first and then sending the bar an update.
class AudioSelectionFrame : public orquil::test::FakeBrowserFrame {
public:
    void GetEntries(int, CDirRefTable& entries, int) override
    {
        for (int i = 0; i < selection.GetCount(); ++i)
            entries.Add(selection.GetAt(i));
    }
    CDirRefTable selection;
};

// Reads in binary mode, so the comparisons are byte for byte. A file that cannot be opened gives
// an empty string rather than an error, which an expectation on non-empty sound then catches.
std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// A small PCM WAV whose samples are the text's bytes.
std::string Wav(const std::string& samples)
{
    // Writes the low n bytes of v, lowest first, as RIFF numbers need: le(8000, 4) gives 40 1F 00
    // 00.
    auto le = [](std::uint32_t v, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += static_cast<char>(v >> (8 * i));
        return out;
    };
    // The fields in order are PCM, one channel, 8000 samples a second, 8000 bytes a second, one
    // byte per frame and 8 bits per sample. They add up to the 16 bytes announced as the chunk
    // length. With 8-bit mono, one character of the text is exactly one sample.
    std::string fmt = le(1, 2) + le(1, 2) + le(8000, 4) + le(8000, 4) + le(1, 2) + le(8, 2);
    std::string body =
        "WAVEfmt " + le(16, 4) + fmt + "data" + le(static_cast<std::uint32_t>(samples.size()), 4) + samples;
    // RIFF chunks start on even offsets, so odd data gets a pad byte. The data length still gives
    // the unpadded count while the outer length includes the pad: 3 samples give a data length of
    // 3 and a body of 40 bytes.
    if (samples.size() & 1)
        body += '\0';
    // The outer length counts what follows it, so the file is 8 bytes longer than body: 14 samples
    // make a body of 50 and a file of 58.
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// Puts a property bar in a real window over a scripted frame and a catalogue of test files. Tests
// write pictures and sounds, choose entries through Select, then call RefreshContent on the panel
// themselves before looking at its player.
class AudioPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef ZELSTD_PLUGIN_PATH
        // Skipping here keeps the test body from running, but TearDown still runs, with m_bar
        // still null.
        GTEST_SKIP() << "the standard decoder plug-in is not built";
#else
        orquil::test::PropsApp();
        ASSERT_NE(ThreadLib::Initialize(31, 0), 0u);
        m_plugIns.emplace();
        m_frameWnd.Create({}, RECT{0, 0, 200, 200}, nullptr, 1);
        m_frame.SetFrameWindow(m_frameWnd.GetSafeHwnd());
        m_frame.SetDataManager(&m_files.Data());
        m_window.resize(800, 600);
        // The frame must already have its window and data manager at this point, because the bar
        // is given the frame and works through it from here on.
        m_bar = new CPropertyBar2(nullptr, &m_frame);
        ASSERT_TRUE(m_bar->Create(&m_window));
        m_window.show();
#endif
    }
    void TearDown() override
    {
        // Deleting a null pointer does nothing, so this also holds when SetUp ended early. The bar
        // goes while the window, the frame and the files it was given still exist.
        delete m_bar.data();
        orquil::test::DrainEvents();
#ifdef ZELSTD_PLUGIN_PATH
        // The plug-ins go last, after the bar is deleted and the pending events have run.
        m_plugIns.reset();
#endif
    }

    DirEntryRefCountPtr Jpeg(const std::string& name)
    {
        const fs::path path = m_files.Pictures() / name;
        EXPECT_TRUE(orquil::test::WriteTestJpeg(path, 32, 24));
        return m_files.Data().GetDirEntryFromPath(path.u16string(), {});
    }
    // Replaces the whole selection and then announces it; the update carries no entries, so the
    // table must be filled before it is sent. Draining lets queued work finish before the test
    // looks at the panel.
    void Select(std::initializer_list<DirEntryRefCountPtr> entries)
    {
        m_frame.selection.RemoveAll();
        for (const DirEntryRefCountPtr& entry : entries)
            m_frame.selection.Add(entry);
        UpdateType update(UpdateCode::SelectionChanged);
        m_bar->Update(&m_frame, &update);
        orquil::test::DrainEvents();
    }
    CPropsAudioDlg& Panel()
    {
        return *m_bar->GetAudioTab();
    }
    // Asks the panel anew on each call, so the result may change with a refresh. A test that needs
    // an earlier copy's path must keep it beforehand.
    fs::path TempPath()
    {
        return fs::path(Panel().GetTempPath());
    }

    // Members are destroyed in reverse order, so the application object declared first outlives
    // the widgets, the files and the frame below it.
    orquil::test::PropsAppFirst m_app;
    orquil::test::CatalogueFiles m_files;
    CWnd m_frameWnd;
    AudioSelectionFrame m_frame;
    QMainWindow m_window;
    QPointer<CPropertyBar2> m_bar;
#ifdef ZELSTD_PLUGIN_PATH
    std::optional<orquil::test::DecoderPlugIns> m_plugIns;
#endif
};

// Follows one panel through four selections: one annotated image, two images, the annotated one
// again, and a plain one. The entry is made before its WAV is written, so the side-car has to be
// found later than that.
TEST_F(AudioPanelTest, OneAnnotatedImagePlaysACopyOfItsSidecar)
{
    DirEntryRefCountPtr annotated = Jpeg("IMG_1.jpg");
    const std::string sound = Wav("side-car sound");
    std::ofstream(m_files.Pictures() / "IMG_1.wav", std::ios::binary) << sound;
    DirEntryRefCountPtr plain = Jpeg("IMG_2.jpg");
    ASSERT_NE(m_bar->GetAudioTab(), nullptr);

    struct Case {
        const char* name;
        std::vector<DirEntryRefCountPtr> selection;
        bool applicable;
    };
    const Case cases[] = {{"none", {}, false},
                          {"two", {annotated, plain}, false},
                          {"plain", {plain}, false},
                          {"annotated", {annotated}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDirRefTable selection;
        for (const DirEntryRefCountPtr& entry : c.selection)
            selection.Add(entry);
        // Asks about a table built on the spot; the bar's own selection stays untouched until
        // Select is called below.
        EXPECT_EQ(Panel().IsApplicable(selection) != FALSE, c.applicable);
    }

    Select({annotated});
    Panel().RefreshContent();
    ASSERT_NE(Panel().GetPlayer(), nullptr);
    ASSERT_FALSE(Panel().GetTempPath().empty());
    EXPECT_EQ(Panel().GetPlayer()->GetFileName(), Panel().GetTempPath());
    // The player waits for its play button and shows only its buttons, inside the panel.
    CMediaPlayer2& player = *Panel().GetPlayer();
    EXPECT_EQ(player.parentWidget(), &Panel());
    EXPECT_FALSE(player.GetBoolProperty(CMediaPlayer2::kAutoStartProperty));
    EXPECT_FALSE(player.GetBoolProperty(CMediaPlayer2::kShowStatusBarProperty));
    EXPECT_TRUE(player.GetBoolProperty(CMediaPlayer2::kShowControlsProperty));
    EXPECT_FALSE(player.GetBoolProperty(CMediaPlayer2::kShowDisplayProperty));
    EXPECT_TRUE(player.GetPlayButton()->isVisibleTo(&Panel()));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(TempPath().filename().string().substr(0, 3), "ZEL");
    EXPECT_NE(TempPath(), m_files.Pictures() / "IMG_1.wav");
    EXPECT_EQ(Bytes(TempPath()), sound);

    // Two selected: the player stays but lets go of the copy, which is gone.
    Select({annotated, plain});
    Panel().RefreshContent();
    ASSERT_NE(Panel().GetPlayer(), nullptr);
    EXPECT_TRUE(Panel().GetPlayer()->GetFileName().empty());
    // An empty path does not exist either, so this holds whether the panel clears its path or
    // keeps the old one.
    EXPECT_FALSE(fs::exists(TempPath()));

    Select({annotated});
    Panel().RefreshContent();
    EXPECT_TRUE(fs::exists(TempPath()));
    // Kept now because the next refresh may change the panel's path, and the check below is about
    // this very file.
    const fs::path lastCopy = TempPath();
    Select({plain});
    Panel().RefreshContent();
    // A single image without sound removes the player altogether, whereas two selected images only
    // emptied it.
    EXPECT_EQ(Panel().GetPlayer(), nullptr);
    EXPECT_FALSE(fs::exists(lastCopy));
    EXPECT_EQ(Bytes(m_files.Pictures() / "IMG_1.wav"), sound);
}

// The program plays through the FFmpeg backend; under the other one a source change could hang the
// panel when the streaming thread linked the sound's track during the change's own seek.
TEST_F(AudioPanelTest, ThePlayerRunsOnTheProgramsMediaBackend)
{
    // An unset variable and an empty one both read as empty and let the test run; any other value
    // except ffmpeg skips it.
    const QByteArray chosen = qgetenv("QT_MEDIA_BACKEND");
    if (!chosen.isEmpty() && chosen != "ffmpeg")
        GTEST_SKIP() << "another media backend was chosen for this run";
    DirEntryRefCountPtr annotated = Jpeg("IMG_7.jpg");
    std::ofstream(m_files.Pictures() / "IMG_7.wav", std::ios::binary) << Wav("side-car sound");
    Select({annotated});
    Panel().RefreshContent();
    ASSERT_NE(Panel().GetPlayer(), nullptr);
    ASSERT_FALSE(Panel().GetPlayer()->GetFileName().empty());
    // Looks at the libraries loaded into the process. This comes after the player has a source,
    // since Qt loads its media backend on first use.
    EXPECT_TRUE(orquil::test::IsMapped("libffmpegmediaplugin"));
    EXPECT_FALSE(orquil::test::IsMapped("libgstreamermediaplugin"));
}

TEST_F(AudioPanelTest, TheEmbeddedAnnotationWinsOverTheSidecar)
{
    const fs::path image = m_files.Pictures() / "IMG_3.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(image, 32, 24));
    const fs::path embeddedSound = m_files.Pictures() / "embedded-source.wav";
    const std::string inside = Wav("embedded sound");
    std::ofstream(embeddedSound, std::ios::binary) << inside;
    if (CanWriteFileContentMetadata(image.u16string().c_str()) == 0)
        GTEST_SKIP() << "the JPEG encoder does not embed sound";
    ASSERT_EQ(
        WriteFileContentMetadata(image.u16string().c_str(), 0, embeddedSound.u16string().c_str(), nullptr, nullptr), 0);
    // With the source WAV gone, the embedded bytes can come from nowhere but the JPEG. Both sounds
    // have 14 samples and so make files of 58 bytes, which is why the contents are compared and
    // not the sizes.
    fs::remove(embeddedSound);
    std::ofstream(m_files.Pictures() / "IMG_3.wav", std::ios::binary) << Wav("side-car sound");
    DirEntryRefCountPtr entry = m_files.Data().GetDirEntryFromPath(image.u16string(), {});
    Select({entry});
    Panel().RefreshContent();
    ASSERT_NE(Panel().GetPlayer(), nullptr);
    EXPECT_EQ(Bytes(TempPath()), inside);
}

TEST_F(AudioPanelTest, TheEditorEditsACopyOfTheSidecarAndRemovesIt)
{
    DirEntryRefCountPtr annotated = Jpeg("IMG_5.jpg");
    std::string samples(600, '\x70');
    const std::string sound = Wav(samples);
    std::ofstream(m_files.Pictures() / "IMG_5.wav", std::ios::binary) << sound;
    orquil::sound::CScopedFakeSound fake;
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    const std::u16string temp = orquil::audio::MakeAnnotationTempPath();
    ASSERT_FALSE(temp.empty());
    std::uint32_t loadedBytes = 0;
    std::u16string working;
    // Queued before the call because EditAudioAnnotation does not return until the editor closes;
    // the lambda runs inside the editor's event loop. The captured locals outlive that call.
    // Cancelling is what lets it return.
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* editor = dynamic_cast<CDlgAudioEditor*>(widget)) {
                working = editor->workingPath;
                loadedBytes = editor->GetSound() ? editor->GetSound()->GetByteSize() : 0;
                editor->OnCancel();
            }
    });
    EXPECT_FALSE(EditAudioAnnotation(annotated, temp));
    EXPECT_EQ(working, temp);
    // Counts sample data only: the WAV on disk has 644 bytes, 44 of them header.
    EXPECT_EQ(loadedBytes, 600u);
    EXPECT_FALSE(fs::exists(fs::path(temp)));
    EXPECT_EQ(Bytes(m_files.Pictures() / "IMG_5.wav"), sound);
}

} // namespace
