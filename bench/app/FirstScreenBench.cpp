// What a user feels first: from starting the program on a folder to a 1920 x 1080 window full of
// thumbnails, and to every thumbnail of the folder seen, with an empty thumbnail cache (cold) and
// on a second start (warm), and the peak resident memory of a run. Beside it the least Qt program
// that does the same (a QListView in icon mode whose thumbnails QImageReader makes with
// setScaledSize on a QThreadPool of all cores) and vipsthumbnail over the same files on all cores.
//
// Each run is a fresh program, so a start is a real start and its peak memory is its own: the
// program's side is first_screen_ours, linked as the program is, the least Qt program is
// first_screen_least, which links Qt only (both beside this benchmark). The program's cold start
// goes on to the folder's end, which gives its whole-folder time, and its warm start is a second
// start on the cold start's home. The pictures are made from one real photo (the libjpeg test
// picture where the shared samples are present), each varied and framed in magenta so a thumbnail
// can be told from a placeholder on the grabbed window: 24 pictures of 800 x 600, or 500 of
// 4000 x 3000 with ORQUIL_BENCH_FULL=1.
//
// Each run's sides are checked: a first screen must show every thumbnail its window holds (as many
// as the side's fullest screen), and the screens to the folder's end must have shown at least one
// thumbnail for each picture; vipsthumbnail must have made one thumbnail for each, within the box.
// The least program's icon grid, without the program's panes and captions, holds more thumbnails in
// the same window (88 of the full run's pictures where the program shows 48): each side fills its
// own window, as a user starting it sees it, so the first-screen ratio is that of a full window
// each. With the quick run's 24 pictures both windows hold them all, and a screen showing every
// picture is complete without waiting for it to settle.
//
// Peak memory is set beside the least program twice. "peak_rss_vs_least" takes each whole peak,
// which counts the program's own start: its code and libraries (the catalogue, the metadata readers,
// the panes, printing), the catalogue opened and the window's panes made, some 40 MB more than a
// QListView needs, of which the least program does none. "peak_rss_above_start_vs_least" takes
// what the folder's pictures cost each side: its peak on the folder above its peak on a folder of
// only the first picture, started the same way (the program on a fresh home).
//
// The first screen is set beside the least program twice as well. "first_screen_vs_least" takes
// each whole cold first screen, which counts the program's own start: its code and libraries
// loaded, its settings opened, a new catalogue made and its fields bound, the window's menus,
// panes and folder and category trees built, none of which the least program does. Timed on the
// folder of one picture, to its one thumbnail, that start costs the program some 70 ms and the
// least program some 35 ms (full run, under a load of 5 to 10 on 15 cores).
// "first_screen_above_start_vs_least" is the floor that sets the start apart: each side's cold
// first screen on the folder above its cold first screen on the folder of one picture, the two
// started one after the other (each on a fresh home for the program) so that both meet the same
// load; what is left is what filling its window with the folder's thumbnails costs each side.
// Both of its runs stop at the first screen.

#include "bench/BenchFolder.h"
#include "bench/app/FirstScreenWatch.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/JpegSize.h"
#include "bench/support/QuietTool.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace orquil::bench::first_screen;

extern char** environ;

namespace {

int PictureCount() { return orquil::bench::FullSize() ? 500 : 24; }
QSize PictureSize() { return orquil::bench::FullSize() ? QSize(4000, 3000) : QSize(800, 600); }

QApplication& OffscreenApp()
{
    static int argc = 1;
    static char name[] = "bench_app_first_screen";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

/// What a run of one side measured, in seconds (negative: not reached), and its peak memory.
struct RunResult : SeenTimes {
    double peakRssBytes = 0;
};

/// Runs body in a fresh process; body reports its two times, the parent adds the child's peak memory.
RunResult InChildProcess(const std::function<void(RunResult&)>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        RunResult result;
        body(result);
        const double times[2] = {result.firstScreen, result.wholeFolder};
        const ssize_t written = ::write(fds[1], times, sizeof times);
        ::_exit(written == static_cast<ssize_t>(sizeof times) ? 0 : 1);
    }
    ::close(fds[1]);
    RunResult result;
    double times[2] = {-1, -1};
    if (pid > 0 && ::read(fds[0], times, sizeof times) == static_cast<ssize_t>(sizeof times)) {
        result.firstScreen = times[0];
        result.wholeFolder = times[1];
    }
    ::close(fds[0]);
    rusage usage{};
    int status = 0;
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid)
        result.peakRssBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    return result;
}

