// The rename wizard offscreen: the preview follows the template, and the run renames the files.

#include "batch/wizards/CRenameWizard.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "tests/batch/wizards/WizardTestSupport.h"

#include "batch/tools/BatchHistory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>

namespace {

// Drives the rename wizard through its own page widgets, over small files written into Folder()
// and handed to a CBatchRename as entries. Some tests run the sheet to its end and then judge the
// files on disk. Others keep the first page open through ShownRenamePage and read the preview and
// the tool's fields as controls change. Page and tool share state: the page starts from the tool's
// settings and writes edits back. So settings and entries are set before the sheet is made, and
// the tool is declared first so that it outlives the sheet.
class RenameWizardTest : public batchtest::WizardToolTest {
protected:
    /// The tool over new files of the names, each holding its own name.
    CBatchRename& ToolOver(std::initializer_list<const char*> names)
    {
        // The stream is a temporary, so the file is closed and written out at the end of its
        // statement, before Entry is called on the path. The text equals the name, which lets a
        // test tell later which source a renamed file came from.
        for (const char* name : names) {
            std::ofstream(Folder() / name) << name;
            entries.Add(Entry(Folder() / name));
        }
        // The returned reference is valid until the fixture goes or ToolOver is called again. A
        // second call would replace the tool and add its names to those already in entries.
        m_tool = std::make_unique<CBatchRename>(&host, &changed, &added, &removed, u"help.chm");
        m_tool->SetEntries(&entries);
        return *m_tool;
    }

private:
    // Destroyed before the inherited host, tables and entries that the tool was given pointers to,
    // since members of a derived class go before those of its base.
    std::unique_ptr<CBatchRename> m_tool;
};

TEST_F(RenameWizardTest, PreviewAndRun)
{
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG"}) {
        std::ofstream(Folder() / name) << name;
        entries.Add(Entry(Folder() / name));
    }
    CBatchRename tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    // Three # signs give a counter of three digits. With the start at 1 the entries become
    // Trip_001 and Trip_002, and each keeps the extension .JPG of its source.
    tool.nameTemplate = u"Trip_###";
    tool.startNumber = 1;
    tool.autoClose = 1;
    auto sheet = MakeRenameWizard(tool, nullptr);
    QString previewed;
    const auto readPreview = [&] {
        auto* preview = sheet->GetActivePage()->findChild<QTreeWidget*>(QStringLiteral("preview"));
        // Without the tree or its two rows, previewed stays empty and the later comparison fails,
        // instead of the test crashing on a null item. Row 1 is the second entry and column 1 its
        // new name.
        if (preview != nullptr && preview->topLevelItemCount() == 2)
            previewed = preview->topLevelItem(1)->text(1);
    };
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet, readPreview), 1);
    EXPECT_EQ(previewed, QStringLiteral("Trip_002.JPG"));
    // The contents prove the pairing as well as the names: Trip_001.JPG must hold the text written
    // into IMG_0001.JPG, so the entries were numbered in the order they were added.
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "Trip_001.JPG"), "IMG_0001.JPG");
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "Trip_002.JPG"), "IMG_0002.JPG");
}

TEST_F(RenameWizardTest, AnEmptyTemplateKeepsThePageAndSaysWhy)
{
    std::ofstream(Folder() / "a.jpg") << "a";
    entries.Add(Entry(Folder() / "a.jpg"));
    orquil::window::CScriptedPromptService prompts;
    // Puts the scripted prompts in place for this scope. It is declared after prompts, so it is
    // destroyed first and never refers to a dead object.
    orquil::window::CScopedPromptService scoped{&prompts};
    CBatchRename tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.nameTemplate = u"";
    auto sheet = MakeRenameWizard(tool, nullptr);
    sheet->show();
    ASSERT_TRUE(sheet->SetActivePage(0));
    // The answer has to be queued before Next is pressed, because the question is asked inside
    // that call; the checks follow it directly, with no event loop between.
    prompts.QueueAnswer(IDOK);
    sheet->PressButton(orquil::ui::PSBTN_NEXT);
    // The refusal has three signs: the page index stays 0, exactly one message was shown, and
    // a.jpg still has its name.
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions().back().text, orquil::lang::LoadString(4074));
    EXPECT_TRUE(std::filesystem::exists(Folder() / "a.jpg"));
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);
}

