// The set-metadata wizard offscreen over a real catalogue: values typed on the tabs, the preview,
// templates, the run and what it stores when it ends.

#include "batch/wizards/BatchBrowserTools.h"
#include "batch/wizards/CSetMetadataWizard.h"
#include "core/CFeatureTable.h"
#include "core/RegistrySettings.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataField.h"
#include "metadata/MetadataValue.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "tests/batch/wizards/WizardTestSupport.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestCatalogManager.h"
#include "ui/dialogs/HelpPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

// Each test gets a catalogue of its own with three pictures in it and a tool set up over them. The
// entries belong to that catalogue, which fixes the order in which everything is taken down.
class SetMetadataWizardTest : public batchtest::WizardToolTest {
protected:
    void SetUp() override
    {
        WizardToolTest::SetUp();
        // The test's name is part of the key, so settings, templates and the last tab saved by one
        // test are not seen by another.
        keyPath = u"Software\\ZEL Systems\\SetMetadataWizardTest\\" +
                  orquil::text::Utf8ToUtf16(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An interrupted earlier run may have left values behind, so the key is cleared before the
        // tool loads its settings from it.
        RegDeleteKeyTree(HKEY_CURRENT_USER, keyPath.c_str());
        volume = std::make_unique<orquil::test::TestCatalogVolume>(Folder());
        CDataManager& data = volume->Manager();
        const auto pictures = Pictures();
        // The pictures' folder has to be in the catalogue first, because the entry of each file is
        // looked up below it.
        const DirEntryRefCountPtr folder = CataloguePictures(data);
        ASSERT_FALSE(folder.IsNull());
        for (int i = 0; i < 3; ++i) {
            const auto path = pictures / ("p" + std::to_string(i) + ".jpg");
            ASSERT_TRUE(WriteImage(path, batchtest::kJpg, 16, 8));
            paths.push_back(path);
            const DirEntryRefCountPtr entry = data.GetDirEntryFromPath(path.u16string(), folder);
            ASSERT_FALSE(entry.IsNull());
            entry->GetAssetID(2);
            entries.Add(entry);
        }
        // The tool keeps pointers to the fixture's tables, to the counter and to the catalogue.
        // The flag before the last argument offers the IPTC fields; a test that passes false gets
        // one tab less.
        tool = std::make_unique<CBatchSetMetadata>(&host, &changed, &added, &removed, &created, u"help.chm", true,
                                                   &data);
        tool->SetEntries(&entries);
        tool->LoadSettings(keyPath);
    }
    void TearDown() override
    {
        // The entries go before the catalogue they belong to.
        tool.reset();
        // The tables hold counted references to entries, so all four are emptied before the volume
        // is destroyed.
        for (CDirRefTable* table : {&entries, &changed, &added, &removed})
            table->RemoveAll();
        volume.reset();
        RegDeleteKeyTree(HKEY_CURRENT_USER, keyPath.c_str());
    }

    // The item is looked up in the fixture's tool, so the page must belong to a sheet made over
    // that same tool. The result is null when the item's control is not a line edit.
    QLineEdit* EditOf(CSetMetadataMainPage& page, const char16_t* name)
    {
        return qobject_cast<QLineEdit*>(page.ControlOf(tool->FindItem(name)));
    }
    // Reads field 19, the one the tool's caption item writes. An entry without a value gives an
    // empty text, which the tests take as proof that nothing was written.
    static std::u16string Caption(const DirEntryRefCountPtr& entry)
    {
        MetadataValue value;
        std::u16string text;
        if (entry->GetMetadata(19, value, 0, true))
            value.GetDisplayText(text);
        return text;
    }

    std::unique_ptr<orquil::test::TestCatalogVolume> volume;
    std::vector<std::filesystem::path> paths;
    int created = 0;
    std::u16string keyPath;
    std::unique_ptr<CBatchSetMetadata> tool;
};

TEST_F(SetMetadataWizardTest, TypedValuesArePreviewedAndWrittenToEveryFile)
{
    tool->autoClose = 1;
    auto sheet = MakeSetMetadataWizard(*tool, nullptr, keyPath);
    CSetMetadataMainPage& page = *sheet->mainPage;
    // The tool was made with the IPTC fields, so this is the full number of items and there is a
    // tab for them.
    EXPECT_EQ(sheet->tool.Items().size(), 44u);
    EXPECT_EQ(page.Tabs()->count(), 4) << "catalogue, EXIF, IPTC and advanced";

    // The callback works on the first page before the run starts. An assertion that fails inside
    // it leaves only the callback, not the test.
    const int result = batchtest::RunFromFirstPage(*sheet, [&] {
        QLineEdit* caption = EditOf(page, u"BatchSetMetadataCaption");
        ASSERT_NE(caption, nullptr);
        // The asterisk means that the field is kept as it is in each file, which is the starting
        // state of a text field.
        EXPECT_EQ(caption->text(), QStringLiteral("*"));
        caption->setText(QStringLiteral("Trip ###"));
        // QLineEdit emits textEdited for the user's typing but not for setText(). The signal is
        // sent by hand so that the page takes the new text over to the item.
        Q_EMIT caption->textEdited(caption->text());
        // The preview follows the chosen field.
        page.FieldList()->setCurrentIndex(static_cast<int>(tool->Items().size()) - 1);
        // The preview has a row for each file. Row 2 is the third file, and the three # signs
        // become its number padded to three digits, so "Trip ###" gives "Trip 003".
        const QAbstractItemModel* rows = page.Preview()->model();
        ASSERT_EQ(rows->rowCount(), 3);
        EXPECT_EQ(rows->index(2, 0).data().toString(), QStringLiteral("p2.jpg"));
        EXPECT_EQ(rows->index(2, 1).data().toString(), QStringLiteral("Trip 003"));
        // A picture of the page is saved only when this variable names a file for it; an ordinary
        // run skips the step.
        if (qEnvironmentVariableIsSet("ORQUIL_SETMETADATA_SHOT"))
            sheet->grab().save(qEnvironmentVariable("ORQUIL_SETMETADATA_SHOT"));
    });
    EXPECT_EQ(result, 1);
    // The first and the last file carry 001 and 003, so the numbers in the files follow the same
    // count as the preview.
    EXPECT_EQ(Caption(entries.GetAt(0)), u"Trip 001");
    EXPECT_EQ(Caption(entries.GetAt(2)), u"Trip 003");
    EXPECT_EQ(changed.GetCount(), 3);
}

/// Answers the read-only question as told and can press Cancel after the first file is written.
class ScriptedHost : public IBatchToolHost {
public:
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string&) override { return {}; }
    void RefreshEntry(const DirEntryRefCountPtr&, bool, bool) override
    {
        // The count goes up only while cancelling is asked for and a sheet is set. Cancel is
        // pressed at the first refresh alone, so later refreshes do not press it again.
        if (cancelAfterFirst && sheet != nullptr && ++refreshed == 1)
            sheet->PressButton(orquil::ui::PSBTN_CANCEL);
    }
    int AskYesNoAll(const std::u16string&, const std::u16string&) override { return 2; }
    bool ShowMessage(unsigned, bool) override
    {
        // Counting the questions lets a test tell that the wizard asked, even when it is back on
        // the page where it began.
        ++asked;
        return agree;
    }
    // The sheet is borrowed, not owned. The test sets it before the run in which Cancel is to be
    // pressed; while it is null, refreshes do nothing.
    CSetMetadataWizardSheet* sheet = nullptr;
    bool agree = true;
    bool cancelAfterFirst = false;
    int asked = 0;
    int refreshed = 0;
};

