// The frame's pop-ups filled from live state (recent catalogues, categories, presets, sort
// columns, synchronisation records), the map commands and help by the focused pane, over fake
// services and offscreen windows.
#include "BrowserFrameTestSupport.h"
#include "ui/bars/COrquilToolbarCustomize.h"
#include "manage/CCmdExtInfoList.h"
#include "FrameCommandFixture.h"
#include "tests/platform/window/WindowTestSupport.h"

#include "shell/options/OptionsPageServices.h"
#include "browser/categories/CCategoryTree.h"
#include "browser/CFileListController.h"
#include "browser/CFileListToolBar.h"
#include "browser/CWrapperWnd.h"
#include "browser/CViewFilter.h"
#include "browser/OverlaySlots.h"
#include "core/CFeatureTable.h"
#include "filemodel/CAsset.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataField.h"
#include "options/COptions.h"
#include "options/GlobalOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/bars/MenuResource.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/widgets/CCmdTarget.h"
#include "platform/window/PromptService.h"

#include "shell/services/ShellConstants.h"

#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <filesystem>
#include <string>
#include <vector>

using orquil::test::BrowserFrameFixture;
using orquil::test::ProcessEvents;
using orquil::test::ReadBinaryValue;

namespace {

struct ShortenCase {
    const char* name;
    std::u16string path;
    std::u16string expected;
};

// The limit is 50 characters. The deep path keeps as many trailing parts as fit: "/.../" and
// "deep/folder/tree/of/catalogues/main.dbin" make 5 + 40 = 45, and "rather/" would bring that to
// 52. As the path begins with a slash, the part before the first slash is empty and nothing but
// the slash stands before the dots.
TEST(ShortenMenuPath, KeepsTheFirstFolderAndTheLastPartsWithinFiftyCharacters)
{
    const std::u16string fifty = u"/home/user/Pictures/Catalogues/holiday-2026.dbin12";
    ASSERT_EQ(fifty.size(), 50u);
    // With its slash this is 66 characters long. The last part may use 49: three dots, 23
    // characters before them and 23 after, the latter being 18 x and ".dbin".
    const std::u16string longLast = u"/" + std::u16string(60, u'x') + u".dbin";
    // Without a slash the full 50 characters go to the one part: 23 in front, three dots and 24
    // behind. The letters a and b show which end each piece came from.
    const std::u16string noSlash = std::u16string(30, u'a') + std::u16string(30, u'b');
    const ShortenCase cases[] = {
        {"exactly fifty is unchanged", fifty, fifty},
        {"a short path is unchanged", u"/data/a.dbin", u"/data/a.dbin"},
        {"leading folders give way to ...", u"/home/someone/with/a/rather/deep/folder/tree/of/catalogues/main.dbin",
         u"/.../deep/folder/tree/of/catalogues/main.dbin"},
        {"a long last part is cut in its middle",
         longLast, u"/" + std::u16string(23, u'x') + u"..." + std::u16string(18, u'x') + u".dbin"},
        {"no folder at all", noSlash, std::u16string(23, u'a') + u"..." + std::u16string(24, u'b')},
        {"a first folder longer than the limit never underflows", std::u16string(70, u'f') + u"/x.dbin",
         std::u16string(70, u'f') + u"/..."},
    };
    for (const ShortenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string shortened = CBrowser::ShortenMenuPath(c.path);
        EXPECT_EQ(shortened, c.expected);
    }
    // Whatever is cut stays within the limit.
    EXPECT_LE(CBrowser::ShortenMenuPath(cases[2].path).size(), 50u);
    EXPECT_EQ(CBrowser::ShortenMenuPath(longLast).size(), 50u);
}

/// The visible items of a pop-up: their command (0 a separator) and text.
struct MenuItem {
    // Separators are recorded as 0 whatever they carry, so an expected list can name them without
    // knowing their identifier.
    UINT command;
    QString text;
    // Lets whole menus be compared as vectors with one EXPECT_EQ.
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};
// Reads the menu as a user would see it. Placeholders and items of an earlier showing may stay in
// the pop-up hidden, so invisible actions are passed over rather than counted as leftovers.
std::vector<MenuItem> Visible(const QMenu& menu)
{
    std::vector<MenuItem> items;
    for (const QAction* action : menu.actions()) {
        if (action->isVisible())
            items.push_back({action->isSeparator() ? 0u : orquil::widgets::GetActionCommandId(action),
                             action->isSeparator() ? QString() : action->text()});
    }
    return items;
}
// The same view without texts. Separators still appear, as 0, so their place in the menu can be
// checked.
std::vector<UINT> VisibleCommands(const QMenu& menu)
{
    std::vector<UINT> commands;
    for (const MenuItem& item : Visible(menu))
        commands.push_back(item.command);
    return commands;
}

/// Saves a picture of the filled pop-up when ORQUIL_FRAME_SCREENSHOTS names a folder.
void SaveScreenshot(QMenu& menu, const char* name)
{
    const char* folder = std::getenv("ORQUIL_FRAME_SCREENSHOTS");
    if (!folder)
        return;
    // The pop-up was never shown, so it is given its size here before it is grabbed.
    menu.adjustSize();
    menu.grab().save(QString::fromUtf8(folder) + QStringLiteral("/%1.png").arg(QString::fromUtf8(name)));
}

// Makes a small pop-up with the given commands, 0 standing for a separator. The commandId property
// is what GetActionCommandId reads, so these items act like those of a loaded menu. The caller
// owns the pop-up, which in turn owns its actions.
QMenu* MakePopup(std::initializer_list<UINT> commands)
{
    auto* popup = new QMenu;
    for (UINT command : commands) {
        QAction* action = command == 0 ? popup->addSeparator() : popup->addAction(QStringLiteral("placeholder"));
        action->setProperty("commandId", static_cast<int>(command));
    }
    return popup;
}

} // namespace

// Opens one frame over global options, a category tree and prompts that the test controls. The
// live state reaches the menus through CBrowser::PopupMenuServices, which a test replaces as it
// needs; what it leaves out stays unset.
class BrowserPopupMenus : public BrowserFrameFixture {
protected:
    // The language bundle, the global options and their source are in place before the frame
    // opens. The services are emptied too, so nothing installed earlier can fill this test's
    // menus.
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        m_global = std::make_unique<CGlobalOptions>(kProgramRegistryKey);
        m_globalRef.Reset(m_global.get());
        orquil::options::SetOptionsGlobalOptionsSource([this] { return m_globalRef; });
        CBrowser::SetPopupMenuServices({});
        browser = OpenFrame();
        ASSERT_NE(browser, nullptr);
    }
    // The services go first, because their callbacks may refer to locals of a test that has
    // already returned. The category tree and the options are freed after the base teardown, so
    // they are still there while it runs, and the options' source is cleared before the options
    // are destroyed.
    void TearDown() override
    {
        CBrowser::SetPopupMenuServices({});
        BrowserFrameFixture::TearDown();
        m_categories.reset();
        orquil::options::SetOptionsGlobalOptionsSource({});
        m_global.reset();
        m_globalRef.Release();
        orquil::lang::UnloadBundle();
    }

    /// The menus' services over a category tree of the test's own.
    CBrowser::PopupMenuServices Services()
    {
        CBrowser::PopupMenuServices services;
        // Looks at m_categories when asked, so a tree made after this call is found as well.
        // Without a tree the answer is null, which the preset test uses on purpose.
        services.categoryTree = [this] { return m_categories.get(); };
        return services;
    }
    /// Top-level categories "Category A0", "Category B1", ... with IDs from 100, in the menus.
    std::vector<std::int64_t> Categories(int count)
    {
        m_categories = std::make_unique<CCategoryTree>(nullptr);
        std::vector<std::int64_t> ids;
        for (int i = 0; i < count; ++i) {
            CategoryRecord record;
            record.CAT_ID = 100 + i;
            record.CAT_ROOTID = 1 + i;
            // The letter repeats after 26 but the number does not, so names stay distinct: index 0
            // gives "Category A0" and index 26 gives "Category A26".
            record.NAME = u"Category " + std::u16string(1, u'A' + i % 26) + orquil::text::Utf8ToUtf16(std::to_string(i));
            m_categories->AddRootBranch({record}, 0);
            ids.push_back(record.CAT_ID);
        }
        // Installs the plain services and so replaces whatever was set before. A test that needs
        // more, such as category states or presets, has to set its own after this call.
        CBrowser::SetPopupMenuServices(Services());
        return ids;
    }

    std::unique_ptr<CCategoryTree> m_categories;

    std::unique_ptr<CGlobalOptions> m_global;
    LockedSharedRef<CGlobalOptions> m_globalRef;
    orquil::window::CScriptedPromptService prompts;
    // Puts the scripted prompts in place for the lifetime of the fixture, so questions are
    // recorded and answered without a dialog opening. It is declared after prompts and is
    // therefore removed before them.
    orquil::window::CScopedPromptService promptScope{&prompts};
    CBrowser* browser = nullptr;
};

