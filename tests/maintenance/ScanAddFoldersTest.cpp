// The scan wizard's add-folders dialog over a real folder tree: a folder ticked with its whole
// subtree becomes one row with sub-folders; one with an unticked folder below it becomes a row
// without sub-folders plus rows for its ticked sub-folders; a folder listed already is not added.
#include "maintenance/CScanWizard.h"
#include "browser/CCheckBoxFolderTreeCtrl.h"
#include "options/COptions.h"
#include "options/ScannerOptions.h"
#include "tests/browser/FolderTreeTestSupport.h"

#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

using namespace orquil::maintenance;

// Checks how folders get into the scan wizard, using real directories below a test root. The
// add-folders dialog turns the ticks in its tree into scan folders in the wizard's settings and
// rows in the page's list, while ScanSettings::Load chooses the folders a scan starts with. Tree
// items can arrive late, so they are looked up while events are pumped. Two tests point
// XDG_CONFIG_HOME at a user-dirs.dirs file of their own to decide where the Pictures folder is,
// and put the variable back before they check the result, because the environment belongs to the
// whole process.
constexpr UINT kTicked = 0x2000;
constexpr UINT kEmpty = 0x3000;

class ScanAddFoldersTest : public FolderTreeFixture {
protected:
    void SetUp() override
    {
        FolderTreeFixture::SetUp();
        m_frame.SetDataManager(m_data.get());
    }
    // Finds a direct child by its shown name, or a top-level item when parent is null. The
    // siblings are walked afresh on each pump, since the item may not be there at first; null
    // comes back if it does not turn up.
    HTREEITEM Item(CScanFoldersCtrl& tree, HTREEITEM parent, const std::string& name)
    {
        HTREEITEM found = nullptr;
        PumpTree([&] {
            for (HTREEITEM i = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i))
                if (Utf8(tree.GetItemText(i)) == name)
                    found = i;
            return found != nullptr;
        });
        return found;
    }
    FakeBrowserFrame m_frame;
};

TEST_F(ScanAddFoldersTest, WholeSubtreesBecomeOneRowAndPartialOnesSplit)
{
    Dirs({"Trips/2019/Spring", "Trips/2020", "Home/Garden", "Home/Kitchen", "Other"});
    auto settings = std::make_unique<ScanSettings>();
    auto listed = std::make_unique<ScanFolder>();
    // Other is in the settings before the dialog opens, so ticking it later must not give a second
    // row.
    listed->item = PathToPidl((Root() / "Other").u16string(), nullptr);
    settings->scanFolders.push_back(std::move(listed));
    ScanWizardServices services;
    // The settings move into the wizard here; from now on they are read through wizard.Settings().
    CScanWizard wizard(std::move(settings), std::move(services), nullptr);
    CScanPage2& page = *wizard.FoldersPage();

    // The dialog works on the wizard's own page, so the wizard is declared first and outlives it.
    // The tree starts at Root(), which makes Trips, Home and Other its top-level items.
    CScanWizardAddFoldersDialog dialog(page, &m_frame, Entry(Root()), nullptr);
    dialog.show();
    CScanFoldersCtrl* tree = dialog.Tree();
    ASSERT_NE(tree, nullptr);
    HTREEITEM trips = Item(*tree, nullptr, "Trips");
    HTREEITEM home = Item(*tree, nullptr, "Home");
    HTREEITEM other = Item(*tree, nullptr, "Other");
    ASSERT_TRUE(trips && home && other);
    // Trips whole; Home without Kitchen; Other, which is listed already.
    tree->SetCheckState(trips, kTicked);
    // Ticked before it is expanded: Garden is never ticked by itself and gets its tick from Home.
    tree->SetCheckState(home, kTicked);
    tree->Expand(home, TVE_EXPAND);
    HTREEITEM kitchen = Item(*tree, home, "Kitchen");
    // Looking up Garden also waits for it, so both children exist before one of them is unticked.
    ASSERT_TRUE(kitchen && Item(*tree, home, "Garden"));
    // Home is now only partly ticked. It becomes a row without sub-folders (0), Garden a row with
    // them (1), and Kitchen gets none.
    tree->SetCheckState(kitchen, kEmpty);
    tree->SetCheckState(other, kTicked);

    dialog.AddCheckedFolders();
    const auto& folders = wizard.Settings().scanFolders;
    std::vector<std::pair<std::u16string, int>> rows;
    for (const auto& folder : folders)
        rows.emplace_back(PidlPath(folder->item.get()), folder->includeSubfolders);
    const std::vector<std::pair<std::u16string, int>> expected = {{(Root() / "Other").u16string(), 1},
                                                                   {(Root() / "Home").u16string(), 0},
                                                                   {(Root() / "Home" / "Garden").u16string(), 1},
                                                                   {(Root() / "Trips").u16string(), 1}};
    std::vector<std::pair<std::u16string, int>> sorted = rows;
    // The row that was listed before must stay first; the order of the added ones is left open, so
    // only those are sorted.
    std::sort(sorted.begin() + 1, sorted.end());
    std::vector<std::pair<std::u16string, int>> expectedSorted = expected;
    std::sort(expectedSorted.begin() + 1, expectedSorted.end());
    EXPECT_EQ(sorted, expectedSorted);
    // The list shows the same folders in the same order.
    ASSERT_EQ(page.List()->topLevelItemCount(), static_cast<int>(folders.size()));
    for (int i = 0; i < page.List()->topLevelItemCount(); ++i)
        EXPECT_EQ(page.List()->topLevelItem(i)->text(1).toStdU16String(), rows[static_cast<std::size_t>(i)].first);
}

