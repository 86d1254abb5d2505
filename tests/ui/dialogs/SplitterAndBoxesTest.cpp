// The splitter's proportions and bar dragging, the item resizer, the quiet message box, the label
// ellipsis and the waiting dialog with its worker.

#include "DialogTestSupport.h"

#include "ui/dialogs/CDlgItemResizer.h"
#include "ui/dialogs/CIndefiniteProgressDialog.h"
#include "ui/dialogs/CNoBeepMessageBox.h"
#include "ui/dialogs/CSimpleSplitter.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/taskpane/CEZSnakeCtrl.h"

#include "core/ui/DialogTemplates.h"
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <array>
#include <atomic>
#include <thread>

using namespace orquil::test;
using orquil::ui::FindDialogControl;

namespace {

// The parent is 204 pixels wide so that two panes and one 4-pixel bar leave a round 200 to share;
// most expected numbers below rest on that.
class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(204, 100);
        parent.show(); // a hidden window hears of a resize only when shown
    }

    // GetProportions takes a bare pointer with no length, so this helper is for splitters of three
    // panes; the tests with two panes pass their own arrays.
    std::array<std::int32_t, 3> Proportions(const CSimpleSplitter& splitter)
    {
        std::array<std::int32_t, 3> values{};
        splitter.GetProportions(values.data());
        return values;
    }

    // Members are built in the order they are declared and before SetUp runs. This one must stay
    // above the widget, because a QWidget cannot be made before the application object exists.
    bool appReady = (DialogsApp(), true);
    QWidget parent;
};

TEST_F(SplitterTest, PanesShareTheSpaceInThirtySecondThousandths)
{
    CSimpleSplitter splitter(3, 1, 0, 4);
    // The shares add up to exactly 32768. A third is 10922.67, so two panes round up to 10923 and
    // the last takes the 10922 that is left.
    EXPECT_EQ(Proportions(splitter), (std::array<std::int32_t, 3>{10923, 10923, 10922}));

    CSimpleSplitter two(2, 1, 10, 4);
    ASSERT_TRUE(two.Create(&parent, 100));
    QWidget left, right;
    two.SetPane(0, &left);
    two.SetPane(1, &right);
    // Of 204 pixels the bar takes 4, and each pane gets half of the remaining 200. The right pane
    // starts after the bar, at 100 + 4.
    EXPECT_EQ(left.geometry(), QRect(0, 0, 100, 100));
    EXPECT_EQ(right.geometry(), QRect(104, 0, 100, 100));

    // Any weights will do, as only their ratio counts: 1 of 4 parts of 200 pixels is 50, and 3
    // parts are 150. They are kept scaled to 32768, as 8192 and 24576, which is what the later
    // read-back expects.
    const std::int32_t quarter[] = {1, 3};
    two.SetProportions(quarter);
    EXPECT_EQ(left.geometry(), QRect(0, 0, 50, 100));
    EXPECT_EQ(right.geometry(), QRect(54, 0, 150, 100));

    // Shares that add up to nothing leave the panes as they were.
    const std::int32_t none[] = {0, 0};
    two.SetProportions(none);
    std::int32_t kept[2];
    two.GetProportions(kept);
    EXPECT_EQ(kept[0], 8192);
    EXPECT_EQ(kept[1], 24576);

    // With 0 as the second argument the panes lie one above the other: 100 - 4 = 96 pixels of
    // height give 48 each, and the lower one starts at 48 + 4 = 52.
    CSimpleSplitter stacked(2, 0, 10, 4);
    ASSERT_TRUE(stacked.Create(&parent, 101));
    QWidget top, bottom;
    stacked.SetPane(0, &top);
    stacked.SetPane(1, &bottom);
    EXPECT_EQ(top.geometry(), QRect(0, 0, 204, 48));
    EXPECT_EQ(bottom.geometry(), QRect(0, 52, 204, 48));
}

