#include "UiTestSupport.h"

#include "core/SystemVersion.h"
#include "core/ui/MenuFunctions.h"
#include "core/ui/ScreenFunctions.h"
#include "core/ui/WindowControlFunctions.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QCursor>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>

using namespace orquil::test;

namespace {

class WindowFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }
};

QAction* AddCommand(QMenu* menu, const char* text, int id)
{
    QAction* action = menu->addAction(text);
    action->setProperty(kCommandIdProperty, id);
    return action;
}

/// The menu as text: items by name, separators as "-", sub-menus in brackets.
QString Describe(const QWidget* menu)
{
    QStringList parts;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            parts << "-";
        else if (action->menu())
            parts << action->text() + "[" + Describe(action->menu()) + "]";
        else
            parts << action->text();
    }
    return parts.join(' ');
}

TEST_F(WindowFunctionsTest, SeparatorsAreTidied)
{
    QMenu menu;
    QMenu sub("S");
    for (QMenu* m : {&menu, &sub}) {
        m->addSeparator();
        AddCommand(m, "A", 1);
        m->addSeparator();
        m->addSeparator();
        AddCommand(m, "B", 2);
        m->addSeparator();
    }
    menu.addMenu(&sub);
    // The redundant-separator walk does not enter sub-menus; the extra-separator one does.
    RemoveRedundantMenuSeparators(&menu);
    EXPECT_EQ(Describe(&menu), "A - B - S[- A - - B -]");
    RemoveExtraMenuSeparators(&menu);
    EXPECT_EQ(Describe(&menu), "A - B - S[A - B]");
}

TEST_F(WindowFunctionsTest, SubMenusHoldingCommandsAndSwitchedOffFeatures)
{
    QMenu menu;
    AddCommand(&menu, "Top", 10);
    QMenu file("File"), edit("Edit"), tools("Tools"), deep("Deep");
    AddCommand(&file, "Open", 20);
    AddCommand(&edit, "Copy", 30);
    AddCommand(&tools, "Options", 40);
    AddCommand(&deep, "Secret", 50);
    tools.addMenu(&deep);
    menu.addMenu(&file);
    menu.addMenu(&edit);
    menu.addMenu(&tools);

    int position = 7;
    EXPECT_EQ(FindMenuHoldingCommand(&menu, 50, &position), &deep);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(FindMenuHoldingCommand(&menu, 10, &position), &menu);
    EXPECT_EQ(position, -1);
    EXPECT_EQ(FindMenuHoldingCommand(&menu, 99, &position), nullptr);

    EXPECT_EQ(RemoveSubMenuHoldingCommand(&menu, 10), TRUE);
    EXPECT_EQ(Describe(&menu), "Top File[Open] Edit[Copy] Tools[Options Deep[Secret]]");
    EXPECT_EQ(RemoveSubMenuHoldingCommand(&menu, 30), FALSE);
    EXPECT_EQ(Describe(&menu), "Top File[Open] Tools[Options Deep[Secret]]");
    EXPECT_EQ(RemoveSubMenuHoldingCommand(&menu, 50), FALSE);
    EXPECT_EQ(Describe(&menu), "Top File[Open] Tools[Options]");
    EXPECT_EQ(RemoveSubMenuHoldingCommand(nullptr, 50), FALSE);

    // Feature 55 is off by default, feature 1 on.
    const FeatureMenuItem items[] = {{1, 1, 20}, {55, 2, 40}, {55, 9, 40}};
    RemoveDisabledFeatureMenuItems(&menu, items, 3);
    EXPECT_EQ(Describe(&menu), "Top File[Open] Tools[]");
}

