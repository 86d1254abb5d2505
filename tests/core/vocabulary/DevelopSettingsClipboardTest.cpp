// The develop settings clipboard block: its exact size, blocks of any size pasted back, the
// in-process clipboard, and two programs sharing it through a real X server's clipboard.
#include "core/vocabulary/DevelopSettingsClipboard.h"
#include "core/vocabulary/DevelopModeObjects.h"

#include "tests/support/ChildProcesses.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The accented letters and the emoji, a surrogate pair, make sure that sizes count UTF-16 units
// and not characters or UTF-8 bytes.
const std::u16string kSampleSettings = u"Exposure=0.35\nTemperature=5200\nName=\u00c9t\u00e9 \U0001F600";

// Creates the application on first use and hands back the same one afterwards. It is never
// deleted, and its arguments are static because Qt keeps references to them.
QGuiApplication& VocabularyApp()
{
    static int argc = 1;
    static char name[] = "test_app_vocabulary";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
    return *static_cast<QGuiApplication*>(QGuiApplication::instance());
}

// Two lower-case digits for each byte, high half first, so 0x4a becomes "4a". The child sends this
// form because raw block bytes could include a line end and break the one-line report.
std::string BlockHex(const std::vector<BYTE>& block)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (BYTE b : block) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace

TEST(DevelopSettingsBlock, IsTheTextInUtf16PlusOneNul)
{
    struct Case {
        std::u16string text;
        std::size_t size;
    };
    // The size is two bytes for each unit plus two for the NUL: "a" gives 2 * (1 + 1) = 4, and
    // empty text still gives 2.
    const Case cases[] = {{u"", 2}, {u"a", 4}, {kSampleSettings, 2 * (kSampleSettings.size() + 1)}};
    for (const Case& c : cases) {
        const std::vector<BYTE> block = MakeDevelopSettingsBlock(c.text);
        ASSERT_EQ(block.size(), c.size);
        EXPECT_EQ(block[block.size() - 2], 0);
        EXPECT_EQ(block[block.size() - 1], 0);
        // Compares raw memory, so the block must hold the units in the machine's own byte order.
        EXPECT_EQ(std::memcmp(block.data(), c.text.data(), c.text.size() * 2), 0);
        const auto back = ReadDevelopSettingsBlock(block.data(), block.size());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.text);
    }
    // Five units go in, but the text ends at the NUL after "ab", which leaves 2 * (2 + 1) = 6
    // bytes.
    EXPECT_EQ(MakeDevelopSettingsBlock(std::u16string(u"ab\0cd", 5)).size(), 6u) << "cut at an embedded NUL";
}