TEST_F(RenameWizardTest, CancelDuringTheRunPutsEveryFileBack)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        std::ofstream(Folder() / name) << name;
        entries.Add(Entry(Folder() / name));
    }
    CBatchRename tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.nameTemplate = u"Trip_###";
    tool.startNumber = 1;
    auto sheet = MakeRenameWizard(tool, nullptr);
    // The user presses Cancel while the first file moves.
    int moves = 0;
    // Stands in for the tool's rename step but still moves real files. Cancel is pressed before
    // the first move is carried out, and that move then completes, so there is something on disk
    // to put back.
    tool.SetRenameFunction([&](const std::string& from, const std::string& to) {
        // The counter goes up on each call, so Cancel is pressed once however many moves follow.
        if (moves++ == 0)
            sheet->PressButton(orquil::ui::PSBTN_CANCEL);
        return ::rename(from.c_str(), to.c_str());
    });
    // The sheet stays to say so on its finish page.
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet, {}, true), 1);
    // Searched from the sheet and not from a page found earlier, because the text is on the finish
    // page, where the sheet has stopped.
    auto* lines = sheet->findChild<QPlainTextEdit*>();
    ASSERT_NE(lines, nullptr);
    const QString shown = lines->toPlainText();
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        EXPECT_EQ(orquil::test::ReadFile(Folder() / name), name);
    // Together with the contents check above, this shows that a.jpg was moved back: its new name
    // is gone and the old name holds its own text.
    EXPECT_FALSE(std::filesystem::exists(Folder() / "Trip_001.jpg"));
    EXPECT_TRUE(shown.contains(QString::fromStdU16String(orquil::lang::LoadString(4117)))) << shown.toStdString();
}

TEST_F(RenameWizardTest, ANameTheRunRefusesSendsTheUserBackToTheSettings)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped{&prompts};
    CBatchRename& tool = ToolOver({"a.jpg"});
    tool.nameTemplate = u"a?b";
    tool.autoClose = 1;
    auto sheet = MakeRenameWizard(tool, nullptr);
    // Next once; when the settings page comes back, the user gives up.
    int visits = 0;
    // DoModal does not return until the sheet closes, so the buttons have to be pressed from a
    // timer that fires inside its event loop.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // Ticks on another page or before the sheet is visible are not counted, so visits grows
        // only while the settings page is up.
        if (sheet->GetActiveIndex() != 0 || !sheet->isVisible())
            return;
        if (visits++ == 0)
            sheet->PressButton(orquil::ui::PSBTN_NEXT);
        else
            sheet->PressButton(orquil::ui::PSBTN_CANCEL);
    });
    driver.start(20);
    // The first counted tick presses Next and the second presses Cancel, which ends DoModal with
    // 0. Hence visits is 2, and a.jpg must still exist.
    EXPECT_EQ(sheet->DoModal(), 0);
    EXPECT_EQ(visits, 2);
    EXPECT_TRUE(std::filesystem::exists(Folder() / "a.jpg"));
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions().front().text, orquil::lang::LoadString(4054));
}

/// The settings page of a wizard over the files, shown, for a test to work the controls of.
struct ShownRenamePage {
    // The page is built from the tool here, so a test sets the template and the starts before
    // constructing this.
    ShownRenamePage(CBatchRename& tool) : sheet(MakeRenameWizard(tool, nullptr))
    {
        sheet->show();
        // An ASSERT macro returns from its function with a value and cannot be used in a
        // constructor, hence EXPECT.
        EXPECT_TRUE(sheet->SetActivePage(0));
        page = sheet->GetActivePage();
    }
    // Cancels the sheet even when an ASSERT leaves the test early. Prompts and tool must be
    // declared before this object, so that they still exist when Cancel is pressed.
    ~ShownRenamePage() { sheet->PressButton(orquil::ui::PSBTN_CANCEL); }
    template <class Widget>
    Widget* Find(const char* name) const
    {
        // Both the object name and the widget class must match, or the result is null. The name is
        // added to the failure message to tell which control was not found.
        auto* widget = page->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Fetches the row afresh on each call, so no item pointer is held while the preview changes.
    QString Preview(int row) const { return Find<QTreeWidget>("preview")->topLevelItem(row)->text(1); }

    std::unique_ptr<CRenameWizardSheet> sheet;
    QWidget* page = nullptr;
};

TEST_F(RenameWizardTest, NumbersAndLettersKeepEachTheirStartAcrossTheSwitch)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped{&prompts};
    CBatchRename& tool = ToolOver({"a.jpg"});
    tool.nameTemplate = u"P_##";
    // Two # signs pad the start of 7 to two digits, which gives P_07.jpg.
    tool.fixedStart = 7;
    ShownRenamePage shown(tool);
    auto* value = shown.Find<QLineEdit>("fixedValue");
    auto* letters = shown.Find<QRadioButton>("letters");
    auto* numbers = shown.Find<QRadioButton>("numbers");
    EXPECT_EQ(value->text(), QStringLiteral("7"));
    EXPECT_EQ(shown.Preview(0), QStringLiteral("P_07.jpg"));
    letters->click();
    // Letters count from A; the number in the file name is no start for them.
    EXPECT_EQ(value->text(), QStringLiteral("A"));
    EXPECT_FALSE(shown.Find<QRadioButton>("fromNameStart")->isEnabled());
    EXPECT_FALSE(shown.Find<QSpinBox>("fromNameValue")->isEnabled());
    // Letters are raised to capitals and the digit is dropped, so "ab1" becomes "AB". This happens
    // without a prompt, as the check for no questions further down confirms.
    value->setText(QStringLiteral("ab1"));
    EXPECT_EQ(value->text(), QStringLiteral("AB"));
    EXPECT_EQ(tool.startNumber, 1);
    EXPECT_EQ(shown.Preview(0), QStringLiteral("P_AB.jpg"));
    // One step up from AB gives the single letter C, not AC.
    shown.Find<QToolButton>("fixedUp")->click();
    EXPECT_EQ(value->text(), QStringLiteral("C"));
    // Each mode keeps its own start: 7 comes back for numbers, then C for letters, though both use
    // the same box.
    numbers->click();
    EXPECT_EQ(value->text(), QStringLiteral("7"));
    letters->click();
    EXPECT_EQ(value->text(), QStringLiteral("C"));
    numbers->click();
    // Zero is not kept as a start for numbers: after a switch to letters and back the box shows 1.
    value->setText(QStringLiteral("0"));
    letters->click();
    numbers->click();
    EXPECT_EQ(value->text(), QStringLiteral("1"));
    EXPECT_TRUE(prompts.Questions().empty());
    // A character beyond plain letters empties the box with a warning.
    letters->click();
    // Unlike the digit in "ab1", the accented letter costs the whole text, so the valid A goes
    // too.
    value->setText(QStringLiteral("A\u00c9"));
    EXPECT_EQ(value->text(), QString());
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions().back().text, orquil::lang::LoadString(4043));
}