TEST_F(SetMetadataWizardTest, RefusedReadOnlyFilesGoBackAndACancelledRunSaysWhereItStopped)
{
    ScriptedHost scripted;
    // This tool reports to the scripted host, which is declared before it and so outlives it.
    CBatchSetMetadata own(&scripted, &changed, &added, &removed, &created, u"help.chm", true, &volume->Manager());
    own.SetEntries(&entries);
    own.LoadSettings(keyPath);
    // The value is set on the item directly, so both sheets made over this tool start with it. The
    // cast to a reference throws if the item is of another kind.
    dynamic_cast<CBatchSetMetadata::CStringItem&>(*own.FindItem(u"BatchSetMetadataCaption")).value = u"new";
    /// Runs the sheet: Next on the first page, then act once done() holds (a generous limit ends
    /// only a hung wizard).
    auto drive = [](CSetMetadataWizardSheet& sheet, const std::function<bool()>& done,
                    const std::function<void()>& act) {
        QTimer driver;
        int ticks = 0;
        bool started = false;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            // About two minutes, at 20 ms a tick.
            if (++ticks > 6000) {
                sheet.PressButton(orquil::ui::PSBTN_CANCEL);
            } else if (!started && sheet.GetActiveIndex() == 0) {
                // The flag keeps Next from being pressed twice. A refused run comes back to page
                // 0, where without it the driver would start the run again instead of checking
                // done().
                started = true;
                sheet.PressButton(orquil::ui::PSBTN_NEXT);
            } else if (started && done()) {
                // The timer is stopped before act runs, so act is carried out once even if it lets
                // further events through.
                driver.stop();
                act();
            }
        });
        driver.start(20);
        return sheet.DoModal();
    };
    {
        // No to the read-only question: back on the first page, nothing written.
        ::chmod(paths[1].c_str(), 0444);
        scripted.agree = false;
        auto sheet = MakeSetMetadataWizard(own, nullptr, keyPath);
        bool resetShown = false;
        // Page 0 is also where the wizard starts, so the condition needs the question to have been
        // asked as well.
        drive(
            *sheet, [&] { return scripted.asked > 0 && sheet->GetActiveIndex() == 0; },
            [&] {
                // isVisibleTo() tells whether the button would show with its sheet. It is read
                // here, while the wizard is still open, and checked after it has closed.
                resetShown = sheet->resetButton->isVisibleTo(sheet.get());
                sheet->PressButton(orquil::ui::PSBTN_CANCEL);
            });
        ::chmod(paths[1].c_str(), 0644);
        EXPECT_EQ(scripted.asked, 1);
        EXPECT_TRUE(resetShown);
        // The first file can be written and comes before the read-only one, yet it has no caption.
        // The question is therefore settled before any file is touched.
        EXPECT_EQ(Caption(entries.GetAt(0)), u"");
    }
    // Cancel during the run: the files before keep their values, the line says it stopped.
    scripted.agree = true;
    scripted.cancelAfterFirst = true;
    auto sheet = MakeSetMetadataWizard(own, nullptr, keyPath);
    // The host gets the sheet before the run starts, since it presses Cancel on it at the first
    // refresh.
    scripted.sheet = sheet.get();
    // Both flags start with the value that fails, so the expectations can pass only if the finish
    // page was reached and act ran.
    bool cancelOnFinishPage = true;
    bool openAfterEscape = false;
    const int result = drive(
        *sheet, [&] { return sheet->GetActiveIndex() == 2; },
        [&] {
            cancelOnFinishPage = sheet->CancelButton()->isEnabled();
            // Nor do Escape and the window's close button cancel the run that is over.
            QTest::keyClick(sheet.get(), Qt::Key_Escape);
            sheet->close();
            // A sheet that Escape or close() had ended would be hidden by now. Being visible
            // still, it is then ended with Finish, which is why the result is 1 despite the
            // cancelled run.
            openAfterEscape = sheet->isVisible();
            sheet->PressButton(orquil::ui::PSBTN_FINISH);
        });
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(cancelOnFinishPage) << "the run is over: only Finish";
    EXPECT_TRUE(openAfterEscape);
    ASSERT_FALSE(own.GetErrorList().empty());
    EXPECT_EQ(own.GetErrorList().front(), orquil::lang::LoadString(4216));
    // Cancel came while the first file was being refreshed, so that file keeps its new value and
    // the third one is not reached.
    EXPECT_EQ(Caption(entries.GetAt(0)), u"new");
    EXPECT_EQ(Caption(entries.GetAt(2)), u"") << "not reached";
}

