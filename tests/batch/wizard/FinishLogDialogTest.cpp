// The batch log dialog: its columns, the cells it shows of each row and the file it saves.

#include "batch/wizard/CBatchProcessFinishLog.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using orquil::test::ReadFile;
using orquil::test::TestHome;

/// Saves to a path the test chooses instead of asking.
class TestFinishLog : public CBatchProcessFinishLog {
public:
    // Handed back by ChooseSavePath; left empty it plays the part of a cancelled choice.
    CString savePath;
    int asked = 0;

protected:
    CString ChooseSavePath() override
    {
        // Counted so that a test can tell that one click asks for a path exactly once.
        ++asked;
        return savePath;
    }
};

class FinishLogDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }

    // The rows are owned by the returned container, and the tests give the dialog its address.
    // They declare the rows before the dialog so that the dialog is destroyed first.
    static BatchLogRows SampleRows()
    {
        BatchLogRows rows;
        // The commas in both paths are deliberate: they are what makes the saved file quote these
        // two cells.
        rows.push_back(std::make_unique<_LogItem>(
            _LogItem{u"2026-03-01 07:05:09", u"Done", u"/photos/trip/a,b.jpg", u"Resize", u"/out/a,b.jpg"}));
        // The blanks around the time tell the two outputs apart: the list drops them, while the
        // saved file keeps them.
        rows.push_back(std::make_unique<_LogItem>(
            _LogItem{u"  2026-03-01 07:05:10  ", u"Error", u"plain.png", u"Crop", u"The picture could not be read"}));
        return rows;
    }
};

TEST_F(FinishLogDialogTest, ListsEachRowWithTheTimeOfDayAndTheFileName)
{
    BatchLogRows rows = SampleRows();
    TestFinishLog dialog;
    dialog.SetRows(&rows);
    ASSERT_TRUE(dialog.Create(nullptr));
    QTreeWidget* list = dialog.List();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->columnCount(), 5);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Time of day"));
    // A column is 12 pixels wide for each character of its heading: "Time of day" has 11
    // characters and gets 132, "File name" has 9 and gets 108. The last column breaks the rule
    // with a fixed 290, where "Details" would give only 84.
    EXPECT_EQ(list->columnWidth(0), 12 * 11);
    EXPECT_EQ(list->columnWidth(1), 12 * 6) << "a six-character name gives 72 pixels";
    EXPECT_EQ(list->columnWidth(2), 12 * 9);
    EXPECT_EQ(list->columnWidth(4), 290);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("07:05:09"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("a,b.jpg"));
    EXPECT_EQ(list->topLevelItem(0)->text(4), QStringLiteral("/out/a,b.jpg"));
    // The outer blanks have to go before the date is cut off; a cut at the first blank of the raw
    // text would leave the date in the cell.
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("07:05:10"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("plain.png"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Batch Log"));
    // Without a blank there is no date to cut off, so the text comes back whole.
    EXPECT_EQ(CBatchProcessFinishLog::TimeOfDay(u"no-blank"), u"no-blank");
}

TEST_F(FinishLogDialogTest, SaveWritesTheFullRowsQuotedWithCrLf)
{
    BatchLogRows rows = SampleRows();
    TestFinishLog dialog;
    dialog.SetTitle(u"Develop");
    dialog.SetRows(&rows);
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Develop"));
    const auto path = TestHome() / "log.csv";
    dialog.savePath = CString::FromUtf8(path.string());
    // The save goes through the real button, so its link to the save code is tested as well. The
    // cast gives null if the control is missing or is not a push button.
    auto* save = qobject_cast<QPushButton*>(dialog.GetDlgItem(CBatchProcessFinishLog::kSaveId));
    ASSERT_NE(save, nullptr);
    save->click();
    EXPECT_EQ(dialog.asked, 1);
    // The file holds the full path and full time that the list shortens. Quotes appear only around
    // cells with a comma, not around those with mere blanks, and the last row ends in CR LF too.
    EXPECT_EQ(ReadFile(path), "Time of day,Status,File name,Operation,Details\r\n"
                              "2026-03-01 07:05:09,Done,\"/photos/trip/a,b.jpg\",Resize,\"/out/a,b.jpg\"\r\n"
                              "  2026-03-01 07:05:10  ,Error,plain.png,Crop,The picture could not be read\r\n");
}

TEST_F(FinishLogDialogTest, AnEmptyLogSavesTheHeaderOnly)
{
    // A null row pointer and an empty container must behave alike: headings in the list, no items,
    // and one heading line in the file.
    for (bool noRows : {true, false}) {
        BatchLogRows rows;
        TestFinishLog dialog;
        dialog.SetRows(noRows ? nullptr : &rows);
        ASSERT_TRUE(dialog.Create(nullptr));
        EXPECT_EQ(dialog.List()->columnCount(), 5);
        EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);
        const auto path = TestHome() / (noRows ? "none.csv" : "empty.csv");
        dialog.savePath = CString::FromUtf8(path.string());
        dialog.SaveLog();
        EXPECT_EQ(ReadFile(path), "Time of day,Status,File name,Operation,Details\r\n");
    }
}

TEST_F(FinishLogDialogTest, AFileThatCannotBeWrittenIsReported)
{
    BatchLogRows rows = SampleRows();
    orquil::window::CScriptedPromptService prompts;
    // Declared after the prompts it points to, so it is destroyed before them.
    orquil::window::CScopedPromptService scope(&prompts);
    TestFinishLog dialog;
    dialog.SetRows(&rows);
    ASSERT_TRUE(dialog.Create(nullptr));
    // The test never creates this folder, so opening the file for writing fails.
    dialog.savePath = CString::FromUtf8((TestHome() / "missing folder" / "log.csv").string());
    dialog.SaveLog();
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_NE(prompts.Questions()[0].text.find(u"missing folder"), std::u16string::npos);

    // The count stays at the one question from the failed save above, which shows that an empty
    // path ends the save before any write is tried.
    dialog.savePath = CString();
    dialog.SaveLog();
    EXPECT_EQ(prompts.Questions().size(), 1u) << "a cancelled choice saves nothing and says nothing";
}

} // namespace