/// The shared photo, else a picture with the parts of one: sky, hills and a bright sun.
QImage SourcePhoto()
{
    const char* named = std::getenv("ORQUIL_FIXTURES");
    const fs::path fixtures = named ? fs::path(named) : fs::path(ORQUIL_SOURCE_DIR).parent_path() / "shared" / "fixtures";
    QImage photo(QString::fromStdString((fixtures / "outside-decoders" / "testorig.jpg").string()));
    if (!photo.isNull())
        return photo;
    photo = QImage(640, 480, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 0, 480);
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(200, 220, 240));
    painter.fillRect(photo.rect(), sky);
    painter.setBrush(QColor(250, 220, 80));
    painter.drawEllipse(QPoint(480, 110), 50, 50);
    painter.setBrush(QColor(50, 120, 60));
    painter.drawPolygon(QPolygon({QPoint(0, 480), QPoint(0, 300), QPoint(200, 220), QPoint(420, 330),
                                  QPoint(640, 260), QPoint(640, 480)}));
    return photo;
}

/// The benchmark's folder of camera-sized pictures, made once per process (in a child, since the
/// parent forks every run and must hold no Qt application).
const fs::path& Pictures()
{
    static const fs::path folder = [] {
        const fs::path made = orquil::bench::ScratchFolder("first-screen") / "pictures";
        fs::create_directories(made);
        InChildProcess([&made](RunResult&) {
            OffscreenApp();
            const QImage photo = SourcePhoto();
            const QSize size = PictureSize();
            const int frame = size.width() / 16;
            for (int i = 0; i < PictureCount(); ++i) {
                QImage picture(size, QImage::Format_RGB32);
                picture.fill(QColor(255, 0, 255));
                QPainter painter(&picture);
                // Each picture its own crop, mirror and colour cast of the photo.
                const qreal zoom = 1.0 + (i % 7) * 0.1;
                const QRect inner(frame, frame, size.width() - 2 * frame, size.height() - 2 * frame);
                QImage varied = photo.mirrored(i % 2 == 1, false);
                if (i % 3 == 1)
                    varied = varied.rgbSwapped();
                painter.setClipRect(inner);
                const QSizeF drawn(inner.width() * zoom, inner.height() * zoom);
                const QPointF shift(-(drawn.width() - inner.width()) * ((i * 37) % 100) / 100.0,
                                    -(drawn.height() - inner.height()) * ((i * 61) % 100) / 100.0);
                painter.drawImage(QRectF(QPointF(inner.topLeft()) + shift, drawn), varied);
                painter.end();
                char name[32];
                std::snprintf(name, sizeof name, "DSC%05d.jpg", i);
                picture.save(QString::fromStdString((made / name).string()), "JPEG", 90);
            }
        });
        return made;
    }();
    return folder;
}

std::vector<std::string> PictureFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(Pictures()))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- The two programs ---------------------------------------------------------------------------

/// The offscreen platform with one screen the window's size: its own screen is 800 x 800, on which
/// a frame opens at the screen's size and is then laid out and painted once more at the window's,
/// as no start on a screen of that size would be.
const std::string& ScreenPlatform()
{
    static const std::string platform = [] {
        const fs::path file = orquil::bench::ScratchFolder("first-screen") / "screen.json";
        if (FILE* out = std::fopen(file.c_str(), "w")) {
            std::fprintf(out,
                         R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": false, )"
                         R"("screens": [{"name": "Screen", "x": 0, "y": 0, "width": %d, "height": %d, )"
                         R"("logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})",
                         kWindow.width(), kWindow.height());
            if (std::fclose(out) == 0)
                return "offscreen:configfile=" + file.string();
        }
        std::fprintf(stderr, "first-screen: %s could not be written; the platform's own screen is used\n",
                     file.c_str());
        return std::string("offscreen");
    }();
    return platform;
}