TEST_F(SetMetadataWizardTest, TemplatesAreSavedSelectedAndDeleted)
{
    auto sheet = MakeSetMetadataWizard(*tool, nullptr, keyPath);
    // Every question of the sheet is answered with yes, so replacing a template and resetting the
    // fields go through without a window.
    sheet->confirm = [](unsigned) { return true; };
    CSetMetadataMainPage& page = *sheet->mainPage;
    sheet->show();
    // The sheet is shown without running it modally, so the page is told by hand that it has
    // become active.
    page.OnSetActive();
    EXPECT_FALSE(page.DeleteButton()->isEnabled()) << "no template chosen";

    QLineEdit* artist = EditOf(page, u"BatchSetMetadataArtist");
    artist->setText(QStringLiteral("Anna"));
    Q_EMIT artist->textEdited(artist->text());
    ASSERT_TRUE(page.SaveNewTemplate(QStringLiteral("Family")));
    EXPECT_EQ(page.TemplateList()->currentText(), QStringLiteral("Family"));
    EXPECT_TRUE(page.DeleteButton()->isEnabled());
    // The same name in other letters replaces the template and lists it once.
    artist->setText(QStringLiteral("Ben"));
    Q_EMIT artist->textEdited(artist->text());
    ASSERT_TRUE(page.SaveNewTemplate(QStringLiteral("FAMILY")));
    // The list holds an entry for no template as well as the saved one. After the deletion below,
    // that entry is the only one left.
    EXPECT_EQ(page.TemplateList()->count(), 2);
    EXPECT_FALSE(page.SaveNewTemplate(QStringLiteral("a\\b")));

    // Another text is put in first, so that the one found after selecting the template must have
    // come from the template.
    artist->setText(QStringLiteral("other"));
    Q_EMIT artist->textEdited(artist->text());
    page.SelectTemplate(QStringLiteral("Family"));
    // "Ben" was saved under FAMILY and is found under Family, so the second save replaced the
    // values of the first and names match without regard to case.
    EXPECT_EQ(artist->text(), QStringLiteral("Ben"));

    page.DeleteSelectedTemplate();
    EXPECT_EQ(page.TemplateList()->count(), 1);
    EXPECT_TRUE(tool->GetTemplateNames().empty());
    // With the template gone, the selection is back on the entry for no template, and there is
    // nothing to delete.
    EXPECT_FALSE(page.DeleteButton()->isEnabled());

    // Reset, once agreed, keeps every field again.
    page.Reset();
    EXPECT_EQ(artist->text(), QStringLiteral("*"));
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);
}