// The history keeps its newest entry last, while the menu shows it first. Of 15 entries, item k
// shows number 16 - k, so item 1 is c15 and item 10 is c6; the five oldest are left out.
TEST_F(BrowserPopupMenus, RecentCataloguesShowTheNewestTenAndAnEmptyHistoryGainsTheCurrentOne)
{
    for (int i = 1; i <= 15; ++i)
        m_global->DBFileHistory.push_back(u"/catalogues/c" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".dbin");
    // A long one shows shortened.
    m_global->DBFileHistory[8] = u"/home/someone/with/a/rather/deep/folder/tree/of/catalogues/main.dbin";
    m_global->DBFile = u"/catalogues/c15.dbin";
    std::unique_ptr<QMenu> popup(MakePopup({CBrowser::CATALOG_HISTORY_DUMMY}));
    // Each showing lists them anew, once.
    for (int showing = 0; showing < 2; ++showing) {
        // The second round would find 20 items if the pop-up kept those of the first showing.
        EXPECT_TRUE(browser->OnShowPopupMenu(popup.get()));
        const std::vector<MenuItem> items = Visible(*popup);
        ASSERT_EQ(items.size(), 10u);
        for (std::size_t k = 1; k <= 10; ++k) {
            // The identifiers run from 22784 for item 1 to 22793 for item 10.
            EXPECT_EQ(items[k - 1].command, 22783 + k);
            // The long path was stored at index 8, which is the ninth entry, and therefore appears
            // as item 16 - 9 = 7.
            const QString path = k == 7 ? QStringLiteral("/.../deep/folder/tree/of/catalogues/main.dbin")
                                        : QStringLiteral("/catalogues/c%1.dbin").arg(16 - k);
            EXPECT_EQ(items[k - 1].text, QStringLiteral("%1 %2").arg(k).arg(path));
        }
    }
    SaveScreenshot(*popup, "recent-catalogues");
    // Item 1 is the current catalogue: nothing happens.
    EXPECT_TRUE(browser->ExecuteCommand(CBrowser::CATALOG_HISTORY_FIRST));
    EXPECT_TRUE(prompts.Questions().empty());
    EXPECT_EQ(m_global->DBFile, u"/catalogues/c15.dbin");
    // An entry whose catalogue is missing says so and changes nothing.
    EXPECT_TRUE(browser->ExecuteCommand(CBrowser::CATALOG_HISTORY_FIRST + 1));
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_NE(prompts.Questions()[0].text.find(u"/catalogues/c14.dbin"), std::u16string::npos);
    EXPECT_EQ(m_global->DBFile, u"/catalogues/c15.dbin");
    // An identifier past the history is ignored.
    m_global->DBFileHistory.resize(3);
    EXPECT_TRUE(browser->ExecuteCommand(CBrowser::CATALOG_HISTORY_FIRST + 5));
    EXPECT_EQ(prompts.Questions().size(), 1u);

    m_global->DBFileHistory.clear();
    EXPECT_TRUE(browser->OnShowPopupMenu(popup.get()));
    EXPECT_EQ(Visible(*popup), (std::vector<MenuItem>{{22784, QStringLiteral("1 /catalogues/c15.dbin")}}));
    // Showing the menu also changes the options: the current catalogue is written into the empty
    // history, not just displayed.
    EXPECT_EQ(m_global->DBFileHistory, std::vector<std::u16string>{u"/catalogues/c15.dbin"});
}

TEST_F(BrowserPopupMenus, ChoosingAnExistingCatalogueStoresItAndAsksForTheRestart)
{
    orquil::test::ScopedTempDir dir;
    const std::u16string other = (dir.path() / "other.dbin").u16string();
    orquil::test::WriteFile(dir.path() / "other.dbin", "catalogue");
    m_global->DBFile = u"/catalogues/current.dbin";
    // The current catalogue is the newest entry and so item 1. The other one, at the front of the
    // history, is item 2 and is reached with FIRST + 1.
    m_global->DBFileHistory = {other, m_global->DBFile};
    int restarts = 0;
    CBrowser::CatalogServices services;
    services.requestRestart = [&restarts] { ++restarts; };
    services.globalOptions = [this] { return m_globalRef; };
    CBrowser::SetCatalogServices(services);
    EXPECT_TRUE(browser->ExecuteCommand(CBrowser::CATALOG_HISTORY_FIRST + 1));
    // The callbacks refer to a local counter, so they are taken out before the checks below can
    // leave the test.
    CBrowser::SetCatalogServices({});
    EXPECT_EQ(m_global->DBFile, other);
    // The chosen catalogue moves to the end of the history and becomes the newest entry, so it
    // would head the menu next time.
    EXPECT_EQ(m_global->DBFileHistory.back(), other);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(prompts.Questions().size(), 1u);
}

TEST_F(BrowserPopupMenus, CategoriesAreNumberedUpTo9500OnlyAndNeverTakeTheFixedCommands)
{
    // Identifiers 8000 to 9500 give room for 1,501 categories, so four of these 1,505 must get no
    // command. Continuing to count would run into 9501 and the numbers after it.
    Categories(1505);
    std::unique_ptr<QMenu> popup(MakePopup({CBrowser::EDIT_CUT1, CBrowser::CATEGORY_DUMMY1}));
    EXPECT_TRUE(browser->OnShowPopupMenu(popup.get()));
    std::vector<UINT> commands = VisibleCommands(*popup);
    ASSERT_GE(commands.size(), 4u);
    // 1,501 categories, then the new-category and uncategorise commands.
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](UINT c) { return c >= 8000 && c <= 9500; }), 1501);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), CBrowser::CT_UNCATEGORIZE), 1);
    // The end of the menu is compared in order: a separator, the new-category command, another
    // separator and the uncategorise command. This shows that dropping the surplus categories did
    // not cut off the fixed items.
    EXPECT_EQ(std::vector<UINT>(commands.end() - 4, commands.end()),
              (std::vector<UINT>{0, CBrowser::CT_NEWROOTCATEGORY, 0, CBrowser::CT_UNCATEGORIZE}));
    EXPECT_EQ(browser->GetCategoryCommandCount(), 1501u);
    for (UINT id : {9501u, 9502u, 9503u, 10000u})
        EXPECT_FALSE(browser->GetCategoryOfCommand(id).has_value()) << id;
    EXPECT_TRUE(browser->GetCategoryOfCommand(9500).has_value());

    // The keys find their categories before any menu opened.
    CBrowser* second = OpenFrame();
    ASSERT_NE(second, nullptr);
    // This frame has shown no pop-up. Building the map directly must apply the same limit as
    // filling the menu, or a key could reach a category the menu does not number.
    second->RebuildCategoryCommandMap();
    EXPECT_EQ(second->GetCategoryCommandCount(), 1501u);
    EXPECT_FALSE(second->GetCategoryOfCommand(9501).has_value());
}

