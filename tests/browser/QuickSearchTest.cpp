// The quick search box: the prompt until the first search, the history newest first without
// doubles, ten texts stored, and the three fixed items at the end of the list.

#include "BarsFrameSupport.h"
#include "browser/CQuickSearch.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>

#include <memory>

namespace orquil::test {
namespace {

class QuickSearchTest : public BarsUiTest {
protected:
    QuickSearchTest()
    {
        host.resize(400, 60);
        other = new QLineEdit(&host);
        other->setGeometry(0, 30, 100, 24);
        host.show();
        host.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    std::unique_ptr<CQuickSearch> MakeBox()
    {
        auto box = std::make_unique<CQuickSearch>(&frame);
        EXPECT_TRUE(box->Create(&host, 106));
        box->setGeometry(200, 3, 190, 24);
        return box;
    }
    std::vector<std::u16string> Stored()
    {
        auto ref = frame.GetOptions()->GetBrowserOptions();
        auto guard = ref.GetGuard();
        return guard.Lock()->SimpleSearchHistory;
    }
    void Search(CQuickSearch& box, const QString& text)
    {
        box.GetCombo().setFocus();
        box.GetCombo().lineEdit()->setText(text);
        QTest::keyClick(box.GetCombo().lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    /// Chooses an item in the dropped list.
    void Choose(CQuickSearch& box, int index)
    {
        box.OnDropDown();
        box.GetCombo().setCurrentIndex(index);
        box.OnSelEndOk();
    }
    static QStringList Texts(CQuickSearch& box)
    {
        QStringList texts;
        for (int i = 0; i < box.GetHistoryCount(); ++i)
            texts << box.GetCombo().itemText(i);
        return texts;
    }

    BarsRecordingFrame frame;
    QWidget host;
    QLineEdit* other = nullptr;
};

TEST_F(QuickSearchTest, FirstSearchDropsThePromptAndTextsMoveUp)
{
    auto box = MakeBox();
    EXPECT_EQ(box->IsPromptShown(), 1);
    EXPECT_EQ(box->GetCombo().currentText().toStdU16String(), box->GetPromptText());
    EXPECT_EQ(box->GetCombo().count(), 3);
    EXPECT_EQ(box->GetCombo().itemText(0), QString(32, u'_'));
    EXPECT_EQ(box->GetSelection(), -1);
    // A click empties the prompt.
    QTest::mouseClick(box->GetCombo().lineEdit(), Qt::LeftButton);
    EXPECT_TRUE(box->GetCombo().currentText().isEmpty());

    Search(*box, QStringLiteral("cats"));
    EXPECT_EQ(box->IsPromptShown(), 0);
    EXPECT_EQ(Texts(*box), QStringList{QStringLiteral("cats")});
    EXPECT_EQ(Stored(), std::vector<std::u16string>{u"cats"});
    EXPECT_EQ(frame.searches, std::vector<std::u16string>{u"cats"});
    EXPECT_EQ(box->GetSelection(), 0);

    Search(*box, QStringLiteral("dogs"));
    Search(*box, QStringLiteral("CATS"));
    EXPECT_EQ(Texts(*box), (QStringList{QStringLiteral("CATS"), QStringLiteral("dogs")}));
    EXPECT_EQ(Stored(), (std::vector<std::u16string>{u"CATS", u"dogs"}));

    // Picking an earlier text searches it again and moves it up.
    Choose(*box, 1);
    EXPECT_EQ(Texts(*box), (QStringList{QStringLiteral("dogs"), QStringLiteral("CATS")}));
    EXPECT_EQ(frame.searches.back(), u"dogs");

    // A second box of the frame reads the stored history.
    auto second = MakeBox();
    EXPECT_EQ(Texts(*second), (QStringList{QStringLiteral("dogs"), QStringLiteral("CATS")}));
    EXPECT_EQ(second->GetSelection(), 0);
}

TEST_F(QuickSearchTest, TwelveSearchesShowTwelveAndStoreTheNewestTen)
{
    auto box = MakeBox();
    for (int i = 1; i <= 12; ++i)
        Search(*box, QStringLiteral("text %1").arg(i));
    EXPECT_EQ(box->GetHistoryCount(), 12);
    const std::vector<std::u16string> stored = Stored();
    ASSERT_EQ(stored.size(), 10u);
    EXPECT_EQ(stored.front(), u"text 12");
    EXPECT_EQ(stored.back(), u"text 3");

    // A text equal to a command item's is a search text like any other: the commands stay.
    const QString clearText = box->GetCombo().itemText(box->GetCombo().count() - 1);
    Search(*box, clearText);
    EXPECT_EQ(box->GetCombo().count(), 13 + 3);
    EXPECT_EQ(box->GetCombo().itemText(box->GetCombo().count() - 1), clearText);
}

TEST_F(QuickSearchTest, FixedItemsActAsCommands)
{
    auto box = MakeBox();
    Search(*box, QStringLiteral("one"));
    Search(*box, QStringLiteral("two"));
    const std::size_t searches = frame.searches.size();

    // The separator only deselects.
    Choose(*box, 2);
    EXPECT_EQ(box->GetCombo().currentIndex(), -1);
    EXPECT_EQ(box->GetHistoryCount(), 2);
    EXPECT_EQ(frame.searches.size(), searches);

    // The options item opens the quick search page and selects the newest text again.
    Choose(*box, 3);
    EXPECT_EQ(frame.pages, std::vector<UINT>{10543});
    EXPECT_EQ(box->GetCombo().currentIndex(), 0);

    // The clear item empties the stored history at once; the prompt returns when the focus leaves.
    Choose(*box, 4);
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(box->IsPromptShown(), 1);
    EXPECT_EQ(box->GetHistoryCount(), 0);
    EXPECT_NE(box->GetCombo().currentText().toStdU16String(), box->GetPromptText());
    other->setFocus();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return box->GetCombo().currentText().toStdU16String() == box->GetPromptText(); }, 3000));
    EXPECT_EQ(frame.searches.size(), searches);
}

TEST_F(QuickSearchTest, EnterOnAnEmptyEditOnlyMovesTheFocus)
{
    auto box = MakeBox();
    Search(*box, QString());
    EXPECT_TRUE(frame.searches.empty());
    EXPECT_EQ(box->GetHistoryCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.window.focusTimerTicks == 1; }, 3000));
    // The prompt standing in the edit is not searched for either.
    box->SelectOrPrompt(-1);
    box->GetCombo().setFocus();
    QTest::keyClick(box->GetCombo().lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.searches.empty());

