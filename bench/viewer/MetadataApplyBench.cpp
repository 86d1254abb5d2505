// A caption and two keywords written into 200 JPEG copies (2,000 in the full run), once committed
// through the metadata tab's IPTC group as its Apply writes them, once through the tab's Apply with
// its worker and progress dialog, beside one exiv2 run that sets the same fields in the same copies.
// The copies start with an IPTC caption, as camera files edited before do. After each side's runs,
// outside the time, exiv2 reads every copy back: each must hold the new caption and both keywords.
// A floor side adds to exiv2's run the safe putting in place of every file it wrote (see below).

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "core/ReplaceFileSafely.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imaging/CDIBFactory.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestJpeg.h"
#include "properties/CPropsIPTC.h"
#include "properties/CPropsMainDlg.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

/// Runs a program with the arguments and waits for it; true when it ended with 0.
bool RunAndWait(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = -1;
    return posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 &&
           waitpid(child, &status, 0) == child && status == 0;
}

/// The lines of text that hold both parts.
long long LinesWith(const std::string& text, std::string_view first, std::string_view second)
{
    long long lines = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = std::string_view(text).substr(at, end - at);
        lines += line.find(first) != std::string_view::npos && line.find(second) != std::string_view::npos;
        at = end + 1;
    }
    return lines;
}

/// exiv2's reading of the files: each must hold the new caption and the keywords Sea and Boats.
std::string FieldsDifference(const std::vector<fs::path>& files)
{
    std::vector<std::string> arguments{"/usr/bin/exiv2", "-q", "-PIkv"};
    for (const fs::path& file : files)
        arguments.push_back(file.string());
    const std::optional<std::string> read = orquil::bench::ToolOutput(arguments, true);
    if (!read)
        return "exiv2 could not read the files back";
    const long long count = static_cast<long long>(files.size());
    std::string difference = orquil::bench::CompareCounts(
        "files with the new caption", LinesWith(*read, "Iptc.Application2.Caption", "Harbour at dusk"), count);
    for (const char* keyword : {"Sea", "Boats"})
        if (difference.empty())
            difference = orquil::bench::CompareCounts(std::string("files with the keyword ") + keyword,
                                                      LinesWith(*read, "Iptc.Application2.Keywords", keyword), count);
    return difference;
}

int ApplyFileCount()
{
    return orquil::bench::FullSize() ? 2000 : 200;
}

struct ApplyBenchFolder {
    fs::path root;
    std::vector<fs::path> ours;
    std::vector<fs::path> theirs;
    bool ok = false;

    ApplyBenchFolder()
    {
        char pattern[] = "/tmp/orquil-apply-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        root = pattern;
        fs::create_directories(root / "catalogue" / "volume" / "pics");
        fs::create_directories(root / "reference");
        for (int i = 0; i < ApplyFileCount(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "photo%04d.jpg", i);
            const fs::path path = root / "catalogue" / "volume" / "pics" / name;
            if (!orquil::test::WriteTestJpeg(path, 64, 48, i))
                return;
            fs::copy_file(path, root / "reference" / name);
            ours.push_back(path);
            theirs.push_back(root / "reference" / name);
        }
        ok = Seed();
    }
    /// One exiftool run gives every copy an IPTC caption to replace.
    bool Seed()
    {
        if (!fs::exists("/usr/bin/exiftool"))
            return false;
        return RunAndWait({"/usr/bin/exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=Old",
                           (root / "catalogue" / "volume" / "pics").string(), (root / "reference").string()});
    }
    ~ApplyBenchFolder()
    {
        std::error_code error;
        if (!root.empty())
            fs::remove_all(root, error);
    }
};

ApplyBenchFolder& Folder()
{
    static ApplyBenchFolder folder;
    return folder;
}

bool Start()
{
    static const bool started = [] {
        if (!fs::exists(fs::path(ORQUIL_BIN_DIR) / "PlugIns" / "IDE_ZELStd.qxm"))
            return false;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_metadata_apply";
        static char* argv[] = {name, nullptr};
        // Never destroyed: the web engine the frames link tears its drawing context down after the
        // thread storage a destruction at exit would need.
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
        ThreadLib::Initialize(31, 0);
        CDIBFactory::CreateInstance();
        RegisterXmpNamespaces();
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = orquil::text::Utf8ToUtf16(ORQUIL_BIN_DIR);
        ThePlugInManager().Init(startup);
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
        return true;
    }();
    return started;
}

/// The tab as the group sees it: the caption and keywords are shown, nothing else.
class BenchOwner : public IPropsGroupOwner {
public:
    void SetChangesPending(BOOL) override {}
    void SyncField(METADATA_TAG) override {}
    BOOL IsFieldShown(METADATA_TAG tag) override { return tag == 506 || tag == 488; }
    const std::vector<CCustomPropertyData>& GetViewFields() override { return view; }
    const CDirRefTable& GetShownEntries() override { return entries; }
    IBrowser* GetFrame() override { return &frame; }
    orquil::test::FakeBrowserFrame frame;
    std::vector<CCustomPropertyData> view;
    CDirRefTable entries;
};

