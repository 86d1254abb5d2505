// The Manage frame's offline-disc commands over a real catalogue: saved disc indexes import as
// offline discs with their pictures' rows, a cancelled choice imports nothing, and the missing
// thumbnails are told once.

#include "BrowserFrameTestSupport.h"
#include "browser/CViewFilter.h"
#include "browser/CFolderTreeCtrl.h"
#include "manage/CFramePaneBar.h"
#include "manage/OfflineDiscCommands.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/folders/DiscIndex.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/filemodel/DiscIndexTestSupport.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <set>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

constexpr UINT DATABASE_IMPORTVAULTRINE = 2226;


class BrowserOfflineDiscs : public BrowserFrameFixture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
    static void TearDownTestSuite() { orquil::lang::UnloadBundle(); }
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        m_catalog = std::make_unique<TestCatalogVolume>(m_dir.path());
        m_manager = &m_catalog->Manager();
        ASSERT_NE(m_manager->GetCatalogGateway(), nullptr);
        host.GetOrCreateDataManager(host.basePath, 0, 0);
        for (auto& [path, manager] : host.managers)
            manager->dataSide = m_manager;
        m_browser = OpenFrame();
        ASSERT_NE(m_browser, nullptr);
        m_browser->GetFolderTreeBar()->ShowFolderTree(m_browser, m_manager);
        // The pane's tree exists once it shows: what is imported is revealed there.
        m_browser->GetFolderTreeBar()->show();
        ProcessEvents();
        ASSERT_NE(m_browser->GetFolderTreeBar()->GetFolderTreeCtrl(), nullptr);
    }
    void TearDown() override
    {
        SetVaultrineFileChooser({});
        if (m_browser)
            CloseFrame(m_browser);
        for (auto& [path, manager] : host.managers)
            manager->dataSide = nullptr;
        BrowserFrameFixture::TearDown();
        m_catalog.reset();
    }
    std::vector<std::u16string> RootNames()
    {
        std::vector<VaultrineRoot> roots;
        EXPECT_TRUE(m_manager->GetCatalogGateway()->GetVaultrineRoots(roots));
        std::vector<std::u16string> names;
        for (const VaultrineRoot& root : roots)
            names.push_back(root.name);
        return names;
    }

    ScopedTempDir m_dir;
    std::unique_ptr<TestCatalogVolume> m_catalog;
    CDataManager* m_manager = nullptr;
    CBrowser* m_browser = nullptr;
};

TEST_F(BrowserOfflineDiscs, DiscIndexesChosenTogetherImportInOrderWithTheirPictures)
{
    std::vector<std::u16string> files;
    const std::pair<const char16_t*, const char16_t*> discs[] = {
        {u"AB-0001", u"TRIP"}, {u"AB-0002", u"BEACH"}, {u"AB-0003", u"CITY"}};
    for (const auto& [id, label] : discs) {
        const fs::path file = m_dir.path() / (QString::fromStdU16String(label).toStdString() + ".dat");
        WriteFile(file, DiscIndexBytes(id, label, {u"Pictures\\0001.jpg", u"Pictures\\0002.jpg"}));
        files.push_back(file.u16string());
    }
    QString filter;
    int asked = 0;
    SetVaultrineFileChooser([&](QWidget*, const QString&, const QString& shown) {
        ++asked;
        filter = shown;
        return asked == 1 ? std::vector<std::u16string>{} : files;
    });
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService installed(&prompts);

    // Cancel imports nothing and says nothing.
    m_browser->ExecuteCommand(DATABASE_IMPORTVAULTRINE);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(RootNames().empty());
    EXPECT_TRUE(prompts.Questions().empty());
    EXPECT_EQ(filter, QStringLiteral("Disc index files (*.dat)"));

    bool enabled = false;
    ASSERT_TRUE(m_browser->UpdateCommandState(static_cast<int>(DATABASE_IMPORTVAULTRINE), enabled));
    EXPECT_TRUE(enabled);
    const std::vector<std::u16string> made = m_browser->GetFolderTreeBar()->ImportOfflineDiscs();
    ProcessEvents();
    const std::u16string offline = m_manager->GetOfflineMediaRoot()->GetPath(false);
    EXPECT_EQ(made, (std::vector<std::u16string>{offline + u"/TRIP", offline + u"/BEACH", offline + u"/CITY"}));
    EXPECT_EQ(RootNames(), (std::vector<std::u16string>{u"TRIP", u"BEACH", u"CITY"}));
    // Only the last one is revealed: the frame browses it.
    ASSERT_EQ(m_browser->GetViewFilter()->GetFolderCount(), 1);
    EXPECT_EQ(m_browser->GetViewFilter()->GetFolders().GetAt(0)->GetPath(false), offline + u"/CITY");
    // The index holds no thumbnails: told once, after the last file.
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(1592));

    // The pictures' rows hold the index's values, and the disc lists them.
    std::vector<VaultrineRoot> roots;
    ASSERT_TRUE(m_manager->GetCatalogGateway()->GetVaultrineRoots(roots));
    std::int64_t folder = 0;
    ASSERT_TRUE(m_manager->GetCatalogGateway()->GetFolderID(roots[0].rootId, u"/Pictures", folder));
    ASSERT_NE(folder, 0);
    std::vector<VaultrineAsset> assets;
    ASSERT_TRUE(m_manager->GetCatalogGateway()->GetFolderAssets(folder, assets));
    ASSERT_EQ(assets.size(), 2u);
    std::set<std::u16string> names;
    for (const VaultrineAsset& asset : assets) {
        names.insert(asset.name);
        EXPECT_EQ(asset.size, 1234u);
        // The catalogue keeps times to the millisecond.
        EXPECT_EQ(asset.modified, 0x01D0000000000000ull / 10000 * 10000);
    }
    EXPECT_EQ(names, (std::set<std::u16string>{u"0001.jpg", u"0002.jpg"}));
    std::int64_t assetId = 0;
    bool found = false;
    ASSERT_TRUE(m_manager->GetCatalogGateway()->FindAssetID(folder, u"0001.jpg", assetId, found));
    ASSERT_TRUE(found);
    CDBAssetRec record;
    ASSERT_EQ(m_manager->GetCatalogGateway()->GetAssetRecord(assetId, record), kRequestSucceeded);
    EXPECT_EQ(record.WIDTH, 800);
    EXPECT_EQ(record.HEIGHT, 600);
    EXPECT_EQ(record.CAPTION, u"caption");
    // The row's file type is its extension's, its image type the item of its format (none here).
    EXPECT_EQ(record.FILE_TP_ID, m_manager->LookupFileTypeID(u"JPG"));
    ImageTypeItem jpeg;
    const bool known = m_manager->GetImageTypeTable()->FindFileTypeItemByKey(0x4745504A, jpeg);
    EXPECT_EQ(record.IMAGE_TYPE, known ? jpeg.id : 0);

    // The same index again makes no second disc.
    prompts.QueueAnswer(IDOK);
    SetVaultrineFileChooser([&](QWidget*, const QString&, const QString&) {
        return std::vector<std::u16string>{files[0]};
    });
    m_browser->ExecuteCommand(DATABASE_IMPORTVAULTRINE);
    ProcessEvents();
    EXPECT_EQ(RootNames().size(), 3u);
}

