// The wrapper's two tool bars: their button layouts kept in the browser's section across a save
// and a load (damaged layouts leave the bars alone), the bars' context menu, the view-filter bar
// at the top of the layout, and the group contents pane following the groups on screen.

#include "AdvancedListTestSupport.h"
#include "WrapperTestSupport.h"
#include "browser/CFileListToolBar.h"
#include "browser/CThumbSizeCtrl.h"
#include "browser/CViewFilterCtrl.h"
#include "browser/CWrapperWnd.h"
#include "platform/registry/Registry.h"
#include "ui/CTOCWnd.h"
#include "ui/GroupingListMessages.h"
#include "ui/bars/COrquilToolBar.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include <vector>

namespace orquil::test {
namespace {

// Builds real wrapper windows in a frame, drives their tool bars, and reads the outcome back as
// command numbers and widget geometry. Layouts are stored as one value per bar below this section,
// and the fixture deletes both values before and after a test so that nothing carries over.
// Deleting a wrapper saves its bars and LoadBarStates restores them, so a delete followed by
// MakeWrapper stands for a restart. A second, smaller fixture scrolls a list of groups and checks
// that a contents pane is told the same visible range as the list reports.
constexpr char16_t kBarsTestSection[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\WrapperBarsTest";

// Flattens a bar to its action order, which makes layouts comparable as plain vectors. A separator
// becomes 0, so a button 2009 followed by a separator reads {2009, 0}.
std::vector<int> BarCommands(const QToolBar& bar)
{
    std::vector<int> commands;
    for (const QAction* action : bar.actions())
        commands.push_back(action->isSeparator() ? 0 : action->property("commandId").toInt());
    return commands;
}

// Has to match the path the wrapper builds from its section and the bar's id; otherwise
// LoadBarStates would not find what PutBarsTestValue wrote.
std::u16string BarsTestKey(int id)
{
    return std::u16string(kBarsTestSection) + u"\\FileListToolBar-" + QString::number(id).toStdU16String();
}

// Takes the registry type as well as the bytes, so a test can store a value of the wrong kind. A
// failed ASSERT here leaves only this helper, not the calling test.
void PutBarsTestValue(int id, DWORD type, const std::vector<BYTE>& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, BarsTestKey(id).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // The length is in bytes, not in items. An empty vector still writes a value, of length 0,
    // which is a different case from having no value at all.
    RegSetValueExW(key, u"Buttons", 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

// A key that cannot be opened is passed over, because a bar that was never saved has none. Only
// the value goes; the key itself stays.
void DropBarsTestValues()
{
    for (int id : {CWrapperWnd::kUpperBarId, CWrapperWnd::kBottomBarId}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, BarsTestKey(id).c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, u"Buttons");
            RegCloseKey(key);
        }
    }
}

// Writes each item as four bytes, lowest first: 2011 is 0x7DB and becomes DB 07 00 00. The cast to
// unsigned keeps the shifts well defined for negative items too.
std::vector<BYTE> BarsTestItems(std::initializer_list<std::int32_t> items)
{
    std::vector<BYTE> bytes;
    for (std::int32_t item : items)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<BYTE>((static_cast<std::uint32_t>(item) >> shift) & 0xFF));
    return bytes;
}

// A wrapper with the two bars as the controller makes them from their resources.
class WrapperBarsTest : public WrapperUiTest {
protected:
    static constexpr int kUpperButtons[] = {2009, 2010, 2011, 2012};
    static constexpr int kLowerButtons[] = {2020, 2021};