// Both the name question and the confirmation are replaced by functions here, so the loop that
// asks again can be followed call by call.
TEST_F(SetMetadataWizardTest, TheNewTemplateNameIsAskedAgainUntilItIsSavedOrCancelled)
{
    auto sheet = MakeSetMetadataWizard(*tool, nullptr, keyPath);
    CSetMetadataMainPage& page = *sheet->mainPage;
    sheet->show();
    page.OnSetActive();
    ASSERT_TRUE(tool->SaveTemplate(u"Family", false));
    std::vector<unsigned> questions;
    // Saying no to the replacement does not end the matter: the name is asked for again.
    sheet->confirm = [&questions](unsigned id) {
        questions.push_back(id);
        return false; // the existing template is not replaced
    };
    // Empty, then a name that exists (kept), then a new one; each time the question shows what was typed.
    const std::vector<QString> answers{QString(), QStringLiteral("Family"), QStringLiteral("Holiday")};
    std::vector<QString> shown;
    // The name comes in as the text to show and goes out as the text typed; returning false means
    // cancelled. The incoming text is recorded before it is overwritten.
    sheet->askTemplateName = [&](QString& name) {
        shown.push_back(name);
        // Once the prepared answers are used up the question is cancelled, so a wizard that kept
        // asking would end with a wrong count and not loop forever.
        if (shown.size() > answers.size())
            return false;
        // The text was recorded just above, so the first call has a size of 1 and takes answer 0.
        name = answers[shown.size() - 1];
        return true;
    };
    auto* create = page.findChild<QPushButton*>(QStringLiteral("newTemplate"));
    ASSERT_NE(create, nullptr);
    create->click();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2], QStringLiteral("Family"));
    // The empty name is turned down without a confirmation. Only the existing name leads to
    // question 4221, so it appears once.
    EXPECT_EQ(questions, std::vector<unsigned>{4221});
    EXPECT_EQ(page.TemplateList()->currentText(), QStringLiteral("Holiday"));
    EXPECT_TRUE(page.DeleteButton()->isEnabled());

    // Cancelled at once: nothing is saved.
    shown.clear();
    sheet->askTemplateName = [&](QString& name) {
        shown.push_back(name);
        return false;
    };
    create->click();
    EXPECT_EQ(shown.size(), 1u);
    // Family and Holiday are still the only templates; the cancelled question added none.
    EXPECT_EQ(tool->GetTemplateNames().size(), 2u);
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);
}