TEST_F(BrowserPopupMenus, CategoryItemsShowAssignmentImagesWhenAssigningAndRadiosWhenFiltering)
{
    const std::vector<std::int64_t> items = Categories(3);
    ASSERT_EQ(items.size(), 3u);
    CBrowser::PopupMenuServices services = Services();
    // Gives the three categories different states, 2, 1 and 0. They are expected back unchanged as
    // menu images, so an image on the wrong item would be noticed.
    services.categoryState = [&items](std::int64_t id) { return id == items[0] ? 2 : id == items[1] ? 1 : 0; };
    CBrowser::SetPopupMenuServices(services);
    {
        auto group = browser->GetFrameOptions()->GetFileListOptions();
        auto guard = group.GetGuard();
        // The current filter is the category at position 1, so the second item must carry the
        // radio mark in the filter menu. The block releases the lock before the menus are opened.
        guard.Lock()->ViewByCategory = 1;
    }
    struct ImageCase {
        const char* name;
        UINT key;
        int mode;
        std::vector<int> images;
        std::vector<bool> checked;
    };
    // In mode 0 the menu assigns categories and shows states as images with no check marks. In
    // mode 1 it chooses a filter: no images, and a mark on the current one.
    const ImageCase cases[] = {
        {"file context menu", CBrowser::VIEWIMAGE, 0, {2, 1, 0}, {false, false, false}},
        {"view filter menu", CBrowser::VIEW_BY_ALL, 1, {0, 0, 0}, {false, true, false}},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMenu> popup(MakePopup({c.key}));
        QMenu* categories = popup->addMenu(QStringLiteral("Categories"));
        categories->addAction(QStringLiteral("dummy"))->setProperty("commandId", int(CBrowser::CATEGORY_DUMMY1));
        // The key item of the outer pop-up sets the mode; the submenu is filled when it opens.
        EXPECT_TRUE(browser->OnShowPopupMenu(popup.get()));
        EXPECT_EQ(browser->GetCategoryMenuMode(), c.mode);
        EXPECT_TRUE(browser->OnShowPopupMenu(categories));
        // Filling the menu does not settle the marks; the command update does, so it has to run
        // before isChecked is read.
        orquil::widgets::UpdateCommandActions(categories, browser, TRUE);
        std::vector<int> images;
        std::vector<bool> checked;
        for (QAction* action : categories->actions()) {
            const UINT id = orquil::widgets::GetActionCommandId(action);
            // The dummy, the separators and the fixed commands are passed over; just the numbered
            // categories are compared with the three expected values.
            if (!action->isVisible() || id < 8000 || id > 9500)
                continue;
            images.push_back(action->property("menuImage").toInt());
            checked.push_back(action->isChecked());
            // An item has an icon exactly when its image number is not 0, so the number stored on
            // the action and the drawn icon cannot drift apart.
            EXPECT_EQ(action->icon().isNull(), images.back() == 0);
        }
        EXPECT_EQ(images, c.images);
        EXPECT_EQ(checked, c.checked);
        // Filtering has nothing to strip from the selection.
        const std::vector<UINT> commands = VisibleCommands(*categories);
        EXPECT_EQ(std::count(commands.begin(), commands.end(), CBrowser::CT_UNCATEGORIZE), c.mode == 0 ? 1 : 0);
    }
}

TEST_F(BrowserPopupMenus, AFilterCategoryChosenFromTheMenuNamesItselfOverTheListAtOnce)
{
    Categories(2);
    // The identifier of the first category is needed before any category menu has been filled, so
    // the map is built directly.
    browser->RebuildCategoryCommandMap();
    const std::optional<std::int64_t> category = browser->GetCategoryOfCommand(CBrowser::CATEGORY_FIRST);
    ASSERT_TRUE(category.has_value());
    std::unique_ptr<QMenu> popup(MakePopup({CBrowser::VIEW_BY_ALL}));
    // Opening a pop-up that holds VIEW_BY_ALL switches the frame to mode 1. The category commands
    // are the same in both modes, and without this step the one below would not be taken as a
    // choice of filter.
    ASSERT_TRUE(browser->OnShowPopupMenu(popup.get()));
    ASSERT_EQ(browser->GetCategoryMenuMode(), 1);
    CFileListController* list = browser->GetFileListController();
    CWrapperWnd* wrapper = list ? list->GetWrapperWnd() : nullptr;
    ASSERT_NE(wrapper, nullptr);
    CFilterCaptionBar* caption = list->GetFilterCaptionBar();
    ASSERT_NE(caption, nullptr);
    {
        auto group = browser->GetFrameOptions()->GetFileListOptions();
        auto guard = group.GetGuard();
        CFileListOptions* values = guard.Lock();
        // Both values start without a filter, so the caption is hidden at first and its appearance
        // can come from nothing but the command.
        values->ViewByRating = -1;
        values->ViewByCategory = -1;
    }
    wrapper->ShowUpperToolBar(TRUE);
    // The later geometry checks need a wrapper that has really been laid out with a width.
    ASSERT_GT(wrapper->width(), 2);
    ASSERT_FALSE(caption->isVisibleTo(wrapper));

    EXPECT_TRUE(browser->ExecuteCommand(CBrowser::CATEGORY_FIRST));
    {
        auto group = browser->GetFrameOptions()->GetFileListOptions();
        auto guard = group.GetGuard();
        const CFileListOptions* values = guard.Lock();
        // The command stores two things: the value 10 in the rating field, and the category itself
        // by its ID rather than by its menu number.
        EXPECT_EQ(values->ViewByRating, 10);
        EXPECT_EQ(static_cast<std::int64_t>(values->ViewByCategoryID), *category);
    }
    // No resize comes between: the command itself lays the list out again.
    EXPECT_TRUE(caption->isVisibleTo(wrapper));
    EXPECT_NE(caption->GetText().find(orquil::lang::LoadString(21339)), std::u16string::npos);
    // QRect::bottom is the last row inside the rectangle, so the list starting at bottom + 1
    // touches the caption with neither gap nor overlap.
    EXPECT_EQ(list->GetListCtrl()->geometry().top(), caption->geometry().bottom() + 1);
}

TEST_F(BrowserPopupMenus, ThePresetMenuKeepsTheCategoryKeysAndListsPresetsWithoutACategoryRoot)
{
    CBrowser::PopupMenuServices services = Services();
    services.developPresets = [] { return std::vector<std::u16string>{u"Warm", u"Black & White"}; };
    CBrowser::SetPopupMenuServices(services);
    std::unique_ptr<QMenu> presets(MakePopup({CBrowser::DEVELOP_PRESETS_DUMMY}));
    // No category tree at all: the presets show anyway.
    EXPECT_TRUE(browser->OnShowPopupMenu(presets.get()));
    // Presets are numbered from 21080 in the order given. The ampersand is doubled because Qt
    // takes a single one in a menu text as the mark of a shortcut letter.
    EXPECT_EQ(Visible(*presets), (std::vector<MenuItem>{{21080, QStringLiteral("Warm")},
                                                       {21081, QStringLiteral("Black && White")}}));

    Categories(2);
    // Categories has just replaced the services with the plain ones, so the presets must be
    // installed again.
    CBrowser::SetPopupMenuServices(services);
    browser->RebuildCategoryCommandMap();
    ASSERT_EQ(browser->GetCategoryCommandCount(), 2u);
    EXPECT_TRUE(browser->OnShowPopupMenu(presets.get()));
    EXPECT_EQ(VisibleCommands(*presets), (std::vector<UINT>{21080, 21081}));
    // Filling the preset menu must not rebuild or empty the category map. If it did, the keys for
    // categories would stop working once the preset menu had been opened.
    EXPECT_EQ(browser->GetCategoryCommandCount(), 2u);
    EXPECT_TRUE(browser->GetCategoryOfCommand(8000).has_value());
}

