// Building one upload package of a camera-sized JPEG (type 4: decoded into 1920 x 1440, re-encoded
// as the original, five renditions, zipped) beside the outside tools doing the same work:
// vipsthumbnail for the decode into each box (the square one cut to its middle), cjpeg for the
// re-encoded original and 7z for the zip.

#include "bench/support/BenchRatios.h"
#include "bench/support/QuietTool.h"
#include "core/ThreadLib.h"
#include "imaging/CDIBFactory.h"
#include "online/transfer/COnlinePackager.h"
#include "platform/base/CString.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"
#include "tests/support/TestJpeg.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct PackageData {
    fs::path folder;
    fs::path picture;
    bool ready = false;
    ~PackageData()
    {
        std::error_code error;
        if (!folder.empty())
            fs::remove_all(folder, error);
    }
};

PackageData& Data()
{
    static PackageData data;
    static const bool started = [](PackageData& d) {
        ThreadLib::Initialize();
        d.folder = fs::temp_directory_path() / ("orquil-bench-online-package-" + std::to_string(::getpid()));
        fs::create_directories(d.folder / "home");
        ::setenv("ORQUIL_HOME", (d.folder / "home").c_str(), 1);
        CDIBFactory::CreateInstance();
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = orquil::text::Utf8ToUtf16(ORQUIL_BIN_DIR);
        ThePlugInManager().Init(startup);
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
        // 24 MP as a camera gives them; 6 MP for the quick runs.
        const bool full = orquil::bench::FullSize();
        d.picture = d.folder / "camera.jpg";
        d.ready = orquil::test::WriteTestJpeg(d.picture, full ? 6000 : 3000, full ? 4000 : 2000);
        return true;
    }(data);
    (void)started;
    return data;
}

void BM_PackageOurs(benchmark::State& state)
{
    PackageData& d = Data();
    if (!d.ready)
        return state.SkipWithError("no picture");
    COnlinePackager packager(nullptr);
    const std::u16string cache = CString::FromUtf8((d.folder / "UploadCache").string()).Str();
    PackageSource source;
    source.path = CString::FromUtf8(d.picture.string()).Str();
    for (auto _ : state) {
        std::u16string zip;
        UploadPackageInfo info;
        if (!packager.BuildUploadPackage(source, 4, cache, zip, info))
            return state.SkipWithError("package not built");
        state.PauseTiming();
        std::error_code error;
        fs::remove(CString(zip).ToUtf8(), error);
        state.ResumeTiming();
    }
}

void BM_PackageOutsideTools(benchmark::State& state)
{
    PackageData& d = Data();
    if (!d.ready)
        return state.SkipWithError("no picture");
    for (const char* tool : {"/usr/bin/vipsthumbnail", "/usr/bin/cjpeg", "/usr/bin/7z"})
        if (!fs::exists(tool))
            return state.SkipWithError("an outside tool is missing (libvips-tools, libjpeg-turbo-progs, p7zip-full)");
    const fs::path out = d.folder / "tools";
    const std::string picture = d.picture.string();
    struct Box {
        const char* name;
        const char* size;
        bool crop;
    };
    const Box boxes[] = {{"xlar", "1024x768", false}, {"larg", "640x480", false}, {"mini", "240x240", false},
                         {"thum", "150x112", false},  {"squa", "75x75", true}};
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code error;
        fs::remove_all(out, error);
        fs::create_directories(out);
        state.ResumeTiming();
        bool ok = orquil::bench::QuietTool({"/usr/bin/vipsthumbnail", picture, "--size", "1920x1440", "-o",
                                            (out / "orig.ppm").string()})
                      .Run()
                      .succeeded;
        ok = ok && orquil::bench::QuietTool({"/usr/bin/cjpeg", "-outfile", (out / "orig.bin").string(),
                                             (out / "orig.ppm").string()})
                       .Run()
                       .succeeded;
        for (const Box& box : boxes) {
            std::vector<std::string> args{"/usr/bin/vipsthumbnail", picture, "--size", box.size, "-o",
                                          (out / (std::string(box.name) + ".jpg")).string()};
            if (box.crop) {
                args.push_back("--smartcrop");
                args.push_back("centre");
            }
            ok = ok && orquil::bench::QuietTool(args).Run().succeeded;
        }
        state.PauseTiming();
        fs::remove(out / "orig.ppm", error);
        state.ResumeTiming();
        ok = ok && orquil::bench::QuietTool({"/usr/bin/7z", "a", "-tzip", "-bd", (out / "package.zip").string(),
                                             (out / "orig.bin").string(), (out / "xlar.jpg").string(),
                                             (out / "larg.jpg").string(), (out / "mini.jpg").string(),
                                             (out / "thum.jpg").string(), (out / "squa.jpg").string()})
                       .Run()
                       .succeeded;
        if (!ok)
            return state.SkipWithError("an outside tool failed");
    }
}

} // namespace

BENCHMARK(BM_PackageOurs)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackageOutsideTools)->UseRealTime()->Unit(benchmark::kMillisecond);
// Wall time only: the tools run in child processes, whose CPU time this process does not see.
ORQUIL_BENCH_RATIO("online-upload-package", "BM_PackageOurs", "BM_PackageOutsideTools", Wall);