TEST_F(SplitterTest, WhenNotEveryPaneFitsTheFirstOnesGetTheMinimum)
{
    // Two bars leave 58 - 8 = 50 pixels where three minimums need 60. The first two panes get
    // their full 20 and the last one the 10 left over.
    parent.resize(58, 40);
    CSimpleSplitter splitter(3, 1, 20, 4);
    ASSERT_TRUE(splitter.Create(&parent, 100));
    QWidget panes[3];
    for (int i = 0; i < 3; ++i)
        splitter.SetPane(i, &panes[i]);
    EXPECT_EQ(panes[0].width(), 20);
    EXPECT_EQ(panes[1].width(), 20);
    EXPECT_EQ(panes[2].width(), 10);
    // The shares follow the real widths, not the equal ones from the start: 20 of 50 is 13107 and
    // 10 of 50 is 6554, again 32768 in all.
    EXPECT_EQ(Proportions(splitter), (std::array<std::int32_t, 3>{13107, 13107, 6554}));

    // Widened again, a pane below the minimum grows back to it and the others share the rest.
    splitter.resize(304, 40);
    EXPECT_GE(panes[2].width(), 20);
    // The two bars take 8 pixels and the panes must fill all the rest, so rounding may not lose or
    // add a pixel.
    EXPECT_EQ(panes[0].width() + panes[1].width() + panes[2].width(), 304 - 8);
}

TEST_F(SplitterTest, ADraggedBarStopsAtTheMinimumOfEitherNeighbour)
{
    CSimpleSplitter splitter(2, 1, 30, 4);
    ASSERT_TRUE(splitter.Create(&parent, 100));
    QWidget left, right;
    splitter.SetPane(0, &left);
    splitter.SetPane(1, &right);

    struct Case {
        int to;
        int tracker;
        std::int32_t first, second;
        int leftWidth;
    };
    // Dragged to 5, the left pane stops at 30 and the tracker at 34, the far edge of the bar.
    // Dragged to 300, past the splitter's edge, the tracker stops at 174, leaving 204 - 174 = 30
    // for the right pane. The shares follow: 30 of 200 is 4915 of 32768, and 170 of 200 is 27853.
    for (const Case c : {Case{5, 34, 4915, 27853, 30}, Case{300, 174, 27853, 4915, 170}}) {
        // The bar covers 100 to 103 while the panes are equal, so a press at 102 takes hold of it.
        // This is why each round must end with the shares set back to half.
        QTest::mousePress(&splitter, Qt::LeftButton, {}, QPoint(102, 50));
        EXPECT_TRUE(splitter.IsDragging());
        QTest::mouseMove(&splitter, QPoint(c.to, 50));
        EXPECT_EQ(splitter.GetTrackerPosition(), c.tracker);
        QTest::mouseRelease(&splitter, Qt::LeftButton, {}, QPoint(c.to, 50));
        EXPECT_FALSE(splitter.IsDragging());
        std::int32_t values[2];
        splitter.GetProportions(values);
        EXPECT_EQ(values[0], c.first) << c.to;
        EXPECT_EQ(values[1], c.second) << c.to;
        EXPECT_EQ(left.width(), c.leftWidth);
        EXPECT_GE(right.width(), 30);
        // Put the bar back in the middle for the next case.
        const std::int32_t half[] = {1, 1};
        splitter.SetProportions(half);
    }
}

TEST_F(SplitterTest, BarsPaintInTheButtonFaceOfTheColourScheme)
{
    // A dark scheme and the light default: the bar takes whichever face the windows are given.
    for (const QColor face : {QColor(0x2D, 0x2D, 0x2D), QColor(0xF0, 0xF0, 0xF0)}) {
        // Only the button colour is changed, and on the parent: the splitter made below inherits
        // it as a child widget.
        QPalette colours = parent.palette();
        colours.setColor(QPalette::Button, face);
        parent.setPalette(colours);
        CSimpleSplitter splitter(2, 1, 10, 4);
        ASSERT_TRUE(splitter.Create(&parent, 100));
        QWidget left, right;
        splitter.SetPane(0, &left);
        splitter.SetPane(1, &right);
        // The pixel looked up in this picture matches the widget's own coordinates only at a
        // device pixel ratio of 1.
        const QImage shot = splitter.grab().toImage();
        // The bar lies between the 100-pixel panes.
        EXPECT_EQ(shot.pixelColor(101, 50), face) << face.name().toStdString();
    }
}

TEST_F(SplitterTest, ADragWithoutFreeSpaceLeavesTheProportions)
{
    // The bar alone fills the 4 pixels, so there is no free space to turn a bar position into
    // shares. The drag must then change nothing, and not divide by zero.
    parent.resize(4, 20);
    CSimpleSplitter splitter(2, 1, 10, 4);
    ASSERT_TRUE(splitter.Create(&parent, 100));
    std::int32_t before[2], after[2];
    splitter.GetProportions(before);
    QTest::mousePress(&splitter, Qt::LeftButton, {}, QPoint(2, 5));
    QTest::mouseMove(&splitter, QPoint(1, 5));
    QTest::mouseRelease(&splitter, Qt::LeftButton, {}, QPoint(1, 5));
    splitter.GetProportions(after);
    EXPECT_EQ(before[0], after[0]);
    EXPECT_EQ(before[1], after[1]);
}

