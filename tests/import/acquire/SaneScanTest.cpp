#include "AcquireTestSupport.h"

#include "import/acquire/CTwainSession.h"
#include "platform/base/Text.h"
#include "platform/scan/SaneSourceManager.h"
#include "tests/support/ModuleRefusals.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSpinBox>
#include <QWidget>
#include <gtest/gtest.h>
#include <sane/sane.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <type_traits>
#include <vector>
#include <unistd.h>

// The scanner library keeps allocations of the backends it unloads; only a full stack reaches
// back into the library, which the leak checker's list names.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

using namespace orquil::acquire;
namespace fs = std::filesystem;

namespace {

// SANE's test backend through a private configuration: real frames without a scanner. SANE reads
// its configuration folder once per process, so every test shares one.
const fs::path& ConfigFolder()
{
    static const fs::path folder = fs::temp_directory_path() / ("acquire-sane-" + std::to_string(getpid()));
    return folder;
}

constexpr const char* kTestBackend[] = {"/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1",
                                        "/usr/lib/sane/libsane-test.so.1"};

bool PrepareTestBackend()
{
    static const fs::path folder = [] {
        const fs::path path = ConfigFolder();
        acquire_test::WriteFile(path / "dll.conf", "test\n");
        acquire_test::WriteFile(path / "test.conf",
                                "number_of_devices 1\nmode Color\ndepth 8\nresolution 50.0\n"
                                "test-picture \"Color pattern\"\nbr_x 40.0\nbr_y 30.0\n");
        setenv("SANE_CONFIG_DIR", path.c_str(), 1);
        // The test program is not beside the programs: the manager's module comes from the build.
        orquil::scan::SetSourceManagerModule(orquil::text::Utf8ToUtf16(ORQUIL_SANE_SOURCE_MODULE));
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / ("acquire-sane-" + std::to_string(getpid())), ec);
        });
        return path;
    }();
    (void)folder;
    return std::any_of(std::begin(kTestBackend), std::end(kTestBackend),
                       [](const char* path) { return fs::exists(path); });
}

/// SANE's calls, from the library the manager's module loaded (this program does not link it: it
/// must stay unmapped until the first session).
struct SaneCalls {
    decltype(&sane_init) init = nullptr;
    decltype(&sane_exit) exit = nullptr;
    decltype(&sane_open) open = nullptr;
    decltype(&sane_close) close = nullptr;
    decltype(&sane_start) start = nullptr;
    decltype(&sane_get_parameters) parameters = nullptr;
    decltype(&sane_read) read = nullptr;
    decltype(&sane_cancel) cancel = nullptr;