TEST_F(BrowserPopupMenus, TheSortMenuListsTheColumnsAndTheUserSortFieldOnce)
{
    // Names come from the data manager's field table, as the columns' headers do.
    orquil::test::FieldTableDataSide fields(static_cast<orquil::test::FakeShellDataManager*>(host.GetCurrentDataManager()));
    CMetadataHandler* handler = fields.Handler();
    ASSERT_NE(handler, nullptr);
    const auto name = [handler](METADATA_TAG tag) {
        std::u16string text;
        handler->GetFieldName(tag, text);
        return QString::fromStdU16String(text);
    };
    // Two named fields stand as the columns; then a field named like the second, and one of its own.
    std::vector<METADATA_TAG> named;
    // Tags without a field or without a name could not be recognised in the menu, so they are no
    // candidates.
    for (METADATA_TAG tag = 0; tag < kMetadataTagCount; ++tag)
        if (handler->GetField(tag) && !name(tag).isEmpty())
            named.push_back(tag);
    ASSERT_GE(named.size(), 3u);
    const METADATA_TAG first = named[0];
    const METADATA_TAG second = named[1];
    METADATA_TAG sameName = -1;
    METADATA_TAG ownField = -1;
    for (std::size_t i = 2; i < named.size(); ++i) {
        // Finds a field that shares its displayed name with the second column, if the table has
        // one. The first hit is kept; otherwise the tag stays at -1 and its case is skipped.
        if (sameName < 0 && name(named[i]) == name(second))
            sameName = named[i];
        // A field whose name differs from both columns is needed to prove that a user field can be
        // listed at all, so the test insists on finding one.
        if (ownField < 0 && name(named[i]) != name(first) && name(named[i]) != name(second))
            ownField = named[i];
    }
    ASSERT_GE(ownField, 0);
    struct SortCase {
        const char* name;
        METADATA_TAG userTag;
        bool listed;
    };
    const SortCase cases[] = {
        {"no user sort field", -1, false},
        {"a user field that is a column already", second, false},
        {"another field of the same name", sameName, false},
        {"a field of its own", ownField, true},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A tag of -1 is meant in the first case alone. In another case it says that no fitting
        // field was found, and running it would just repeat the first.
        if (c.userTag < 0 && std::string(c.name) != "no user sort field")
            continue;
        {
            auto group = browser->GetFrameOptions()->GetFileListOptions();
            auto guard = group.GetGuard();
            guard.Lock()->SetColumns({{first, 0}, {second, 0}});
            guard.Lock()->SetUserSortFieldTag(c.userTag);
        }
        // The pop-up starts with the POPUP_ARRANGE key, a separator and 2401. The columns are
        // expected at the very top, as 2621 and 2622.
        std::unique_ptr<QMenu> popup(MakePopup({CBrowser::POPUP_ARRANGE, 0, 2401}));
        for (int showing = 0; showing < 2; ++showing) {
            EXPECT_TRUE(browser->OnShowPopupMenu(popup.get()));
            const std::vector<MenuItem> items = Visible(*popup);
            ASSERT_GE(items.size(), 2u);
            EXPECT_EQ(items[0], (MenuItem{2621, name(first)}));
            EXPECT_EQ(items[1], (MenuItem{2622, name(second)}));
            // The user sort field has the fixed command 2423, apart from the column numbers, so it
            // can be searched for wherever it might stand.
            const auto user = std::find_if(items.begin(), items.end(), [](const MenuItem& i) { return i.command == 2423; });
            EXPECT_EQ(user != items.end(), c.listed);
            if (c.listed) {
                EXPECT_EQ(user - items.begin(), 2) << "right after the columns";
                EXPECT_EQ(user->text, name(c.userTag));
            }
        }
        SaveScreenshot(*popup, c.name);
    }
}

TEST_F(BrowserPopupMenus, SyncRecordsStandReversedAfterTheFirstItemWithOneSeparator)
{
    CBrowser::PopupMenuServices services;
    // Of the five records two qualify: the first number must be 1, the second -1 and the flag
    // true. "Other kind", "Second byte" and "Invalid" each break one of these conditions.
    services.syncRecords = [] {
        return std::vector<CBrowser::SyncRecordItem>{
            {1, -1, true, u"Laptop"}, {2, -1, true, u"Other kind"}, {1, 0, true, u"Second byte"},
            {1, -1, false, u"Invalid"}, {1, -1, true, u"Phone"}};
    };
    CBrowser::SetPopupMenuServices(services);
    std::unique_ptr<QMenu> popup(MakePopup({CBrowser::SYNC_CREATESYNC, 2543}));
    for (int showing = 0; showing < 2; ++showing) {
        EXPECT_TRUE(browser->OnShowPopupMenu(popup.get()));
        // Numbers go to the shown records in their stored order, Laptop 25000 and Phone 25001, but
        // the menu lists them the other way round. Skipped records use up no number. The second
        // showing must not add another separator.
        EXPECT_EQ(Visible(*popup), (std::vector<MenuItem>{{2542, QStringLiteral("placeholder")},
                                                         {0, {}},
                                                         {25001, QStringLiteral("Phone")},
                                                         {25000, QStringLiteral("Laptop")},
                                                         {2543, QStringLiteral("placeholder")}}));
    }
    // No record: no separator either.
    CBrowser::SetPopupMenuServices({});
    // The separator and records of the earlier showings must disappear again, leaving the two
    // items the pop-up was made with.
    EXPECT_TRUE(browser->OnShowPopupMenu(popup.get()));
    EXPECT_EQ(VisibleCommands(*popup), (std::vector<UINT>{2542, 2543}));
}

TEST_F(BrowserPopupMenus, SubmenuKeyCommandsStayEnabledAndTheMenuResourceReachesEveryCommand)
{
    for (UINT id : {2403u, 2169u, 2170u, 2063u, 2065u, 173u, 2062u, 2901u, 2087u, 2859u, 21784u, 476u, 22283u}) {
        bool enabled = false;
        // The call has to report the command as handled as well as enabled. The flag starts out
        // false, so a command that nobody answers cannot pass.
        EXPECT_TRUE(browser->UpdateCommandState(static_cast<int>(id), enabled)) << id;
        EXPECT_TRUE(enabled) << id;
    }
    std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(128);
    ASSERT_NE(menu, nullptr);
    std::vector<UINT> found;
    // A std::function is used because the walk calls itself for submenus. An action that opens a
    // submenu is not recorded, so the list holds real commands.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* action : m->actions()) {
            if (action->menu())
                walk(action->menu());
            else if (!action->isSeparator())
                found.push_back(orquil::widgets::GetActionCommandId(action));
        }
    };
    walk(menu.get());
    for (UINT id : {CBrowser::CATALOG_HISTORY_DUMMY, CBrowser::CATEGORY_DUMMY1, CBrowser::DEVELOP_PRESETS_DUMMY,
                    CBrowser::POPUP_ARRANGE, CBrowser::MAP_SAVEPOSITION, ID_MAP_SHOW_SELECTION, ID_MAP_GEOTAG_SELECTION,
                    CBrowser::MAP_REMOVEGEOTAGS, CBrowser::HELP_CONTENTS, CBrowser::HELP_TABLEOFCONTENTS,
                    CBrowser::HELP_RELEASENOTES, CBrowser::ID_APP_ABOUT, CBrowser::CTM_OPTIONS,
                    CBrowser::TOOLS_DEFAULTPROGRAMS, CBrowser::ONLINE_SIGNOUT})
        EXPECT_NE(std::find(found.begin(), found.end(), id), found.end()) << id;
}