/// A caption of each run's own: a value the files already hold would leave them alone, where
/// exiv2 rewrites every file on every run. The number goes on across repetitions and across
/// both of our benchmarks, which write the same copies: a count started again would give a
/// repetition the captions the files already hold, and it would write nothing.
std::u16string NextRunCaption()
{
    static unsigned run = 0;
    const std::string number = std::to_string(++run);
    return u"Harbour at dusk " + std::u16string(number.begin(), number.end());
}

void Ours_ApplyCaptionAndKeywords(benchmark::State& state)
{
    ApplyBenchFolder& folder = Folder();
    if (!folder.ok || !Start()) {
        state.SkipWithError("the pictures, exiftool or the standard plug-in are missing");
        return;
    }
    orquil::test::TestCatalogVolume catalogue(folder.root / "catalogue");
    CDataManager& manager = catalogue.Manager();
    BenchOwner owner;
    owner.frame.SetDataManager(&manager);
    for (METADATA_TAG tag : {506, 488}) {
        CCustomPropertyData record;
        record.Tag = tag;
        owner.view.push_back(record);
    }
    CPropsIPTC group(&owner, &manager, nullptr);
    group.CreateGroup(nullptr);
    group.resize(400, 10);
    group.SyncWithView(0);
    std::vector<DirEntryRefCountPtr> entries;
    for (const fs::path& path : folder.ours)
        entries.push_back(manager.GetDirEntryFromPath(path.u16string(), {}));
    SYSTEMTIME none{};
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        group.SetFieldValue(506, NextRunCaption(), none, -1, TRUE);
        group.SetFieldValue(488, u"Sea, Boats", none, -1, TRUE);
        std::vector<METADATA_TAG> tags;
        group.GetModifiedTags(tags);
        const PropsGroupSnapshot snapshot = group.TakeSnapshot();
        state.ResumeTiming();
        written = 0;
        SafeReplaceBatch batch; // as the tab's apply gathers its files' disk waits
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (group.ApplyToEntry(snapshot, entries[i], static_cast<int>(i)) &&
                entries[i]->WriteMetadata(tags.data(), static_cast<int>(tags.size()), true))
                SafeReplaceBatch::AfterFinish(entries[i]->GetPath(), [&written](bool stood) { written += stood; });
        batch.Finish();
    }
    if (written != static_cast<int>(entries.size()))
        state.SkipWithError("not every file was written");
    else
        orquil::bench::SidesAgree(state, FieldsDifference(folder.ours));
}
BENCHMARK(Ours_ApplyCaptionAndKeywords)->Unit(benchmark::kMillisecond)->UseRealTime();

void Ours_TabApplyCaptionAndKeywords(benchmark::State& state)
{
    ApplyBenchFolder& folder = Folder();
    if (!folder.ok || !Start()) {
        state.SkipWithError("the pictures, exiftool or the standard plug-in are missing");
        return;
    }
    orquil::test::TestCatalogVolume catalogue(folder.root / "catalogue");
    CDataManager& manager = catalogue.Manager();
    orquil::test::FakeBrowserFrame frame;
    frame.SetDataManager(&manager);
    CPropsMainDlg tab(nullptr, &manager, &frame);
    std::vector<CCustomPropertyData> view(2);
    view[0].Tag = 506;
    view[1].Tag = 488;
    tab.SetViewFields(view);
    CDirRefTable entries;
    for (const fs::path& path : folder.ours)
        entries.Add(manager.GetDirEntryFromPath(path.u16string(), {}));
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tab.ShowEntries(entries);
        while (tab.IsWaiting())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        SYSTEMTIME none{};
        tab.GetIptcGroup()->SetFieldValue(506, NextRunCaption(), none, -1, TRUE);
        tab.GetIptcGroup()->SetFieldValue(488, u"Sea, Boats", none, -1, TRUE);
        state.ResumeTiming();
        written = tab.ApplyChanges();
    }
    if (written != entries.GetCount())
        state.SkipWithError("not every file was written");
    else
        orquil::bench::SidesAgree(state, FieldsDifference(folder.ours));
}
BENCHMARK(Ours_TabApplyCaptionAndKeywords)->Unit(benchmark::kMillisecond)->UseRealTime();