TEST_F(WindowFunctionsTest, TreeWalkAndItemParameters)
{
    QTreeWidget tree;
    auto* a = new QTreeWidgetItem(&tree, QStringList{"a"});
    auto* a1 = new QTreeWidgetItem(a, QStringList{"a1"});
    auto* a1x = new QTreeWidgetItem(a1, QStringList{"a1x"});
    auto* a2 = new QTreeWidgetItem(a, QStringList{"a2"});
    auto* b = new QTreeWidgetItem(&tree, QStringList{"b"});
    auto* b1 = new QTreeWidgetItem(b, QStringList{"b1"});
    b1->setData(0, Qt::UserRole, qlonglong(4711));

    QStringList order;
    for (QTreeWidgetItem* item = a; item; item = GetNextTreeItem(&tree, item))
        order << item->text(0);
    EXPECT_EQ(order.join(' '), "a a1 a1x a2 b b1");
    EXPECT_EQ(GetNextTreeItem(&tree, b1), nullptr);
    EXPECT_EQ(GetNextTreeItem(&tree, a1x), a2);
    EXPECT_EQ(GetTreeItemParam(&tree, b1), LPARAM{4711});
    EXPECT_FALSE(GetTreeItemParam(&tree, nullptr).has_value());

    tree.setCurrentItem(a2);
    EXPECT_EQ(GetTreeTargetItem(&tree), a2);
    tree.setProperty("dropHighlightItem", QVariant::fromValue(static_cast<void*>(b)));
    EXPECT_EQ(GetTreeTargetItem(&tree), b);
}

