// The annotation editor and its slider offscreen, with a fake sound system whose clock the test
// moves and scripted answers to every message box.

#include "AudioTestFiles.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/sound/FakeSoundSystem.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"
#include "imageview/audio/AudioAnnotationFiles.h"
#include "imageview/audio/CDlgAudioEditor.h"
#include "imageview/audio/CMyMacSliderCtrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace orquil::test;
using orquil::sound::FakeSoundSystem;

namespace {

// Gives each test a private folder tree, a fake sound system and a prompt service that logs every
// question. A test builds an editor with MakeEditor, sets its paths and call-backs, and calls
// Initialise. It then calls the dialog's handlers directly, since no event loop runs: time passes
// only through AdvanceMs, and processEvents delivers what the clock set off. Results are read back
// from the controls, the sound's bytes, the files on disk and the logged questions.
class AudioEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
        // The path is worked out before TMPDIR is changed, because temp_directory_path reads that
        // variable. Process id and test name keep parallel runs and neighbouring tests out of each
        // other's folders.
        m_folder = fs::temp_directory_path() / ("audioeditor-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so a folder left by an aborted run is cleared first.
        // Removing a path that does not exist is not an error.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "tmp");
        fs::create_directories(m_folder / "pictures");
        // The old value is copied into a string, because the pointer from getenv may no longer
        // hold once setenv changes the variable.
        if (const char* old = std::getenv("TMPDIR"))
            m_oldTemp = old;
        ::setenv("TMPDIR", (m_folder / "tmp").c_str(), 1);
    }
    void TearDown() override
    {
        // An empty m_oldTemp means SetUp found no value to keep, so the variable is removed rather
        // than set to an empty text. The editors are locals of the test bodies and are gone by
        // now, so the folder can be deleted.
        if (m_oldTemp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_oldTemp.c_str(), 1);
        fs::remove_all(m_folder);
    }
    std::u16string U(const fs::path& path) const { return orquil::text::Utf8ToUtf16(path.string()); }
    // Returns the editor before Initialise, so a test can still set workingPath or replace a
    // call-back first. canEmbed answers no by default, which leaves OnOK with the side-car file;
    // the embedding test puts its own answer in.
    std::unique_ptr<CDlgAudioEditor> MakeEditor(const char* image = "IMG_1.JPG")
    {
        auto editor = std::make_unique<CDlgAudioEditor>();
        editor->imageName = orquil::text::Utf8ToUtf16(image);
        editor->imageFolder = U(m_folder / "pictures");
        editor->canEmbed = [](const std::u16string&) { return false; };
        return editor;
    }
    // A control that does not exist counts as disabled, so the null check comes before isEnabled.
    bool Enabled(CDlgAudioEditor& editor, int id) { return editor.Control(id) && editor.Control(id)->isEnabled(); }
    std::vector<std::u16string> Asked() const
    {
        std::vector<std::u16string> texts;
        for (const auto& question : m_prompts.Questions())
            texts.push_back(question.text);
        return texts;
    }
    // Compares whole texts with the loaded string and looks through every question since the
    // fixture was made. It therefore tells that a message appeared, not when: a test that checks
    // an id twice must mind the order.
    bool WasAsked(DWORD id) const
    {
        const std::u16string text = orquil::lang::LoadString(id);
        for (const std::u16string& asked : Asked())
            if (asked == text)
                return true;
        return false;
    }
    /// Records for the given time on the fake clock, letting the notifications arrive.
    void Record(CDlgAudioEditor& editor, std::uint32_t ms)
    {
        editor.OnRecord(true);
        // Time passes in steps of 250 ms with the events handled after each, so the length is
        // rounded up to a multiple of 250: 600 would record 750 ms. The lengths used here, 250,
        // 500 and 1000, come out exact.
        for (std::uint32_t done = 0; done < ms; done += 250) {
            m_sound.system.AdvanceMs(250);
            QCoreApplication::processEvents();
        }
        editor.OnRecord(false);
    }
    // Puts the file in the folder TMPDIR points to and returns its full path, ready to be used as
    // workingPath or as the answer of chooseFile.
    std::u16string WriteWav(const char* name, int rate, int bits, int channels, const std::vector<std::uint8_t>& data)
    {
        WriteBytes(m_folder / "tmp" / name, PcmWav(rate, bits, channels, data));
        return U(m_folder / "tmp" / name);
    }

    fs::path m_folder;
    std::string m_oldTemp;
    // The order of these three members matters: m_promptScope takes the address of m_prompts, so
    // it must be declared after it. Members are destroyed in reverse, so the scope ends while the
    // service still exists.
    orquil::sound::CScopedFakeSound m_sound;
    orquil::window::CScriptedPromptService m_prompts;
    orquil::window::CScopedPromptService m_promptScope{&m_prompts};
};

QString Text(DWORD id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// Returns a copy, so a test can hold the bytes from before an edit and compare them afterwards. No
// sound, or a sound whose Lock gives null, yields an empty vector.
std::vector<std::uint8_t> SoundBytes(CDlgAudioEditor& editor)
{
    CSound* sound = editor.GetSound();
    if (!sound || !sound->Lock())
        return {};
    // With two pointers the braces choose the vector's range constructor, as pointers do not
    // convert to byte elements.
    return {sound->Lock(), sound->Lock() + sound->GetByteSize()};
}

} // namespace