// The editor works on the item's own list, so each change made in the dialog is compared with the
// texts the item holds.
TEST_F(SetMetadataWizardTest, TheStoredTextEditorKeepsItsListAsStoredAndRefusesAText21)
{
    auto& item = dynamic_cast<CBatchSetMetadata::CStringItem&>(*tool->FindItem(u"BatchSetMetadataArtist"));
    // The same text may be stored twice. The editor therefore opens with three rows, two of them
    // the same.
    ASSERT_TRUE(item.AddText(u"Anna"));
    ASSERT_TRUE(item.AddText(u"Ben"));
    ASSERT_TRUE(item.AddText(u"Anna"));
    CStoredTextEditorDialog editor(item, nullptr);
    ASSERT_EQ(editor.List()->count(), 3);
    EXPECT_EQ(editor.List()->currentRow(), 0);
    EXPECT_FALSE(editor.AddButton()->isEnabled()) << "nothing typed";
    // Removing a text removes every stored copy of it: the list shows what is stored.
    editor.Remove();
    // Row 0 was selected, so both copies of its text are gone and a single text is left, not two.
    EXPECT_EQ(item.GetTexts(), std::vector<std::u16string>{u"Ben"});
    ASSERT_EQ(editor.List()->count(), 1);
    EXPECT_EQ(editor.List()->item(0)->text(), QStringLiteral("Ben"));
    EXPECT_EQ(editor.List()->currentRow(), 0);

    // Nineteen texts join the one that is left and make 20. The field is emptied after each one,
    // ready for the next.
    for (int i = 1; i < 20; ++i) {
        editor.Edit()->setText(QStringLiteral("text %1").arg(i));
        ASSERT_TRUE(editor.AddButton()->isEnabled());
        editor.Add();
        EXPECT_TRUE(editor.Edit()->text().isEmpty());
    }
    EXPECT_EQ(editor.List()->count(), 20);
    // The selection follows the text just added, so it ends on the last of the 20 rows.
    EXPECT_EQ(editor.List()->currentRow(), 19);
    editor.Edit()->setText(QStringLiteral("one more"));
    EXPECT_FALSE(editor.AddButton()->isEnabled()) << "20 texts at most";
    // Add() is called directly, past the disabled button, so the limit must hold in the method as
    // well.
    editor.Add();
    EXPECT_EQ(item.GetTexts().size(), 20u);
}

TEST_F(SetMetadataWizardTest, ADateCopiesAnotherDateFieldChosenFromItsMenu)
{
    auto sheet = MakeSetMetadataWizard(*tool, nullptr, keyPath);
    CSetMetadataMainPage& page = *sheet->mainPage;
    sheet->show();
    page.OnSetActive();
    auto& date = dynamic_cast<CBatchSetMetadata::CDateItem&>(*tool->FindItem(u"BatchSetMetadataDBDateTime"));
    // The caller owns the menu, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(page.MakeFieldMenu(&date));
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    // The first action returns to a typed value, and the groups of fields follow it as submenus.
    // At least one group is needed for the rest of the test.
    ASSERT_GT(actions.size(), 1);
    EXPECT_FALSE(actions[0]->isEnabled()) << "already a typed value";
    // Every field offered is a date, and never the item's own field.
    QAction* first = nullptr;
    // The first action is skipped because it has no submenu. The first entry of a group that is
    // not empty is the one chosen below.
    for (QAction* group : actions.mid(1)) {
        ASSERT_NE(group->menu(), nullptr);
        if (first == nullptr && !group->menu()->actions().isEmpty())
            first = group->menu()->actions().front();
    }
    ASSERT_NE(first, nullptr);
    first->trigger();
    EXPECT_GE(date.sourceField, 0);
    // Field 18 is the one this item writes, so it must not be offered as its own source.
    EXPECT_NE(date.sourceField, 18);
    EXPECT_EQ(volume->Manager().GetMetadataHandler()->GetFieldType(date.sourceField), kFieldTypeDateTime);
    QLabel* copied = page.ControlOf(&date)->findChild<QLabel*>(QStringLiteral("copiedFrom"));
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->text().startsWith(QString::fromStdU16String(orquil::lang::LoadString(4219)) +
                                          QStringLiteral(" : ")))
        << copied->text().toStdString();
    // The label reads caption, " : " and field name. The separator has three characters, so
    // anything longer than the caption plus 3 means that a name follows.
    EXPECT_GT(copied->text().size(), QString::fromStdU16String(orquil::lang::LoadString(4219)).size() + 3);

    // The menu is made again because the item has a source field now, which is what enables the
    // first action.
    std::unique_ptr<QMenu> again(page.MakeFieldMenu(&date));
    ASSERT_TRUE(again->actions()[0]->isEnabled());
    again->actions()[0]->trigger();
    EXPECT_EQ(date.sourceField, -1) << "back to the typed value";
    EXPECT_EQ(page.MakeFieldMenu(tool->FindItem(u"BatchSetMetadataCaption")), nullptr) << "text items insert tokens";
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);
}