TEST_F(ScanAddFoldersTest, StartsFromTheGivenFoldersElseThePicturesFolder)
{
    Dirs({"Given/One", "Given/Two", "Stored", "Pictures"});
    COptions options(u"Software\\Orquil Tests\\ScanStart");
    {
        auto group = options.GetScannerOptions();
        // A stored folder that must not show up in the first load: given folders replace the
        // stored ones and are not added to them.
        group.GetGuard().Lock()->AddFolder(PathToPidl((Root() / "Stored").u16string(), nullptr).get(), 0, 0);
    }
    // The browser's folders, exactly, each re-scanned with its sub-folders.
    CDirRefTable given;
    given.Add(Entry(Root() / "Given" / "One"));
    given.Add(Entry(Root() / "Given" / "Two"));
    ScanSettings fromEntries;
    fromEntries.Load(&options, &given);
    // Stops the test on a wrong count, as the loop below indexes both entries.
    ASSERT_EQ(fromEntries.scanFolders.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(PidlPath(fromEntries.scanFolders[i]->item.get()),
                  (Root() / "Given" / (i == 0 ? "One" : "Two")).u16string());
        EXPECT_EQ(fromEntries.scanFolders[i]->rescan, 1);
        EXPECT_EQ(fromEntries.scanFolders[i]->includeSubfolders, 1);
    }

    // Nothing given, stored or set as the default folder: the Pictures folder.
    options.GetScannerOptions().GetGuard().Lock()->ClearFolders();
    const fs::path config = Root().parent_path() / "config-start";
    fs::create_directories(config);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Load needs it.
    std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << (Root() / "Pictures").string() << "\"\n";
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because setenv may invalidate the text getenv points to; afterwards previous
    // only tells whether the variable was set.
    const std::string saved = previous ? previous : "";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ScanSettings fallback;
    fallback.Load(&options, nullptr);
    // Comes before the assertions, since a failed ASSERT leaves the test at once and later tests
    // would see the changed variable. A variable that was unset is removed again, not set to an
    // empty text.
    if (previous)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(fallback.scanFolders.size(), 1u);
    EXPECT_EQ(PidlPath(fallback.scanFolders[0]->item.get()), (Root() / "Pictures").u16string());
    EXPECT_EQ(fallback.scanFolders[0]->rescan, 1);
}

TEST_F(ScanAddFoldersTest, OpensAtThePicturesFolder)
{
    // Enough folders around it that the tree can scroll it to the top.
    std::vector<std::string> names = {"Pictures/2024"};
    for (int i = 0; i < 30; ++i) {
        // By name, thirty folders sort before Pictures and thirty after it, so it is neither at
        // the top already nor too near the end to get there.
        names.push_back("A" + std::to_string(100 + i));
        names.push_back("Z" + std::to_string(100 + i));
    }
    for (const std::string& name : names)
        fs::create_directories(Root() / name);
    const fs::path config = Root().parent_path() / "config";
    fs::create_directories(config);
    {
        std::ofstream dirs(config / "user-dirs.dirs");
        dirs << "XDG_PICTURES_DIR=\"" << (Root() / "Pictures").string() << "\"\n";
    }
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = previous ? previous : "";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    CScanWizard wizard(std::make_unique<ScanSettings>(), ScanWizardServices{}, nullptr);
    CScanWizardAddFoldersDialog dialog(*wizard.FoldersPage(), &m_frame, Entry(Root()), nullptr);
    dialog.show();
    CScanFoldersCtrl* tree = dialog.Tree();
    ASSERT_NE(tree, nullptr);
    // Pictures has to be the first visible item, not merely somewhere in view. The answer is kept
    // and checked below, once the variable is back.
    const bool revealed = PumpTree([&] {
        const HTREEITEM first = tree->GetFirstVisibleItem();
        return first && Utf8(tree->GetItemText(first)) == "Pictures";
    });
    if (previous)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(revealed);
}

} // namespace
} // namespace orquil::test
