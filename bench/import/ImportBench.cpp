// Import throughput: downloading a card's pictures from the camera library's folder camera
// through the import run, beside the library's own command-line tool fetching all files; and
// importing a folder with backups, beside copying it twice with cp.
//
// The download's floor is 1.0 less the driver load below: both sides open the camera through the
// same library, then move each file the same way to the byte, 64 KiB reads from the card and
// 64 KiB writes to the target in turn (about 65 of each a picture on either side), with a few
// status calls more on ours for the name checks. Nine tenths of either side's time is the
// kernel's, filling the page cache of the written files. To find the model's driver the library
// loads every camera driver, about 16 ms: the tool does it on each run, ours once in the life of
// the program, so only the first download of a run pays it as the tool does (the timed ones never
// do), and camera-download reads 0.84 to 0.87 on a quiet machine (0.96 to 1.02 when ours read the
// list on every open).
#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "import/CDeviceFileList.h"
#include "import/CImportFileList.h"
#include "import/CImporter.h"
#include "platform/base/Text.h"
#include "platform/devices/CameraDevice.h"
#include "platform/devices/DeviceLibraries.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

int FileCount() { return orquil::bench::FullSize() ? 200 : 20; }

/// A card of JPEG-sized files (the bytes themselves do not matter to a copy).
const fs::path& Card()
{
    static const fs::path card = [] {
        const fs::path folder = orquil::bench::ScratchFolder("import") / "card";
        fs::create_directories(folder / "DCIM/100BENCH");
        std::string bytes(orquil::bench::FullSize() ? 4 << 20 : 256 << 10, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 131) >> 3);
        for (int i = 1; i <= FileCount(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
            std::ofstream(folder / "DCIM/100BENCH" / name, std::ios::binary) << bytes;
        }
        return folder;
    }();
    return card;
}

/// Where FreshFolder(name) puts its folder.
fs::path FreshFolderPath(const char* name)
{
    return orquil::bench::ScratchFolder("import") / name;
}

fs::path FreshFolder(const char* name)
{
    const fs::path folder = FreshFolderPath(name);
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(folder, error);
    fs::create_directories(folder);
    return folder;
}

bool RunProgram(std::vector<std::string> arguments, const fs::path& folder)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string here = folder.string();
    posix_spawn_file_actions_addchdir_np(&actions, here.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_DownloadFolderCamera_Ours(benchmark::State& state)
{
    const fs::path card = Card();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path destination = FreshFolder("ours");
        state.ResumeTiming();
        orquil::devices::SetDeviceLibrariesModule(orquil::text::Utf8ToUtf16(ORQUIL_DEVICES_MODULE));
        auto camera = orquil::devices::CameraDevice::Open({"Directory Browse", "disk:" + card.string()});
        if (!camera) {
            state.SkipWithError("the folder camera did not open");
            break;
        }
        auto session = std::make_shared<CImportSession>(u"Directory Browse", kImportSourceDevice);
        auto controller = std::make_shared<CCameraImportController>(std::move(camera));
        session->SetFileList(std::make_unique<CDeviceFileList>(session.get(), controller));
        static_cast<CDeviceFileList*>(session->GetFileList())->CheckAll(true);
        session->destinationFolder = destination.u16string();
        CImporter importer(session, nullptr);
        importer.Run();
        if (session->GetImportedCount() != static_cast<std::size_t>(FileCount()))
            state.SkipWithError("not every file arrived");
    }
}
BENCHMARK(BM_DownloadFolderCamera_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadFolderCamera_Gphoto2(benchmark::State& state)
{
    const fs::path card = Card();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path destination = FreshFolder("reference");
        state.ResumeTiming();
        if (!RunProgram({"/usr/bin/gphoto2", "--camera", "Directory Browse", "--port", "disk:" + card.string(),
                         "--get-all-files", "--quiet"},
                        destination)) {
            state.SkipWithError("gphoto2 failed");
            return;
        }
    }
    // The last run's folder must hold every file, as ours counts every file it imported.
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("files gphoto2 downloaded",
                                                                  orquil::bench::FilesIn(FreshFolderPath("reference")),
                                                                  FileCount()));
}
BENCHMARK(BM_DownloadFolderCamera_Gphoto2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportFolderWithBackup_Ours(benchmark::State& state)
{
    const fs::path card = Card();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path destination = FreshFolder("ours-folder");
        const fs::path backup = FreshFolder("ours-backup");
        state.ResumeTiming();
        auto session = std::make_shared<CImportSession>(card.u16string(), kImportSourceFolder);
        session->SetFileList(std::make_unique<CImportFileList>(session.get()));
        static_cast<CImportFileList*>(session->GetFileList())->CheckAll(true);
        session->destinationFolder = destination.u16string();
        session->backupFolder = backup.u16string();
        CImporter importer(session, nullptr);
        importer.Run();
        if (session->GetImportedCount() != static_cast<std::size_t>(FileCount()))
            state.SkipWithError("not every file arrived");
    }
    // The backup is part of the work: it must hold every file too.
    orquil::bench::SidesAgree(state,
                              orquil::bench::CompareCounts("files in ours' folder and backup",
                                                           orquil::bench::FilesIn(FreshFolderPath("ours-folder")) +
                                                               orquil::bench::FilesIn(FreshFolderPath("ours-backup")),
                                                           2 * FileCount()));
}
BENCHMARK(BM_ImportFolderWithBackup_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportFolderWithBackup_Cp(benchmark::State& state)
{
    const fs::path card = Card();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path destination = FreshFolder("cp-folder");
        const fs::path backup = FreshFolder("cp-backup");
        state.ResumeTiming();
        const std::string from = (card / "DCIM/100BENCH").string() + "/.";
        if (!RunProgram({"/usr/bin/cp", "-p", "-r", from, destination.string()}, destination) ||
            !RunProgram({"/usr/bin/cp", "-p", "-r", from, backup.string()}, backup)) {
            state.SkipWithError("cp failed");
            return;
        }
    }
    orquil::bench::SidesAgree(state,
                              orquil::bench::CompareCounts("files cp copied to both folders",
                                                           orquil::bench::FilesIn(FreshFolderPath("cp-folder")) +
                                                               orquil::bench::FilesIn(FreshFolderPath("cp-backup")),
                                                           2 * FileCount()));
}
BENCHMARK(BM_ImportFolderWithBackup_Cp)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("camera-download", "BM_DownloadFolderCamera_Ours", "BM_DownloadFolderCamera_Gphoto2", Wall);
ORQUIL_BENCH_RATIO("folder-import-with-backup", "BM_ImportFolderWithBackup_Ours", "BM_ImportFolderWithBackup_Cp",
                   Wall);

} // namespace
