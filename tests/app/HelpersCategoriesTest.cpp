// Category shortcuts that follow their categories while the category menu renumbers them.
#include "FramesTestSupport.h"

#include "app/frames/CCategoryAccelUpdater.h"
#include "platform/widgets/CWnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using orquil::test::FramesFixture;

constexpr std::int64_t kPeople = 11;
constexpr std::int64_t kPlaces = 12;
constexpr std::int64_t kTravel = 13;

class CategoryShortcuts : public FramesFixture {
protected:
    void SetUp() override
    {
        FramesFixture::SetUp();
        browser = app->NewBrowserFrame({}, false);
        // People 8000, Places 8001, Travel 8002.
        menu = {{u"People", kPeople}, {u"Places", kPlaces}, {u"Travel", kTravel}};
        const ACCEL table[] = {{1, 'O', 100}, {1, 'A', 8000}, {1, 'B', 8001}, {1, 'C', 8002}, {1, 'Z', 9600}};
        browser->SetAccelerators(table, 5);
    }

    /// The category menu as it would number the categories now: sorted by name from 8000.
    CCategoryAccelUpdater::MenuCommands Menu()
    {
        return [this] {
            std::vector<std::pair<std::u16string, std::int64_t>> sorted = menu;
            std::sort(sorted.begin(), sorted.end());
            CCategoryAccelUpdater::CommandMap commands;
            UINT next = 8000;
            for (const auto& [name, id] : sorted)
                commands[next++] = id;
            return commands;
        };
    }

    CBrowser* browser = nullptr;
    std::vector<std::pair<std::u16string, std::int64_t>> menu;
};

} // namespace

TEST_F(CategoryShortcuts, FollowTheirCategoriesThroughChanges)
{
    CCategoryAccelUpdater updater(browser, Menu());
    updater.CaptureShortcuts();
    EXPECT_TRUE(updater.HasCaptured());
    EXPECT_EQ(updater.CountRemembered(), 3u);

    menu[0].first = u"Family";
    menu[2].first = u"Animals";
    // Animals (was Travel) 8000, Family (was People) 8001, Places 8002.
    updater.OnCategoriesChanged();
    const std::vector<ACCEL> resorted = {{1, 'O', 100}, {1, 'Z', 9600}, {1, 'A', 8001}, {1, 'B', 8002}, {1, 'C', 8000}};
    EXPECT_EQ(browser->GetAccelerators(), resorted);

    // Deleted: Animals goes with its shortcut; Family 8000, Places 8001.
    menu.pop_back();
    updater.OnCategoriesChanged();
    const std::vector<ACCEL> pruned = {{1, 'O', 100}, {1, 'Z', 9600}, {1, 'A', 8000}, {1, 'B', 8001}};
    EXPECT_EQ(browser->GetAccelerators(), pruned);
}

TEST_F(CategoryShortcuts, RebuildFromTheCatalogAndCopyToOtherFrames)
{
    CCategoryAccelUpdater updater(browser, Menu());
    updater.CaptureShortcuts();
    menu[1].first = u"Avenues"; // Places first: Avenues 8000, People 8001, Travel 8002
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

TEST_F(CategoryShortcuts, TheFramesOwnRefreshKeepsEachShortcutOnItsCategory)
{
    // The road the frames take: the refresh after a change of the categories.
    const CCategoryAccelUpdater::MenuCommands numbering = Menu();
    app->SetCategoryMenuSource([&numbering](CBrowser*) { return numbering(); });
    app->RefreshCategoryAccelerators(browser); // the frame starts: People 8000, Places 8001, Travel 8002
    menu[0].first = u"Family";
    menu[2].first = u"Animals";
    // Animals (was Travel) 8000, Family (was People) 8001, Places 8002.
    app->RefreshCategoryAccelerators(browser);
    const std::vector<ACCEL> resorted = {{1, 'O', 100}, {1, 'Z', 9600}, {1, 'A', 8001}, {1, 'B', 8002}, {1, 'C', 8000}};
    EXPECT_EQ(browser->GetAccelerators(), resorted);

    // Shortcuts the user set since then are the ones that follow the next change.
    const ACCEL chosen[] = {{1, 'O', 100}, {1, 'K', 8002}}; // K on Places
    browser->SetAccelerators(chosen, 2);
    app->SyncCategoryAccelerators(browser, 0);
    menu[1].first = u"Avenues"; // Animals 8000, Avenues (was Places) 8001, Family 8002
    app->RefreshCategoryAccelerators(browser);
    EXPECT_EQ(browser->GetAccelerators(), (std::vector<ACCEL>{{1, 'O', 100}, {1, 'K', 8001}}));
    app->SetCategoryMenuSource({});
}

TEST_F(CategoryShortcuts, NothingWithoutMenuOrFrame)
{
    CCategoryAccelUpdater noMenu(nullptr);
    noMenu.CaptureShortcuts();
    noMenu.OnCategoriesChanged();
    EXPECT_FALSE(noMenu.HasCaptured());
    CCategoryAccelUpdater noFrame(nullptr, Menu());
    noFrame.OnCategoriesChanged();
    noFrame.RebuildFromCatalog();
    EXPECT_FALSE(noFrame.HasCaptured());
    // A frame whose category menu is empty keeps its other shortcuts and drops none.
    CCategoryAccelUpdater frameMenu(browser);
    frameMenu.OnCategoriesChanged();
    EXPECT_EQ(browser->GetAccelerators().size(), 5u);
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