    // The options are set before MakeWrapper because it passes them to the wrapper's constructor.
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LIST_LANGUAGE_BUNDLE));
        DropBarsTestValues();
        frameWnd.Create({}, RECT{0, 0, 700, 500}, nullptr, 1);
        browser.SetFrameWindow(frameWnd.GetSafeHwnd());
        browser.scope.SetTOCInUse(0);
        controller = std::make_unique<FakeFileListController>(browser);
        SetOptions([](CFileListOptions& o) {
            o.ShowFilelistToolbar = 1;
            o.ShowFilelistBottomToolbar = 1;
            o.FilmstripMode = 0;
            o.ViewByRating = -1;
        });
        MakeWrapper();
        frameWnd.show();
    }
    // The order matters: deleting the wrapper writes the layouts again, so the stored values are
    // dropped after it. The controller goes later than the wrapper because the list inside was
    // given a bare pointer to it.
    void TearDown() override
    {
        delete wrapper;
        controller.reset();
        DropBarsTestValues();
        orquil::lang::UnloadBundle();
    }
    // Overwrites the wrapper, list, bar and size control pointers without freeing anything, so a
    // caller deletes the old wrapper first. It does not load stored layouts; the bars come out as
    // 2009, 2010, 2011, 2012, separator and 2020, 2021.
    void MakeWrapper()
    {
        wrapper = new CWrapperWnd(&browser, browser.GetOptions()->GetFileListOptions());
        wrapper->SetBarStateSection(kBarsTestSection);
        ASSERT_TRUE(wrapper->Create(&frameWnd, RECT{0, 0, 602, 402}));
        list = new CAdvancedFileListCtrl(controller.get());
        ASSERT_TRUE(list->Create(RECT{0, 0, 10, 10}, wrapper));
        upper = new CFileListToolBar(wrapper);
        for (int command : kUpperButtons)
            upper->AddButton(command);
        // This trailing separator is the 0 that ends the upper bar's expected layouts.
        upper->addSeparator();
        upper->setWindowTitle(QStringLiteral("File List"));
        lower = new COrquilToolBar(wrapper);
        for (int command : kLowerButtons)
            lower->AddButton(command);
        sizeCtrl = new CThumbSizeCtrl(&browser, std::nullopt);
        ASSERT_TRUE(sizeCtrl->Create(wrapper, QRect(), "ThumbSizeCtrl"));
        CWrapperWnd::Panes panes;
        panes.upperToolBar = upper;
        panes.bottomToolBar = lower;
        panes.thumbSizeCtrl = sizeCtrl;
        panes.list = list;
        // The panes are handed over before the layout runs, since the wrapper can only place
        // widgets it has been told about.
        wrapper->SetPanes(panes);
        wrapper->LayoutChildren(FALSE);
    }
    // Reads the option itself rather than the bar's visibility, so the menu test can check both. A
    // null group counts as off.
    bool BottomOption()
    {
        auto ref = browser.GetOptions()->GetFileListOptions();
        auto guard = ref.GetGuard();
        CFileListOptions* group = guard.Lock();
        return group && group->ShowFilelistBottomToolbar != 0;
    }

    CThumbSizeCtrl* sizeCtrl = nullptr;
};

TEST_F(WrapperBarsTest, BarLayoutsSurviveTheWindowGoingAndTheNextLoad)
{
    // The user's layout: one button gone, two swapped, a separator moved.
    upper->removeAction(upper->FindButton(2010));
    // Taking an action off a bar does not delete it, so the same pointer can go back in at another
    // place. The upper bar goes from 2009, 2011, 2012, 0 to 2012, 2009, 2011, 0.
    QAction* last = upper->FindButton(2012);
    upper->removeAction(last);
    upper->insertAction(upper->FindButton(2009), last);
    lower->insertSeparator(lower->FindButton(2021));
    const std::vector<int> upperLayout = BarCommands(*upper);
    const std::vector<int> lowerLayout = BarCommands(*lower);
    ASSERT_EQ(upperLayout, (std::vector<int>{2012, 2009, 2011, 0}));

    // Saved when the wrapper goes; the next wrapper's bars start from their resources.
    delete wrapper;
    MakeWrapper();
    // Creating a wrapper is not enough to bring the saved layout back; that takes the
    // LoadBarStates call below.
    EXPECT_EQ(BarCommands(*upper), (std::vector<int>{2009, 2010, 2011, 2012, 0}));
    wrapper->LoadBarStates();
    EXPECT_EQ(BarCommands(*upper), upperLayout);
    EXPECT_EQ(BarCommands(*lower), lowerLayout);
    EXPECT_TRUE(upper->isVisible());
    // QRect's bottom is the last row inside the rectangle, so the list starts one row further
    // down.
    EXPECT_EQ(list->geometry().top(), upper->geometry().bottom() + 1);

    // A bar freed before the wrapper keeps its last saved layout; the other is saved as it is.
    lower->insertSeparator(lower->FindButton(2020));
    const std::vector<int> lowerChanged = BarCommands(*lower);
    // The wrapper still has this bar among its panes when it is deleted itself, so the value
    // written by the first delete has to stay untouched.
    delete upper;
    upper = nullptr;
    delete wrapper;
    MakeWrapper();
    wrapper->LoadBarStates();
    EXPECT_EQ(BarCommands(*upper), upperLayout);
    EXPECT_EQ(BarCommands(*lower), lowerChanged);
}