TEST(AudioSidecarTest, OnlyTheFileNamesExtensionChanges)
{
    struct Case {
        const char16_t* image;
        const char16_t* sidecar;
    };
    // The cases fix which dot counts: only the last one of the file name, so archive.tar.gz keeps
    // .tar. A dot in a folder name (my.photos) is no extension, nor is the leading dot of .hidden,
    // and a name without extension gets one added.
    const Case cases[] = {
        {u"/pics/IMG_0001.JPG", u"/pics/IMG_0001.wav"},
        {u"/home/me/my.photos/IMG", u"/home/me/my.photos/IMG.wav"},
        {u"/pics/archive.tar.gz", u"/pics/archive.tar.wav"},
        {u"/pics/.hidden", u"/pics/.hidden.wav"},
        {u"IMG", u"IMG.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orquil::audio::AnnotationSidecarPath(c.image), c.sidecar);
}

// Probing the sixteen capture formats opens the device each time: the user sees the wait cursor.
TEST_F(AudioEditorTest, TheFormatProbeShowsTheWaitCursor)
{
    int probes = 0;
    int waiting = 0;
    m_sound.system.onFormatProbe = [&] {
        ++probes;
        const QCursor* cursor = QApplication::overrideCursor();
        // The condition adds 0 or 1, so waiting equals probes only if the wait cursor was up
        // during each single probe.
        waiting += cursor && cursor->shape() == Qt::WaitCursor;
    };
    auto editor = MakeEditor();
    ASSERT_TRUE(editor->Initialise());
    // The handler refers to locals of this test, while the fake sound system belongs to the
    // fixture and outlives them, so it is taken out before they go.
    m_sound.system.onFormatProbe = {};
    EXPECT_EQ(probes, 16);
    EXPECT_EQ(waiting, probes);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "and it goes when the probe is done";
}

TEST_F(AudioEditorTest, WithoutAnnotationTheSoundControlsWait)
{
    auto editor = MakeEditor();
    ASSERT_TRUE(editor->Initialise());
    for (int id :
         {CDlgAudioEditor::kPlay, CDlgAudioEditor::kStop, CDlgAudioEditor::kAppend, CDlgAudioEditor::kInsert,
          CDlgAudioEditor::kPosition, CDlgAudioEditor::kSaveAs, CDlgAudioEditor::kTrim, CDlgAudioEditor::kDelete})
        EXPECT_FALSE(Enabled(*editor, id)) << id;
    for (int id : {CDlgAudioEditor::kRecord, CDlgAudioEditor::kOpen, CDlgAudioEditor::kNew})
        EXPECT_TRUE(Enabled(*editor, id)) << id;
    auto* formats = static_cast<QComboBox*>(editor->Control(CDlgAudioEditor::kFormat));
    EXPECT_EQ(formats->count(), 16);
    EXPECT_EQ(formats->itemText(0), QStringLiteral("8000 Hz, 8-bit Mono"));
    EXPECT_EQ(editor->windowTitle(), QString::fromStdU16String(orquil::lang::LoadString(1268)) + " IMG_1.JPG");
    // Ticking the range box is enough to enable Trim and Delete, even with no sound loaded.
    // setChecked emits toggled but not clicked; click, used for Append, Insert and Mix in other
    // tests, emits both.
    static_cast<QCheckBox*>(editor->Control(CDlgAudioEditor::kRangeEnabled))->setChecked(true);
    EXPECT_TRUE(Enabled(*editor, CDlgAudioEditor::kTrim));
    EXPECT_TRUE(Enabled(*editor, CDlgAudioEditor::kDelete));
}

TEST_F(AudioEditorTest, NoDeviceOrNoFormatRefusesToOpen)
{
    m_sound.system.playbackDevice = false;
    EXPECT_FALSE(MakeEditor()->Initialise());
    EXPECT_TRUE(WasAsked(1283));
    EXPECT_TRUE(WasAsked(1267));
    // The device comes back so that the second editor gets past the device check and fails on the
    // formats alone. That failure has an id of its own, 1265, so the messages logged by the first
    // attempt cannot satisfy the check.
    m_sound.system.playbackDevice = true;
    m_sound.system.supportedFormats.clear();
    EXPECT_FALSE(MakeEditor()->Initialise());
    EXPECT_TRUE(WasAsked(1265));
}

// The device list names the system's default device without an identifier; choosing it after
// another device records from the default again.
TEST_F(AudioEditorTest, ChoosingTheDefaultDeviceAgainRecordsFromIt)
{
    orquil::sound::CaptureDeviceInfo standard, usb;
    standard.description = u"Default device";
    usb.description = u"USB microphone";
    usb.hasId = true;
    // Any filling that differs from a value-initialised id will do, because that is the id the
    // checks below expect for the default device.
    usb.id.fill(7);
    m_sound.system.devices = {standard, usb};
    auto editor = MakeEditor();
    ASSERT_TRUE(editor->Initialise());
    auto* list = static_cast<QComboBox*>(editor->Control(CDlgAudioEditor::kDevice));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(m_sound.system.lastCaptureDevice, orquil::sound::CaptureDeviceId{});
    list->setCurrentIndex(1);
    // The handler is called directly, as setCurrentIndex does not emit the activated signal that a
    // user's choice in the list does.
    editor->OnDeviceChange();
    EXPECT_EQ(m_sound.system.lastCaptureDevice, usb.id);
    EXPECT_EQ(list->currentIndex(), 1) << "the list still shows the choice";
    list->setCurrentIndex(0);
    editor->OnDeviceChange();
    EXPECT_EQ(m_sound.system.lastCaptureDevice, orquil::sound::CaptureDeviceId{}) << "back on the default device";
    // The way back is the case that needs care: the entry at index 0 has hasId unset, so the
    // editor must return to the default id and not keep the one of the USB device.
    EXPECT_EQ(list->currentIndex(), 0);
}

TEST_F(AudioEditorTest, RecordingThenAppendingBuildsTheSound)
{
    auto editor = MakeEditor();
    ASSERT_TRUE(editor->Initialise());
    Record(*editor, 1000);
    ASSERT_FALSE(editor->workingPath.empty());
    // The recording is made in the folder TMPDIR names, not beside the picture.
    EXPECT_EQ(fs::path(orquil::text::Utf16ToUtf8(editor->workingPath)).parent_path(), m_folder / "tmp");
    // One second of 8000 bytes gives 7 whole blocks of 1024.
    std::vector<std::uint8_t> first = SoundBytes(*editor);
    // The size is asserted before the loop, which compares every byte with the fake's pattern and
    // so would also notice a lost or repeated block.
    ASSERT_EQ(first.size(), 7u * 1024);
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], FakeSoundSystem::PatternByte(i));
    EXPECT_TRUE(editor->modified);
    for (int id :
         {CDlgAudioEditor::kPlay, CDlgAudioEditor::kAppend, CDlgAudioEditor::kSaveAs, CDlgAudioEditor::kRecord})
        EXPECT_TRUE(Enabled(*editor, id)) << id;

    static_cast<QCheckBox*>(editor->Control(CDlgAudioEditor::kAppend))->click();
    // Half a second is 4000 bytes, of which 3 whole blocks arrive: 3072 bytes, giving 7168 + 3072
    // = 10240 in all.
    Record(*editor, 500);
    const std::vector<std::uint8_t> both = SoundBytes(*editor);
    ASSERT_EQ(both.size(), 7u * 1024 + 3u * 1024);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), both.begin()));
    // The fake's pattern starts again at 0 with each recording, so byte 7168 shows that the second
    // one begins right at the end of the first.
    EXPECT_EQ(both[7 * 1024], FakeSoundSystem::PatternByte(0));

    // Playing moves the slider with the clock and ends stopped.
    editor->OnPlay();
    EXPECT_TRUE(Enabled(*editor, CDlgAudioEditor::kStop));
    EXPECT_FALSE(Enabled(*editor, CDlgAudioEditor::kRecord));
    // At 8000 bytes a second, 640 ms is 5120 of the 10240 bytes, half the sound. The slider should
    // stand near the middle of its 0 to 49, and the limit of 20 leaves room for the delay of
    // buffered playing.
    m_sound.system.AdvanceMs(640);
    QCoreApplication::processEvents();
    EXPECT_GT(editor->PositionSlider()->value(), 20);
    // The sound lasts 1280 ms in all, so this goes well past its end.
    m_sound.system.AdvanceMs(2000);
    QCoreApplication::processEvents();
    // No event loop runs here, so the idle step is called by hand before the buttons are checked
    // for the stopped state.
    editor->OnIdle();
    EXPECT_FALSE(Enabled(*editor, CDlgAudioEditor::kStop));
    EXPECT_TRUE(Enabled(*editor, CDlgAudioEditor::kRecord));
}

