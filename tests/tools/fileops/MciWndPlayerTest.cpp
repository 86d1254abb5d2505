// The hidden media player: its start and stop call-backs, the name and tag of a playback, and a
// second file closing the first, over a recording sink.

#include "manage/CMciWndPlayer.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/sound/MediaLibrary.h"
#include "platform/window/PromptService.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"
#include "tests/imageview/audio/AudioTestFiles.h"
#include "tests/imageview/audio/PrivatePulseServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mci_player_test {
namespace {

using orquil::window::CScopedPromptService;
using orquil::window::CScriptedPromptService;

// This log is shared by the factory, the sinks it builds and the test bodies. Slot n of finish
// belongs to sink n, so the size of the vector is also the number of the next sink. Setting refuse
// makes later Play calls return false, like a device that will not start.
struct SinkLog {
    std::vector<std::string> events;
    std::vector<std::function<void()>> finish;
    bool refuse = false;
};

class RecordingSink final : public IAudioSink {
public:
    // The number must equal the size of finish before this call: the first sink gets 0 and adds
    // slot 0, the second gets 1 and adds slot 1. With another number SetFinishedHandler would
    // write into a different sink's slot or past the end.
    RecordingSink(SinkLog& log, int number) : m_log(log), m_number(number) { m_log.finish.emplace_back(); }
    bool Play(const std::u16string&) override
    {
        // The attempt is recorded even when it is refused, so an empty log proves that no sink was
        // asked to play.
        m_log.events.push_back("play " + std::to_string(m_number));
        m_playing = !m_log.refuse;
        return m_playing;
    }
    void Stop() override
    {
        // Stopping an idle sink leaves no event, so a repeated Stop, or one after the end of the
        // sound, does not disturb the expected event lists.
        if (m_playing)
            m_log.events.push_back("stop " + std::to_string(m_number));
        m_playing = false;
    }
    bool IsPlaying() const override { return m_playing; }
    void SetFinishedHandler(std::function<void()> handler) override
    {
        // No sound ends by itself here: a test calls finish[n]() to bring about the end. The
        // playing flag drops before the handler runs, so a query from inside the handler already
        // sees an idle sink. The closure holds the sink's address and may run only while that sink
        // exists.
        m_log.finish[static_cast<std::size_t>(m_number)] = [this, handler] {
            m_playing = false;
            if (handler)
                handler();
        };
    }

private:
    SinkLog& m_log;
    int m_number;
    bool m_playing = false;
};

class MciWndPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        // The factory belongs to the class rather than to one player, and its closure points at
        // this fixture. TearDown therefore has to remove it before m_log is destroyed.
        CMciWndPlayer::SetSinkFactory([this] {
            const int number = static_cast<int>(m_log.finish.size());
            return std::make_unique<RecordingSink>(m_log, number);
        });
        // Both files must exist, because Play turns down a path that is not there before any sink
        // plays. Four bytes are enough, since RecordingSink ignores the path it is given.
        for (const char* name : {"a.wav", "b.wav"}) {
            m_files.push_back((m_dir.path() / name).u16string());
            orquil::test::WriteFile(m_dir.path() / name, "RIFF");
        }
    }
    void TearDown() override { CMciWndPlayer::SetSinkFactory({}); }
    // The call-back writes the code and the source at the same index of two vectors, so m_codes[1]
    // and m_sources[1] describe one call. Its context check holds only if the test passes its own
    // this as the last argument of Play.
    CMciWndPlayer::Callback Recorder()
    {
        return [this](void* context, int code, const IAudioSink* source) {
            EXPECT_EQ(context, this);
            m_codes.push_back(code);
            m_sources.push_back(source);
        };
    }

    orquil::test::ScopedTempDir m_dir;
    std::vector<std::u16string> m_files;
    SinkLog m_log;
    std::vector<int> m_codes;
    std::vector<const IAudioSink*> m_sources;
};

