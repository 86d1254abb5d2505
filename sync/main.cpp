// The synchronisation program: started by the Manage window or a user timer in the folder of the
// settings files with a run word and "<name>.ini", it brings the source folder's files over to the
// destination, writes the log the settings ask for and, on a desktop, shows the summary.

#include "sync/FolderSync.h"
#include "core/Volumes.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/HiveJournals.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using namespace orquil::sync;

// The ids are looked up in the bundle that LoadTexts loads. main fills the "%s" of 30003, 30004
// and 30007 with a name or path, while 30006 is shown as it stands.
constexpr DWORD kTitle = 30003;
constexpr DWORD kReplaceQuestion = 30004;
constexpr DWORD kUnreadableSettings = 30006;
constexpr DWORD kLogUnwritable = 30007;

/// Texts come from the main program's language bundle beside this program.
void LoadTexts()
{
    // The bundle is found from the program's own path, because the working folder is that of the
    // settings files. With the error_code overload a failed read of the link does not throw: the
    // run goes on without a bundle.
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        orquil::lang::LoadBundle(self.parent_path() / "lang" / "1033" / "OrquilVantor7.rcc");
}

// Qt ends the process when a QApplication cannot reach a display, so the environment is looked at
// before one is made. A variable that is set but empty counts as unset.
bool HasDesktop()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

QString Text(DWORD id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// Makes the QApplication at the first window that is needed, so a run that shows nothing does not
// connect to a display. QApplication keeps a reference to argc and uses argv for its whole life,
// hence the reference member: both must outlive this object, as main's parameters do.
class Desktop {
public:
    Desktop(int& argc, char** argv) : m_argc(argc), m_argv(argv) {}

    bool Available()
    {
        if (!m_application && HasDesktop())
            m_application = std::make_unique<QApplication>(m_argc, m_argv);
        return m_application != nullptr;
    }

private:
    int& m_argc;
    char** m_argv;
    std::unique_ptr<QApplication> m_application;
};

std::u16string Now()
{
    // Local time in a fixed form such as "2024-01-31 09:05:00": 19 characters and the terminator,
    // well within the buffer of 32.
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    return orquil::text::Utf8ToUtf16(stamp);
}

// The handler may interrupt the run at any instruction, so it does no more than set this flag,
// whose type the language allows a handler to write. The run polls it through hooks.stopRequested.
volatile std::sig_atomic_t g_stopSignal = 0;

void NoteStopSignal(int)
{
    g_stopSignal = 1;
}

/// The service manager stops a run with a signal (a renamed or deleted task): the run ends at the
/// next chunk instead of dying in the middle of a file.
void CatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

void Say(const std::u16string& text)
{
    std::fprintf(stderr, "%s\n", orquil::text::Utf16ToUtf8(text).c_str());
}

} // namespace

// Exit codes: 0 for a run without errors, 1 when single files failed, 2 when the arguments or
// settings were unusable or RunFolderSync reported a failure.
int main(int argc, char** argv)
{
    if (argc != 3 || !IsRunWord(argv[1])) {
        std::fputs("usage: OrquilSync hchtde <name>.ini\n", stderr);
        return 2;
    }
    // Installed before the settings are read, so a signal during start-up is kept in the flag
    // until the run first asks.
    CatchStopSignals();
    LoadTexts();
    Desktop desktop(argc, argv);
    const std::optional<FolderSyncSettings> settings = ReadFolderSyncSettings(fs::path(argv[2]));
    if (!settings) {
        Say(orquil::lang::LoadString(kUnreadableSettings));
        if (desktop.Available())
            QMessageBox::warning(nullptr, QString(), Text(kUnreadableSettings));
        orquil::lang::UnloadBundle();
        return 2;
    }
    const QString title = Text(kTitle).replace(QStringLiteral("%s"), QString::fromStdU16String(settings->name));

    FolderSyncHooks hooks;
    // A network volume, or one without a serial, gives none rather than 0.
    hooks.volumeSerial = [](const fs::path& path) -> std::optional<std::uint32_t> {
        const std::optional<VolumeInfo> volume =
            FindVolumeForPath(orquil::text::Utf8ToUtf16Lossless(path.native()));
        if (!volume || volume->network || !volume->hasSerial)
            return std::nullopt;
        return volume->serial;
    };
    hooks.askReplace = [&](const fs::path& relative) {
        // Without a desktop nobody can answer, so older files are kept.
        if (!desktop.Available())
            return ReplaceAnswer::No;
        const QString file = QString::fromStdU16String(orquil::text::NameForDisplay(
            orquil::text::Utf8ToUtf16Lossless(relative.native())));
        const auto answer = QMessageBox::question(
            nullptr, title, Text(kReplaceQuestion).replace(QStringLiteral("%s"), file),
            QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll, QMessageBox::No);
        switch (answer) {
        case QMessageBox::Yes: return ReplaceAnswer::Yes;
        case QMessageBox::YesToAll: return ReplaceAnswer::YesToAll;
        case QMessageBox::NoToAll: return ReplaceAnswer::NoToAll;
        // Takes the No button and any other way the box ends, so closing it does not replace a
        // file.
        default: return ReplaceAnswer::No;
        }
    };

    hooks.stopRequested = [] { return g_stopSignal != 0; };

    const FolderSyncReport report = RunFolderSync(*settings, hooks);
    const std::u16string summary = SyncSummary(report);
    std::printf("%s\n", orquil::text::Utf16ToUtf8(summary).c_str());
    // An unwritable log is reported on stderr but leaves the exit code alone.
    if (!AppendSyncLog(*settings, report, Now()))
        Say(QString(Text(kLogUnwritable))
                .replace(QStringLiteral("%s"), QString::fromStdU16String(orquil::text::NameForDisplay(
                                                   orquil::text::Utf8ToUtf16Lossless(settings->logFile.native()))))
                .toStdU16String());
    // After a stop signal no box is opened: it would wait for a click and hold up the exit.
    if (settings->showSummary && !g_stopSignal && desktop.Available()) {
        if (report.failure != SyncFailure::None || report.errors > 0)
            QMessageBox::warning(nullptr, title, QString::fromStdU16String(summary));
        else
            QMessageBox::information(nullptr, title, QString::fromStdU16String(summary));
    }
    orquil::lang::UnloadBundle();
    orquil::registry::FoldHiveJournals();
    if (report.failure != SyncFailure::None)
        return 2;
    return report.errors > 0 ? 1 : 0;
}