TEST_F(AudioEditorTest, InsertingIntoSixteenBitStereoKeepsTheChannels)
{
    std::vector<std::uint8_t> frames;
    // Each frame is four bytes with a different value for each, so swapped channels or a shift by
    // one to three bytes would show in the comparison.
    for (int i = 0; i < 1000; ++i)
        frames.insert(frames.end(), {0x10, 0x01, 0x20, 0x02});
    auto editor = MakeEditor();
    editor->workingPath = WriteWav("old.wav", 44100, 16, 2, frames);
    ASSERT_TRUE(editor->Initialise());
    EXPECT_EQ(static_cast<QComboBox*>(editor->Control(CDlgAudioEditor::kFormat))->currentText(),
              QStringLiteral("44100 Hz, 16-bit Stereo"));
    // Step (4000 + 1) / 50 = 80 bytes; position 3 is byte 240, but an odd step must not split frames.
    static_cast<QCheckBox*>(editor->Control(CDlgAudioEditor::kRangeEnabled))->setChecked(true);
    // With Insert chosen, the range's start slider sets where the new sound goes in.
    editor->RangeStartSlider()->setValue(3);
    static_cast<QCheckBox*>(editor->Control(CDlgAudioEditor::kInsert))->click();
    Record(*editor, 250);
    const std::vector<std::uint8_t> result = SoundBytes(*editor);
    const std::size_t recorded = result.size() - frames.size();
    ASSERT_GT(recorded, 0u);
    // The inserted part must be whole frames of 2 channels with 2 bytes each; any other length
    // would shift the old sound behind it out of its channels.
    ASSERT_EQ(recorded % 4, 0u);
    const std::size_t at = 240;
    // The old sound must surround the recording unchanged: bytes 0 to 239 before it, and byte 240
    // onwards right after it.
    EXPECT_TRUE(std::equal(frames.begin(), frames.begin() + at, result.begin()));
    EXPECT_TRUE(
        std::equal(frames.begin() + at, frames.end(), result.begin() + static_cast<std::ptrdiff_t>(at + recorded)));
}