TEST_F(WrapperBarsTest, DamagedOrForeignLayoutsLeaveTheBarAsItIs)
{
    const std::vector<int> resourceLayout = BarCommands(*upper);
    struct Case {
        const char* what;
        DWORD type;
        std::vector<BYTE> bytes;
        std::vector<int> expected; // empty: the resource layout
    };
    // One entry out of range rejects the whole layout, the valid 2011 included, while an in-range
    // command the bar lacks costs only itself: 2011, 4444, 0, 2009 loads as 2011, 0, 2009.
    const Case cases[] = {
        {"a ragged length", REG_BINARY, {0x0A, 0x08, 0, 0, 0x0B}, {}},
        {"a command out of range", REG_BINARY, BarsTestItems({2011, 70000}), {}},
        {"a number, not a layout", REG_DWORD, BarsTestItems({2011}), {}},
        {"a command the bar lacks is skipped", REG_BINARY, BarsTestItems({2011, 4444, 0, 2009}), {2011, 0, 2009}},
        {"an empty layout empties the bar", REG_BINARY, {}, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Deleting the wrapper saves the previous case's layout, so the values are dropped
        // afterwards and the damaged one is written last, just before the load.
        delete wrapper;
        MakeWrapper();
        DropBarsTestValues();
        PutBarsTestValue(CWrapperWnd::kUpperBarId, c.type, c.bytes);
        wrapper->LoadBarStates();
        // An empty expectation already stands for the resource layout, so a bar that should end up
        // with no buttons is marked by {-1}.
        if (c.expected.empty()) {
            EXPECT_EQ(BarCommands(*upper), resourceLayout);
        } else if (c.expected == std::vector<int>{-1}) {
            EXPECT_TRUE(upper->actions().isEmpty());
        } else {
            EXPECT_EQ(BarCommands(*upper), c.expected);
        }
        // The other bar had nothing stored and keeps its buttons.
        EXPECT_EQ(BarCommands(*lower), (std::vector<int>{2020, 2021}));
    }
}

TEST_F(WrapperBarsTest, ContextMenuListsTheBarsCheckedAndTogglesOne)
{
    std::unique_ptr<QMenu> menu = wrapper->MakeToolBarMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->property("commandId").toInt(), CWrapperWnd::kUpperBarCommand);
    EXPECT_EQ(items[1]->property("commandId").toInt(), CWrapperWnd::kBottomBarCommand);
    for (QAction* item : items) {
        EXPECT_TRUE(item->isCheckable());
        EXPECT_TRUE(item->isChecked());
    }

    // Hiding the bottom bar stores the option and gives the list the strip.
    const int listBottom = list->geometry().bottom();
    items[1]->trigger();
    EXPECT_FALSE(BottomOption());
    EXPECT_FALSE(lower->isVisible());
    EXPECT_GT(list->geometry().bottom(), listBottom);
    // Assigning the new menu destroys the first one and its actions, so the pointers in items must
    // not be used from here on.
    menu = wrapper->MakeToolBarMenu();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_FALSE(menu->actions()[1]->isChecked());
    menu->actions()[1]->trigger();
    EXPECT_TRUE(BottomOption());
    EXPECT_TRUE(lower->isVisible());
    EXPECT_EQ(list->geometry().bottom(), listBottom);

    // A right click on a bar opens this menu, not the one of all the frame's bars.
    std::vector<int> shown;
    // Queued before the click, because the menu runs its own event loop inside sendEvent and the
    // call returns only once the menu is closed. The callback reads the commands and closes it
    // from within that loop.
    QTimer::singleShot(0, [&shown] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* item : popup->actions())
                shown.push_back(item->property("commandId").toInt());
            popup->close();
        }
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), upper->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(upper, &click);
    EXPECT_EQ(shown, (std::vector<int>{CWrapperWnd::kUpperBarCommand, CWrapperWnd::kBottomBarCommand}));

    // Only the bars the wrapper has are offered.
    CWrapperWnd::Panes panes = wrapper->GetPanes();
    // The bar widget still exists; only the wrapper's record of it is cleared, which is enough to
    // take it off the menu.
    panes.bottomToolBar = nullptr;
    wrapper->SetPanes(panes);
    menu = wrapper->MakeToolBarMenu();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->property("commandId").toInt(), CWrapperWnd::kUpperBarCommand);
}