TEST_F(BrowserPopupMenus, SavingTheMapPositionWritesTwoDoublesAndTwoWholeNumbers)
{
    const std::u16string key = std::u16string(kProgramRegistryKey) + u"\\Map";
    // Removes values left by an earlier run, which could otherwise make the check for an unwritten
    // position fail or the later ones pass.
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    CBrowser::PopupMenuServices services;
    // The zoom has a fraction on purpose: 12.9 must be stored as 12, cut off and not rounded to
    // 13.
    services.mapView = [] { return CBrowser::MapView{51.4779, -0.0015, 12.9, 3}; };
    CBrowser::SetPopupMenuServices(services);
    bool enabled = true;
    // Before the page has loaded the command is off and nothing is written.
    ASSERT_TRUE(browser->UpdateCommandState(CBrowser::MAP_SAVEPOSITION, enabled));
    EXPECT_FALSE(enabled);
    // Saving is also called directly, past the disabled command, and must refuse by itself while
    // the page is not loaded.
    EXPECT_FALSE(browser->SaveMapPosition());
    EXPECT_TRUE(ReadBinaryValue(key, u"CenterLat").isEmpty());

    browser->GetMapBar()->SetPageLoaded(true);
    ASSERT_TRUE(browser->UpdateCommandState(CBrowser::MAP_SAVEPOSITION, enabled));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(browser->ExecuteCommand(CBrowser::MAP_SAVEPOSITION));
    auto readDouble = [&](const char16_t* name) {
        const QByteArray bytes = ReadBinaryValue(key, name);
        EXPECT_EQ(bytes.size(), 8);
        double value = 0;
        // EXPECT_EQ does not stop the test, so the size is checked again before eight bytes are
        // copied.
        if (bytes.size() == 8)
            std::memcpy(&value, bytes.constData(), 8);
        return value;
    };
    auto readDword = [&](const char16_t* name) {
        HKEY handle = nullptr;
        // Starts from a value that none of the checks expect, so a missing key or entry cannot be
        // mistaken for a stored number. The type starts at 0 for the same reason.
        DWORD value = 0xFFFFFFFF;
        DWORD type = 0;
        DWORD size = sizeof value;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS) {
            RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
            RegCloseKey(handle);
        }
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        return value;
    };
    // Exact comparison is right here because a double is stored as its raw eight bytes and goes
    // through no text or rounding.
    EXPECT_EQ(readDouble(u"CenterLat"), 51.4779);
    EXPECT_EQ(readDouble(u"CenterLng"), -0.0015);
    EXPECT_EQ(readDword(u"Zoom"), 12u);
    EXPECT_EQ(readDword(u"Type"), 3u);
}

TEST_F(BrowserPopupMenus, ShowingAndGeotaggingWaitForTheMapPageAndRetry)
{
    struct RetryCase {
        const char* name;
        UINT command;
        UINT_PTR timer;
    };
    const RetryCase cases[] = {
        {"show the selection", ID_MAP_SHOW_SELECTION, kMapShowTimer},
        {"geotag the selection", ID_MAP_GEOTAG_SELECTION, kMapGeotagTimer},
    };
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each command gets a frame of its own, so neither a loaded page nor a recorded command
        // carries over from the other case.
        CBrowser* frame = OpenFrame();
        ASSERT_NE(frame, nullptr);
        const HWND window = frame->GetSafeHwnd();
        CGeoTagMapBar* map = frame->GetMapBar();
        map->setVisible(false);
        ASSERT_TRUE(frame->OnCmdMsg(c.command, CN_COMMAND, nullptr, nullptr));
        ProcessEvents();
        // The map shows at once; the command waits for its page.
        EXPECT_FALSE(map->isHidden());
        EXPECT_TRUE(map->GetCommands().empty());
        ASSERT_EQ(clock.Period(window, c.timer), 1000u);
        // A try that finds the page still loading sends nothing and leaves the timer at one
        // second. Three rounds show that the waiting does not end after the first retry.
        for (int tries = 0; tries < 3; ++tries) {
            ASSERT_TRUE(clock.Fire(window, c.timer));
            ProcessEvents();
            EXPECT_TRUE(map->GetCommands().empty());
            EXPECT_EQ(clock.Period(window, c.timer), 1000u);
        }
        map->SetPageLoaded(true);
        ASSERT_TRUE(clock.Fire(window, c.timer));
        ProcessEvents();
        EXPECT_EQ(map->GetCommands(), std::vector<UINT>{c.command});
        // A period of 0 means that the timer is gone. Were it still running, the command would be
        // sent again every second.
        EXPECT_EQ(clock.Period(window, c.timer), 0u);
        // A loaded page takes the command straight away.
        ASSERT_TRUE(frame->OnCmdMsg(c.command, CN_COMMAND, nullptr, nullptr));
        EXPECT_EQ(map->GetCommands(), (std::vector<UINT>{c.command, c.command}));
        CloseFrame(frame);
    }
}

TEST_F(BrowserPopupMenus, HelpOpensTheTopicOfTheFocusedPane)
{
    std::vector<int> opened;
    CBrowser::PopupMenuServices services;
    services.openHelp = [&opened](int topic) { opened.push_back(topic); };
    CBrowser::SetPopupMenuServices(services);
    browser->activateWindow();
    // The topic depends on the pane that has the focus, so the file list is given it first and the
    // events are processed before help is asked for.
    browser->GetFileListController()->FocusList();
    ProcessEvents();
    struct HelpCase {
        const char* name;
        std::uint32_t scopeKind;
        int topic;
    };
    // For the focused list the kind of scope decides: 0x11 leads to topic 28, while 1 and 2 both
    // lead to 20.
    const HelpCase cases[] = {
        {"a folder scope", 1, 20},
        {"selective browsing", 0x11, 28},
        {"categories only", 2, 20},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.name);
        browser->GetViewFilter()->SetKind(c.scopeKind);
        opened.clear();
        EXPECT_TRUE(browser->ExecuteCommand(CBrowser::HELP_CONTENTS));
        EXPECT_EQ(opened, std::vector<int>{c.topic});
    }
    opened.clear();
    EXPECT_TRUE(browser->ExecuteCommand(CBrowser::HELP_TABLEOFCONTENTS));
    // The table of contents is topic 0 although the file list still has the focus and the scope of
    // the last case still applies.
    EXPECT_EQ(opened, std::vector<int>{0});
}

