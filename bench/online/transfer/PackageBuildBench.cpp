// Building one upload package of a camera-sized JPEG (type 4: decoded into 1920 x 1440, re-encoded
// as the original, five renditions, zipped) beside the outside tools doing the same work:
// vipsthumbnail for the decode into each box (the square one cut to its middle), cjpeg for the
// re-encoded original and 7z for the zip.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "core/ThreadLib.h"
#include "imaging/CDIBFactory.h"
#include "online/transfer/COnlinePackager.h"
#include "platform/base/CString.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"
#include "tests/support/TestJpeg.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

/// The names of the members a zip holds, from its central directory; none when it has none.
std::vector<std::string> ZipMembers(const fs::path& zip)
{
    std::ifstream in(zip, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto word = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) |
                                        static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    // The end record is 22 bytes and may be followed by a comment of up to 65535.
    std::size_t end = std::string::npos;
    for (std::size_t at = bytes.size() >= 22 ? bytes.size() - 22 : std::string::npos;
         at != std::string::npos && bytes.size() - at <= 22 + 65535; at = at ? at - 1 : std::string::npos)
        if (bytes.compare(at, 4, "PK\x05\x06") == 0) {
            end = at;
            break;
        }
    std::vector<std::string> names;
    if (end == std::string::npos)
        return names;
    std::size_t at = word(end + 16) | word(end + 18) << 16;
    for (std::size_t i = 0; i < word(end + 10) && at + 46 <= bytes.size() && bytes.compare(at, 4, "PK\x01\x02") == 0;
         ++i) {
        const std::size_t length = word(at + 28);
        if (at + 46 + length > bytes.size())
            break;
        names.push_back(bytes.substr(at + 46, length));
        at += 46 + length + word(at + 30) + word(at + 32);
    }
    return names;
}

/// The members of our last package, for the reference side's check.
std::vector<std::string>& OursMembers()
{
    static std::vector<std::string> members;
    return members;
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
        OursMembers() = ZipMembers(CString(zip).ToUtf8());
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
    // Once: our package holds every member the tools' holds (the re-encoded original and the five
    // renditions, by name). Ours also holds meta.xml and manifest.xml, the few hundred bytes that
    // describe the package to the service, which the tools have no part in.
    const std::vector<std::string> theirs = ZipMembers(out / "package.zip");
    long long shared = 0;
    for (const std::string& name : theirs)
        shared += std::find(OursMembers().begin(), OursMembers().end(), name) != OursMembers().end();
    std::string difference = orquil::bench::CompareCounts("members of the tools' package",
                                                          static_cast<long long>(theirs.size()), 1 + std::size(boxes));
    if (difference.empty())
        difference = orquil::bench::CompareCounts("the tools' package members in ours", shared,
                                                  static_cast<long long>(theirs.size()));
    orquil::bench::SidesAgree(state, difference);
}

} // namespace

BENCHMARK(BM_PackageOurs)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackageOutsideTools)->UseRealTime()->Unit(benchmark::kMillisecond);
// Wall time only: the tools run in child processes, whose CPU time this process does not see.
ORQUIL_BENCH_RATIO("online-upload-package", "BM_PackageOurs", "BM_PackageOutsideTools", Wall);