TEST_F(AudioEditorTest, OddStepsNeverSplitAFrame)
{
    std::vector<std::uint8_t> frames;
    // 1013 frames are 4052 bytes, which gives a step of 81. Position 1 taken as plain 81 would
    // fall inside a frame, so OffsetOfPosition has to move to a multiple of 4.
    for (int i = 0; i < 1013; ++i)
        frames.insert(frames.end(), {0x10, 0x01, 0x20, 0x02});
    auto editor = MakeEditor();
    editor->workingPath = WriteWav("old.wav", 22050, 16, 2, frames);
    ASSERT_TRUE(editor->Initialise());
    ASSERT_EQ(editor->Step(), (4052u + 1) / 50);
    for (int position = 0; position <= 49; ++position)
        EXPECT_EQ(editor->OffsetOfPosition(position) % 4, 0u) << position;
    static_cast<QCheckBox*>(editor->Control(CDlgAudioEditor::kRangeEnabled))->setChecked(true);
    // Both ends would fall inside a frame if only multiplied: 7 * 81 = 567 leaves 3 when divided
    // by 4, and 30 * 81 = 2430 leaves 2.
    editor->RangeStartSlider()->setValue(7);
    editor->RangeEndSlider()->setValue(30);
    editor->OnDeleteRange();
    const std::vector<std::uint8_t> result = SoundBytes(*editor);
    ASSERT_EQ(result.size() % 4, 0u);
    // Bytes 0 and 2 of each frame are the low bytes of left and right. Had the cut split a frame,
    // 0x10 and 0x20 would no longer stand in these places from the cut onwards.
    for (std::size_t i = 0; i < result.size(); i += 4)
        ASSERT_TRUE(result[i] == 0x10 && result[i + 2] == 0x20) << i;
}

TEST_F(AudioEditorTest, TrimAndDeleteKeepEnoughSound)
{
    std::vector<std::uint8_t> bytes(1000);
    // The values repeat after 256 bytes, which is still enough to tell a part that starts at byte
    // 100 from one that starts a few bytes off.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    auto editor = MakeEditor();
    editor->workingPath = WriteWav("old.wav", 8000, 8, 1, bytes);
    ASSERT_TRUE(editor->Initialise());
    auto* range = static_cast<QCheckBox*>(editor->Control(CDlgAudioEditor::kRangeEnabled));
    range->setChecked(true);
    // Step 20: positions 10..20 are bytes 200..400, 200 bytes: too little to keep.
    editor->RangeStartSlider()->setValue(10);
    editor->RangeEndSlider()->setValue(20);
    // A refused trim must leave the sound whole. Together with the 400 bytes accepted below, this
    // places the smallest allowed length above 200 and at or below 400.
    editor->OnTrim();
    EXPECT_TRUE(WasAsked(1292));
    EXPECT_EQ(SoundBytes(*editor).size(), 1000u);
    // Deleting 5..45 would leave 200 bytes.
    editor->RangeStartSlider()->setValue(5);
    editor->RangeEndSlider()->setValue(45);
    // The bytes from 100 to 900 would go. The limit applies to what is left, not to the length of
    // the range.
    editor->OnDeleteRange();
    EXPECT_TRUE(WasAsked(1295));
    EXPECT_EQ(SoundBytes(*editor).size(), 1000u);
    // Trim to 5..25 keeps 400 bytes, the range's own.
    editor->RangeStartSlider()->setValue(5);
    editor->RangeEndSlider()->setValue(25);
    editor->OnTrim();
    const std::vector<std::uint8_t> trimmed = SoundBytes(*editor);
    ASSERT_EQ(trimmed.size(), 400u);
    EXPECT_TRUE(std::equal(trimmed.begin(), trimmed.end(), bytes.begin() + 100));
    // After a trim the end slider is back at its maximum, so the step below only has to move the
    // start to select the whole sound.
    EXPECT_EQ(editor->RangeEndSlider()->value(), 49);
    // Delete with the sliders at 0 and 49 says so and keeps the sound.
    editor->RangeStartSlider()->setValue(0);
    editor->OnDeleteRange();
    EXPECT_TRUE(WasAsked(1294));
    EXPECT_EQ(SoundBytes(*editor).size(), 400u);
}