TEST(DlgItemResizer, AnchorsFollowTheDialogsNewSize)
{
    DialogsApp();
    QWidget dialog;
    dialog.resize(300, 200);
    // The children are declared after the dialog and so destroyed before it; otherwise the dialog
    // would try to delete objects that live on the stack.
    QWidget corner(&dialog), stretched(&dialog), fragile(&dialog), fixed(&dialog);
    corner.setGeometry(200, 150, 80, 30);
    stretched.setGeometry(10, 10, 280, 100);
    fragile.setGeometry(250, 10, 40, 20);
    fixed.setGeometry(20, 160, 50, 20);
    CDlgItemResizer resizer;
    // Items are added once the dialog and the controls have their starting geometry, because the
    // results below are measured from the 300 x 200 layout.
    resizer.AddItem(&corner, CDlgItemResizer::kFollowRight | CDlgItemResizer::kFollowBottom);
    resizer.AddItem(&stretched, 1 | 2 | 4 | 8);
    resizer.AddItem(&fragile, CDlgItemResizer::kKeepLeft | CDlgItemResizer::kHideWhenClipped);
    resizer.AddItem(&fixed, 0); // nothing recorded

    dialog.resize(360, 260);
    resizer.Resize(&dialog);
    // The dialog grew by 60 both ways: the corner item moves by 60 and keeps its size, while the
    // stretched one keeps its place and grows from 280 x 100 to 340 x 160.
    EXPECT_EQ(corner.geometry(), QRect(260, 210, 80, 30));
    EXPECT_EQ(stretched.geometry(), QRect(10, 10, 340, 160));
    EXPECT_EQ(fixed.geometry(), QRect(20, 160, 50, 20));
    EXPECT_FALSE(fragile.isHidden());

    dialog.resize(270, 200);
    resizer.Resize(&dialog);
    // The item's right edge is at 250 + 40 = 290, beyond the new width of 270. isHidden() is asked
    // because the dialog is never shown, so isVisible() would be false for every control.
    EXPECT_TRUE(fragile.isHidden());
    // The move is counted from the first layout and not from the last one: 200 - 30 = 170.
    EXPECT_EQ(corner.geometry(), QRect(170, 150, 80, 30));

    dialog.resize(300, 200);
    resizer.Resize(&dialog);
    EXPECT_FALSE(fragile.isHidden());
    EXPECT_EQ(fragile.geometry(), QRect(250, 10, 40, 20));
}

class QuietBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DialogsApp();
        ASSERT_TRUE(LoadEnglishBundle());
        orquil::dialogs::SetBeepHookForTest([this] { ++beeps; });
    }
    void TearDown() override
    {
        orquil::dialogs::SetBeepHookForTest({});
        orquil::lang::UnloadBundle();
    }
    int beeps = 0;
};

TEST_F(QuietBoxTest, TheModeDecidesTheButtonsAndNothingBeeps)
{
    struct Case {
        int mode;
        bool ok;
        bool cancel;
    };
    // A mode outside 0 to 2, here -5, gives both buttons. Each case expects at least one button,
    // so flags left at false by an action that never ran would fail.
    for (const Case c : {Case{0, true, false}, Case{1, false, true}, Case{2, true, true}, Case{-5, true, true}}) {
        ModalScript script;
        bool okShown = false, cancelShown = false;
        QString text, title;
        script.Then([&](QDialog* dialog) {
            okShown = !FindDialogControl(dialog, IDOK)->isHidden();
            cancelShown = !FindDialogControl(dialog, IDCANCEL)->isHidden();
            text = orquil::dialogs::ControlText(FindDialogControl(dialog, CNoBeepMessageBox::kTextId));
            title = dialog->windowTitle();
            dialog->reject();
        });
        ShowNoBeepMessage(nullptr, u"Nothing to print.", u"Print", 32516, c.mode);
        EXPECT_EQ(script.Shown(), 1);
        EXPECT_EQ(okShown, c.ok) << c.mode;
        EXPECT_EQ(cancelShown, c.cancel) << c.mode;
        EXPECT_EQ(text, QStringLiteral("Nothing to print."));
        EXPECT_EQ(title, QStringLiteral("Print"));
    }
    EXPECT_EQ(beeps, 0);
}

