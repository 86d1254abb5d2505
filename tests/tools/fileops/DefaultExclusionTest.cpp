// The default exclusions a new catalogue gets: the system's folders are left out of a catalogue
// whose volume is the whole file system, and a folder of the user's stays in.

#include "tools/fileops/CExclusionController.h"

#include "app/options/ui/DefaultExclusions.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace default_exclusion_test {
namespace {

TEST(DefaultExclusion, ANewCatalogueLeavesTheSystemFoldersOut)
{
    orquil::test::ScopedTempDir home;
    orquil::test::DecoderPlugIns plugIns;
    DataManagerAppCallbacks table{};
    table.PrepareCatalogNotifications = [] { return 1; };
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

    CExclusionController::ApplyDefaultExclusions(data.get());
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

} // namespace
} // namespace default_exclusion_test