TEST_F(AudioEditorTest, ACancelledOpenStillAsksToSave)
{
    auto editor = MakeEditor();
    ASSERT_TRUE(editor->Initialise());
    // An empty path stands for a file choice that was cancelled.
    editor->chooseFile = [](bool, const std::u16string&) { return std::u16string(); };
    editor->OnOpen();
    // The editor counts as modified even though no file was picked, and that is what makes OnOK
    // ask the question below.
    EXPECT_TRUE(editor->modified);
    // Answers are queued before the call that asks, since the question is put and answered inside
    // OnOK.
    m_prompts.QueueAnswer(IDCANCEL);
    editor->OnOK();
    EXPECT_TRUE(WasAsked(1276));
    EXPECT_EQ(editor->result(), 0);
}

TEST_F(AudioEditorTest, OpenEditsAPrivateCopy)
{
    const std::vector<std::uint8_t> bytes(600, 0x55);
    const std::u16string chosen = WriteWav("user.wav", 8000, 8, 1, bytes);
    // A same-named file of the temporary folder is not the working copy.
    auto editor = MakeEditor();
    ASSERT_TRUE(editor->Initialise());
    editor->chooseFile = [&](bool, const std::u16string&) { return chosen; };
    editor->OnOpen();
    // The chosen file already lies in the folder that holds the working copies, so the editor
    // cannot go by the folder to decide whether a copy is needed.
    ASSERT_NE(editor->workingPath, chosen);
    EXPECT_EQ(SoundBytes(*editor), bytes);
    EXPECT_EQ(fs::path(orquil::text::Utf16ToUtf8(editor->workingPath)).filename().string().substr(0, 3), "ZEL");
    editor->OnTrim();
    // Whatever the trim does to the working copy, the user's file must still be byte for byte what
    // WriteWav stored.
    EXPECT_EQ(ReadBytes(m_folder / "tmp" / "user.wav"), PcmWav(8000, 8, 1, bytes));
}

TEST_F(AudioEditorTest, OpenStartsInThePicturesFolderAndSaveAsInTheLastFolderSavedTo)
{
    const std::u16string chosen = WriteWav("user.wav", 8000, 8, 1, std::vector<std::uint8_t>(600, 0x55));
    fs::create_directories(m_folder / "exports");
    std::vector<std::pair<bool, std::u16string>> asked;
    // Logs each request with its folder and then answers: an existing file for Open, a name
    // without extension for Save As.
    const auto answer = [&](bool save, const std::u16string& folder) {
        asked.emplace_back(save, folder);
        return save ? U(m_folder / "exports" / "take") : chosen;
    };
    auto editor = MakeEditor();
    ASSERT_TRUE(editor->Initialise());
    editor->chooseFile = answer;
    editor->OnOpen();
    editor->OnSaveAs();
    EXPECT_TRUE(fs::exists(m_folder / "exports" / "take.wav")) << "the extension is added";
    editor->OnOpen();
    editor->OnSaveAs();
    // A second editor of the same run remembers the folder too.
    auto second = MakeEditor();
    ASSERT_TRUE(second->Initialise());
    second->chooseFile = answer;
    second->OnOpen();
    second->OnSaveAs();
    // Three pairs of calls, Open at the even places and Save As at the odd ones. The size is
    // asserted first because the checks below index into the list.
    ASSERT_EQ(asked.size(), 6u);
    const std::u16string pictures = U(m_folder / "pictures"), exports = U(m_folder / "exports");
    for (std::size_t i = 0; i < asked.size(); i += 2)
        EXPECT_EQ(asked[i], std::make_pair(false, pictures)) << "Open " << i / 2 << " starts in the picture's folder";
    // Entry 3 is the first editor's second save and entry 5 the second editor's only one. Entry 1
    // is not compared, as the folder outlives an editor and so depends on earlier saves.
    EXPECT_EQ(asked[3], std::make_pair(true, exports));
    EXPECT_EQ(asked[5], std::make_pair(true, exports));
}

TEST_F(AudioEditorTest, SaveAsAddsTheExtensionOnlyWhenTheNameHasNone)
{
    const std::u16string chosen = WriteWav("user.wav", 8000, 8, 1, std::vector<std::uint8_t>(600, 0x55));
    struct Case {
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        {"take", "take.wav"}, {"take.wav", "take.wav"}, {"take.WAV", "take.WAV"}, {"take.Wav", "take.Wav"}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case gets a folder of its own, because the names differ only in case and could meet
        // in one file, and because the listing below expects a single entry.
        const fs::path folder = m_folder / ("saved" + std::to_string(index++));
        fs::create_directories(folder);
        auto editor = MakeEditor();
        ASSERT_TRUE(editor->Initialise());
        editor->chooseFile = [&](bool save, const std::u16string&) { return save ? U(folder / c.typed) : chosen; };
        editor->OnOpen();
        editor->OnSaveAs();
        std::vector<std::string> names;
        for (const fs::directory_entry& item : fs::directory_iterator(folder))
            names.push_back(item.path().filename().string());
        // Comparing the whole listing also rules out a doubled ending such as take.WAV.wav and any
        // file left beside the saved one.
        EXPECT_EQ(names, std::vector<std::string>{c.written});
    }
}

