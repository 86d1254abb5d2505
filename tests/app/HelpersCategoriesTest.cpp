// Category shortcuts that follow their categories, and image lists imported as categories.
#include "FramesTestSupport.h"

#include "app/frames/CCategoryAccelUpdater.h"
#include "app/services/ImageListImport.h"
#include "filemodel/CDirEntryURL.h"
#include "platform/base/Text.h"
#include "platform/widgets/CWnd.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using orquil::test::FramesFixture;

/// Makes an entry for every path it is asked for.
class PathEntryDataManager final : public IShellDataManager {
public:
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override
    {
        asked.push_back(path);
        return DirEntryRefCountPtr(new CDirEntryURL(path));
    }
    DirEntryRefCountPtr GetEntryFromPidl(LPCITEMIDLIST) override { return {}; }
    std::vector<std::u16string> asked;
};

std::u16string U16(const std::filesystem::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

class CategoryShortcuts : public FramesFixture {
protected:
    void SetUp() override
    {
        FramesFixture::SetUp();
        browser = app->NewBrowserFrame({}, false);
        tree = CStandInCategoryTree::Lookup(browser->GetFrameDataManager(), true);
        people = tree->CreateChildCategory(1, u"People");
        places = tree->CreateChildCategory(1, u"Places");
        pets = tree->CreateChildCategory(1, u"Pets");
        // People 8000, Places 8001, Pets 8002.
        const ACCEL table[] = {{1, 'O', 100}, {1, 'A', 8000}, {1, 'B', 8001}, {1, 'C', 8002}, {1, 'Z', 9600}};
        browser->SetAccelerators(table, 5);
    }
    void TearDown() override
    {
        CStandInCategoryTree::ClearAll();
        FramesFixture::TearDown();
    }

    CBrowser* browser = nullptr;
    CStandInCategoryTree* tree = nullptr;
    std::int32_t people = 0;
    std::int32_t places = 0;
    std::int32_t pets = 0;
};

} // namespace

TEST_F(CategoryShortcuts, FollowTheirCategoriesThroughChanges)
{
    CStandInCategoryMenuCtrl control(tree);
    CCategoryAccelUpdater updater(&control, browser);
    updater.CaptureShortcuts();
    EXPECT_TRUE(updater.HasCaptured());
    EXPECT_EQ(updater.CountRemembered(), 3u);

    // Re-sorted: Pets 8000, People 8001, Places 8002.
    tree->MoveCategory(pets, 0);
    tree->RenameCategory(people, u"Family");
    updater.OnCategoriesChanged();
    const std::vector<ACCEL> resorted = {{1, 'O', 100}, {1, 'Z', 9600}, {1, 'A', 8001}, {1, 'B', 8002}, {1, 'C', 8000}};
    EXPECT_EQ(browser->GetAccelerators(), resorted);

    // Deleted: Pets goes with its shortcut; People 8000, Places 8001.
    tree->DeleteCategory(pets);
    updater.OnCategoriesChanged();
    const std::vector<ACCEL> pruned = {{1, 'O', 100}, {1, 'Z', 9600}, {1, 'A', 8000}, {1, 'B', 8001}};
    EXPECT_EQ(browser->GetAccelerators(), pruned);
}

TEST_F(CategoryShortcuts, RebuildFromTheCatalogAndCopyToOtherFrames)
{
    CStandInCategoryMenuCtrl control(tree);
    CCategoryAccelUpdater updater(&control, browser);
    updater.CaptureShortcuts();
    tree->MoveCategory(places, 0);
    updater.RebuildFromCatalog();
    const std::vector<ACCEL> rebuilt = {{1, 'O', 100}, {1, 'Z', 9600}, {1, 'A', 8001}, {1, 'B', 8000}, {1, 'C', 8002}};
    EXPECT_EQ(browser->GetAccelerators(), rebuilt);

    // The category shortcuts go to every Manage frame; each keeps its own.
    CBrowser* other = app->NewBrowserFrame({}, false);
    const ACCEL own[] = {{1, 'P', 200}, {1, 'Q', 8500}};
    other->SetAccelerators(own, 2);
    app->SyncCategoryAccelerators(browser, 0);
    const std::vector<ACCEL> synced = {{1, 'P', 200}, {1, 'A', 8001}, {1, 'B', 8000}, {1, 'C', 8002}};
    EXPECT_EQ(other->GetAccelerators(), synced);
    EXPECT_EQ(browser->GetAccelerators(), rebuilt);

    // A source without category shortcuts takes them from every frame of the kind.
    const ACCEL none[] = {{1, 'X', 300}};
    other->SetAccelerators(none, 1);
    app->SyncCategoryAccelerators(other, 0);
    EXPECT_EQ(browser->GetAccelerators(), (std::vector<ACCEL>{{1, 'O', 100}, {1, 'Z', 9600}}));
}