TEST_F(WrapperBarsTest, ViewFilterBarTakesTheTopAtItsDesiredHeight)
{
    CViewFilterCtrl bar(&browser.scope, &browser);
    ASSERT_TRUE(bar.Create(wrapper, true));
    CWrapperWnd::Panes panes = wrapper->GetPanes();
    panes.filterBar = &bar;
    wrapper->SetPanes(panes);
    wrapper->LayoutChildren(FALSE);
    // The wrapper is 602 wide and keeps a border of one pixel on each side, which leaves 600
    // starting at 1.
    EXPECT_EQ(bar.geometry(), QRect(1, 1, 600, bar.GetDesiredHeight()));
    EXPECT_EQ(upper->geometry().top(), 1 + bar.GetDesiredHeight());
    // 600 wide: the path box keeps 400 and the quick search takes the rest.
    EXPECT_EQ(bar.GetPathBox()->geometry().width(), 400);
    EXPECT_EQ(bar.GetQuickSearch()->geometry().width(), 191);
    // The filter bar is a local that ends before TearDown deletes the wrapper, so the wrapper must
    // let go of it here.
    panes.filterBar = nullptr;
    wrapper->SetPanes(panes);
}

// The list tells the group contents pane beside it which groups are on screen.
class TocFollowController final : public FakeFileListController {
public:
    using FakeFileListController::FakeFileListController;
    CTOCListBox* GetTOCListBox() override { return contents; }
    // Null until the test sets it, which is how the case without a pane is played.
    CTOCListBox* contents = nullptr;
};

class TocFollowTest : public BrowserUiTest {
protected:
    static void SetUpTestSuite() { CDIBFactory::CreateInstance(); }
    void SetUp() override { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LIST_LANGUAGE_BUNDLE)); }
    void TearDown() override { orquil::lang::UnloadBundle(); }
};

TEST_F(TocFollowTest, VisibleGroupsReachTheContentsPaneAfterEveryScroll)
{
    FakeBrowserFrame frame;
    TocFollowController controller(frame);
    QWidget holder;
    // Declared after its parent and so destroyed before it; otherwise holder would try to delete
    // an object on the stack.
    CTOCListBox contents(nullptr, &holder);
    // Room for about two of the eight entries, so the pane has to scroll to follow the list.
    contents.resize(180, 2 * CTOCListBox::EntryHeight + 4);
    std::vector<FakeListGroup> groups;
    // A group fills seven rows, its header and six items, so group g's header is row g * 7. Item
    // ids stay unique because six items never reach the next ten: group 2 has 21 to 26.
    for (int g = 0; g < 8; ++g) {
        FakeListGroup group;
        group.caption = u"Group " + QString::number(g).toStdU16String();
        for (int i = 0; i < 6; ++i)
            group.items.push_back(Item(u"item", g * 10 + i + 1));
        groups.push_back(std::move(group));
        contents.AddItem(TOCItem_Tag{g * 7, 6}, QString::number(g));
    }
    holder.show();
    auto* list = new CAdvancedFileListCtrl(&controller);
    ASSERT_TRUE(list->Create(RECT{0, 0, 500, 260}, nullptr));
    list->show();
    controller.SetGroups(groups, true);
    list->LoadRows(controller.Shapes(), true);
    QApplication::processEvents();

    // Without a pane the notice changes nothing; with one, every scroll reaches it.
    SendMessageW(list->GetSafeHwnd(), GLM_VISIBLERANGEPOSTED, 0, 0);
    EXPECT_EQ(contents.FirstGroup(), -1);
    controller.contents = &contents;
    // Rows 42, 0 and 21 are the headers of groups 6, 0 and 3, so the list moves both up and down,
    // and a range left over from the step before would show.
    for (int header : {6 * 7, 0, 3 * 7}) {
        SCOPED_TRACE(header);
        SendMessageW(list->GetSafeHwnd(), GLM_SCROLLTOITEM, static_cast<WPARAM>(header), 0);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        // Starting at -1 makes a call that fills in nothing fail the check on firstGroup.
        int firstGroup = -1, firstFlags = 0, lastGroup = -1, lastFlags = 0;
        list->GetVisibleGroups(firstGroup, firstFlags, lastGroup, lastFlags);
        EXPECT_EQ(firstGroup, header / 7);
        EXPECT_EQ(contents.FirstGroup(), firstGroup);
        EXPECT_EQ(contents.LastGroup(), lastGroup);
        EXPECT_EQ(contents.FirstFlags(), firstFlags);
        EXPECT_LE(contents.GetTopIndex(), firstGroup);
    }
    // The list has no parent to delete it, and it must go before the controller it points to.
    delete list;
}

} // namespace
} // namespace orquil::test