TEST_F(WindowFunctionsTest, Rectangles)
{
    struct Case {
        RECT in;
        RECT normalized;
        RECT clipped; // to 0, 0, 100, 50
    };
    const Case cases[] = {
        {{10, 20, 30, 40}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {{30, 40, 10, 20}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {{-5, 60, 120, -10}, {-5, -10, 120, 60}, {0, 0, 100, 50}},
    };
    for (const Case& c : cases) {
        RECT result;
        NormalizeRect(&result, &c.in);
        EXPECT_EQ(result, c.normalized);
        RECT rect = c.in;
        NormalizeAndClipRect(&result, &rect, 0, 0, 100, 50);
        EXPECT_EQ(result, c.clipped);
        EXPECT_EQ(rect, c.clipped);
    }
}

TEST_F(WindowFunctionsTest, CentringStaysOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    QWidget owner;
    owner.setGeometry(screen.left() + 100, screen.top() + 100, 400, 300);
    owner.show();
    QDialog dialog(&owner);
    dialog.resize(100, 80);
    CenterWindowOnParent(&dialog, nullptr);
    const QPoint ownerCentre = owner.frameGeometry().center();
    EXPECT_NEAR(dialog.frameGeometry().center().x(), ownerCentre.x(), 2);
    EXPECT_NEAR(dialog.frameGeometry().center().y(), ownerCentre.y(), 2);

    // A minimised owner: the desktop is the reference.
    owner.showMinimized();
    CenterWindowOnParent(&dialog, nullptr);
    EXPECT_NEAR(dialog.frameGeometry().center().x(), screen.center().x(), 2);

    // Larger than the screen: pinned at 0, never negative.
    QDialog huge(&owner);
    huge.resize(screen.width() * 2, screen.height() * 2);
    CenterWindowOnParent(&huge, nullptr);
    EXPECT_EQ(huge.pos(), QPoint(0, 0));
}

TEST_F(WindowFunctionsTest, ClipboardAndSplitterBar)
{
    EXPECT_EQ(CopyTextToClipboard(u"Orquil"), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("Orquil"));
    EXPECT_EQ(CopyTextToClipboard(nullptr), 0);
    EXPECT_EQ(CopyTextToClipboard(u""), 0);

    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        DrawSplitterBar(&painter, RECT{0, 0, 20, 10}, POINT{10, 5}, 4, TRUE);
    }
    EXPECT_EQ(image.pixelColor(10, 5), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(8, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(7, 5), QColor(Qt::white));
    {
        QPainter painter(&image); // drawn twice it is gone again
        DrawSplitterBar(&painter, RECT{0, 0, 20, 10}, POINT{10, 5}, 4, TRUE);
    }
    EXPECT_EQ(image.pixelColor(10, 5), QColor(Qt::white));
}

TEST_F(WindowFunctionsTest, ListBoxItemUnderTheCursor)
{
    QListWidget list;
    list.setGeometry(200, 200, 120, 200);
    list.show();
    EXPECT_EQ(ListBoxItemFromCursor(&list), -1) << "an empty list";
    for (int i = 0; i < 3; ++i)
        list.addItem(QStringLiteral("item %1").arg(i));
    QCoreApplication::processEvents();
    auto at = [&](int item) { return list.viewport()->mapToGlobal(list.visualItemRect(list.item(item)).center()); };
    QCursor::setPos(at(1));
    EXPECT_EQ(ListBoxItemFromCursor(&list), 1);
    // Below the last item, inside the list.
    QCursor::setPos(list.viewport()->mapToGlobal(QPoint(10, list.viewport()->height() - 5)));
    EXPECT_EQ(ListBoxItemFromCursor(&list), -1);
    // Another window lying over the list's area hides the item under it.
    QWidget above(nullptr, Qt::Tool);
    above.setGeometry(QRect(at(0) - QPoint(20, 5), QSize(40, 10)));
    above.show();
    above.raise();
    QCoreApplication::processEvents();
    QCursor::setPos(at(0));
    EXPECT_EQ(ListBoxItemFromCursor(&list), -1);
}

TEST_F(WindowFunctionsTest, TheFocusedItemIsBroughtNearTheMiddle)
{
    QListWidget list;
    for (int i = 0; i < 60; ++i)
        list.addItem(QStringLiteral("item %1").arg(i));
    list.resize(120, list.sizeHintForRow(0) * 10 + 2 * list.frameWidth());
    list.show();
    QCoreApplication::processEvents();
    const int perPage = list.viewport()->height() / list.sizeHintForRow(0);
    auto visible = [&](int row) { return list.viewport()->rect().contains(list.visualItemRect(list.item(row))); };
    list.setCurrentRow(30);
    list.scrollToTop();
    EnsureListViewFocusVisible(&list);
    EXPECT_TRUE(visible(30));
    EXPECT_TRUE(visible(30 + perPage / 2)) << "the item half a page further is shown too";
    // Near the end the last item is the one made visible.
    list.setCurrentRow(58);
    list.scrollToTop();
    EnsureListViewFocusVisible(&list);
    EXPECT_TRUE(visible(58));
    EXPECT_TRUE(visible(59));
    // Without a focused item nothing moves.
    list.setCurrentRow(-1);
    list.scrollToTop();
    EnsureListViewFocusVisible(&list);
    EXPECT_TRUE(visible(0));
}

TEST_F(WindowFunctionsTest, TrackSplitterFollowsTheArrowKeysUntilEnter)
{
    QWidget parent;
    parent.resize(400, 200);
    QWidget splitter(&parent);
    splitter.setGeometry(100, 0, 4, 200); // vertical bar, centre x = 101
    parent.show();
    auto press = [](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
    };
    QTimer::singleShot(0, [&] {
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        press(Qt::Key_Left);
        press(Qt::Key_Return);
    });
    EXPECT_EQ(TrackSplitter(&parent, &splitter, 0, 300, nullptr, nullptr), 105);
}

TEST_F(WindowFunctionsTest, ScreensAndFolderPickerStart)
{
    InstallScreenDisplayProvider();
    const auto devices = orquil::display::EnumDisplayDevices();
    ASSERT_EQ(devices.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    EXPECT_TRUE(devices[0].stateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP);
    EXPECT_EQ(orquil::display::GetMonitorDeviceName(nullptr), devices[0].deviceName);
    EXPECT_FALSE(devices[0].deviceName.empty());
    int number = -1;
    char16_t name[64];
    EXPECT_EQ(GetDisplayMonitorInfo(nullptr, &number, name, 64), 1);
    EXPECT_EQ(number, 1);
    orquil::display::SetDisplayDeviceProvider(nullptr);

    ScopedTempDir temp;
    std::filesystem::create_directories(temp.path() / "Photos");
    const CString photos = CString::FromUtf8((temp.path() / "Photos").string());
    EXPECT_EQ(BrowseStartFolder(CString::FromUtf8((temp.path() / "Photos/2013/missing").string())), photos);
    EXPECT_EQ(BrowseStartFolder(photos + u"/"), photos);
    EXPECT_EQ(BrowseStartFolder(u"/"), CString(u"/"));
    EXPECT_TRUE(BrowseStartFolder(u"").IsEmpty());
}

} // namespace