TEST_F(BrowserPopupMenus, FixedPlugInCommandsShowOnlyWhileTheirPlugInIsLoaded)
{
    const std::vector<int> items = {2071, 21803, 2070, 2073, 2858, 2106};
    // Opens a new pop-up on each call, so an item hidden by one set of plug-ins cannot stay hidden
    // for the next. What comes back is the identifiers still visible, in menu order.
    const auto shown = [&] {
        QMenu popup;
        for (int id : items)
            popup.addAction(QStringLiteral("item"))->setProperty("commandId", id);
        browser->OnShowPopupMenu(&popup);
        std::vector<int> visible;
        for (QAction* action : popup.actions())
            if (action->isVisible())
                visible.push_back(orquil::widgets::GetActionCommandId(action));
        return visible;
    };
    const auto load = [&](std::vector<std::u16string> paths) {
        std::vector<CmdExtSource> plugIns;
        for (const std::u16string& path : paths) {
            CmdExtSource source;
            source.path = path;
            // One blank command is enough: the first command of a known plug-in gets its fixed
            // number from the file name.
            source.commands.resize(1);
            plugIns.push_back(source);
        }
        browser->GetCmdExtInfoList()->Build(plugIns, [](int) { return true; });
    };
    load({});
    EXPECT_EQ(shown(), std::vector<int>{2106}) << "without their plug-ins only Print stays";
    load({u"/p/CX_Email.qxm", u"/p/cx_printova3.QXM"});
    // The two loaded plug-ins bring back 2071 and 2858, the second in spite of the different case
    // of its file name. 2106 depends on no plug-in and stays either way.
    EXPECT_EQ(shown(), (std::vector<int>{2071, 2858, 2106}));

    // A Send submenu of nothing but such commands goes with them; one with a loaded one stays.
    for (const bool ftp : {false, true}) {
        SCOPED_TRACE(ftp ? "with the FTP plug-in" : "without the plug-ins");
        QMenu menu;
        QMenu* send = menu.addMenu(QStringLiteral("Send"));
        for (int id : {2071, 21803})
            send->addAction(QStringLiteral("item"))->setProperty("commandId", id);
        load(ftp ? std::vector<std::u16string>{u"/p/CX_Ftpuploader.qxm"} : std::vector<std::u16string>{});
        browser->OnShowPopupMenu(send);
        // The visibility is read from the action that stands for the submenu in its parent. With
        // the FTP plug-in loaded 21803 remains, which is enough to keep the submenu; with no
        // plug-in nothing remains.
        EXPECT_EQ(send->menuAction()->isVisible(), ftp);
    }
    load({});
}

