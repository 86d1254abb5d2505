// Scanning: an A4 colour frame of SANE's test backend through the scan session (source manager,
// the source's dialog, the transfer, the saved file), beside SANE's own front end writing PNM; and
// a phone folder copied by the phone wizard's model (scan, copy, record, commit) beside rsync -a.
#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "import/acquire/CTwainSession.h"
#include "import/acquire/MobilePhoneSync.h"
#include "platform/scan/SaneSourceManager.h"

#include <QAbstractButton>
#include <QString>
#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace orquil::acquire;

namespace {

int Dpi() { return orquil::bench::FullSize() ? 300 : 75; }

/// SANE reads its configuration once per process: set before the first scan.
const fs::path& Config()
{
    static const fs::path folder = [] {
        const fs::path path = orquil::bench::ScratchFolder("acquire") / "sane";
        fs::create_directories(path);
        std::ofstream(path / "dll.conf") << "test\n";
        std::ofstream(path / "test.conf") << "number_of_devices 1\nmode Color\ndepth 8\nresolution "
                                          << Dpi() << "\ntest-picture \"Color pattern\"\ngeometry_max 300.0\nbr_x 210.0\nbr_y 297.0\n";
        setenv("SANE_CONFIG_DIR", path.c_str(), 1);
        return path;
    }();
    return folder;
}

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class Window : public QWidget {
public:
    CTwainSession* session = nullptr;

protected:
    bool event(QEvent* e) override { return (session && session->ProcessEvent(e, nullptr)) || QWidget::event(e); }
};

bool ScanOnce(const fs::path& folder)
{
    TwainSessionServices services;
    services.temporaryFolder = folder.u16string();
    services.extension = [](std::uint32_t) { return std::u16string(u"dib"); };
    services.save = [](const PackedDib& dib, std::uint32_t, const std::vector<std::uint8_t>&, const std::u16string& path) {
        std::ofstream(fs::path(path), std::ios::binary).write(reinterpret_cast<const char*>(dib.data()),
                                                              static_cast<std::streamsize>(dib.size()));
        return true;
    };
    CTwainSession session(services);
    Window window;
    window.session = &session;
    std::vector<std::u16string> names;
    orquil::scan::SetSourceManagerModule(QString::fromUtf8(ORQUIL_SANE_SOURCE_MODULE).toStdU16String());
    if (!session.OpenSourceManager(&window))
        return false;
    session.GetSourceNames(names);
    if (!session.OpenSource(0))
        return false;
    session.SetDestinationFolder(folder.u16string());
    session.SetNameTemplate(u"page");
    if (!session.EnableSource() || !orquil::scan::SourceDialog())
        return false;
    orquil::scan::SourceDialog()->findChild<QAbstractButton*>(QStringLiteral("scan"))->click();
    for (int spins = 0; session.SavedFiles().empty() && spins < 100000; ++spins)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const bool ok = !session.SavedFiles().empty();
    for (const auto& file : session.SavedFiles())
        fs::remove(fs::path(file));
    session.CloseSourceManager();
    return ok;
}

bool RunProgram(std::vector<std::string> arguments, const fs::path& output)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = output.string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    // A reference that hangs is ended: the benchmark stops by itself.
    int status = 0;
    for (int waited = 0; waited < 6000; ++waited) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0)
            return false;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

void BM_ScanA4Colour_Ours(benchmark::State& state)
{
    Config();
    App();
    const fs::path folder = orquil::bench::ScratchFolder("acquire") / "ours";
    fs::create_directories(folder);
    for (auto _ : state) {
        if (!ScanOnce(folder)) {
            state.SkipWithError("the scan failed");
            break;
        }
    }
}
BENCHMARK(BM_ScanA4Colour_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanA4Colour_Scanimage(benchmark::State& state)
{
    Config();
    const fs::path output = orquil::bench::ScratchFolder("acquire") / "reference.pnm";
    for (auto _ : state) {
        if (!RunProgram({"/usr/bin/scanimage", "-d", "test:0", "--format=pnm"}, output)) {
            state.SkipWithError("scanimage failed");
            break;
        }
    }
}
BENCHMARK(BM_ScanA4Colour_Scanimage)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("scan-a4-colour", "BM_ScanA4Colour_Ours", "BM_ScanA4Colour_Scanimage", Wall);

int PhoneFiles() { return orquil::bench::FullSize() ? 500 : 100; }

/// A phone's folder: photos of 200 KB in a few camera folders. The registry goes to a private home.
const fs::path& Phone()
{
    static const fs::path phone = [] {
        const fs::path root = orquil::bench::ScratchFolder("acquire");
        setenv("ORQUIL_HOME", (root / "home").c_str(), 1);
        fs::create_directories(root / "home");
        const fs::path folder = root / "phone";
        std::string bytes(200 << 10, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 131) >> 3);
        for (int i = 0; i < PhoneFiles(); ++i) {
            const fs::path file = folder / ("DCIM/Camera" + std::to_string(i % 4)) / ("IMG_" + std::to_string(i) + ".jpg");
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << bytes;
        }
        return folder;
    }();
    return phone;
}

fs::path FreshFolder(const char* name)
{
    const fs::path folder = orquil::bench::ScratchFolder("acquire") / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void BM_PhoneFolder_Ours(benchmark::State& state)
{
    const fs::path phone = Phone();
    static int run = 0; // the function runs several times: every run a new record
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path destination = FreshFolder("phone-ours");
        // A fresh record each time: every file is new.
        const std::u16string key = u"Software\\ZEL Systems\\PhoneBench\\" + QString::number(run++).toStdU16String();
        state.ResumeTiming();
        CMobilePhoneSync model(key);
        model.SourceFolder = phone.u16string();
        model.DestinationFolder = destination.u16string();
        model.PrepareDestination(false);
        model.ScanAll();
        const std::atomic<bool> cancel{false};
        if (!model.RunPass(cancel) || model.GetCopiedCount() != static_cast<std::size_t>(PhoneFiles())) {
            state.SkipWithError(("the copy failed: " + std::to_string(model.GetFoundCount()) + " found, " + std::to_string(model.GetCopiedCount()) + " copied").c_str());
            break;
        }
    }
}
BENCHMARK(BM_PhoneFolder_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhoneFolder_Rsync(benchmark::State& state)
{
    const fs::path phone = Phone();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path destination = FreshFolder("phone-rsync");
        state.ResumeTiming();
        if (!RunProgram({"/usr/bin/rsync", "-a", phone.string() + "/", destination.string() + "/"}, "/dev/null")) {
            state.SkipWithError("rsync failed");
            break;
        }
    }
}
BENCHMARK(BM_PhoneFolder_Rsync)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("phone-folder", "BM_PhoneFolder_Ours", "BM_PhoneFolder_Rsync", Wall);

} // namespace