    bool Load()
    {
        void* library = ::dlopen("libsane.so.1", RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            return false;
        auto take = [library](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
            return call != nullptr;
        };
        const bool all = take(init, "sane_init") && take(exit, "sane_exit") && take(open, "sane_open") &&
                         take(close, "sane_close") && take(start, "sane_start") &&
                         take(parameters, "sane_get_parameters") && take(read, "sane_read") &&
                         take(cancel, "sane_cancel");
        ::dlclose(library);
        return all;
    }
};

/// The test backend's frame as SANE hands it out (RGB rows, top row first), read through SANE's
/// own calls: what the manager's DIB must match. Only while the manager has SANE closed.
bool ReferenceFrame(int& width, int& height, std::vector<std::uint8_t>& rgb)
{
    SaneCalls sane;
    SANE_Int version = 0;
    if (!sane.Load() || sane.init(&version, nullptr) != SANE_STATUS_GOOD)
        return false;
    SANE_Handle device = nullptr;
    SANE_Parameters p{};
    bool ok = sane.open("test:0", &device) == SANE_STATUS_GOOD && device && sane.start(device) == SANE_STATUS_GOOD &&
              sane.parameters(device, &p) == SANE_STATUS_GOOD && p.format == SANE_FRAME_RGB && p.depth == 8;
    std::vector<SANE_Byte> chunk(64 * 1024);
    for (SANE_Status status = SANE_STATUS_GOOD; ok && status == SANE_STATUS_GOOD;) {
        SANE_Int got = 0;
        status = sane.read(device, chunk.data(), static_cast<SANE_Int>(chunk.size()), &got);
        if (status == SANE_STATUS_GOOD)
            rgb.insert(rgb.end(), chunk.begin(), chunk.begin() + got);
        else
            ok = status == SANE_STATUS_EOF;
    }
    if (device) {
        sane.cancel(device);
        sane.close(device);
    }
    sane.exit();
    width = p.pixels_per_line;
    height = p.lines;
    return ok && p.bytes_per_line == width * 3 &&
           rgb.size() == static_cast<std::size_t>(p.bytes_per_line) * static_cast<std::size_t>(height);
}

class Window : public QWidget {
public:
    CTwainSession* session = nullptr;
    CTwainCallback* callback = nullptr;

protected:
    bool event(QEvent* e) override
    {
        if (session && session->ProcessEvent(e, callback))
            return true;
        return QWidget::event(e);
    }
};

struct Done : CTwainCallback {
    int closed = 0;
    void OnScanComplete(int) override { ++closed; }
};

// A reader thread that SANE cancels mid-page leaves the test backend's frame buffer behind, and SANE
// unloads the backend at its exit: the leak checker could name no module for the buffer. Once
// loaded, the backend stays mapped (the flag only changes a loaded library, it loads none).
void KeepTestBackendMapped()
{
    for (const char* path : kTestBackend)
        if (void* backend = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) {
            ::dlclose(backend);
            return;
        }
}

bool WaitFor(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(60000); // only ends a hung test
    for (KeepTestBackendMapped(); !condition(); KeepTestBackendMapped()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Every case runs on SANE's test backend and skips where it is not installed.
class SaneScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        acquire_test::LoadStrings();
        orquil::test::EnsureApplication();
        if (!PrepareTestBackend())
            GTEST_SKIP() << "SANE's test backend is not installed";
    }
};

TEST_F(SaneScan, TestBackendFramesMatchTheReferenceScanner)
{
    acquire_test::Scratch dest("sane-dest");
    acquire_test::Scratch temp("sane-temp");

    std::vector<orquil::acquire::PackedDib> frames;
    TwainSessionServices services;
    services.temporaryFolder = temp.U16();
    services.extension = [](std::uint32_t) { return std::u16string(u"dib"); };
    services.save = [&frames](const orquil::acquire::PackedDib& dib, std::uint32_t, const std::vector<std::uint8_t>&,
                              const std::u16string& path) {
        frames.push_back(dib);
        acquire_test::WriteFile(path, std::string(dib.begin(), dib.end()));
        return true;
    };
    CTwainSession session(services);
    Window window;
    Done done;
    window.session = &session;
    window.callback = &done;
    ASSERT_TRUE(session.OpenSourceManager(&window));
    std::vector<std::u16string> names;
    session.GetSourceNames(names);
    ASSERT_FALSE(names.empty());
    ASSERT_TRUE(session.OpenSource(0));
    EXPECT_EQ(session.PixelType(), TWPT_RGB);
    session.SetDestinationFolder(dest.U16());
    session.SetNameTemplate(u"page_#");
    ASSERT_TRUE(session.EnableSource());
    QWidget* source = orquil::scan::SourceDialog();
    ASSERT_NE(source, nullptr);
    auto* scan = source->findChild<QAbstractButton*>(QStringLiteral("scan"));
    ASSERT_NE(scan, nullptr);
    for (int page = 1; page <= 3; ++page) {
        scan->click();
        ASSERT_TRUE(WaitFor([&] { return session.SavedFiles().size() == static_cast<std::size_t>(page); }));
    }
    for (const char* name : {"page_1.dib", "page_2.dib", "page_3.dib"})
        EXPECT_TRUE(fs::exists(dest.Path() / name)) << name;
    EXPECT_TRUE(fs::is_empty(temp.Path()));

    source->findChild<QAbstractButton*>(QStringLiteral("close"))->click();
    ASSERT_TRUE(WaitFor([&] { return done.closed == 1; }));
    EXPECT_EQ(session.State(), 4);
    session.CloseSourceManager();
    EXPECT_EQ(session.State(), 2);

    // The same frame as SANE hands it out, read through its own calls once the manager let it go.
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(ReferenceFrame(width, height, rgb));
    ASSERT_GT(width, 0);
    const auto& dib = frames.front();
    std::int32_t dibWidth = 0, dibHeight = 0;
    std::memcpy(&dibWidth, &dib[4], 4);
    std::memcpy(&dibHeight, &dib[8], 4);
    EXPECT_EQ(dibWidth, width);
    EXPECT_EQ(dibHeight, height);
    const std::size_t row = (static_cast<std::size_t>(width) * 24 + 31) / 32 * 4;
    ASSERT_EQ(dib.size(), 40 + row * static_cast<std::size_t>(height));
    int differences = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            const std::uint8_t* q = dib.data() + 40 + static_cast<std::size_t>(height - 1 - y) * row + x * 3;
            if (p[0] != q[2] || p[1] != q[1] || p[2] != q[0])
                ++differences;
        }
    EXPECT_EQ(differences, 0);
}

