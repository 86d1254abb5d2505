// The choice button: enabling by its choices, the check list pop-up, its placement and closing.

#include "ButtonTestSupport.h"

#include "ui/buttons/CChoiceWindowBtn.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QScreen>
#include <QTest>

#include <stdexcept>

namespace {

// Each test gets a fresh parent and a button that has no window yet; tests that need one call
// Create themselves. The application has to come first in SetUp, since both objects are widgets.
class ChoiceWindowBtnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::ButtonsApp();
        parent = std::make_unique<orquil::test::CRecordingParent>(RGB(0, 0, 0), RGB(240, 240, 240));
        button = new CChoiceWindowBtn(parent.get());
    }

    std::unique_ptr<orquil::test::CRecordingParent> parent;
    CChoiceWindowBtn* button = nullptr;
};

TEST_F(ChoiceWindowBtnTest, IsEnabledExactlyWhileItHasChoices)
{
    ASSERT_TRUE(button->Create(u"", RECT{10, 10, 40, 34}, parent.get(), 500));
    EXPECT_FALSE(button->isEnabled());
    button->AddChoice(u"File names", 1);
    EXPECT_TRUE(button->isEnabled());
    button->AddChoice(u"Captions", 0);
    // Removing index 0 moves "Captions" down to 0, so the same call below removes the last choice.
    button->RemoveChoice(0);
    EXPECT_TRUE(button->isEnabled());
    button->RemoveChoice(0);
    EXPECT_FALSE(button->isEnabled());

    // With m_autoEnable at 0 the enabled state belongs to the caller: emptying the choices no
    // longer disables the button.
    button->m_autoEnable = 0;
    button->setEnabled(true);
    button->AddChoice(u"Keywords", 0);
    button->RemoveAllChoices();
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(ChoiceWindowBtnTest, IndexesOutsideTheChoicesAreRefused)
{
    button->AddChoice(u"File names", 1);
    // One choice makes 0 the only valid index, so 1 is the first refused one. The count and value
    // checked at the end show that the refused calls changed nothing.
    EXPECT_THROW(button->RemoveChoice(1), std::invalid_argument);
    EXPECT_THROW(button->RemoveChoice(-1), std::invalid_argument);
    EXPECT_THROW(button->SetChoiceValue(3, 1), std::invalid_argument);
    EXPECT_THROW(button->GetChoiceValue(1), std::invalid_argument);
    EXPECT_EQ(button->GetChoiceValue(0), 1);
    EXPECT_EQ(button->GetChoiceCount(), 1);
}

TEST_F(ChoiceWindowBtnTest, ClosingKeepsTheTicksWhicheverWayItCloses)
{
    ASSERT_TRUE(button->Create(u"", RECT{10, 10, 40, 34}, parent.get(), 500));
    button->AddChoice(u"File names", 1);
    button->AddChoice(u"Captions", 0);
    button->AddChoice(u"Keywords", 0);
    parent->show();
    const struct {
        const char* name;
        int key; // 0: a click outside
    } cases[] = {{"Escape", Qt::Key_Escape}, {"Enter", Qt::Key_Return}, {"click outside", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round left this choice ticked. Without clearing it, the last check would
        // pass even if closing stored nothing.
        button->SetChoiceValue(1, 0);
        QTest::mouseClick(button, Qt::LeftButton);
        CChoiceWindow* popup = button->GetChoiceWindow();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(popup->isVisible());
        QListWidget* list = button->GetChoiceList();
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
        // The tick is set in the list only; the button's own value has to follow from the closing.
        list->item(1)->setCheckState(Qt::Checked);
        // A click inside the list keeps the pop-up open.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
        EXPECT_TRUE(popup->isVisible());
        // Key 0 stands for the outside click, which is played by closing the pop-up directly.
        if (c.key)
            QTest::keyClick(list, static_cast<Qt::Key>(c.key));
        else
            popup->close();
        orquil::test::Drain();
        EXPECT_FALSE(popup->isVisible());
        EXPECT_EQ(button->GetChoiceValue(1), 1);
    }
}

TEST_F(ChoiceWindowBtnTest, PopUpOpensBelowOrBesideInsideTheWorkArea)
{
    const QRect work = parent->screen()->availableGeometry();
    // QRect::right() is the last column inside, so with right() at 799 the parent covers 700 to
    // 799 and ends flush with the work area. The button then starts at 760 and is 40 wide, which
    // leaves no room beside it.
    parent->setGeometry(work.right() - 99, work.top() + 40, 100, 100);
    ASSERT_TRUE(button->Create(u"", RECT{60, 0, 100, 24}, parent.get(), 500));
    button->AddChoice(u"A rather long choice text", 1);
    parent->show();
    orquil::test::Drain();
    const QPoint buttonTopLeft = button->mapToGlobal(QPoint(0, 0));

    button->OpenChoiceWindow();
    CChoiceWindow* popup = button->GetChoiceWindow();
    EXPECT_EQ(popup->pos(), QPoint(buttonTopLeft.x(), buttonTopLeft.y() + button->height()));
    EXPECT_GE(popup->width(), button->width());
    // The longest choice is shown whole: the list is as wide as its delegate asks for the widest item.
    QListWidget* list = button->GetChoiceList();
    EXPECT_EQ(list->geometry(), popup->contentsRect());
    EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));
    popup->Close();

    // Beside the button the pop-up would start past the work area, so it is pushed left until its
    // last column is the last one of the work area, overlapping the button but keeping its top.
    button->m_openBeside = 1;
    button->OpenChoiceWindow();
    EXPECT_EQ(popup->geometry().right(), work.right());
    EXPECT_LT(popup->x(), buttonTopLeft.x() + button->width());
    EXPECT_EQ(popup->y(), buttonTopLeft.y());
    popup->Close();
}

} // namespace