TEST_F(SetMetadataWizardTest, ANumericFieldTakesTheAsteriskOrDigitsAndPoints)
{
    auto sheet = MakeSetMetadataWizard(*tool, nullptr, keyPath);
    CSetMetadataMainPage& page = *sheet->mainPage;
    sheet->show();
    page.OnSetActive();
    auto* edit = qobject_cast<QLineEdit*>(page.ControlOf(tool->FindItem(u"BatchSetMetadataPixelX")));
    ASSERT_NE(edit, nullptr);
    // setText() puts the start value in without the filtering that typed keys go through, and the
    // key is then sent as a real key event. With everything selected the key replaces the text;
    // otherwise the cursor is put at the end and the key is added there.
    const auto type = [edit](const QString& start, bool selectAll, char key) {
        edit->setText(start);
        if (selectAll)
            edit->selectAll();
        else
            edit->end(false);
        QTest::keyClicks(edit, QString(QLatin1Char(key)));
        return edit->text();
    };
    // Each row gives the start text, whether it is selected, the key, and the text that must be
    // there afterwards. A refused key leaves the start text unchanged.
    const struct {
        const char* start;
        bool selectAll;
        char key;
        const char* result;
    } cases[] = {
        {"*", false, '5', "*"},   // a digit does not join the asterisk
        {"*", true, '5', "5"},    // but replaces it when it is selected
        {"12", false, 'a', "12"}, // letters never go in
        {"12", false, '.', "12."},
        {"12", false, '*', "12"}, // the asterisk stands alone
        {"12", true, '*', "*"},
        {"", false, '*', "*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + (c.selectAll ? " selected + " : " + ") + c.key);
        EXPECT_EQ(type(QString::fromLatin1(c.start), c.selectAll, c.key), QString::fromLatin1(c.result));
    }
    // Backspace passes.
    edit->setText(QStringLiteral("12"));
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);
}

TEST_F(SetMetadataWizardTest, TheCategoriesFieldReportsOnceTypingPausesForHalfASecond)
{
    auto sheet = MakeSetMetadataWizard(*tool, nullptr, keyPath);
    CSetMetadataMainPage& page = *sheet->mainPage;
    sheet->show();
    page.OnSetActive();
    QLineEdit* edit = EditOf(page, u"BatchSetMetadataCategories");
    ASSERT_NE(edit, nullptr);
    auto& item = static_cast<CBatchSetMetadata::CStringItem&>(*tool->FindItem(u"BatchSetMetadataCategories"));
    // The value from before the typing is kept, because the item must still hold it right after
    // the last key.
    const std::u16string before = item.value;
    edit->clear();
    // The clock starts before the keys, so the measured time includes the typing and is a little
    // longer than the pause itself.
    const auto started = std::chrono::steady_clock::now();
    QTest::keyClicks(edit, QStringLiteral("Trips"));
    // Five keys in a row: nothing is reported while the typing goes on.
    EXPECT_EQ(item.value, before);
    // The delayed report arrives through the event loop, so events are processed until the item
    // has the whole word.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return item.value == u"Trips"; }));
    // Half a second after the keys, give or take the system timer's slack.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(450));
    // Other text fields report at every key.
    QLineEdit* caption = EditOf(page, u"BatchSetMetadataCaption");
    ASSERT_NE(caption, nullptr);
    caption->clear();
    QTest::keyClicks(caption, QStringLiteral("A"));
    // The value is read straight after the key without processing events, so there was no delay in
    // reporting it.
    EXPECT_EQ(static_cast<CBatchSetMetadata::CStringItem&>(*tool->FindItem(u"BatchSetMetadataCaption")).value, u"A");
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);
}

