// The default exclusions a new catalogue gets: the system's folders are left out of a catalogue
// whose volume is the whole file system, and a folder of the user's stays in.

#include "tools/fileops/CExclusionController.h"
#include "tools/fileops/FileOperationDialogs.h"

#include "shell/options/DefaultExclusions.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace default_exclusion_test {
namespace {

TEST(DefaultExclusion, ANewCatalogueLeavesTheSystemFoldersOut)
{
    orquil::test::ScopedTempDir home;
    orquil::test::DecoderPlugIns plugIns;
    DataManagerAppCallbacks table{};
    table.PrepareCatalogNotifications = [] { return 1; };
    // As the program does: every catalogue the data manager makes gets the defaults.
    table.OnCatalogCreated = &ApplyNewCatalogueExclusions;
    SetDataManagerAppCallbacks(&table);
    // One volume, the whole file system: the system's folders are places of the catalogue.
    VolumeInfo root;
    root.root = u"/";
    root.serial = 0x5EED0001;
    root.hasSerial = true;
    root.fsType = "ext4";
    const std::shared_ptr<VolumeProvider> previous = GetVolumeProvider();
    SetVolumeProvider(std::make_shared<orquil::test::FixedVolumes>(std::vector<VolumeInfo>{root}));
    ConnectionManager pool;
    pool.Start(0, false);
    CLocalProtocols protocols{&pool};
    std::unique_ptr<CDataManager> data =
        orquil::test::MakeTestCatalogManager(orquil::text::Utf8ToUtf16((home.path() / "catalog").string()), protocols);

    ASSERT_EQ(data->EnsureCatalogOpen(), 1);
    const std::vector<std::u16string> defaults = GetDefaultExcludedFolderPaths();
    EXPECT_FALSE(defaults.empty());
    for (const std::u16string& path : defaults) {
        const DirEntryRefCountPtr entry = data->GetDirEntryFromPathString(path, {});
        EXPECT_TRUE(!entry.IsNull() && entry->IsOutsideCatalog(0, true)) << orquil::text::Utf16ToUtf8(path);
    }
    {
        const DirEntryRefCountPtr own = data->GetDirEntryFromPathString(orquil::text::Utf8ToUtf16(home.path().string()), {});
        EXPECT_TRUE(!own.IsNull() && !own->IsOutsideCatalog(0, true)) << "the user's own folder stays in";
    }
    data.reset();
    pool.Stop();
    SetVolumeProvider(previous);
    SetDataManagerAppCallbacks(nullptr);
}

TEST(DefaultExclusion, OnlyAnInstalledProgramFolderIsLeftOut)
{
    orquil::test::ScopedTempDir root;
    const std::filesystem::path tree = root.path() / "build";
    std::filesystem::create_directories(tree / "bin" / "tools");
    std::ofstream(tree / "CMakeCache.txt") << "CMAKE_BUILD_TYPE:STRING=RelWithDebInfo\n";
    std::filesystem::create_directories(root.path() / "opt" / "orquil" / "bin");
    const struct {
        const char* name;
        std::filesystem::path folder;
        bool installed;
    } cases[] = {
        {"the build tree itself", tree, false},
        {"a folder deep in the build tree", tree / "bin" / "tools", false},
        {"an installation", root.path() / "opt" / "orquil" / "bin", true},
        {"no folder", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsInstalledProgramFolder(c.folder), c.installed) << c.name;
    // This test runs from the build tree: its own folder is no default, so pictures there stay.
    if (QCoreApplication::instance()) {
        const std::u16string own = QCoreApplication::applicationDirPath().toStdU16String();
        for (const std::u16string& path : GetDefaultExcludedFolderPaths())
            EXPECT_NE(path, own);
    }
}

} // namespace
} // namespace default_exclusion_test