TEST_F(BrowserPopupMenus, HelpOfTheCustomizeSheetOpensTheKeyboardPageOrTheCustomizingPage)
{
    std::vector<int> opened;
    CBrowser::PopupMenuServices services;
    services.openHelp = [&opened](int topic) { opened.push_back(topic); };
    CBrowser::SetPopupMenuServices(services);
    auto* sheet = new COrquilToolbarCustomize(browser, 0, browser);
    QPushButton* help = nullptr;
    // The button is found by its label, as the sheet is used here through its widgets alone.
    for (QPushButton* button : sheet->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Help"))
            help = button;
    ASSERT_NE(help, nullptr);
    for (int page = 0; page < sheet->GetPages()->count(); ++page) {
        SCOPED_TRACE(page);
        sheet->GetPages()->setCurrentIndex(page);
        opened.clear();
        help->click();
        // Page index 2 has a topic of its own, 18500, and the other pages share 29. The recorded
        // topics are cleared before each click, so one click must open exactly one topic.
        EXPECT_EQ(opened, std::vector<int>{page == 2 ? 18500 : 29});
    }
    // The sheet was made with new and was given the frame, so it is deleted here while the frame
    // still exists.
    delete sheet;
    CBrowser::SetPopupMenuServices({});
}

TEST_F(BrowserPopupMenus, TheMapCommandsFollowTheGpsPositionsOfTheSelection)
{
    orquil::test::ScopedTempDir dir;
    const std::filesystem::path photos = dir.path() / "photos";
    std::filesystem::create_directories(photos);
    for (const char* name : {"a.jpg", "b.jpg"})
        orquil::test::WriteFile(photos / name, "picture");
    std::unique_ptr<CDataManager> manager = orquil::test::MakeFrameDataManager(dir.path() / "Catalog");
    // The frame's fake data manager just borrows this object, which is a local of the test. The
    // link is cut again at the end, before the object is destroyed.
    static_cast<orquil::test::FakeShellDataManager*>(browser->GetFrameDataManager())->dataSide = manager.get();
    ASSERT_FALSE(orquil::test::ShowFolderItems(*browser, *manager, photos, {"a.jpg", "b.jpg"}).IsNull());
    CFileListController& list = *browser->GetFileListController();
    CDirRefTable all;
    list.GetEntries(all, true, false);
    ASSERT_EQ(all.GetCount(), 2);

    struct GpsCase {
        const char* name;
        std::set<std::string> positioned;
        std::set<std::string> selected;
        bool show;
        bool geotag;
        // Unless a case says otherwise, both pictures can be given a position, so most rows need
        // not mention it.
        std::set<std::string> geotaggable = {"a.jpg", "b.jpg"};
    };
    // Showing and removing need a position on every selected picture. Geotagging needs the
    // opposite, none with a position, and also that each of them can take one. A mixed selection
    // therefore turns all three off, and so does an empty one.
    const GpsCase cases[] = {
        {"every selected picture has a position", {"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"}, true, false},
        {"one lacks a position", {"a.jpg"}, {"a.jpg", "b.jpg"}, false, false},
        {"none has a position", {}, {"a.jpg", "b.jpg"}, false, true},
        {"none has a position, one cannot be given one", {}, {"a.jpg", "b.jpg"}, false, false, {"b.jpg"}},
        {"nothing selected", {"a.jpg"}, {}, false, false},
    };
    for (const GpsCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBrowser::PopupMenuServices services;
        // The answer depends on the file name alone. The set is copied into the callback, so the
        // services do not refer back to the table row.
        services.gpsPosition = [positioned = c.positioned](const DirEntryRefCountPtr& entry)
            -> std::optional<std::pair<double, double>> {
            if (positioned.count(std::filesystem::path(entry->GetPath()).filename().string()))
                return std::pair{1.0, 2.0};
            return std::nullopt;
        };
        services.canGeotag = [geotaggable = c.geotaggable](const DirEntryRefCountPtr& entry) {
            return geotaggable.count(std::filesystem::path(entry->GetPath()).filename().string()) != 0;
        };
        CBrowser::SetPopupMenuServices(services);
        std::vector<std::int32_t> ids;
        for (int i = 0; i < all.GetCount(); ++i)
            if (c.selected.count(std::filesystem::path(all.GetAt(i)->GetPath()).filename().string()))
                ids.push_back(all.GetAt(i)->GetUniqueID());
        // The selection is cleared first because the last case selects nothing and must not
        // inherit the pictures of the one before.
        list.ClearSelection();
        if (!ids.empty())
            list.SelectItemsByID(ids);
        ProcessEvents();
        auto enabled = [this](UINT id) {
            bool on = false;
            EXPECT_TRUE(browser->UpdateCommandState(static_cast<int>(id), on)) << id;
            return on;
        };
        EXPECT_EQ(enabled(ID_MAP_SHOW_SELECTION), c.show);
        EXPECT_EQ(enabled(CBrowser::MAP_REMOVEGEOTAGS), c.show);
        EXPECT_EQ(enabled(ID_MAP_GEOTAG_SELECTION), c.geotag);
    }
    // Removing asks first; No leaves the positions alone.
    prompts.QueueAnswer(IDNO);
    browser->OnCmdMsg(CBrowser::MAP_REMOVEGEOTAGS, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(browser->GetMapBar()->GetCommands().empty());
    prompts.QueueAnswer(IDYES);
    browser->OnCmdMsg(CBrowser::MAP_REMOVEGEOTAGS, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(browser->GetMapBar()->GetCommands(), std::vector<UINT>{CBrowser::MAP_REMOVEGEOTAGS});
    static_cast<orquil::test::FakeShellDataManager*>(browser->GetFrameDataManager())->dataSide = nullptr;
    // The frame is closed here and not in the teardown, because the data manager and the folder
    // are locals that go away when the test returns. The pointer is cleared so it does not refer
    // to a closed frame.
    CloseFrame(browser);
    browser = nullptr;
}

TEST_F(BrowserPopupMenus, SwitchedOffFeaturesLoseTheirItemsFromThePopups)
{
    struct FeatureCase {
        const char* name;
        std::vector<int> featuresOff;
        std::initializer_list<UINT> popup;
        std::vector<UINT> shown;
    };
    // Feature 47 governs 21803, but with 49 off as well the pop-up leaves both share items alone.
    // In the same way 63 removes 2860 and 2532 unless 65 is off too. 12163 goes only when 2 and 3
    // are both off.
    const FeatureCase cases[] = {
        {"sharing keeps what is on", {}, {2071, 21803}, {2071, 21803}},
        {"FTP off", {47}, {2071, 21803}, {2071}},
        {"sharing itself off leaves the share items to the menu bar", {49, 47}, {2071, 21803}, {2071, 21803}},
        {"the scanner goes from the acquire submenu", {63}, {2860, 2028, 2532, 2538}, {2028, 2538}},
        {"without feature 65 the acquire submenu is left alone", {65, 63}, {2860, 2028, 2532}, {2860, 2028, 2532}},
        {"develop previews need one of the develop features", {2, 3}, {12163, 2143}, {2143}},
        {"one develop feature is enough", {2}, {12163, 2143}, {12163, 2143}},
    };
    // The share commands are those of their plug-ins, which are loaded here.
    std::vector<CmdExtSource> plugIns(2);
    plugIns[0].path = u"/p/CX_Email.qxm";
    plugIns[1].path = u"/p/CX_Ftpuploader.qxm";
    for (CmdExtSource& plugIn : plugIns)
        plugIn.commands.resize(1);
    // Without this the rule for plug-in commands would hide 2071 and 21803 for lack of their
    // plug-ins, and the effect of the features could not be seen.
    browser->GetCmdExtInfoList()->Build(plugIns, [](int) { return true; });
    for (const FeatureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The feature table is shared by the whole process. Each case starts again from a default
        // table, so the switches of the previous row do not add up, and the same reset after the
        // loop protects later tests.
        CFeatureTable::Instance() = CFeatureTable();
        for (int feature : c.featuresOff)
            SetFeatureEnabled(feature, FALSE);
        std::unique_ptr<QMenu> popup(MakePopup(c.popup));
        EXPECT_TRUE(browser->OnShowPopupMenu(popup.get()));
        EXPECT_EQ(VisibleCommands(*popup), c.shown);
    }
    CFeatureTable::Instance() = CFeatureTable();
    browser->GetCmdExtInfoList()->Build(std::vector<CmdExtSource>{}, [](int) { return true; });
}

namespace {

// Writes the given value, or deletes it for null, so a test can tell "switched off" from "never
// set". Deleting a value that does not exist does no harm here, as the result is not examined.
void SetDistortionSwitch(const DWORD* value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    if (value)
        RegSetValueExW(key, u"Look for DNG Distortion tags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value),
                       sizeof *value);
    else
        RegDeleteValueW(key, u"Look for DNG Distortion tags");
    RegCloseKey(key);
}

} // namespace

TEST_F(BrowserPopupMenus, TheDisplayProgramAndTheDistortionReportShowOnlyWhereTheyApply)
{
    std::error_code error;
    // The program is looked for beside the running executable, which for this test is the folder
    // of the test binary.
    const std::filesystem::path program =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "OrquilVL";
    // The loop creates and removes a file at this path, so the test refuses to start if something
    // is already there.
    ASSERT_FALSE(std::filesystem::exists(program, error));
    struct MenuCase {
        const char* name;
        bool programPresent;
        std::optional<DWORD> distortionSwitch;
        std::initializer_list<UINT> popup;
        std::vector<UINT> shown;
    };
    // The switch shows 22770 only with the value 1; a missing value counts like 0. 21079 depends
    // on the program file alone, and the other items of each pop-up stay to show that nothing else
    // was removed.
    const MenuCase cases[] = {
        {"no display program beside the executable", false, std::nullopt, {2201, 21079, 2535}, {2201, 2535}},
        {"the display program beside the executable", true, std::nullopt, {2201, 21079, 2535}, {2201, 21079, 2535}},
        {"the report without its switch", false, std::nullopt, {12022, 22507, 22770}, {12022, 22507}},
        {"the report switched off", false, 0u, {12022, 22507, 22770}, {12022, 22507}},
        {"the report switched on", false, 1u, {12022, 22507, 22770}, {12022, 22507, 22770}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.programPresent) {
            // The file's being there is what counts. It is not run, so a one-line script will do.
            std::ofstream(program) << "#!/bin/sh\n";
        }
        SetDistortionSwitch(c.distortionSwitch ? &*c.distortionSwitch : nullptr);
        std::unique_ptr<QMenu> popup(MakePopup(c.popup));
        EXPECT_TRUE(browser->OnShowPopupMenu(popup.get()));
        EXPECT_EQ(VisibleCommands(*popup), c.shown);
        // Removed after each case, so the next one starts without the program. The overload with
        // an error code does not throw on failure.
        std::filesystem::remove(program, error);
    }
    SetDistortionSwitch(nullptr);
}

TEST_F(BrowserPopupMenus, AcquireCommandsRunTheApplicationsWizards)
{
    constexpr UINT kAcquireFromScanner = 2532;
    // Without a callback the frame must report the command as not handled rather than accept it
    // and do nothing.
    EXPECT_FALSE(browser->OnCmdMsg(kAcquireFromScanner, CN_COMMAND, nullptr, nullptr)); // nothing given
    int runs = 0;
    CBrowser::AcquireServices services;
    services.scanner = [&runs, this](CBrowser& frame) {
        EXPECT_EQ(&frame, browser);
        ++runs;
    };
    CBrowser::SetAcquireServices(services);
    ASSERT_TRUE(browser->OnCmdMsg(kAcquireFromScanner, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(runs, 1);
    constexpr UINT kPhotosFromPhone = 2538;
    EXPECT_FALSE(browser->OnCmdMsg(kPhotosFromPhone, CN_COMMAND, nullptr, nullptr));
    int phoneRuns = 0;
    services.phone = [&phoneRuns](CBrowser&) { ++phoneRuns; };
    // The same structure is installed again with one more callback, so the scanner stays available
    // beside the phone. The count of scanner runs staying at 1 shows that the two commands are
    // kept apart.
    CBrowser::SetAcquireServices(services);
    ASSERT_TRUE(browser->OnCmdMsg(kPhotosFromPhone, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(phoneRuns, 1);
    EXPECT_EQ(runs, 1);
    // Tools > Screen Capture runs the application's dialog over this frame.
    constexpr UINT kScreenCapture = 2396;
    int captures = 0;
    services.screenCapture = [&captures, this](CBrowser& frame) {
        EXPECT_EQ(&frame, browser);
        ++captures;
    };
    CBrowser::SetAcquireServices(services);
    browser->OnCmdMsg(kScreenCapture, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(phoneRuns, 1);
    // The callbacks refer to counters of this test and must not stay installed after it.
    CBrowser::SetAcquireServices({});
}

TEST_F(BrowserPopupMenus, ImportCommandsRunTheApplicationsImport)
{
    constexpr UINT kImportCommands[] = {2028, 21654, 21655, 21656};
    for (UINT command : kImportCommands)
        EXPECT_FALSE(browser->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr)) << command; // nothing given
    std::vector<UINT> ran;
    CBrowser::SetImportCommand([&ran, this](CBrowser& frame, UINT command) {
        EXPECT_EQ(&frame, browser);
        ran.push_back(command);
    });
    // One callback serves the four commands and is told which one was chosen; the recorded order
    // shows that each identifier arrives unchanged.
    for (UINT command : kImportCommands)
        EXPECT_TRUE(browser->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr)) << command;
    // The number right after the last import command must be refused even though a callback is
    // installed, and it must not turn up among the recorded ones.
    EXPECT_FALSE(browser->OnCmdMsg(21657, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(ran, std::vector<UINT>(std::begin(kImportCommands), std::end(kImportCommands)));
    CBrowser::SetImportCommand({});
}

namespace {

// A frame that shows its folder with no files in it, which is enough for a command that needs the
// folder and not a selection.
class BrowserDisplayProgram : public orquil::test::FrameCommandFixture {
protected:
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
        OpenListFrame();
        Show({});
    }
};

// Has no SetUp of its own, because the pictures must be in the folder before the frame is opened
// and shown. The tests do both themselves.
class BrowserMapFiles : public orquil::test::FrameCommandFixture {
protected:
    /// What the folder scan leaves on the entry of this file: its metadata read and the scan stamped.
    void Scan(const std::string& name)
    {
        const AssetPtr asset = Entry(name)->GetAsset();
        ASSERT_TRUE(asset) << name;
        int found = 0;
        bool thrown = false;
        asset->ReadScannedMetadata(true, false, &found, thrown);
        FILETIME modified{};
        // The file's modification time is copied to the record before the scan is stamped. The
        // last check makes sure that the entry really counts as scanned after these steps, or the
        // tests would examine an unread picture.
        ASSERT_TRUE(asset->GetModifiedTime(modified, kReadFileOnly)) << name;
        asset->SetModifiedTime(modified, kUpdateRecordOnly);
        asset->StampScanTime();
        ASSERT_TRUE(asset->IsMetadataScanned()) << name;
    }
};

// Without a stand-in the commands take the positions the scan read from the files, and geotagging
// asks the map's own test of each selected entry.
TEST_F(BrowserMapFiles, TheMapCommandsReadThePositionsOfTheFilesAndRefuseWhatCannotBeGeotagged)
{
    const std::filesystem::path gps = orquil::test::FixturesDir() / "camera-metadata" / "GPS.jpg";
    if (!std::filesystem::exists(gps))
        GTEST_SKIP() << "no picture with a GPS position";
    if (!LoadDecoders())
        GTEST_SKIP() << "the build has no decoder";
    // With no services installed the commands have to use the program's own reading of positions
    // instead of a test's answers.
    CBrowser::SetPopupMenuServices({});
    WritePictures({"plain.jpg"});
    std::filesystem::copy_file(gps, Photos() / "gps.jpg");
    orquil::test::WriteFile(Photos() / "notes.txt", "not a picture");
    OpenListFrame();
    Show({"gps.jpg", "plain.jpg", "notes.txt"});
    // The text file is not scanned. It is selected just once, beside a picture without a position,
    // to show that a single unsuitable file turns geotagging off.
    Scan("gps.jpg");
    Scan("plain.jpg");
    struct MapCase {
        const char* name;
        std::vector<std::string> selected;
        bool show;
        bool geotag;
    };
    const MapCase cases[] = {
        {"a picture with a position", {"gps.jpg"}, true, false},
        {"a picture without one", {"plain.jpg"}, false, true},
        {"a picture without one beside a file that cannot carry one", {"plain.jpg", "notes.txt"}, false, false},
        {"one with and one without", {"gps.jpg", "plain.jpg"}, false, false},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.selected);
        EXPECT_EQ(Enabled(ID_MAP_SHOW_SELECTION), c.show);
        EXPECT_EQ(Enabled(CBrowser::MAP_REMOVEGEOTAGS), c.show);
        EXPECT_EQ(Enabled(ID_MAP_GEOTAG_SELECTION), c.geotag);
    }
}

// The states are asked at every menu and toolbar update, over selections of thousands: they take
// what the program knows of a picture, as its GPS mark does, and leave a file the scan has not
// reached unopened.
TEST_F(BrowserMapFiles, TheMapCommandsFollowTheGpsMarkOfAPictureTheScanHasNotRead)
{
    const std::filesystem::path gps = orquil::test::FixturesDir() / "camera-metadata" / "GPS.jpg";
    if (!std::filesystem::exists(gps))
        GTEST_SKIP() << "no picture with a GPS position";
    if (!LoadDecoders())
        GTEST_SKIP() << "the build has no decoder";
    CBrowser::SetPopupMenuServices({});
    std::filesystem::copy_file(gps, Photos() / "gps.jpg");
    OpenListFrame();
    Show({"gps.jpg"});
    Select({"gps.jpg"});
    // The unscanned state comes first because the scan changes the entry for good. Selection and
    // file stay the same in both rounds, so the scan alone accounts for the difference.
    for (bool scanned : {false, true}) {
        SCOPED_TRACE(scanned ? "scanned" : "not scanned yet");
        if (scanned)
            Scan("gps.jpg");
        const bool marked = ReadOverlayFacts(Entry("gps.jpg"), 0).geotagged;
        EXPECT_EQ(marked, scanned);
        // The command is compared with the mark and not with a fixed value, which ties the two
        // together: what the list shows as geotagged is what the map commands accept.
        EXPECT_EQ(Enabled(ID_MAP_SHOW_SELECTION), marked);
        EXPECT_EQ(Enabled(CBrowser::MAP_REMOVEGEOTAGS), marked);
    }
}

TEST_F(BrowserDisplayProgram, TheRunningProgramGetsTheFolderThroughItsExchangeKeyAndTheSpentWindowIsCleared)
{
    constexpr UINT kShowInDisplayProgram = 21079;
    constexpr UINT kShowFolder = WM_USER + 11;
    const std::u16string exchange = std::u16string(kProgramRegistryKey) + u"\\VitrelleExchange";
    RegDeleteTreeW(HKEY_CURRENT_USER, exchange.c_str());
    // The display program's window, already running, and the window it answered with last time.
    orquil::test::RecordingWindow program;
    // The command finds a running display program by its window, so a window created with this
    // class name and title takes its place and records the messages it gets.
    ASSERT_NE(program.CreateHandle(u"OrquilVLVantor7", u"OrquilVLVantor7"), nullptr);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, exchange.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // A leftover answer from an earlier exchange. It has to be replaced by 0, so a value that is
    // not 0 is needed to see the change.
    const DWORD answered = 0x1234;
    RegSetValueExW(key, u"HWND", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&answered), sizeof answered);
    RegCloseKey(key);

    ASSERT_TRUE(Enabled(kShowInDisplayProgram)) << "the scope is one ordinary folder";
    Run(kShowInDisplayProgram);
    ProcessEvents();

    // Exactly one message must arrive. The folder is not part of it but is read from the registry
    // key below, so the key has to be written for the message to be of use.
    EXPECT_EQ(program.CountOf(kShowFolder, 9), 1u);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, exchange.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    // Zeroed so that the text ends properly whatever length is read back.
    char16_t folder[1024] = {};
    DWORD type = 0;
    DWORD size = sizeof folder;
    EXPECT_EQ(RegQueryValueExW(key, u"Folder", nullptr, &type, reinterpret_cast<BYTE*>(folder), &size), ERROR_SUCCESS);
    // Starts with a value other than 0, so the 0 expected below must have come from the registry.
    DWORD window = 0xFFFF;
    DWORD windowSize = sizeof window;
    EXPECT_EQ(RegQueryValueExW(key, u"HWND", nullptr, &type, reinterpret_cast<BYTE*>(&window), &windowSize),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::u16string(folder), Photos().u16string());
    EXPECT_EQ(window, 0u) << "the answer is spent once read";
    // Removes the exchange key, so neither the folder nor the window value is found by a later
    // test.
    RegDeleteTreeW(HKEY_CURRENT_USER, exchange.c_str());
}

} // namespace