TEST_F(MciWndPlayerTest, ASecondFileClosesTheFirstAndTakesItsMarks)
{
    CMciWndPlayer player;
    ASSERT_TRUE(player.Play(m_files[0], u"first", 7, Recorder(), this));
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(player.GetName(), u"first");
    EXPECT_EQ(player.GetTag(), 7u);
    ASSERT_TRUE(player.Play(m_files[1], std::nullopt, 9, Recorder(), this));
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"play 0", "stop 0", "play 1"}))
        << "the first is closed before the second starts";
    EXPECT_FALSE(player.GetName().has_value());
    EXPECT_EQ(player.GetTag(), 9u);
    // Two starts and no kStopped: replacing a playback closes it without telling its call-back.
    EXPECT_EQ(m_codes, (std::vector<int>{CMciWndPlayer::kStarted, CMciWndPlayer::kStarted}));
    EXPECT_NE(m_sources[0], nullptr);
}

TEST_F(MciWndPlayerTest, PlayingToTheEndCallsBackAndForgetsTheName)
{
    CMciWndPlayer player;
    ASSERT_TRUE(player.Play(m_files[0], u"first", 7, Recorder(), this));
    m_log.finish[0]();
    EXPECT_EQ(m_codes, (std::vector<int>{CMciWndPlayer::kStarted, CMciWndPlayer::kEnded}));
    EXPECT_EQ(m_sources[1], m_sources[0]) << "the playback that ended reports it";
    EXPECT_FALSE(player.GetName().has_value()) << "a toggle plays it again rather than stopping";
    EXPECT_EQ(player.GetTag(), 0u);
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(MciWndPlayerTest, StopClosesAPlaybackAndOnlyThen)
{
    CMciWndPlayer player;
    EXPECT_FALSE(player.Stop());
    EXPECT_TRUE(m_codes.empty()) << "nothing to stop calls nothing";
    ASSERT_TRUE(player.Play(m_files[0], u"first", 7, Recorder(), this));
    EXPECT_TRUE(player.Stop());
    EXPECT_EQ(m_codes, (std::vector<int>{CMciWndPlayer::kStarted, CMciWndPlayer::kStopped}));
    // kStopped comes with a null source, whereas kEnded passes the sink that ended.
    EXPECT_EQ(m_sources[1], nullptr);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(player.Stop()) << "the call-back went with the playback";
    EXPECT_EQ(m_codes.size(), 2u);
}

TEST_F(MciWndPlayerTest, AFileThatDoesNotStartSaysSoAndOneThatIsMissingDoesNot)
{
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    CMciWndPlayer player;
    EXPECT_FALSE(player.Play((m_dir.path() / "gone.wav").u16string(), u"gone", 3, Recorder(), this));
    EXPECT_TRUE(prompts.Questions().empty());
    EXPECT_TRUE(m_log.events.empty()) << "nothing was opened";
    m_log.refuse = true;
    EXPECT_FALSE(player.Play(m_files[0], u"first", 5, Recorder(), this));
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_NE(prompts.Questions()[0].text.find(u"1"), std::u16string::npos) << "the error code is shown";
    EXPECT_LE(prompts.Questions()[0].text.size(), 79u);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(m_codes.empty());
    EXPECT_FALSE(player.GetName().has_value());
    EXPECT_EQ(player.GetTag(), 0u) << "the previous tag stays as it was";
}

// Without the media module the program's own sink plays nothing: the file says it cannot be played.
TEST_F(MciWndPlayerTest, WithoutTheMediaModuleAFileSaysItCannotBePlayed)
{
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    CMciWndPlayer::SetSinkFactory({});
    orquil::media::SetMediaLibraryModule((m_dir.path() / "missing.so").u16string());
    CMciWndPlayer player;
    EXPECT_FALSE(player.Play(m_files[0], u"first", 5, Recorder(), this));
    // The module path is put back before the checks, as a failing ASSERT would otherwise leave it
    // to later tests. The error text read next still names the module that could not be loaded.
    orquil::media::SetMediaLibraryModule({});
    EXPECT_NE(orquil::text::Utf16ToUtf8(orquil::media::MediaLibraryError()).find("missing.so"), std::string::npos);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    std::u16string expected = orquil::lang::LoadString(606);
    // Code 1 goes in place of "%d" first and the text is cut to 79 UTF-16 units afterwards, so the
    // cut counts the filled-in text.
    expected.replace(expected.find(u"%d"), 2, u"1");
    EXPECT_EQ(prompts.Questions()[0].text, expected.substr(0, 79));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(m_codes.empty());
    EXPECT_FALSE(player.GetName().has_value());
}

/// Runs the event loop until the condition holds; the limit only ends a sound that never ends.
bool WaitFor(const std::function<bool()>& condition)
{
    QDeadlineTimer limit(30000);
    while (!condition() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asking once more covers a condition that came true in the last round, just as the limit ran
    // out.
    return condition();
}

TEST(MciWndPlayerSound, ARealWavePlaysToItsEndThroughTheProgramsSoundService)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("mci-player-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    int code = -2;
    {
        // The server lives in this inner block so that it is gone before its folder is removed at
        // the end.
        orquil::test::PrivatePulseServer server(folder);
        if (!server.Running()) {
            fs::remove_all(folder);
            GTEST_SKIP() << "no PulseAudio server could start here";
        }
        orquil::test::SelfRole role;
        // GoogleTest passes over names that start with DISABLED_, so the playing half stays out of
        // an ordinary run and is started here as a separate process. That process gets the private
        // server and the folder through its environment.
        role.test = "MciWndPlayerSound.DISABLED_PlayRole";
        role.setVariables = {"PULSE_SERVER=unix:" + server.Socket().string(), "MEDIA_FOLDER=" + folder.string(),
                             "QT_QPA_PLATFORM=offscreen"};
        const pid_t pid = orquil::test::StartSelfRole(role);
        ASSERT_GT(pid, 0);
        code = orquil::test::WaitForRole(pid);
    }
    EXPECT_EQ(code, 0) << "the copy that played failed";
    fs::remove_all(folder);
}

TEST(MciWndPlayerSound, DISABLED_PlayRole)
{
    using namespace orquil::test;
    const char* folderText = std::getenv("MEDIA_FOLDER");
    ASSERT_NE(folderText, nullptr);
    const std::filesystem::path wav = std::filesystem::path(folderText) / "note.wav";
    // A quarter of a second of an 8 kHz, 16-bit mono tone.
    std::vector<std::uint8_t> samples;
    // The sign flips after every 10 samples: 0 to 9 are -8000, 10 to 19 are 8000. One period is 20
    // samples, which makes a 400 Hz square wave, and 2000 samples at 8000 a second last 0.25
    // seconds.
    for (int i = 0; i < 2000; ++i)
        PutLe(samples, static_cast<std::uint16_t>((i / 10) % 2 ? 8000 : -8000), 2);
    WriteBytes(wav, PcmWav(8000, 16, 1, samples));
    EnsureApplication();
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    CMciWndPlayer::SetSinkFactory({});
    std::vector<int> codes;
    const auto record = [&codes](void*, int code, const IAudioSink*) { codes.push_back(code); };

    CMciWndPlayer player;
    ASSERT_TRUE(player.Play(wav.u16string(), u"note", 4, record, nullptr));
    EXPECT_TRUE(prompts.Questions().empty());
    EXPECT_EQ(player.GetName(), u"note");
    ASSERT_TRUE(WaitFor([&] { return codes.size() >= 2; }));
    EXPECT_EQ(codes, (std::vector<int>{CMciWndPlayer::kStarted, CMciWndPlayer::kEnded}));
    EXPECT_FALSE(player.GetName().has_value()) << "a toggle plays it again";
    EXPECT_EQ(player.GetTag(), 0u);
    EXPECT_FALSE(player.IsPlaying());

    // Again, stopped while it plays.
    codes.clear();
    ASSERT_TRUE(player.Play(wav.u16string(), u"note", 4, record, nullptr));
    // Stop has to meet a sound that is still running, or it would have nothing to close and
    // kStopped would not come.
    ASSERT_TRUE(WaitFor([&] { return player.IsPlaying(); }));
    EXPECT_TRUE(player.Stop());
    EXPECT_EQ(codes, (std::vector<int>{CMciWndPlayer::kStarted, CMciWndPlayer::kStopped}));
    EXPECT_FALSE(player.IsPlaying());
}

} // namespace
} // namespace mci_player_test