TEST_F(RenameWizardTest, TheSearchAndAdvancedTabsWriteTheirSettings)
{
    // The name holds the same word in both cases, so a single search shows whether case counts.
    // The template * keeps the name as it is.
    CBatchRename& tool = ToolOver({"img_IMG.jpg"});
    tool.nameTemplate = u"*";
    tool.noWarnExtensionChange = 1;
    ShownRenamePage shown(tool);
    auto* tabs = shown.Find<QTabWidget>("tabs");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(1).toStdU16String(), orquil::lang::LoadString(4203));
    auto* searchOn = shown.Find<QCheckBox>("searchOn");
    auto* search = shown.Find<QLineEdit>("search");
    EXPECT_FALSE(search->isEnabled());
    // The text is set by code while the box is disabled. The preview must not change until the
    // search is switched on.
    search->setText(QStringLiteral("IMG"));
    shown.Find<QLineEdit>("replace")->setText(QStringLiteral("pic"));
    EXPECT_EQ(shown.Preview(0), QStringLiteral("img_IMG.jpg"));
    searchOn->setChecked(true);
    EXPECT_TRUE(search->isEnabled());
    EXPECT_EQ(shown.Preview(0), QStringLiteral("pic_pic.jpg"));
    // Without regard to case both words match and give pic_pic; with it only IMG does, which
    // leaves img_pic.
    shown.Find<QCheckBox>("caseSensitive")->setChecked(true);
    EXPECT_EQ(shown.Preview(0), QStringLiteral("img_pic.jpg"));
    // Warning on an extension change is the stored "no warning" turned round.
    auto* warn = shown.Find<QCheckBox>("warnExtension");
    EXPECT_FALSE(warn->isChecked());
    warn->setChecked(true);
    EXPECT_EQ(tool.noWarnExtensionChange, 0);
    shown.Find<QCheckBox>("resolveConflicts")->setChecked(true);
    EXPECT_EQ(tool.autoResolveConflicts, 1);
    shown.Find<QCheckBox>("saveSettings")->setChecked(false);
    EXPECT_EQ(tool.rememberSettings, 0);
    // The page renames at once: no way back, Next says so.
    EXPECT_EQ(shown.sheet->NextButton()->text().toStdU16String(), orquil::lang::LoadString(4274));
    EXPECT_FALSE(shown.sheet->BackButton()->isVisible());
}

