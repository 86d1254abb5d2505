// Scanning: an A4 colour frame of SANE's test backend through the scan session (source manager,
// the source's dialog, the transfer, the saved file), beside SANE's own front end writing PNM; and
// a phone folder copied by the phone wizard's model (scan, copy, record, commit) beside rsync -a.
// Before either is timed, ours' scanned picture must hold scanimage's pixels, and both copies of the
// phone folder every file with its bytes. The references are timed from their spawn to their exit,
// seen the moment it comes.
#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "import/acquire/CTwainSession.h"
#include "import/acquire/MobilePhoneSync.h"
#include "platform/scan/SaneSourceManager.h"

#include <QAbstractButton>
#include <QString>
#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <csignal>
#include <sys/syscall.h>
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

/// One scan through the session; the saved picture is kept in `kept` when asked for.
bool ScanOnce(const fs::path& folder, PackedDib* kept = nullptr)
{
    TwainSessionServices services;
    services.temporaryFolder = folder.u16string();
    services.extension = [](std::uint32_t) { return std::u16string(u"dib"); };
    services.save = [kept](const PackedDib& dib, std::uint32_t, const std::vector<std::uint8_t>&, const std::u16string& path) {
        if (kept && kept->empty())
            *kept = dib;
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

/// A program's run: whether it ended by itself within the limit, whether it succeeded, and its wall
/// time from the spawn to its exit.
struct ProgramRun {
    bool ended = false;
    bool succeeded = false;
    double seconds = 0;
};

/// Longer than any run of the references takes, even on a loaded machine.
constexpr int kHungAfterMs = 10000;

ProgramRun RunProgram(std::vector<std::string> arguments, const fs::path& output)
{
    ProgramRun run;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = output.string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    // The exit is waited for on the process's descriptor, so it is seen the moment it comes: a
    // check every few milliseconds would add up to its period to the reference's time. A run that
    // hangs is ended, so the benchmark stops by itself.
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (process >= 0) {
        pollfd exited{process, POLLIN, 0};
        int ready = 0;
        do
            ready = ::poll(&exited, 1, kHungAfterMs);
        while (ready < 0 && errno == EINTR);
        run.ended = ready > 0;
        ::close(process);
    }
    if (!run.ended)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.succeeded = run.ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// scanimage now and then never exits once its page is written: the test backend cancels its reader
// thread asynchronously at the end of the scan, the thread may die holding the dynamic loader's
// lock, and the sane_exit that follows waits on that lock for ever. Such a run says nothing of the
// scan's speed, so it is ended, run again, and not timed; its runs count by their own time.
constexpr int kScanimageAttempts = 5;

/// One scanimage page into `output`; its time in seconds, or negative when it failed or kept hanging.
double Scanimage(const fs::path& output)
{
    for (int attempt = 0; attempt < kScanimageAttempts; ++attempt) {
        const ProgramRun run = RunProgram({"/usr/bin/scanimage", "-d", "test:0", "--format=pnm"}, output);
        if (run.ended)
            return run.succeeded ? run.seconds : -1;
    }
    return -1;
}

/// A picture as top-down RGB rows, the layout both sides are compared in.
struct Scanned {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

template <typename T> T Field(const PackedDib& dib, std::size_t at)
{
    T value{};
    if (at + sizeof value <= dib.size())
        std::memcpy(&value, dib.data() + at, sizeof value);
    return value;
}

/// A packed 24-bit DIB (bottom-up unless its height is negative, blue first, rows of 4-byte steps).
Scanned FromDib(const PackedDib& dib)
{
    Scanned picture;
    const auto headerSize = Field<std::uint32_t>(dib, 0);
    const auto width = Field<std::int32_t>(dib, 4), height = Field<std::int32_t>(dib, 8);
    if (Field<std::uint16_t>(dib, 14) != 24 || width <= 0 || height == 0)
        return picture;
    const int rows = height < 0 ? -height : height;
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    if (headerSize + stride * rows > dib.size())
        return picture;
    picture.width = width;
    picture.height = rows;
    picture.rgb.resize(static_cast<std::size_t>(width) * rows * 3);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = dib.data() + headerSize + stride * (height < 0 ? y : rows - 1 - y);
        std::uint8_t* out = &picture.rgb[static_cast<std::size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return picture;
}

/// A binary PNM of 8-bit colour as scanimage writes it (comment lines in its header allowed).
Scanned FromPnm(const fs::path& path)
{
    Scanned picture;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    int numbers[3] = {0, 0, 0};
    for (int& number : numbers) {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        in >> number;
    }
    in.get();
    if (magic != "P6" || numbers[2] != 255 || numbers[0] <= 0 || numbers[1] <= 0)
        return picture;
    picture.width = numbers[0];
    picture.height = numbers[1];
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
    if (!in)
        picture.rgb.clear();
    return picture;
}

/// Ours' scan against scanimage's of the same frame of the test backend: the same size, the same pixels.
std::string ScanDifference(const fs::path& folder)
{
    PackedDib dib;
    if (!ScanOnce(folder, &dib))
        return "ours' scan failed";
    const fs::path pnm = orquil::bench::ScratchFolder("acquire") / "check.pnm";
    if (Scanimage(pnm) < 0)
        return "scanimage failed";
    const Scanned ours = FromDib(dib), reference = FromPnm(pnm);
    if (ours.rgb.empty() || reference.rgb.empty())
        return ours.rgb.empty() ? "ours' scan is no 24-bit picture" : "scanimage wrote no colour PNM";
    std::string difference = orquil::bench::CompareSizes("the scanned page", ours.width, ours.height,
                                                         reference.width, reference.height);
    if (difference.empty())
        difference = orquil::bench::CompareBytes("the scanned pixels", ours.rgb.data(), ours.rgb.size(),
                                                 reference.rgb.data(), reference.rgb.size());
    return difference;
}

void BM_ScanA4Colour_Ours(benchmark::State& state)
{
    Config();
    App();
    const fs::path folder = orquil::bench::ScratchFolder("acquire") / "ours";
    fs::create_directories(folder);
    if (!orquil::bench::SidesAgree(state, ScanDifference(folder)))
        return;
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
        const double seconds = Scanimage(output);
        if (seconds < 0) {
            state.SkipWithError("scanimage failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ScanA4Colour_Scanimage)->Unit(benchmark::kMillisecond)->UseManualTime();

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

/// The phone wizard's copy into a fresh record, so every file is new; empty, or why it failed.
std::string CopyWithModel(const fs::path& phone, const fs::path& destination, int run)
{
    const std::u16string key = u"Software\\ZEL Systems\\PhoneBench\\" + QString::number(run).toStdU16String();
    CMobilePhoneSync model(key);
    model.SourceFolder = phone.u16string();
    model.DestinationFolder = destination.u16string();
    model.PrepareDestination(false);
    model.ScanAll();
    const std::atomic<bool> cancel{false};
    if (!model.RunPass(cancel) || model.GetCopiedCount() != static_cast<std::size_t>(PhoneFiles()))
        return "the copy failed: " + std::to_string(model.GetFoundCount()) + " found, " +
               std::to_string(model.GetCopiedCount()) + " copied";
    return {};
}

std::vector<std::string> RsyncArguments(const fs::path& phone, const fs::path& destination)
{
    return {"/usr/bin/rsync", "-a", phone.string() + "/", destination.string() + "/"};
}

/// Each side's copy must hold every file of the phone with all its bytes.
std::string CopiesDifference(std::string_view side, const fs::path& phone, const fs::path& destination)
{
    std::string difference = orquil::bench::CompareCounts(std::string(side) + " files copied",
                                                          orquil::bench::FilesIn(destination), PhoneFiles());
    if (difference.empty())
        difference = orquil::bench::CompareCounts(std::string(side) + " bytes copied",
                                                  orquil::bench::BytesIn(destination), orquil::bench::BytesIn(phone));
    return difference;
}

void BM_PhoneFolder_Ours(benchmark::State& state)
{
    const fs::path phone = Phone();
    static int run = 0; // the function runs several times: every run a new record
    {
        const fs::path destination = FreshFolder("phone-ours");
        std::string difference = CopyWithModel(phone, destination, run++);
        if (difference.empty())
            difference = CopiesDifference("ours'", phone, destination);
        if (!orquil::bench::SidesAgree(state, difference))
            return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path destination = FreshFolder("phone-ours");
        state.ResumeTiming();
        const std::string failure = CopyWithModel(phone, destination, run++);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
}
BENCHMARK(BM_PhoneFolder_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhoneFolder_Rsync(benchmark::State& state)
{
    const fs::path phone = Phone();
    {
        const fs::path destination = FreshFolder("phone-rsync");
        if (!orquil::bench::SidesAgree(state, RunProgram(RsyncArguments(phone, destination), "/dev/null").succeeded
                                                  ? CopiesDifference("rsync's", phone, destination)
                                                  : std::string("rsync failed")))
            return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path destination = FreshFolder("phone-rsync");
        state.ResumeTiming();
        if (!RunProgram(RsyncArguments(phone, destination), "/dev/null").succeeded) {
            state.SkipWithError("rsync failed");
            break;
        }
    }
}
BENCHMARK(BM_PhoneFolder_Rsync)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("phone-folder", "BM_PhoneFolder_Ours", "BM_PhoneFolder_Rsync", Wall);

} // namespace
