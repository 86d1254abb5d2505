// The online folder tree's pane: the styled scroll bars that stand in for the tree's own.

#include "online/filelist/bars/COnlineFolderTreeBar.h"
#include "online/filelist/bars/COnlineFolderTreeCtrl.h"
#include "online/model/OnlineDragFormat.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "tests/online/model/FakeOnlineModel.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "ui/ColorSchemes.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

namespace online_tree_bar_test {

using online_test::FakeOnlineModel;
using orquil::test::PumpUntil;

class OnlineTreeBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        if (!orquil::lang::IsBundleLoaded()) {
            ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        }
        bar = std::make_unique<COnlineFolderTreeBar>(nullptr, &model, nullptr, nullptr);
        ASSERT_TRUE(bar->Create(nullptr));
        ASSERT_TRUE(bar->IsInitialised());
        bar->resize(220, 260);
        bar->show();
        QCoreApplication::processEvents();
        tree = bar->GetTree();
    }
    void TearDown() override
    {
        orquil::window::HoldTimers(false);
        model.JoinWorkers();
    }

    /// Lists folders below the root, announced from a worker thread, and waits for them.
    void ListRoot(const std::vector<std::u16string>& names)
    {
        std::vector<OnlineNodePtr> nodes;
        for (const std::u16string& name : names)
            nodes.push_back(model.AddFolder(model.GetDataTree().GetRoot(), name));
        tree->Expand(tree->GetRootItem(), TVE_EXPAND);
        const OnlineNodePtr root = model.GetDataTree().GetRoot();
        model.FromWorker(
            [root, nodes](COnlineChangeNotifier& notifier) { notifier.NotifyChildrenAdded(root, nodes, 1, 0); });
        model.JoinWorkers();
        const OnlineNodePtr last = nodes.back();
        ASSERT_TRUE(PumpUntil([&] { return tree->GetItemForDataNode(last) != nullptr; }));
        QCoreApplication::processEvents();
    }

    FakeOnlineModel model;
    std::unique_ptr<COnlineFolderTreeBar> bar;
    COnlineFolderTreeCtrl* tree = nullptr;
};

TEST_F(OnlineTreeBar, ASmallTreeFillsThePane)
{
    ListRoot({u"One", u"Two"});
    EXPECT_FALSE(bar->GetVerticalBar()->isVisible());
    EXPECT_FALSE(bar->GetHorizontalBar()->isVisible());
    EXPECT_EQ(tree->geometry(), bar->GetBody()->rect());
    EXPECT_TRUE(bar->GetCornerRect().isEmpty());
    // The tree's own bars never show.
    EXPECT_FALSE(tree->GetView()->verticalScrollBar()->isVisible());
}

TEST_F(OnlineTreeBar, AnOverflowingTreeGetsTheStyledBarThatScrollsItLive)
{
    std::vector<std::u16string> names;
    for (int i = 1; i <= 60; ++i)
        names.push_back(u"Folder " + QString::number(i).toStdU16String());
    ListRoot(names);
    QScrollBar* kit = bar->GetVerticalBar();
    QScrollBar* own = tree->GetView()->verticalScrollBar();
    ASSERT_TRUE(PumpUntil([&] { return kit->isVisible(); }));
    EXPECT_FALSE(own->isVisible());
    EXPECT_EQ(kit->maximum(), own->maximum());
    EXPECT_EQ(kit->geometry().right(), bar->GetBody()->rect().right());
    EXPECT_EQ(tree->width(), bar->GetBody()->width() - kit->width());

    // Dragging the thumb moves the tree at once; scrolling the tree moves the thumb.
    kit->setSliderDown(true);
    kit->setSliderPosition(kit->maximum() / 2);
    EXPECT_EQ(own->value(), kit->maximum() / 2);
    kit->setSliderDown(false);
    own->setValue(own->maximum());
    EXPECT_EQ(kit->value(), own->maximum());
    kit->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(own->value(), 0);
}

TEST_F(OnlineTreeBar, ADragRestingAtTheBottomEdgeScrollsTheTree)
{
    std::vector<std::u16string> names;
    for (int i = 1; i <= 60; ++i)
        names.push_back(u"Folder " + QString::number(i).toStdU16String());
    ListRoot(names);
    orquil::window::HoldTimers(true);
    QScrollBar* own = tree->GetView()->verticalScrollBar();
    ASSERT_GT(own->maximum(), 0);
    QMimeData data;
    SetOnlineItems(data, {{u"//orquil-online-root/Folder 1", true}});
    const int bottom = tree->GetViewport()->height() - 5;
    tree->DragEnter(data, MK_LBUTTON, POINT{50, 40});
    EXPECT_FALSE(tree->IsDropScrolling());
    tree->DragOver(data, MK_LBUTTON, POINT{50, bottom});
    ASSERT_TRUE(tree->IsDropScrolling());
    EXPECT_EQ(orquil::window::GetTimerPeriod(tree->GetSafeHwnd(), COnlineFolderTreeCtrl::kTimerDropScroll), 300u);
    const int before = own->value();
    ASSERT_TRUE(orquil::window::FireTimer(tree->GetSafeHwnd(), COnlineFolderTreeCtrl::kTimerDropScroll));
    ASSERT_TRUE(orquil::window::FireTimer(tree->GetSafeHwnd(), COnlineFolderTreeCtrl::kTimerDropScroll));
    EXPECT_EQ(own->value(), before + 2);
    // The styled bar follows.
    EXPECT_EQ(bar->GetVerticalBar()->value(), own->value());
    tree->DragLeave();
    EXPECT_FALSE(tree->IsDropScrolling());
    EXPECT_EQ(orquil::window::GetTimerPeriod(tree->GetSafeHwnd(), COnlineFolderTreeCtrl::kTimerDropScroll), 0u);
    orquil::window::HoldTimers(false);
}

TEST_F(OnlineTreeBar, TheCornerBetweenBothBarsTakesTheTreeBackground)
{
    std::vector<std::u16string> names;
    for (int i = 1; i <= 40; ++i)
        names.push_back(u"A rather long folder name that does not fit into the pane " +
                        QString::number(i).toStdU16String());
    ListRoot(names);
    ASSERT_TRUE(PumpUntil([&] { return bar->GetVerticalBar()->isVisible() && bar->GetHorizontalBar()->isVisible(); }));
    const QRect corner = bar->GetCornerRect();
    ASSERT_FALSE(corner.isEmpty());
    EXPECT_EQ(corner.bottomRight(), bar->GetBody()->rect().bottomRight());
    const QImage shot = bar->GetBody()->grab().toImage();
    const COLORREF expected = GetSchemeColor(22);
    const QColor pixel = shot.pixelColor(corner.center() * shot.devicePixelRatio());
    EXPECT_EQ(pixel, QColor(GetRValue(expected), GetGValue(expected), GetBValue(expected)));
}

} // namespace online_tree_bar_test