// One number under LastTab stands for the tab to open again. The test writes it through the wizard
// and reads it back from the registry, then through a new sheet.
TEST_F(SetMetadataWizardTest, TheLastTabShownOpensAgain)
{
    {
        auto sheet = MakeSetMetadataWizard(*tool, nullptr, keyPath);
        EXPECT_EQ(sheet->mainPage->Tabs()->currentIndex(), 0) << "the catalogue tab first";
        sheet->mainPage->Tabs()->setCurrentIndex(1);
    }
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, (keyPath + u"\\BatchSetMetadata").c_str());
    // The stored number is an id, not the index: the second tab, at index 1, is stored as 4617.
    EXPECT_EQ(key.ReadInt(u"LastTab", 0), 4617);
    auto again = MakeSetMetadataWizard(*tool, nullptr, keyPath);
    EXPECT_EQ(again->mainPage->Tabs()->currentIndex(), 1);
    // The sheet goes before the next one is made, so one sheet at a time works with the stored
    // tab.
    again.reset();

    // The IPTC tab keeps its sub-tab: the keywords.
    {
        auto sheet = MakeSetMetadataWizard(*tool, nullptr, keyPath);
        sheet->mainPage->Tabs()->setCurrentIndex(2);
        // The IPTC tab is itself a tab widget, so its current sub-tab can be set on its own.
        auto* iptc = qobject_cast<QTabWidget*>(sheet->mainPage->Tabs()->currentWidget());
        ASSERT_NE(iptc, nullptr);
        iptc->setCurrentIndex(1);
    }
    // The sub-tab's own id is stored, which is enough for both levels: 4634 brings back tab 2 and,
    // inside it, sub-tab 1.
    EXPECT_EQ(key.ReadInt(u"LastTab", 0), 4634);
    {
        auto sheet = MakeSetMetadataWizard(*tool, nullptr, keyPath);
        EXPECT_EQ(sheet->mainPage->Tabs()->currentIndex(), 2);
        auto* iptc = qobject_cast<QTabWidget*>(sheet->mainPage->Tabs()->currentWidget());
        ASSERT_NE(iptc, nullptr);
        EXPECT_EQ(iptc->currentIndex(), 1);
    }

    // An IPTC tab stored, and no IPTC fields offered: the catalogue tab.
    key.WriteInt(u"LastTab", 4634);
    // This tool is made without the IPTC fields, so none of its tabs matches the stored id and the
    // first one is opened. Tab 2 exists here too but is a different one.
    CBatchSetMetadata plain(&host, &changed, &added, &removed, &created, u"help.chm", false, &volume->Manager());
    plain.SetEntries(&entries);
    plain.LoadSettings(keyPath);
    auto withoutIptc = MakeSetMetadataWizard(plain, nullptr, keyPath);
    EXPECT_EQ(withoutIptc->mainPage->Tabs()->count(), 3);
    EXPECT_EQ(withoutIptc->mainPage->Tabs()->currentIndex(), 0);
}

TEST_F(SetMetadataWizardTest, TheManageFramesToolOffersTheIptcFieldsOnlyUnderTheirFeature)
{
    // The feature is switched for the whole program, so the destructor turns it back on however
    // the test is left.
    struct FeatureBackOn {
        ~FeatureBackOn() { SetFeatureEnabled(kSetMetadataIptcFeature, TRUE); }
    } restore;
    struct Case {
        BOOL feature;
        bool iptcItems;
        int tabs;
    };
    for (const Case c : {Case{TRUE, true, 4}, Case{FALSE, false, 3}}) {
        SCOPED_TRACE(c.feature);
        SetFeatureEnabled(kSetMetadataIptcFeature, c.feature);
        // The factory is called after the feature is set, because it decides from the feature
        // whether the tool gets the IPTC fields.
        const auto made = MakeFrameSetMetadataTool(&host, &changed, &added, &removed, &created, &volume->Manager());
        made->SetEntries(&entries);
        made->LoadSettings(keyPath);
        // Items of kind 24 are expected with the feature on and absent with it off, and the number
        // of tabs has to agree with that.
        EXPECT_EQ(std::any_of(made->Items().begin(), made->Items().end(),
                              [](const auto& item) { return item->Kind() == 24; }),
                  c.iptcItems);
        auto sheet = MakeSetMetadataWizard(*made, nullptr, keyPath);
        EXPECT_EQ(sheet->mainPage->Tabs()->count(), c.tabs);
    }
}