TEST_F(CategoryShortcuts, NothingWithoutControlOrFrame)
{
    CCategoryAccelUpdater noControl(nullptr, browser);
    noControl.CaptureShortcuts();
    noControl.OnCategoriesChanged();
    EXPECT_FALSE(noControl.HasCaptured());
    CStandInCategoryMenuCtrl control(tree);
    CCategoryAccelUpdater noFrame(&control, nullptr);
    noFrame.OnCategoriesChanged();
    noFrame.RebuildFromCatalog();
    EXPECT_FALSE(noFrame.HasCaptured());
}

TEST(HelpersImageList, ImportsTheListedImagesThatExist)
{
    orquil::test::ScopedTempDir dir;
    const auto a = dir.path() / "a.jpg";
    const auto spaced = dir.path() / "with space.jpg";
    std::ofstream(a) << "x";
    std::ofstream(spaced) << "x";
    const auto list = dir.path() / "Holiday.txt";
    {
        std::ofstream out(list, std::ios::binary);
        out << a.string() << " first image\r\n";
        out << "\"" << spaced.string() << "\"\tquoted\n";
        out << (dir.path() / "missing.jpg").string() << "\n";
        out << std::string(5000, 'x') << "\n";
        out << "\n";
        out << a.string() << "\n"; // after the end of the list
    }
    PathEntryDataManager dataManager;
    int count = -1;
    const std::int64_t category = ImportImageListAsCategory(&dataManager, U16(list), &count);
    ASSERT_NE(category, 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(dataManager.asked, (std::vector<std::u16string>{U16(a), U16(spaced)}));
    CStandInCategoryTree* tree = CStandInCategoryTree::Lookup(&dataManager, false);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetAssignedCount(category), 2);
    EXPECT_EQ(tree->GetCategories().back().name, u"Holiday");

    // The same list again makes a second, uniquely named category.
    const std::int64_t again = ImportImageListAsCategory(&dataManager, U16(list), &count);
    EXPECT_NE(again, category);
    EXPECT_EQ(tree->GetCategories().back().name, u"Holiday (2)");

    EXPECT_EQ(ImportImageListAsCategory(&dataManager, U16(dir.path() / "absent.txt"), &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ImportImageListAsCategory(nullptr, U16(list), &count), 0);
    CStandInCategoryTree::ClearAll();
}

TEST_F(CategoryShortcuts, ClosingACustomisationSheetSharesTheFramesShortcuts)
{
    CBrowser* other = app->NewBrowserFrame({}, false);
    const ACCEL own[] = {{1, 'P', 200}, {1, 'Q', 8500}};
    other->SetAccelerators(own, 2);
    QWidget* frame = orquil::widgets::WidgetFromHandle(browser->GetFrameWindow());
    ASSERT_NE(frame, nullptr);

    // A frame of the other kind, no frame, or a widget that is no frame change nothing.
    app->OnCustomizeClosed(frame, 1);
    app->OnCustomizeClosed(nullptr, 0);
    QWidget stranger;
    app->OnCustomizeClosed(&stranger, 0);
    EXPECT_EQ(other->GetAccelerators(), (std::vector<ACCEL>{{1, 'P', 200}, {1, 'Q', 8500}}));

    app->OnCustomizeClosed(frame, 0);
    EXPECT_EQ(other->GetAccelerators(),
              (std::vector<ACCEL>{{1, 'P', 200}, {1, 'A', 8000}, {1, 'B', 8001}, {1, 'C', 8002}}));
}