/// exiv2's command that sets the caption and the two keywords in the files.
std::vector<std::string> Exiv2Arguments(const std::vector<fs::path>& files)
{
    std::vector<std::string> arguments{"/usr/bin/exiv2",
                                       "-M",
                                       "set Iptc.Application2.Caption String Harbour at dusk",
                                       "-M",
                                       "del Iptc.Application2.Keywords",
                                       "-M",
                                       "add Iptc.Application2.Keywords String Sea",
                                       "-M",
                                       "add Iptc.Application2.Keywords String Boats"};
    for (const fs::path& path : files)
        arguments.push_back(path.string());
    return arguments;
}

void Exiv2_SetCaptionAndKeywords(benchmark::State& state)
{
    ApplyBenchFolder& folder = Folder();
    if (!folder.ok || !fs::exists("/usr/bin/exiv2")) {
        state.SkipWithError("the pictures or exiv2 are missing");
        return;
    }
    const std::vector<std::string> arguments = Exiv2Arguments(folder.theirs);
    for (auto _ : state) {
        if (!RunAndWait(arguments)) {
            state.SkipWithError("exiv2 failed");
            return;
        }
    }
    orquil::bench::SidesAgree(state, FieldsDifference(folder.theirs));
}
BENCHMARK(Exiv2_SetCaptionAndKeywords)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Puts each file's own bytes back in place by the program's safe road alone, in one batch as the
/// apply makes it: the new file made beside it as the apply makes it, its mode given once
/// written, the batch flushing the files and folders at its end. False when one did not stand.
bool ReplaceSafelyWithSameBytes(const std::vector<fs::path>& files, std::vector<std::uint8_t>& bytes)
{
    int replaced = 0;
    SafeReplaceBatch batch;
    for (const fs::path& path : files) {
        const std::u16string target = path.u16string();
        const int source = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        bool written = false;
        if (source >= 0 && ::fstat(source, &status) == 0) {
            bytes.resize(static_cast<std::size_t>(status.st_size));
            std::u16string resolved;
            const std::u16string made =
                ::pread(source, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())
                    ? MakeReplacementFile(target, resolved, &status, ReplacementMode::OnceWritten)
                    : std::u16string();
            const int fd = made.empty() ? -1 : ReplacementFileDescriptor(made);
            written = fd >= 0 &&
                      ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
                      KeepReplacementOwnerAndMode(made, status) && SafeReplaceBatch::Defer(resolved, made);
            if (!written && !made.empty())
                ::unlink(orquil::text::Utf16ToUtf8(made).c_str());
        }
        if (source >= 0)
            ::close(source);
        SafeReplaceBatch::AfterFinish(target, [&replaced, written](bool stood) { replaced += written && stood; });
    }
    return batch.Finish() && replaced == static_cast<int>(files.size());
}

// The floor of the apply. exiv2 rewrites each file in place, where a cut power or a full disk
// mid-write loses the picture; the program never does: every new version goes to a new file
// beside the old one, is flushed, and is renamed over it. The floor is exiv2's run followed by
// putting each file it wrote in place by that safe road (its bytes read and written again, with
// no metadata work): what the outside tool would cost if it wrote as safely as the program must.
// It counts exiv2's own in-place write as well, which a safe tool would not make, so it is a
// little above the true floor. Most of the safe road's time is the file system making the new
// files' inodes, flushing them and freeing the old ones, none of which exiv2's rewrite asks for.
void Floor_Exiv2ThenReplaceSafely(benchmark::State& state)
{
    ApplyBenchFolder& folder = Folder();
    if (!folder.ok || !fs::exists("/usr/bin/exiv2")) {
        state.SkipWithError("the pictures or exiv2 are missing");
        return;
    }
    const std::vector<std::string> arguments = Exiv2Arguments(folder.theirs);
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        if (!RunAndWait(arguments)) {
            state.SkipWithError("exiv2 failed");
            return;
        }
        if (!ReplaceSafelyWithSameBytes(folder.theirs, bytes)) {
            state.SkipWithError("not every file was put in place");
            return;
        }
    }
    orquil::bench::SidesAgree(state, FieldsDifference(folder.theirs));
}
BENCHMARK(Floor_Exiv2ThenReplaceSafely)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("apply_vs_exiv2", "Ours_ApplyCaptionAndKeywords", "Exiv2_SetCaptionAndKeywords", Wall);
ORQUIL_BENCH_RATIO("tab_apply_vs_exiv2", "Ours_TabApplyCaptionAndKeywords", "Exiv2_SetCaptionAndKeywords", Wall);
// Against the floor: 1.0 when the apply costs what exiv2 would, writing as safely.
ORQUIL_BENCH_RATIO("apply_vs_safe_floor", "Ours_ApplyCaptionAndKeywords", "Floor_Exiv2ThenReplaceSafely", Wall);
ORQUIL_BENCH_RATIO("tab_apply_vs_safe_floor", "Ours_TabApplyCaptionAndKeywords", "Floor_Exiv2ThenReplaceSafely", Wall);