TEST(DevelopSettingsBlock, BlocksOfAnySizeArePastedSafely)
{
    // "ABC", a NUL and then "D", as little-endian UTF-16.
    const BYTE bytes[] = {'A', 0, 'B', 0, 'C', 0, 0, 0, 'D', 0};
    struct Case {
        const char* what;
        const BYTE* data;
        std::size_t size;
        std::optional<std::u16string> expected;
    };
    // A block must exist and have an even size of at least 2. Its last two bytes count as the
    // terminator whatever they hold, so four bytes of "AB" read as "A", and a NUL found earlier
    // ends the text sooner.
    const Case cases[] = {
        {"empty: no room for the terminator", bytes, 0, std::nullopt},
        {"one byte", bytes, 1, std::nullopt},
        {"odd size", bytes, 5, std::nullopt},
        {"null data", nullptr, 4, std::nullopt},
        {"only the terminator's place", bytes, 2, u""},
        {"last character taken as the terminator", bytes, 4, u"A"},
        {"text ends at the first NUL", bytes, 10, u"ABC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadDevelopSettingsBlock(c.data, c.size), c.expected) << c.what;
}

TEST(DevelopSettingsBlock, RoundTripsThroughTheClipboardAlone)
{
    VocabularyApp();
    ASSERT_TRUE(CopyDevelopSettingsToClipboard(kSampleSettings));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{kDevelopSettingsMimeType}) << "the format is offered alone";
    const QByteArray bytes = data->data(kDevelopSettingsMimeType);
    const std::vector<BYTE> expected = MakeDevelopSettingsBlock(kSampleSettings);
    // Compared as strings built with explicit lengths, because the block is full of zero bytes.
    EXPECT_EQ(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
              std::string(expected.begin(), expected.end()));
    EXPECT_TRUE(IsDevelopSettingsOnClipboard());
    EXPECT_EQ(PasteDevelopSettingsFromClipboard(), kSampleSettings);

    // Another program's malformed block is refused, not read past its end.
    auto* odd = new QMimeData;
    // The length 3 is passed because the data holds a zero, at which a plain C string would end.
    // The clipboard takes ownership of the object in the next call.
    odd->setData(kDevelopSettingsMimeType, QByteArray("\x41\x00\x42", 3));
    QGuiApplication::clipboard()->setMimeData(odd);
    // The check asks only whether the format is offered, so it stays true here. Callers still have
    // to test the paste result.
    EXPECT_TRUE(IsDevelopSettingsOnClipboard());
    EXPECT_FALSE(PasteDevelopSettingsFromClipboard().has_value());

    // New content replaces the old, and the private format goes with it.
    QGuiApplication::clipboard()->setText("plain text");
    EXPECT_FALSE(IsDevelopSettingsOnClipboard());
    EXPECT_FALSE(PasteDevelopSettingsFromClipboard().has_value());
}

namespace {

// Environment variable that tells a started copy of this program which side of the round trip to
// play.
constexpr char kClipboardRole[] = "ORQUIL_VOCABULARY_CLIPBOARD_ROLE";

// Starts this program in a clipboard role on the display; its fd 3 is the write end of a pipe.
pid_t StartClipboardRole(const std::string& role, const std::string& display, int reportFd)
{
    // The child runs only the role test. It has to use the xcb platform on the given display,
    // whatever platform and display the parent itself runs on.
    return orquil::test::StartSelfRole({"DevelopSettingsClipboardChild.DISABLED_Role",
                                        {"QT_QPA_PLATFORM=", "DISPLAY="},
                                        {std::string(kClipboardRole) + "=" + role, "QT_QPA_PLATFORM=xcb",
                                         "DISPLAY=" + display},
                                        reportFd});
}

// The newline ends the message, because the parent reads a single line from the pipe.
void ReportLine(const std::string& line)
{
    const std::string text = line + "\n";
    (void)!::write(3, text.data(), text.size());
}

} // namespace

// The roles the round trip starts: "copy" owns the clipboard until killed, "paste" reports what
// it finds as hex.
TEST(DevelopSettingsClipboardChild, DISABLED_Role)
{
    const char* role = std::getenv(kClipboardRole);
    // The DISABLED_ prefix keeps this test out of normal runs. If it is run by hand without the
    // variable, it skips here.
    if (!role)
        GTEST_SKIP();
    VocabularyApp();
    if (std::strcmp(role, "copy") == 0) {
        CopyDevelopSettingsToClipboard(kSampleSettings);
        // Lets Qt handle pending events before the parent is told that the copy is in place.
        QCoreApplication::processEvents();
        ReportLine("copied");
        // On X11 the owning program itself answers requests for clipboard data. The copier must
        // therefore stay alive and keep handling events, or the paster would get nothing.
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(5);
        }
    }
    QElapsedTimer waited;
    waited.start();
    // Waits up to ten seconds for the format to appear. After that it reports anyway, so a failure
    // arrives as a wrong line and the parent isn't left waiting.
    while (!IsDevelopSettingsOnClipboard() && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    // Takes the raw bytes as well as the decoded text, so that the report covers both the exact
    // block and its reading.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QByteArray bytes = data ? data->data(kDevelopSettingsMimeType) : QByteArray();
    const auto text = PasteDevelopSettingsFromClipboard();
    ReportLine(BlockHex(std::vector<BYTE>(bytes.begin(), bytes.end())) +
               (text == kSampleSettings ? " same" : " other"));
}

// Starts a copier and then a paster on a private X server. The order matters: the paster starts
// only after the copier has reported, and the copier is killed only after the paster's report has
// been read.
TEST(DevelopSettingsClipboardSystem, TwoProgramsShareTheBlockByteForByte)
{
    orquil::test::PrivateXServer server;
    if (server.name().empty())
        GTEST_SKIP() << "no X server could be started";
    int copyPipe[2];
    int pastePipe[2];
    // Close-on-exec keeps stray pipe ends out of the children. A write end left open in one of
    // them would hold back end-of-file from the reader.
    ASSERT_EQ(::pipe2(copyPipe, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(pastePipe, O_CLOEXEC), 0);
    const pid_t copier = StartClipboardRole("copy", server.name(), copyPipe[1]);
    ASSERT_GT(copier, 0);
    ::close(copyPipe[1]);
    // The parent closed its own write end first, so if the child dies early the read can end and
    // the check fails.
    EXPECT_EQ(orquil::test::ReadLineFrom(copyPipe[0]), "copied");
    const pid_t paster = StartClipboardRole("paste", server.name(), pastePipe[1]);
    ::close(pastePipe[1]);
    // If the paster didn't start, the report stays empty and the test goes on, so the copier is
    // still stopped and the pipes are closed.
    std::string report = paster > 0 ? orquil::test::ReadLineFrom(pastePipe[0]) : std::string();
    if (paster > 0)
        ::waitpid(paster, nullptr, 0);
    ::kill(copier, SIGTERM);
    ::waitpid(copier, nullptr, 0);
    ::close(copyPipe[0]);
    ::close(pastePipe[0]);
    // The line holds the block in hex, then a word that says whether the decoded text matched the
    // sample.
    EXPECT_EQ(report, BlockHex(MakeDevelopSettingsBlock(kSampleSettings)) + " same");
}

namespace {

// A page that logs each key it is offered and claims just one of them, so the log shows both the
// order of the pages and where a key stopped.
class RecordingDevelopPage : public IDevelopKeyTarget {
public:
    RecordingDevelopPage(int takes, std::vector<std::string>& log, std::string name)
        : m_takes(takes), m_log(log), m_name(std::move(name))
    {
    }
    bool TakeDevelopKey(const QKeyEvent& key) override
    {
        m_log.push_back(m_name + ":" + std::to_string(key.key()));
        return key.key() == m_takes;
    }

private:
    int m_takes;
    // Shared by the pages of a test, which puts their entries in one sequence. The log must
    // outlive them.
    std::vector<std::string>& m_log;
    std::string m_name;
};

} // namespace

TEST(DevelopModeObjects, PagesShareOneKeyHookWhileAnyIsOpen)
{
    VocabularyApp();
    std::vector<std::string> log;
    RecordingDevelopPage first(Qt::Key_A, log, "first");
    RecordingDevelopPage second(Qt::Key_B, log, "second");
    DevelopPageList list;
    list.InstallKeyHook();
    EXPECT_FALSE(list.IsKeyHookInstalled()) << "no page, no hook";
    list.Add(&first);
    list.Add(&second);
    // Adding a page twice must not count twice; otherwise one Remove would leave it in the list.
    list.Add(&first);
    EXPECT_EQ(list.GetCount(), 2u);
    list.InstallKeyHook();
    ASSERT_TRUE(list.IsKeyHookInstalled());

    // A plain object unrelated to the pages: the hook has to see keys whatever object they are
    // sent to.
    QObject target;
    QKeyEvent keyA(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QKeyEvent keyB(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
    QKeyEvent keyC(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &keyA);
    QCoreApplication::sendEvent(&target, &keyB);
    QCoreApplication::sendEvent(&target, &keyC);
    // Pages are asked in the order they were added, until one takes the key. A (65) stops at the
    // first page, B (66) goes on to the second, and C (67) is offered to both and taken by
    // neither.
    EXPECT_EQ(log, (std::vector<std::string>{"first:65", "first:66", "second:66", "first:67", "second:67"}));

    list.Remove(&first);
    EXPECT_TRUE(list.IsKeyHookInstalled()) << "a page is still open";
    list.Remove(&second);
    EXPECT_FALSE(list.IsKeyHookInstalled()) << "the last page took the hook with it";
    log.clear();
    // The same key as before now reaches no page, which shows that the hook is really gone and not
    // just reported so.
    QCoreApplication::sendEvent(&target, &keyA);
    EXPECT_TRUE(log.empty());
}

TEST(DevelopModeObjects, PopupFlagAndZoomMessage)
{
    // The flag is shared by the whole process, so the test sets it back to 0 when done and later
    // users find it as it was.
    const std::shared_ptr<int> flag = GetDevelopPopupMenuFlag();
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(*flag, 0);
    *flag = 1;
    EXPECT_EQ(*GetDevelopPopupMenuFlag(), 1) << "one integer for everybody";
    *flag = 0;
    EXPECT_EQ(GetZoomStaticUpdateMessage(), GetZoomStaticUpdateMessage());
    // Window messages registered by name have numbers from 0xC000 upwards, and asking again gives
    // the same number.
    EXPECT_GE(GetZoomStaticUpdateMessage(), 0xC000u);
}
