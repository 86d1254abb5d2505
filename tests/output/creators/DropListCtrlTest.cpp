/*
 * Sends key and mouse events to a list control with a check column and verifies that row records,
 * check images and cell texts stay in step. The fixture owns the records and the control reaches
 * them through a table of pointers, so a test reads the outcome straight from the records. There
 * are six list rows but only five records, which lets the tests show that a row without a record
 * is left alone.
 */
#include "output/creators/CDropListCtrl.h"

#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

#include <gtest/gtest.h>

namespace drop_list_test {

using orquil::creators::CDropListCtrl;
using orquil::creators::DropListRow;

class DropList : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Suite set-up runs before the first fixture object is built. That matters because m_list
        // is a widget, and Qt needs the application object to exist first.
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }
    void SetUp() override
    {
        m_list.setColumnCount(4);
        QPixmap clear(12, 12), set(12, 12);
        clear.fill(Qt::white);
        set.fill(Qt::black);
        m_list.SetCheckImages(QIcon(clear), QIcon(set));
        // The vector gets its final size before addresses are taken below; growing it afterwards
        // could move the records and leave m_rows dangling.
        m_records.resize(5);
        for (int i = 0; i < 6; ++i) // one list row more than the table holds
            m_list.addTopLevelItem(new QTreeWidgetItem(QStringList{"folder", "size", "", "No"}));
        for (std::size_t i = 0; i < m_records.size(); ++i)
            m_rows.push_back(&m_records[i]);
        m_list.SetRowTable(&m_rows);
        for (int i = 0; i < 5; ++i)
            m_list.ShowCheck(i);
        m_list.resize(400, 200);
        // Press takes its position from visualRect, so the list needs a size and a processed
        // layout before any click is sent.
        m_list.show();
        m_list.setFocus();
        QApplication::processEvents();
    }
    std::vector<int> Flags() const
    {
        std::vector<int> flags;
        for (const DropListRow& record : m_records)
            flags.push_back(record.column2Flag);
        return flags;
    }
    void Press(int row, int column, bool release = true)
    {
        // visualRect answers in viewport coordinates, hence the events go to the viewport and not
        // to the list itself.
        const QRect cell = m_list.visualRect(m_list.model()->index(row, column));
        QMouseEvent press(QEvent::MouseButtonPress, cell.center(), m_list.viewport()->mapToGlobal(cell.center()),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_list.viewport(), &press);
        if (!release)
            return;
        QMouseEvent up(QEvent::MouseButtonRelease, cell.center(), m_list.viewport()->mapToGlobal(cell.center()),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m_list.viewport(), &up);
    }
    void Space()
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(&m_list, &key);
    }

    CDropListCtrl m_list;
    std::vector<DropListRow> m_records;
    std::vector<DropListRow*> m_rows;
};

TEST_F(DropList, SpaceTogglesTheSelectedRows)
{
    Space();
    EXPECT_EQ(Flags(), (std::vector<int>{0, 0, 0, 0, 0})) << "nothing selected";
    m_list.topLevelItem(1)->setSelected(true);
    m_list.topLevelItem(4)->setSelected(true);
    m_list.topLevelItem(5)->setSelected(true); // beyond the table
    Space();
    EXPECT_EQ(Flags(), (std::vector<int>{0, 1, 0, 0, 1}));
    EXPECT_EQ(m_list.CheckImageOf(1), 1);
    EXPECT_EQ(m_list.CheckImageOf(4), 1);
    // Row 5 was selected too, but has no record: no check image appears.
    EXPECT_EQ(m_list.CheckImageOf(5), -1);
    // 17 lies past the list rows as well as the table, and -1 before both; neither may change a
    // flag.
    m_list.ToggleRow(17);
    m_list.ToggleRow(-1);
    EXPECT_EQ(Flags(), (std::vector<int>{0, 1, 0, 0, 1}));
}

TEST_F(DropList, AClickOnTheCheckColumnToggles)
{
    Press(2, 0);
    Press(2, 1);
    EXPECT_EQ(Flags(), (std::vector<int>{0, 0, 0, 0, 0})) << "other columns only select";
    Press(2, 2);
    EXPECT_EQ(Flags(), (std::vector<int>{0, 0, 1, 0, 0}));
    EXPECT_EQ(m_list.CheckImageOf(2), 1);
    Press(3, 2, false); // pressed, not released: no click yet
    EXPECT_EQ(Flags(), (std::vector<int>{0, 0, 1, 0, 0}));
    // Row 3 is still pressed from the step above. This full click on row 5 must neither complete
    // that one nor toggle anything itself.
    Press(5, 2);
    EXPECT_EQ(Flags(), (std::vector<int>{0, 0, 1, 0, 0})) << "a row beyond the table";

}

TEST_F(DropList, LabelEditsSetTheFlagsFromText)
{
    const std::u16string yes = orquil::lang::LoadString(1346);
    struct Case {
        int row, column;
        std::optional<std::u16string> text;
        int column2, column3;
    };
    // The edited column picks the flag: 2 sets column2Flag, 3 sets column3Flag, and column 1 sets
    // neither even with the right text. "YES" is not taken for the loaded string, and an edit
    // without text leaves the flag at 0.
    const Case cases[] = {
        {0, 3, yes, 0, 1},
        {1, 3, u"YES", 0, 0},
        {2, 2, yes, 1, 0},
        {3, 1, yes, 0, 0},
        {4, 3, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        m_list.OnEndLabelEdit(c.row, c.column, c.text);
        const DropListRow& record = m_records[static_cast<std::size_t>(c.row)];
        EXPECT_EQ(record.column2Flag, c.column2) << c.row;
        EXPECT_EQ(record.column3Flag, c.column3) << c.row;
    }
    // The check image follows an edit of its column.
    EXPECT_EQ(m_list.CheckImageOf(2), 1);
    m_list.OnEndLabelEdit(2, 2, u"No");
    EXPECT_EQ(m_list.CheckImageOf(2), 0);
    EXPECT_EQ(m_list.topLevelItem(2)->text(2), QStringLiteral("No"));
    // An edit made in the list itself arrives the same way.
    m_list.topLevelItem(0)->setText(3, QString::fromStdU16String(u"No"));
    // This flag was 1 since the first case above, so 0 proves that the change made through the
    // item reached the record.
    EXPECT_EQ(m_records[0].column3Flag, 0);
}

} // namespace drop_list_test