TEST_F(RenameWizardTest, ADoubleClickedNameBecomesTheTemplateAndItsNumberTheStart)
{
    CBatchRename& tool = ToolOver({"a.jpg", "IMG_0123.JPG"});
    tool.nameTemplate = u"x#";
    ShownRenamePage shown(tool);
    auto* preview = shown.Find<QTreeWidget>("preview");
    // Emits the signal directly in place of a mouse double click, with the second row and its
    // column 0.
    Q_EMIT preview->itemDoubleClicked(preview->topLevelItem(1), 0);
    // The four digits of 0123 become four # signs and their value 123 the start. The extension
    // stays out of the template.
    EXPECT_EQ(shown.Find<QLineEdit>("template")->text(), QStringLiteral("IMG_####"));
    EXPECT_EQ(tool.startNumber, 123);
    // Row 1 is the second entry, so it gets 123 + 1, padded to 0124.
    EXPECT_EQ(shown.Preview(1), QStringLiteral("IMG_0124.JPG"));
}

TEST_F(RenameWizardTest, TheTemplateBoxListsTheTemplatesUsedBeforeNewestFirst)
{
    const std::u16string key = u"Software\\ZEL Systems\\Orquil Test\\RenameHistory";
    ASSERT_TRUE(WriteHistory(key, u"RenameHistTemplates", {u"Old_#", u"Trip_###"}, kTemplateHistoryCount));
    const auto runWith = [&](const std::function<void(QWidget&)>& onPage) {
        // Each run has its own table and a fresh a.jpg, because the run before renamed its file.
        CDirRefTable one;
        std::ofstream(Folder() / "a.jpg") << "a";
        one.Add(Entry(Folder() / "a.jpg"));
        CBatchRename tool(&host, &changed, &added, &removed, u"help.chm");
        tool.SetEntries(&one);
        tool.nameTemplate = u"Trip_###";
        tool.startNumber = 1;
        tool.autoClose = 1;
        auto sheet = MakeRenameWizard(tool, nullptr, key);
        EXPECT_EQ(batchtest::RunFromFirstPage(*sheet, [&] { onPage(*sheet->GetActivePage()); }), 1);
        // Empties the folder so that the next run finds none of the earlier names taken.
        for (const auto& item : std::filesystem::directory_iterator(Folder()))
            std::filesystem::remove(item.path());
    };
    QStringList listed;
    runWith([&](QWidget& page) {
        auto* box = page.findChild<QComboBox*>(QStringLiteral("templateHistory"));
        listed.clear();
        for (int i = 0; i < box->count(); ++i)
            listed << box->itemText(i);
        page.findChild<QLineEdit*>(QStringLiteral("template"))->setText(QStringLiteral("New_##"));
    });
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Old_#"), QStringLiteral("Trip_###")}));
    // The template used goes first; one used again moves up rather than being listed twice.
    EXPECT_EQ(ReadHistory(key, u"RenameHistTemplates"), (std::vector<std::u16string>{u"New_##", u"Old_#", u"Trip_###"}));
    runWith([&](QWidget& page) {
        // The list is now New_##, Old_#, Trip_###, so index 2 picks Trip_###. It moves to the
        // front and the count stays three.
        page.findChild<QComboBox*>(QStringLiteral("templateHistory"))->setCurrentIndex(2);
    });
    EXPECT_EQ(ReadHistory(key, u"RenameHistTemplates"), (std::vector<std::u16string>{u"Trip_###", u"New_##", u"Old_#"}));
    // Clearing the list keeps only the template of this run.
    runWith([&](QWidget& page) {
        page.findChild<QPushButton*>(QStringLiteral("clearHistory"))->click();
        page.findChild<QLineEdit*>(QStringLiteral("template"))->setText(QStringLiteral("Only_#"));
    });
    EXPECT_EQ(ReadHistory(key, u"RenameHistTemplates"), (std::vector<std::u16string>{u"Only_#"}));
}

TEST_F(RenameWizardTest, WithoutATemplateOnlyCaseAndSearchChangeTheNames)
{
    std::ofstream(Folder() / "beach.jpg") << "b";
    entries.Add(Entry(Folder() / "beach.jpg"));
    CBatchRename tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.nameTemplate = u"Trip_###";
    tool.caseMode = 6; // all upper case
    tool.autoClose = 1;
    auto sheet = MakeRenameWizard(tool, nullptr);
    QString previewed;
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet,
                                          [&] {
                                              QWidget* page = sheet->GetActivePage();
                                              // Unticked before the preview is read, so Trip_###
                                              // no longer applies. Upper case covers the extension
                                              // too: beach.jpg becomes BEACH.JPG.
                                              page->findChild<QCheckBox*>(QStringLiteral("useTemplate"))->setChecked(false);
                                              previewed = page->findChild<QTreeWidget*>(QStringLiteral("preview"))
                                                              ->topLevelItem(0)
                                                              ->text(1);
                                          }),
              1);
    EXPECT_EQ(previewed, QStringLiteral("BEACH.JPG"));
    EXPECT_TRUE(std::filesystem::exists(Folder() / "BEACH.JPG"));
    EXPECT_EQ(tool.useTemplate, 0);
}

} // namespace