TEST_F(SetMetadataWizardTest, ACancelledWizardKeepsTheLastSavedValues)
{
    {
        CBatchSetMetadata first(&host, &changed, &added, &removed, &created, u"help.chm", true, &volume->Manager());
        first.SetEntries(&entries);
        first.LoadSettings(keyPath);
        dynamic_cast<CBatchSetMetadata::CStringItem&>(*first.FindItem(u"BatchSetMetadataCaption")).value = u"kept";
        // With this set, leaving the tool stores its values under the key, where the tools made
        // later find them.
        first.saveAsDefault = 1;
        first.SaveOnExit(false, true);
    }
    CBatchSetMetadata tool2(&host, &changed, &added, &removed, &created, u"help.chm", true, &volume->Manager());
    // RunSetMetadataWizard blocks until the wizard ends, so the callback is queued first and runs
    // inside the wizard's event loop.
    QTimer::singleShot(0, [] {
        // The function makes the sheet itself and does not hand it out, so the callback looks for
        // it among the top-level windows.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* sheet = dynamic_cast<CSetMetadataWizardSheet*>(widget)) {
                QLineEdit* caption =
                    qobject_cast<QLineEdit*>(sheet->mainPage->ControlOf(sheet->tool.FindItem(u"BatchSetMetadataCaption")));
                // Nothing was loaded into tool2 here, so the kept text shows that the function
                // loads the settings from the key it is given.
                EXPECT_EQ(caption->text(), QStringLiteral("kept"));
                caption->setText(QStringLiteral("dropped"));
                Q_EMIT caption->textEdited(caption->text());
                sheet->PressButton(orquil::ui::PSBTN_CANCEL);
            }
    });
    EXPECT_FALSE(RunSetMetadataWizard(tool2, nullptr, keyPath, &entries));
    EXPECT_EQ(Caption(entries.GetAt(0)), u"") << "nothing ran";
    // A new tool reads the key again. It finds the value from before the cancelled wizard, so the
    // text typed there was not stored.
    CBatchSetMetadata third(&host, &changed, &added, &removed, &created, u"help.chm", true, &volume->Manager());
    third.LoadSettings(keyPath);
    EXPECT_EQ(dynamic_cast<CBatchSetMetadata::CStringItem&>(*third.FindItem(u"BatchSetMetadataCaption")).value,
              u"kept");
}

TEST_F(SetMetadataWizardTest, EveryPageOpensTheSetMetadataHelp)
{
    // No help pages here: the message that names the missing page tells which one was asked for.
    orquil::dialogs::SetHelpFolder(Folder() / "help");
    // The service records each question and is declared before the scoped object that refers to
    // it.
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped{&prompts};
    auto sheet = MakeSetMetadataWizard(*tool, nullptr, keyPath);
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
        SCOPED_TRACE(i);
        const std::size_t before = prompts.Questions().size();
        // One answer is queued for each page, as each call of OnHelp() asks one question.
        prompts.QueueAnswer(IDOK);
        // OnHelp() is called on the page directly, so the pages need not be active and no run is
        // needed to reach the later ones.
        sheet->GetPage(i)->OnHelp();
        ASSERT_EQ(prompts.Questions().size(), before + 1);
        const std::string text = orquil::text::Utf16ToUtf8(prompts.Questions().back().text);
        EXPECT_NE(text.find("900.html"), std::string::npos) << text;
    }
    // The help folder would outlast the test, so it is set back for the tests that follow.
    orquil::dialogs::SetHelpFolder({});
}

} // namespace