TEST(WindowTextEllipsis, ShortensOnlyWhatDoesNotFit)
{
    DialogsApp();
    QLabel label;
    const QFontMetrics metrics(label.font());
    // The width is measured in the label's own font, with 4 pixels to spare, so the first text
    // just fits and must stay whole.
    label.resize(metrics.horizontalAdvance(QStringLiteral("Holiday pictures")) + 4, 20);
    SetWindowTextEllipsis(&label, u"Holiday pictures");
    EXPECT_EQ(label.text(), QStringLiteral("Holiday pictures"));

    SetWindowTextEllipsis(&label, u"Holiday pictures from the summer of the long drought");
    EXPECT_TRUE(label.text().endsWith(QStringLiteral("...")));
    EXPECT_TRUE(label.text().startsWith(QStringLiteral("Holiday")));
    EXPECT_LE(metrics.horizontalAdvance(label.text()), label.width());

    // Not even the dots fit into 2 pixels. The first letter and the dots are kept all the same, so
    // here the text may be wider than the label; an empty text gets no dots.
    label.resize(2, 20);
    SetWindowTextEllipsis(&label, u"Holiday pictures");
    EXPECT_EQ(label.text(), QStringLiteral("H..."));
    SetWindowTextEllipsis(&label, u"");
    EXPECT_EQ(label.text(), QString());
}

TEST_F(QuietBoxTest, TheWaitingDialogEndsAfterTheWorkerAndCancelStopsTheWorker)
{
    {
        CIndefiniteProgressDialog progress(u"Please wait", u"Reading the catalogue", nullptr, TRUE);
        CThreadStore::QuitThreadPtr token = progress.GetQuitToken();
        std::atomic<bool> release{false};
        // The worker waits for the dialog's action before it raises the token, so the dialog
        // cannot end before it has been looked at.
        std::thread worker([token, &release] {
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            token->SetQuit(1);
        });
        ModalScript script;
        bool cancelHidden = false;
        bool moved = false;
        script.Then([&](QDialog* dialog) {
            cancelHidden = FindDialogControl(dialog, IDCANCEL)->isHidden();
            EXPECT_EQ(orquil::dialogs::ControlText(FindDialogControl(dialog, CIndefiniteProgressDialog::kMessageId)),
                      QStringLiteral("Reading the catalogue"));
            auto* snake = progress.GetSnake();
            ASSERT_NE(snake, nullptr);
            EXPECT_EQ(snake->GetMax(), 150);
            EXPECT_EQ(snake->GetSnakeSize(), 40);
            EXPECT_EQ(snake->GetBkColor(), RGB(192, 192, 192));
            EXPECT_EQ(snake->GetHeadColor(), RGB(10, 10, 10));
            const int before = snake->GetPos();
            // qWaitFor keeps handling events, so the animation can go on while the action waits.
            // The result is stored and not asserted here, so that even after a timeout the worker
            // is released and the dialog can end.
            moved = QTest::qWaitFor([&] { return snake->GetPos() != before; }, 30000);
            release = true;
        });
        // The result is 0 when the worker's end closes the dialog, as against IDCANCEL when the
        // user does.
        EXPECT_EQ(progress.DoModal(), 0);
        // The worker uses a local flag by reference, so it has to be joined before the block ends;
        // destroying a thread that was not joined would also end the program.
        worker.join();
        EXPECT_TRUE(cancelHidden);
        EXPECT_TRUE(moved);
    }
    {
        CIndefiniteProgressDialog progress(u"Please wait", u"Copying", nullptr, FALSE);
        CThreadStore::QuitThreadPtr token = progress.GetQuitToken();
        std::atomic<int> rounds{0};
        // This worker never finishes by itself: it asks the token about once a millisecond, and
        // only a quit request ends its loop.
        std::thread worker([token, &rounds] {
            while (!token->IsQuitRequested()) {
                ++rounds;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        ModalScript script;
        script.Then([](QDialog* dialog) { qobject_cast<QPushButton*>(FindDialogControl(dialog, IDCANCEL))->click(); });
        EXPECT_EQ(progress.DoModal(), IDCANCEL);
        worker.join(); // returns only because Cancel raised the token
        EXPECT_NE(token->IsQuitRequested(), 0u);
    }
}

} // namespace