TEST_F(AudioEditorTest, OkWritesTheSidecarOrStaysOpen)
{
    auto editor = MakeEditor("IMG_7.JPG");
    // The folder is never created, so writing the side-car fails.
    editor->imageFolder = U(m_folder / "no-such-folder");
    ASSERT_TRUE(editor->Initialise());
    Record(*editor, 500);
    // The path is kept apart from the editor, so the file can still be looked for after the
    // successful OK.
    const std::u16string working = editor->workingPath;
    m_prompts.QueueAnswer(IDYES);
    editor->OnOK();
    // The side-car could not be written: said so, the dialog and the recording stay.
    EXPECT_TRUE(WasAsked(1271));
    EXPECT_EQ(editor->result(), 0);
    EXPECT_TRUE(fs::exists(orquil::text::Utf16ToUtf8(working)));
    ASSERT_NE(editor->GetSound(), nullptr);

    // The same editor tries again with a folder that exists, which shows that the failed OK left
    // it usable.
    editor->imageFolder = U(m_folder / "pictures");
    m_prompts.QueueAnswer(IDYES);
    editor->OnOK();
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    const fs::path sidecar = m_folder / "pictures" / "IMG_7.wav";
    ASSERT_TRUE(fs::exists(sidecar));
    // Half a second gives 3 blocks of 1024 sound bytes; the other 56 bytes of the file are not
    // sound data.
    EXPECT_EQ(ReadBytes(sidecar).size(), 56u + 3 * 1024);
    EXPECT_FALSE(fs::exists(orquil::text::Utf16ToUtf8(working)));
}

TEST_F(AudioEditorTest, EmbeddingRemovesTheSidecarOrKeepsItWithAWarning)
{
    // The order matters. m_prompts lives through both rounds and WasAsked searches everything
    // logged, so the round without a warning has to come before the one that causes it.
    for (int code : {0, 5}) {
        SCOPED_TRACE(code);
        auto editor = MakeEditor("IMG_8.JPG");
        std::u16string embeddedFrom;
        QString progressTitle, progressText;
        int stepAnswer = 0;
        editor->canEmbed = [](const std::u16string&) { return true; };
        // Runs inside OnOK while the dialog is embedding, the only moment when the progress window
        // can be seen. What it finds goes into locals that are checked after OnOK returns.
        editor->embed = [&](const std::u16string&, const std::u16string& wav, PlugInProgressCallback progress,
                            void* context) {
            embeddedFrom = wav;
            // The picture is rewritten under a progress window that the writer's steps move.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->isVisible() && window->windowTitle() == Text(1288)) {
                    progressTitle = window->windowTitle();
                    for (QLabel* label : window->findChildren<QLabel*>())
                        if (label->text() == Text(1287))
                            progressText = label->text();
                }
            }
            // A missing call-back gives -1, an embed that never ran leaves the 0, and 1 is the
            // answer that lets the writer carry on.
            stepAnswer = progress ? progress(context, 50, 100) : -1;
            return code;
        };
        ASSERT_TRUE(editor->Initialise());
        Record(*editor, 250);
        m_prompts.QueueAnswer(IDYES);
        editor->OnOK();
        // The side-car is written first and the picture is fed from it. That is why it can simply
        // stay when embedding fails with code 5.
        EXPECT_EQ(embeddedFrom, U(m_folder / "pictures" / "IMG_8.wav"));
        EXPECT_EQ(fs::exists(m_folder / "pictures" / "IMG_8.wav"), code != 0);
        EXPECT_EQ(WasAsked(1289), code != 0);
        EXPECT_EQ(progressTitle, Text(1288));
        EXPECT_EQ(progressText, Text(1287));
        EXPECT_EQ(stepAnswer, 1) << "the progress call-back reaches the writer and does not cancel";
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_FALSE(window->isVisible() && window->windowTitle() == Text(1288)) << "the window goes";
    }
}