/// One start of a program found beside this benchmark, with the arguments given; its times come
/// back on its standard output, its peak memory from its end. None when it did not start or did
/// not end well.
std::optional<RunResult> RunBeside(const char* name, std::vector<std::string> args, bool firstScreenOnly = false)
{
    RunResult result;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    args.insert(args.begin(), (self.parent_path() / name).string());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    // Both sides on the same platform and screen.
    ::setenv("QT_QPA_PLATFORM", ScreenPlatform().c_str(), 1);
    if (firstScreenOnly)
        ::setenv(kFirstScreenOnly, "1", 1);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    ::unsetenv(kFirstScreenOnly);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t got; started && (got = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            out.append(buffer, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    }
    ::close(fds[0]);
    rusage usage{};
    int status = 0;
    if (!started || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    if (std::sscanf(out.c_str(), "%lf %lf %d %d %d", &result.firstScreen, &result.wholeFolder, &result.firstScreenShown,
                    &result.mostShown, &result.thumbnailsSeen) != 5)
        return std::nullopt;

    result.peakRssBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    return result;
}

std::vector<std::string> WindowArgs()
{
    return {std::to_string(kWindow.width()), std::to_string(kWindow.height())};
}

/// A folder of only the folder's first picture, to which the peaks above a start are taken.
const fs::path& OnePicture()
{
    static const fs::path folder = [] {
        const fs::path made = orquil::bench::ScratchFolder("first-screen") / "one-picture";
        fs::create_directories(made);
        const std::vector<std::string> files = PictureFiles();
        if (!files.empty()) {
            const fs::path first = made / fs::path(files.front()).filename();
            std::error_code error;
            fs::create_hard_link(files.front(), first, error);
            if (error)
                fs::copy_file(files.front(), first, fs::copy_options::overwrite_existing, error);
        }
        return made;
    }();
    return folder;
}

/// One start of the program (first_screen_ours) on the folder with the home given (an empty one: cold).
std::optional<RunResult> RunProgram(const fs::path& home, const fs::path& folder = Pictures(),
                                    bool firstScreenOnly = false)
{
    std::vector<std::string> args{folder.string(), home.string()};
    for (std::string& arg : WindowArgs())
        args.push_back(std::move(arg));
    return RunBeside("first_screen_ours", std::move(args), firstScreenOnly);
}

/// One start of the least Qt program (first_screen_least) on the folder and window size.
std::optional<RunResult> RunLeast(const fs::path& folder = Pictures(), bool firstScreenOnly = false)
{
    std::vector<std::string> args{folder.string()};
    for (std::string& arg : WindowArgs())
        args.push_back(std::move(arg));
    return RunBeside("first_screen_least", std::move(args), firstScreenOnly);
}

// ---- vipsthumbnail ------------------------------------------------------------------------------

/// The folder's thumbnails by one vipsthumbnail per core, each over its share of the files.
double RunVips()
{
    const std::vector<std::string> files = PictureFiles();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const fs::path out = orquil::bench::ScratchFolder("first-screen") / "vips-out";
    fs::create_directories(out);
    std::vector<std::vector<std::string>> shares(cores);
    for (std::size_t i = 0; i < files.size(); ++i)
        shares[i % cores].push_back(files[i]);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> runs;
    std::atomic<bool> failed{false};
    for (const auto& share : shares) {
        if (share.empty())
            continue;
        std::vector<std::string> args{"/usr/bin/vipsthumbnail", "--size",
                                      std::to_string(kThumbnail.width()) + "x" + std::to_string(kThumbnail.height()),
                                      "-o", (out / "%s.jpg").string()};
        args.insert(args.end(), share.begin(), share.end());
        runs.emplace_back([args, &failed] {
            orquil::bench::QuietTool tool(args);
            if (!tool.Run().succeeded)
                failed = true;
        });
    }
    for (std::thread& run : runs)
        run.join();
    return failed ? -1 : SecondsSince(start);
}

// ---- The benchmarks -----------------------------------------------------------------------------

/// A side's screens: the first one full, and every picture's thumbnail seen on the way.
std::string ScreensDiffer(const char* side, const SeenTimes& seen)
{
    if (seen.firstScreenShown < seen.mostShown)
        return std::string("the sides differ: ") + side + "'s first screen showed " +
               std::to_string(seen.firstScreenShown) + " thumbnails where its window holds " +
               std::to_string(seen.mostShown);
    if (seen.wholeFolder >= 0 && seen.thumbnailsSeen < PictureCount())
        return std::string("the sides differ: ") + side + "'s screens showed " + std::to_string(seen.thumbnailsSeen) +
               " thumbnails, fewer than the folder's " + std::to_string(PictureCount()) + " pictures";
    return {};
}

/// vipsthumbnail's thumbnails: one for each picture, each within the box.
std::string VipsThumbnailsDiffer()
{
    const fs::path out = orquil::bench::ScratchFolder("first-screen") / "vips-out";
    long long made = 0;
    for (const std::string& file : PictureFiles()) {
        const auto [width, height] = orquil::bench::JpegSize(out / (fs::path(file).stem().string() + ".jpg"));
        if (width <= 0 || height <= 0)
            continue;
        if (width > kThumbnail.width() || height > kThumbnail.height())
            return "the sides differ: vipsthumbnail made " + fs::path(file).stem().string() + " " +
                   std::to_string(width) + " x " + std::to_string(height) + ", outside the box";
        ++made;
    }
    return orquil::bench::CompareCounts("thumbnails vipsthumbnail made", made, PictureCount());
}

void Report(benchmark::State& state, const RunResult& result, double seconds)
{
    if (seconds < 0)
        return state.SkipWithError("the thumbnails did not show");
    state.SetIterationTime(seconds);
    state.counters[orquil::bench::kPeakRss] =
        benchmark::Counter(result.peakRssBytes, benchmark::Counter::kAvgIterations);
}

/// The peaks of the last cold start of the program and of the last start of the least program on
/// the folder, which the peaks above a start are taken from (negative: none yet).
double g_coldPeak = -1;
double g_leastPeak = -1;

/// The home of the last cold run, kept for a warm run to start on once more, and that run's
/// result, whose whole-folder time is the same start's.
std::optional<fs::path> g_coldHome;
std::optional<RunResult> g_coldRun;

/// A run of the program on a fresh home (argument 0, cold) or on one started once before (1, warm:
/// the last cold run's home where there is one, else one started here first).
std::optional<RunResult> ProgramRun(bool warm)
{
    static int runs = 0;
    fs::path home;
    if (warm && g_coldHome) {
        home = *g_coldHome;
        g_coldHome.reset();
    } else {
        home = orquil::bench::ScratchFolder("first-screen") / ("home-" + std::to_string(++runs));
        fs::create_directories(home);
        if (warm)
            RunProgram(home);
    }
    const std::optional<RunResult> result = RunProgram(home);
    if (g_coldHome)
        fs::remove_all(*g_coldHome);
    g_coldHome.reset();
    if (!warm && result)
        g_coldHome = home;
    else
        fs::remove_all(home);
    if (!warm) {
        g_coldRun = result;
        g_coldPeak = result ? result->peakRssBytes : -1;
    }
    return result;
}

void BM_FirstScreen_Ours(benchmark::State& state)
{
    Pictures();
    for (auto _ : state) {
        const std::optional<RunResult> result = ProgramRun(state.range(0) == 1);
        if (!result)
            return state.SkipWithError("first_screen_ours, beside this benchmark, did not run");
        if (!orquil::bench::SidesAgree(state, ScreensDiffer("the program", *result)))
            return;
        Report(state, *result, result->firstScreen);
    }
}

void BM_FirstScreen_Least(benchmark::State& state)
{
    Pictures();
    for (auto _ : state) {
        const std::optional<RunResult> result = RunLeast();
        if (!result)
            return state.SkipWithError("first_screen_least, beside this benchmark, did not run");
        if (!orquil::bench::SidesAgree(state, ScreensDiffer("the least Qt program", *result)))
            return;
        g_leastPeak = result->peakRssBytes;
        Report(state, *result, result->firstScreen);
    }
}

/// A side's peak on the folder above its peak on the folder of one picture; the run on the one
/// picture must have shown its thumbnail, as the run on the folder showed all of theirs.
void ReportAboveStart(benchmark::State& state, const char* side, double folderPeak,
                      const std::optional<RunResult>& onePicture)
{
    if (folderPeak < 0)
        return state.SkipWithError("runs only after the side's start on the whole folder");
    if (!onePicture)
        return state.SkipWithError((std::string(side) + " did not run on the folder of one picture").c_str());
    if (onePicture->firstScreenShown != 1) {
        const std::string differ = std::string("the sides differ: ") + side + " showed " +
                                   std::to_string(onePicture->firstScreenShown) +
                                   " thumbnails of the folder of one picture";
        return state.SkipWithError(differ.c_str());
    }
    state.SetIterationTime(std::max(onePicture->firstScreen, 1e-9));
    state.counters[orquil::bench::kPeakRss] = benchmark::Counter(folderPeak - onePicture->peakRssBytes);
}

void BM_PeakAboveStart_Ours(benchmark::State& state)
{
    static int runs = 0;
    for (auto _ : state) {
        const fs::path home = orquil::bench::ScratchFolder("first-screen") / ("one-home-" + std::to_string(++runs));
        fs::create_directories(home);
        const std::optional<RunResult> result = RunProgram(home, OnePicture());
        fs::remove_all(home);
        ReportAboveStart(state, "the program", g_coldPeak, result);
    }
}

void BM_PeakAboveStart_Least(benchmark::State& state)
{
    for (auto _ : state)
        ReportAboveStart(state, "the least Qt program", g_leastPeak, RunLeast(OnePicture()));
}

/// A cold start of a side, to its first screen only, on the folder or on the folder of one picture.
using ColdStart = std::function<std::optional<RunResult>(bool onePicture)>;

/// What the folder's pictures cost a side's first screen above its start: its first screen on
/// the folder above that on the folder of one picture, the two started one after the other (in
/// turn the one picture first) so that both meet the same load. The one picture's run must have
/// shown its thumbnail and the folder's a full screen.
void ReportFirstScreenAboveStart(benchmark::State& state, const char* side, const ColdStart& start)
{
    static int turn = 0;
    std::optional<RunResult> folder;
    std::optional<RunResult> onePicture;
    // Where the load outweighs what the pictures cost (small ones, a busy machine), one pair cannot
    // tell it: the pair is taken again, a few times at most.
    constexpr int kPairs = 3;
    for (int pair = 0; pair < kPairs; ++pair) {
        if (++turn % 2 == 0) {
            onePicture = start(true);
            folder = start(false);
        } else {
            folder = start(false);
            onePicture = start(true);
        }
        if (!onePicture || !folder)
            return state.SkipWithError((std::string(side) + " did not run on the folder or on one picture").c_str());
        if (onePicture->firstScreenShown != 1) {
            const std::string differ = std::string("the sides differ: ") + side + " showed " +
                                       std::to_string(onePicture->firstScreenShown) +
                                       " thumbnails of the folder of one picture";
            return state.SkipWithError(differ.c_str());
        }
        if (!orquil::bench::SidesAgree(state, ScreensDiffer(side, *folder)))
            return;
        if (folder->firstScreen > onePicture->firstScreen)
            break;
    }
    const bool unresolved = folder->firstScreen <= onePicture->firstScreen;
    if (unresolved && orquil::bench::FullSize())
        return state.SkipWithError((std::string(side) +
                                    "'s first screen on the folder came no later than on one "
                                    "picture in " +
                                    std::to_string(kPairs) + " pairs: the load outweighed what its pictures cost")
                                       .c_str());
    // The quick inputs' few small pictures may cost less than the run-to-run spread: their figure
    // does not count (the screens were checked above), so it stands at a microsecond, marked.
    state.counters["unresolved"] = benchmark::Counter(unresolved ? 1 : 0);
    state.SetIterationTime(unresolved ? 1e-6 : folder->firstScreen - onePicture->firstScreen);
    state.counters["folder_ms"] = benchmark::Counter(folder->firstScreen * 1e3);
    state.counters["one_picture_ms"] = benchmark::Counter(onePicture->firstScreen * 1e3);
}

void BM_FirstScreenAboveStart_Ours(benchmark::State& state)
{
    static int runs = 0;
    const ColdStart start = [](bool onePicture) {
        const fs::path home = orquil::bench::ScratchFolder("first-screen") / ("above-home-" + std::to_string(++runs));
        fs::create_directories(home);
        std::optional<RunResult> result = RunProgram(home, onePicture ? OnePicture() : Pictures(), true);
        fs::remove_all(home);
        return result;
    };
    for (auto _ : state)
        ReportFirstScreenAboveStart(state, "the program", start);
}

void BM_FirstScreenAboveStart_Least(benchmark::State& state)
{
    const ColdStart start = [](bool onePicture) { return RunLeast(onePicture ? OnePicture() : Pictures(), true); };
    for (auto _ : state)
        ReportFirstScreenAboveStart(state, "the least Qt program", start);
}

void BM_WholeFolder_Ours(benchmark::State& state)
{
    Pictures();
    for (auto _ : state) {
        // The cold first screen's start went on to the folder's end: its time is taken, not a start more.
        std::optional<RunResult> result;
        if (state.range(0) == 0 && g_coldRun)
            result.swap(g_coldRun);
        else {
            result = ProgramRun(state.range(0) == 1);
            g_coldRun.reset(); // this one's own start, not another cold first screen's
        }
        if (!result)
            return state.SkipWithError("first_screen_ours, beside this benchmark, did not run");
        if (!orquil::bench::SidesAgree(state, ScreensDiffer("the program", *result)))
            return;
        Report(state, *result, result->wholeFolder);
    }
}

void BM_WholeFolder_Vips(benchmark::State& state)
{
    Pictures();
    for (auto _ : state) {
        const double seconds = RunVips();
        if (seconds < 0)
            return state.SkipWithError("vipsthumbnail did not run (package libvips-tools)");
        if (!orquil::bench::SidesAgree(state, VipsThumbnailsDiffer()))
            return;
        state.SetIterationTime(seconds);
    }
}

} // namespace

BENCHMARK(BM_FirstScreen_Ours)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FirstScreen_Least)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeFolder_Ours)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeFolder_Vips)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakAboveStart_Ours)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakAboveStart_Least)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FirstScreenAboveStart_Ours)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FirstScreenAboveStart_Least)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

ORQUIL_BENCH_RATIO("first_screen_vs_least", "BM_FirstScreen_Ours/0", "BM_FirstScreen_Least", Wall);
ORQUIL_BENCH_RATIO("whole_folder_vs_vips", "BM_WholeFolder_Ours/0", "BM_WholeFolder_Vips", Wall);
ORQUIL_BENCH_RATIO("warm_vs_cold", "BM_FirstScreen_Ours/1", "BM_FirstScreen_Ours/0", Wall);
ORQUIL_BENCH_RATIO("peak_rss_vs_least", "BM_FirstScreen_Ours/0", "BM_FirstScreen_Least", PeakRss);
ORQUIL_BENCH_RATIO("peak_rss_above_start_vs_least", "BM_PeakAboveStart_Ours", "BM_PeakAboveStart_Least", PeakRss);
ORQUIL_BENCH_RATIO("first_screen_above_start_vs_least", "BM_FirstScreenAboveStart_Ours",
                   "BM_FirstScreenAboveStart_Least", Wall);