TEST_F(SaneScan, ABackendFailingMidPageClosesTheSourceWithoutAFile)
{
    // The backend answers every read with an I/O error (read again at each start of the manager).
    const std::string normal = acquire_test::ReadFile(ConfigFolder() / "test.conf");
    acquire_test::WriteFile(ConfigFolder() / "test.conf",
                            normal + "enable-test-options true\nread-status-code \"SANE_STATUS_IO_ERROR\"\n");
    acquire_test::Scratch dest("sane-dest-fail");
    int saves = 0;
    TwainSessionServices services;
    services.extension = [](std::uint32_t) { return std::u16string(u"dib"); };
    services.save = [&saves](const orquil::acquire::PackedDib&, std::uint32_t, const std::vector<std::uint8_t>&,
                             const std::u16string&) {
        ++saves;
        return true;
    };
    CTwainSession session(services);
    Window window;
    Done done;
    window.session = &session;
    window.callback = &done;
    ASSERT_TRUE(session.OpenSourceManager(&window));
    std::vector<std::u16string> names;
    session.GetSourceNames(names);
    ASSERT_TRUE(session.OpenSource(0));
    session.SetDestinationFolder(dest.U16());
    ASSERT_TRUE(session.EnableSource());
    orquil::scan::SourceDialog()->findChild<QAbstractButton*>(QStringLiteral("scan"))->click();
    ASSERT_TRUE(WaitFor([&] { return done.closed == 1; }));
    // The failed page cancelled a reader that had just started: safe only when it was deferred.
    EXPECT_TRUE(orquil::scan::ReaderCancellationDeferred());
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(session.SavedFiles().empty());
    EXPECT_EQ(session.State(), 4);
    session.CloseSourceManager();
    acquire_test::WriteFile(ConfigFolder() / "test.conf", normal);
}

TEST_F(SaneScan, SixteenBitGreyComesByMemoryTransfer)
{
    acquire_test::Scratch dest("sane-dest16");
    std::vector<orquil::acquire::PackedDib> frames;
    TwainSessionServices services;
    services.extension = [](std::uint32_t) { return std::u16string(u"dib"); };
    services.save = [&frames](const orquil::acquire::PackedDib& dib, std::uint32_t, const std::vector<std::uint8_t>&,
                              const std::u16string& path) {
        frames.push_back(dib);
        acquire_test::WriteFile(path, "x");
        return true;
    };
    CTwainSession session(services);
    Window window;
    window.session = &session;
    ASSERT_TRUE(session.OpenSourceManager(&window));
    std::vector<std::u16string> names;
    session.GetSourceNames(names);
    ASSERT_TRUE(session.OpenSource(0));
    session.SetDestinationFolder(dest.U16());
    session.SetNameTemplate(u"grey");
    ASSERT_TRUE(session.EnableSource());
    QWidget* source = orquil::scan::SourceDialog();
    ASSERT_NE(source, nullptr);
    source->findChild<QComboBox*>(QStringLiteral("mode"))->setCurrentText(QStringLiteral("Gray"));
    source->findChild<QComboBox*>(QStringLiteral("depth"))->setCurrentText(QStringLiteral("16"));
    source->findChild<QAbstractButton*>(QStringLiteral("scan"))->click();
    ASSERT_TRUE(WaitFor([&] { return !frames.empty(); }));
    std::uint16_t bpp = 0;
    std::memcpy(&bpp, &frames[0][14], 2);
    EXPECT_EQ(bpp, 16);
    session.CloseSourceManager();
}

// SANE is mapped only once a session opens the manager; a module that cannot be opened fails the
// session's open with the file named, and the real one opens after it.
TEST_F(SaneScan, TheScannerLibraryWaitsForTheFirstSessionAndAMissingModuleIsNamed)
{
    using orquil::test::IsMapped;
    const bool opened = IsMapped(orquil::scan::kSaneSourceModuleName);
    ASSERT_TRUE(opened || !IsMapped("libsane")) << "the scanner library is loaded before any scan";
    acquire_test::Scratch folder("sane-module");
    for (const orquil::test::RefusedModule& c : orquil::test::RefusedModules(folder.Path(), orquil::scan::kSaneSourceEntryName)) {
        SCOPED_TRACE(c.what);
        orquil::scan::SetSourceManagerModule(orquil::text::Utf8ToUtf16(c.module));
        CTwainSession session{TwainSessionServices{}};
        Window window;
        EXPECT_FALSE(session.OpenSourceManager(&window));
        const std::string error = orquil::text::Utf16ToUtf8(orquil::scan::SourceManagerError());
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(orquil::scan::SourceDialog(), nullptr);
    }
    EXPECT_TRUE(opened || !IsMapped("libsane"));

    orquil::scan::SetSourceManagerModule(orquil::text::Utf8ToUtf16(ORQUIL_SANE_SOURCE_MODULE));
    CTwainSession session{TwainSessionServices{}};
    Window window;
    ASSERT_TRUE(session.OpenSourceManager(&window)) << orquil::text::Utf16ToUtf8(orquil::scan::SourceManagerError());
    EXPECT_TRUE(orquil::scan::SourceManagerError().empty());
    EXPECT_TRUE(IsMapped("libsane"));
    std::vector<std::u16string> names;
    session.GetSourceNames(names);
    EXPECT_FALSE(names.empty());
}

} // namespace