    // Keys stay in the box: the frame's shortcuts never act, Tab cycles the panes, F4 and Esc
    // open and close the list.
    int frameShortcuts = 0;
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), &host);
    QObject::connect(refresh, &QShortcut::activated, [&] { ++frameShortcuts; });
    QTest::keyClick(box->GetCombo().lineEdit(), Qt::Key_F5);
    EXPECT_EQ(frameShortcuts, 0);
    QTest::keyClick(box->GetCombo().lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(frame.cycles, std::vector<bool>{true});
    QTest::keyClick(box->GetCombo().lineEdit(), Qt::Key_F4);
    EXPECT_TRUE(box->IsDroppedDown());
    box->Revert();
    EXPECT_FALSE(box->IsDroppedDown());
}

TEST_F(QuickSearchTest, StateRoundTrips)
{
    auto box = MakeBox();
    QuickSearchState empty;
    box->GetState(empty);
    EXPECT_TRUE(empty.texts.empty());
    EXPECT_EQ(empty.selected, -1);
    Search(*box, QStringLiteral("a"));
    Search(*box, QStringLiteral("b"));
    QuickSearchState state;
    box->GetState(state);
    EXPECT_EQ(state.texts, (std::vector<std::u16string>{u"b", u"a"}));
    EXPECT_EQ(state.selected, 0);
    box->RestoreState(empty);
    EXPECT_EQ(box->GetHistoryCount(), 0);
    EXPECT_EQ(box->GetCombo().currentText().toStdU16String(), box->GetPromptText());
    box->RestoreState(state);
    EXPECT_EQ(Texts(*box), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(box->GetSelection(), 0);
    EXPECT_EQ(box->GetCombo().count(), 5);
}

} // namespace
} // namespace orquil::test