// The folder pane's menu sends "Exclude from Catalogue" to the frame: the frame excludes the
// folder the pane's menu was opened on, and refuses the folders that cannot be left out.
TEST_F(BrowserOfflineDiscs, ExcludeFromCatalogueFromTheFolderPaneExcludesItsFolder)
{
    constexpr UINT EXCLUDE_FROMDATABASE = 2546;
    CFolderTreeCtrl& tree = *m_browser->GetFolderTreeBar()->GetFolderTreeCtrl();
    std::vector<std::u16string> excluded;
    CBrowser::SetFolderExclusion(
        [&excluded](IBrowser&, HWND, int exclude, const CDirRefTable& entries, int, int) {
            for (const DirEntryRefCountPtr& entry : entries)
                excluded.push_back((exclude ? u"+" : u"-") + entry->GetPath(false));
            return true;
        });
    const auto pathOf = [&tree](HTREEITEM item) {
        const DirEntryRefCountPtr entry = tree.GetItemEntry(item);
        return entry.IsNull() ? std::u16string() : entry->GetPath(false);
    };
    const auto topItem = [&](std::int32_t kind) -> HTREEITEM {
        for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
            if (const DirEntryRefCountPtr entry = tree.GetItemEntry(item); !entry.IsNull() && entry->GetKind() == kind)
                return item;
        return nullptr;
    };
    // The first folder of the disk the desktop shows (the home folder).
    const auto diskFolder = [&]() -> HTREEITEM {
        HTREEITEM desktop = topItem(kEntryDesktop);
        if (!desktop)
            return nullptr;
        tree.Expand(desktop, TVE_EXPAND);
        HTREEITEM found = nullptr;
        PumpUntil(
            [&] {
                for (HTREEITEM child = tree.GetChildItem(desktop); child && !found; child = tree.GetNextSiblingItem(child))
                    if (const std::u16string path = pathOf(child); !path.empty() && path[0] == u'/')
                        found = child;
                return found != nullptr;
            },
            5000);
        return found;
    };
    struct Case {
        const char* name;
        std::function<HTREEITEM()> item;
        bool enabled;
    };
    const Case cases[] = {
        {"a folder of the disk", diskFolder, true},
        {"the offline media root", [&] { return topItem(kEntryOfflineMedia); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        excluded.clear();
        // The pane's menu marks the item it was opened on.
        HTREEITEM item = c.item();
        ASSERT_NE(item, nullptr);
        const std::u16string folder = pathOf(item);
        tree.SelectDropTarget(item);
        tree.GetView()->setFocus();
        ProcessEvents();
        bool enabled = false;
        ASSERT_TRUE(m_browser->UpdateCommandState(static_cast<int>(EXCLUDE_FROMDATABASE), enabled));
        EXPECT_EQ(enabled, c.enabled);
        SendMessageW(m_browser->GetSafeHwnd(), WM_COMMAND, EXCLUDE_FROMDATABASE, 0);
        ProcessEvents();
        EXPECT_EQ(excluded, c.enabled ? std::vector<std::u16string>{u"+" + folder} : std::vector<std::u16string>{});
    }
    CBrowser::SetFolderExclusion({});
}

TEST_F(BrowserOfflineDiscs, TheThumbnailBoxFollowsTheAspect)
{
    struct Case {
        int size;
        double aspect;
        LONG width, height;
    };
    for (const Case& c : {Case{130, 0.75, 130, 97}, Case{100, 1.0, 100, 100}, Case{100, 1.5, 50, 100}}) {
        const SIZE box = VaultrineThumbnailBox(c.size, c.aspect);
        EXPECT_EQ(box.cx, c.width) << c.aspect;
        EXPECT_EQ(box.cy, c.height) << c.aspect;
    }
}

} // namespace
} // namespace orquil::test