// While it records, the dialog and its controls show the recording cursor; stopping, by the
// button or by Cancel, gives the usual one back.
TEST_F(AudioEditorTest, RecordingShowsItsOwnCursorUntilItStops)
{
    auto editor = MakeEditor();
    ASSERT_TRUE(editor->Initialise());
    QWidget* time = editor->Control(CDlgAudioEditor::kTime);
    ASSERT_NE(time, nullptr);
    // Taken before recording starts, so the later checks show a change and a return.
    EXPECT_EQ(time->cursor().shape(), Qt::ArrowCursor);
    editor->OnRecord(true);
    ASSERT_TRUE(editor->recording);
    // BitmapCursor is the shape Qt reports for a cursor made from a picture.
    EXPECT_EQ(editor->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(editor->cursor().hotSpot(), QPoint(12, 12));
    // A widget without a cursor of its own reports its parent's, so setting the dialog's cursor is
    // enough for such controls.
    EXPECT_EQ(time->cursor().shape(), Qt::BitmapCursor) << "a control without its own cursor shows it too";
    m_sound.system.AdvanceMs(500);
    QCoreApplication::processEvents();
    editor->OnRecord(false);
    EXPECT_EQ(editor->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(time->cursor().shape(), Qt::ArrowCursor);

    // This recording is left running, so it is OnCancel alone that has to bring the usual cursor
    // back.
    editor->OnRecord(true);
    ASSERT_EQ(time->cursor().shape(), Qt::BitmapCursor);
    editor->OnCancel();
    EXPECT_EQ(editor->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(AudioEditorTest, ADisappearingDeviceKeepsWhatWasRecorded)
{
    auto editor = MakeEditor();
    ASSERT_TRUE(editor->Initialise());
    editor->OnRecord(true);
    m_sound.system.AdvanceMs(1000);
    // The finished blocks are delivered before the device goes; the second processEvents then
    // delivers the loss itself.
    QCoreApplication::processEvents();
    m_sound.system.DisconnectCapture();
    QCoreApplication::processEvents();
    EXPECT_TRUE(WasAsked(1275));
    EXPECT_FALSE(editor->recording);
    // The 7 whole blocks of the first second survive, although OnRecord(false) was never called.
    EXPECT_EQ(SoundBytes(*editor).size(), 7u * 1024);
}

TEST_F(AudioEditorTest, ACaptureThatCannotStartEndsTheDialogAndKeepsTheSound)
{
    const std::vector<std::uint8_t> bytes(800, 0x66);
    auto editor = MakeEditor();
    editor->workingPath = WriteWav("old.wav", 8000, 8, 1, bytes);
    // The file is read before Initialise, so a change made while loading would show as well as one
    // made by the failed recording.
    const std::vector<std::uint8_t> before = ReadBytes(m_folder / "tmp" / "old.wav");
    ASSERT_TRUE(editor->Initialise());
    // The device is gone before recording begins, unlike in the test above: here the dialog ends
    // with a result of its own instead of keeping a partial recording.
    m_sound.system.DisconnectCapture();
    editor->OnRecord(true);
    EXPECT_TRUE(WasAsked(1275));
    EXPECT_FALSE(editor->recording);
    EXPECT_EQ(editor->result(), CDlgAudioEditor::kCaptureFailedResult);
    EXPECT_EQ(ReadBytes(m_folder / "tmp" / "old.wav"), before);
}

TEST_F(AudioEditorTest, DifferentBitDepthsAreRefusedBeforeRecording)
{
    auto editor = MakeEditor();
    editor->workingPath = WriteWav("old.wav", 8000, 16, 1, std::vector<std::uint8_t>(2000, 0));
    ASSERT_TRUE(editor->Initialise());
    auto* formats = static_cast<QComboBox*>(editor->Control(CDlgAudioEditor::kFormat));
    formats->setCurrentIndex(0); // 8-bit
    editor->OnFormatChange();
    // With Mix on, the new sound has to fit the old one sample by sample, and 8-bit input does not
    // fit the 16-bit file.
    static_cast<QCheckBox*>(editor->Control(CDlgAudioEditor::kMix))->click();
    editor->OnRecord(true);
    EXPECT_TRUE(WasAsked(1279));
    EXPECT_FALSE(editor->recording);
    // Another rate: Yes switches the format and refuses this time.
    formats->setCurrentIndex(formats->findText(QStringLiteral("22050 Hz, 16-bit Mono")));
    editor->OnFormatChange();
    m_prompts.QueueAnswer(IDYES);
    // Yes only sets the list back to the file's own 8000 Hz; nothing is recorded until Record is
    // pressed again.
    editor->OnRecord(true);
    EXPECT_FALSE(editor->recording);
    EXPECT_EQ(formats->currentText(), QStringLiteral("8000 Hz, 16-bit Mono"));
}

TEST(MacSliderTest, ClicksJumpAndRightClicksSelect)
{
    EnsureApplication();
    CMyMacSliderCtrl slider;
    slider.setRange(0, 49);
    slider.resize(500, 24);
    std::vector<std::pair<int, int>> notices;
    slider.onScroll = [&](int code, int position) { notices.emplace_back(code, position); };
    int selections = 0;
    slider.onSelectionDone = [&] { ++selections; };
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(250, 12));
    // The checks fit 49 steps over 500 pixels, rounded down: x 250 is 24.5 and gives 24. At the
    // last pixel, 499 is 48.9 and gives 48, so a click there does not reach 49.
    EXPECT_EQ(slider.value(), 24);
    ASSERT_GE(notices.size(), 3u);
    // A click sends several notices; the last one carries the final position with the thumb code.
    EXPECT_EQ(notices.back(), std::make_pair(CMyMacSliderCtrl::kThumbPosition, 24));
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(499, 12));
    EXPECT_EQ(slider.value(), 48);
    QTest::mouseClick(&slider, Qt::RightButton, {}, QPoint(100, 12));
    EXPECT_EQ(selections, 1);
    // A right click without a drag leaves an empty selection, still reports it as done, and does
    // not move the thumb.
    EXPECT_EQ(slider.GetSelStart(), slider.GetSelEnd());
    EXPECT_EQ(slider.value(), 48);
    QTest::mousePress(&slider, Qt::RightButton, {}, QPoint(300, 12));
    // For a move, the button that caused the event is none, while the set of held buttons has the
    // right one; the second marks it as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 12), QPointF(100, 12), Qt::NoButton, Qt::RightButton, {});
    QCoreApplication::sendEvent(&slider, &move);
    QTest::mouseRelease(&slider, Qt::RightButton, {}, QPoint(100, 12));
    EXPECT_EQ(selections, 2);
    // The drag ran from right to left, so the ends are put in order. They are rounded to the
    // nearest position: x 100 is 9.8 and gives 10, x 300 is 29.4 and gives 29.
    EXPECT_EQ(slider.GetSelStart(), 10);
    EXPECT_EQ(slider.GetSelEnd(), 29);
    EXPECT_EQ(slider.PositionFromX(0), 0);
    // x 255 is 24.99, which rounds to 25, where rounding down as for a left click would give 24.
    EXPECT_EQ(slider.RoundedPositionFromX(255), 25);
}

// The thumb points to the ticks (down without any) and is a block with ticks on both sides; a wide
// thumb carries four light and three dark grip lines; the pressed thumb is a shade darker.
TEST(MacSliderTest, TheThumbPointsToItsTicksAndCarriesItsGripLines)
{
    EnsureApplication();
    struct Case {
        QSlider::TickPosition ticks;
        bool pointsDown, pointsUp;
    };
    for (const Case c : {Case{QSlider::NoTicks, true, false}, Case{QSlider::TicksBelow, true, false},
                         Case{QSlider::TicksAbove, false, true}, Case{QSlider::TicksBothSides, false, false}}) {
        SCOPED_TRACE(c.ticks);
        CMyMacSliderCtrl slider;
        slider.setRange(0, 49);
        slider.setTickPosition(c.ticks);
        slider.resize(200, 30);
        slider.setValue(25);
        slider.faceColour = QColor(160, 160, 160);
        // The light and dark colours are derived from faceColour, so this must follow a change to
        // it; the counts below compare pixels with these derived colours.
        slider.DeriveShades();
        const QRect thumb = slider.ThumbRect();
        QImage shown(slider.size(), QImage::Format_RGB32);
        // Magenta marks what the slider did not paint. The empty render flags matter too, because
        // the default ones would draw the widget's background over it.
        shown.fill(Qt::magenta);
        slider.render(&shown, QPoint(), QRegion(), QWidget::RenderFlags());
        const auto at = [&](int x, int y) { return QColor(shown.pixel(x, y)); };
        // The corners beside a point are left as they were.
        const QColor untouched(Qt::magenta);
        // A downward point leaves the lower corners of the thumb's rectangle unpainted and an
        // upward one the upper corners; the block fills all of them.
        EXPECT_EQ(at(thumb.left() + 1, thumb.bottom() - 1) == untouched, c.pointsDown);
        EXPECT_EQ(at(thumb.left() + 1, thumb.top() + 1) == untouched, c.pointsUp);
        EXPECT_EQ(at(thumb.center().x(), thumb.center().y()) == untouched, false);
        int lights = 0, darks = 0;
        const int y = thumb.center().y();
        // The scan runs along the middle row and leaves out two pixels at each side, so the
        // thumb's border is not counted as grip lines.
        for (int x = thumb.left() + 2; x <= thumb.right() - 2; ++x) {
            lights += at(x, y) == slider.lightColour;
            darks += at(x, y) == slider.darkerColour;
        }
        EXPECT_EQ(lights, 4);
        EXPECT_EQ(darks, 3);
    }

    CMyMacSliderCtrl slider;
    slider.setRange(0, 49);
    slider.setTickPosition(QSlider::TicksBothSides);
    slider.resize(200, 30);
    slider.faceColour = QColor(160, 160, 160);
    slider.DeriveShades();
    slider.show();
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(100, 15));
    // Read after the press, because a left press makes the thumb jump to the mouse.
    const QRect thumb = slider.ThumbRect();
    QImage pressed(slider.size(), QImage::Format_RGB32);
    slider.render(&pressed);
    // Between the top edge and the grip lines the face shows.
    EXPECT_EQ(QColor(pressed.pixel(thumb.center().x(), thumb.top() + 2)), CMyMacSliderCtrl::Darker(QColor(160, 160, 160)));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(100, 15));
    // The darker shade, 109 for a face of 160, is used for painting only; storing it in faceColour
    // would darken the thumb further with every press.
    EXPECT_EQ(slider.faceColour, QColor(160, 160, 160)) << "only that drawing is darker";
}

TEST(MacSliderTest, ShadesStopAtTheirLimits)
{
    // Each channel moves by 51 on its own, and one that would pass 255 stays as it is instead of
    // stopping at 255: 100 becomes 151 and 0 becomes 51, but 210 stays 210.
    EXPECT_EQ(CMyMacSliderCtrl::Lighter(QColor(100, 210, 0)), QColor(151, 210, 51));
    // The same downwards: 100 becomes 49 and 255 becomes 204, while 50 would fall to -1 and so
    // stays.
    EXPECT_EQ(CMyMacSliderCtrl::Darker(QColor(100, 50, 255)), QColor(49, 50, 204));
    // All three channels are below 51, so the colour comes back unchanged.
    EXPECT_EQ(CMyMacSliderCtrl::Darker(QColor(40, 30, 50)), QColor(40, 30, 50));
}
