// The file management page inside the options dialog: its values and the rename separator, which
// is refused at the edit and again on OK.
#include "shell/options/COptionsDlg.h"
#include "shell/options/COptionsNewFileMgmtDlg.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/FileOperationOptions.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include "tests/shell/options/OptionsPageTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace orquil::options;

namespace {

// Checks what the file management page shows, refuses and stores, using a real dialog on options
// under a test key. The character rule for the rename separator is first tested by itself, then
// through keystrokes and OK, with the scripted prompts counting the warnings. The last test opens
// two dialogs in turn on the same options: the first is confirmed untouched and must leave an
// unmatched value alone, the second is reset, changed and stored.
constexpr char16_t kFileMgmtTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

class OptionsFileMgmtPageTest : public orquil::test::OptionsPageFixture {};

// The accented letter shows that the refusal of letters goes beyond ASCII, and the 0 that a null
// character is refused as well.
TEST(RenameSeparatorTest, LettersDigitsAndForbiddenNameCharactersAreRefused)
{
    struct Row {
        char16_t c;
        bool allowed;
    };
    const Row rows[] = {{u'-', true},  {u'_', true},   {u'.', true},  {u' ', true},       {u'+', true},
                        {u'a', false}, {u'Z', false},  {u'7', false}, {u'\u00e9', false}, {0, false},
                        {u'/', false}, {u'\\', false}, {u'*', false}, {u'?', false},      {u':', false},
                        {u'"', false}, {u'<', false},  {u'>', false}, {u'|', false}};
    for (const Row& row : rows)
        EXPECT_EQ(IsRenameSeparatorAllowed(row.c), row.allowed) << int(row.c);
}

TEST_F(OptionsFileMgmtPageTest, SeparatorTypedIsWarnedAndABadOneNeverStored)
{
    struct Row {
        const char* typed; // replaces the edit's text by keystrokes; empty: clear it
        int warnings;      // while typing, plus one on OK when it is refused
        bool okCloses;
        char16_t stored;
    };
    // Typing x over the selected underscore warns once; OK warns again and leaves the dialog open,
    // which makes two questions with the underscore still stored. A hyphen raises no question, and
    // OK stores it and closes. Clearing the edit counts as a bad separator too.
    const Row rows[] = {
        {"-", 0, true, u'-'}, {"x", 2, false, u'_'}, {"*", 2, false, u'_'}, {"/", 2, false, u'_'}, {"", 2, false, u'_'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        orquil::window::CScriptedPromptService prompts;
        // Four answers are more than the two questions a row expects, so a surplus warning is
        // still answered and shows up in the count.
        for (int i = 0; i < 4; ++i)
            prompts.QueueAnswer(IDOK);
        orquil::window::CScopedPromptService scoped(&prompts);
        COptions options(kFileMgmtTestKey);
        // Set again in each row, because the first row stores a hyphen and the options save
        // themselves when they are destroyed.
        options.GetFileOperationOptions().GetGuard().Lock()->RenameSeparator = u'_';
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_FILE_MGMT);
        ASSERT_TRUE(dlg.Create(nullptr));
        auto* edit = qobject_cast<QLineEdit*>(dlg.GetCurrentPage()->GetDlgItem(IDC_FILE_RENAME_SEPARATOR));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("_"));
        // With the whole text selected, the keystrokes replace it instead of adding to it, and a
        // single Backspace empties the edit.
        edit->selectAll();
        if (*row.typed)
            QTest::keyClicks(edit, QString::fromLatin1(row.typed));
        else
            QTest::keyClick(edit, Qt::Key_Backspace);
        dlg.accept();
        EXPECT_EQ(static_cast<int>(prompts.Questions().size()), row.warnings);
        // 0 is the result of a dialog that hasn't been closed yet, so it shows that the refused OK
        // kept the dialog open.
        EXPECT_EQ(dlg.result(), row.okCloses ? IDOK : 0);
        EXPECT_EQ(dlg.GetCurrentPage()->GetPageID(), IDD_OPTIONS_FILE_MGMT);
        EXPECT_EQ(options.GetFileOperationOptions().GetGuard().Lock()->RenameSeparator, row.stored);
        // After a refusal the whole text is selected again, so the next keystroke replaces it.
        if (!row.okCloses) {
            EXPECT_EQ(edit->selectedText(), edit->text());
        }
    }
}

TEST_F(OptionsFileMgmtPageTest, BoxesAndCollisionAnswerAreStoredAndResetKeepsTheSeparator)
{
    COptions options(kFileMgmtTestKey);
    {
        auto ops = options.GetFileOperationOptions().GetGuard().Lock();
        ops->ConfirmDelete = 0;
        ops->UseRecycleBin = 0;
        ops->RenameSeparator = u'~';
    }
    options.GetMoveCopyOptions().GetGuard().Lock()->MoveCopyCollideAction = 5; // no button offers it
    options.GetFileListOptions().GetGuard().Lock()->ClickToRename = 0;
    {
        // The block destroys the first dialog before the second one is opened on the same options.
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_FILE_MGMT);
        ASSERT_TRUE(dlg.Create(nullptr));
        COptionsDlgTemplate* page = dlg.GetCurrentPage();
        // The stored 5 lies outside the four buttons, so none of them is checked. The page has to
        // tell this state from a choice, or an untouched OK would overwrite the 5.
        for (int id = IDC_FILE_COLLIDE_FIRST; id < IDC_FILE_COLLIDE_FIRST + 4; ++id)
            EXPECT_FALSE(qobject_cast<QRadioButton*>(page->GetDlgItem(id))->isChecked()) << id;
        dlg.accept(); // nothing changed: the unknown answer stays
        EXPECT_EQ(dlg.result(), IDCANCEL);
        EXPECT_EQ(options.GetMoveCopyOptions().GetGuard().Lock()->MoveCopyCollideAction, 5u);
    }
    COptionsDlg dlg(nullptr, &options, true);
    dlg.SetStartPage(IDD_OPTIONS_FILE_MGMT);
    ASSERT_TRUE(dlg.Create(nullptr));
    COptionsDlgTemplate* page = dlg.GetCurrentPage();
    // ResetPage is followed by UpdateData(FALSE), which carries the page's values to the controls
    // as in MFC; the radio button checked next shows the reset value.
    page->ResetPage();
    page->UpdateData(FALSE);
    EXPECT_TRUE(qobject_cast<QRadioButton*>(page->GetDlgItem(IDC_FILE_COLLIDE_FIRST))->isChecked());
    // A click after the reset wins over it: the reset selects the first button, this one is at
    // offset 2, and 2 is what OK stores.
    qobject_cast<QRadioButton*>(page->GetDlgItem(IDC_FILE_COLLIDE_FIRST + 2))->click();
    dlg.accept();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.GetUpdateFlags(), 0x800u);
    auto ops = options.GetFileOperationOptions().GetGuard().Lock();
    EXPECT_EQ(ops->ConfirmDelete, 1u);
    EXPECT_EQ(ops->UseRecycleBin, 1u);
    // The two boxes went from 0 to 1 through the reset, while the separator keeps the value stored
    // before the dialog was opened.
    EXPECT_EQ(ops->RenameSeparator, u'~');
    EXPECT_EQ(options.GetMoveCopyOptions().GetGuard().Lock()->MoveCopyCollideAction, 2u);
    EXPECT_EQ(options.GetFileListOptions().GetGuard().Lock()->ClickToRename, 1u);
}

} // namespace
