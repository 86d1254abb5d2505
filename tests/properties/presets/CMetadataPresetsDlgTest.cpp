// The presets dialog offscreen, its prompts answered by script: changing the selection with and
// without unsaved changes, saving, deleting, names it refuses, the default-preset menu, import and
// export, and the position it keeps.
#include "properties/presets/CMetadataPresetsDlg.h"

#include "filemodel/MetadataTemplate.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/XmpNamespaces.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"
#include "tests/properties/PropsMergeTestSupport.h"
#include "properties/editors/CSinglePropertyPickerDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include <deque>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// The same number addresses a text in CMetadataPreset and its control on the dialog's field page,
// so a test can store through one and look through the other.
constexpr int kHeadline = 13;
constexpr int kCity = 21;

/// How the script answers a prompt dialog.
struct Answer {
    // Save, SaveAs and DontSave pick a button of a choice prompt. Name fits the name prompt alone:
    // at a choice prompt Run falls through to "Cancel", and at the name prompt every other kind
    // rejects.
    enum Kind { Cancel, Save, SaveAs, DontSave, Name };
    // Left implicit so that tables and assignments can write an answer as a bare brace list, such
    // as {Answer::Name, u"Gamma"}.
    Answer(Kind k, std::u16string n = {}) : kind(k), name(std::move(n)) {}
    Kind kind;
    std::u16string name; // for Name
};

// Prompts reach the tests by two routes. Dialog prompts go through Run, which takes the next entry
// of m_answers; plain message questions go to m_prompts, where a test queues an IDOK, IDYES or the
// like before the call that asks. An answer put into the wrong queue does not reach its prompt.
class MetadataPresetsDlgTest : public ::testing::Test {
protected:
    // The application object must exist before a test builds a widget. The language bundle stays
    // loaded for the whole process, hence the check before loading it.
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
        RegisterXmpNamespaces();
        CMetadataPresetsMainDlg::SetPromptRunner([this](QDialog& dialog) { return Run(dialog); });
        // The chooser reads m_chosenFile when it is called, so a test can name another file
        // between two commands on the same dialog.
        CMetadataPresetsMainDlg::SetFileChooser(
            [this](QWidget*, bool, const std::u16string&) { return m_chosenFile; });
    }
    void TearDown() override
    {
        // Both hooks are static and their lambdas hold this fixture's pointer. Without the reset
        // they would outlive the fixture and the next caller would reach a destroyed object.
        CMetadataPresetsMainDlg::SetPromptRunner({});
        CMetadataPresetsMainDlg::SetFileChooser({});
    }

    // Stands in for running a prompt modally: it notes which prompt came, applies the next
    // scripted answer through the prompt's own controls and hands back the result the prompt ended
    // with.
    int Run(QDialog& dialog)
    {
        // Noted before an answer is looked for, so a prompt that the script did not expect still
        // shows up in m_promptsShown.
        m_promptsShown.push_back(dialog.property("controlId").toInt());
        // The prompt is not on screen here, so isVisible() would be false for each button;
        // isVisibleTo() tells whether the button would show together with its dialog.
        if (dynamic_cast<CMetadataPresetsPromptUnsavedDlg*>(&dialog))
            m_saveOffered.push_back(dialog.findChild<QPushButton*>(QStringLiteral("Choice12271"))->isVisibleTo(&dialog));
        // An exhausted script cancels the prompt instead of waiting for input that cannot come.
        if (m_answers.empty())
            return QDialog::Rejected;
        const Answer answer = m_answers.front();
        m_answers.pop_front();
        if (auto* name = dynamic_cast<CMetadataPresetsPromptNameDlg*>(&dialog)) {
            if (answer.kind != Answer::Name)
                return QDialog::Rejected;
            name->SetName(answer.name);
            name->accept();
            // The result is asked for rather than assumed: accept() may refuse the name and leave
            // the prompt open, and then the result is still Rejected.
            return name->result();
        }
        const char* button = answer.kind == Answer::Save     ? "Choice12271"
                             : answer.kind == Answer::SaveAs ? "Choice12272"
                             : answer.kind == Answer::DontSave ? "Choice22297"
                                                               : "Cancel";
        // Clicking runs the prompt's own handler, so the returned code is the one a user's click
        // gives. The object names in the table above must match the buttons.
        dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        return dialog.result();
    }

    // Starts from a reset preset, so the fields other than the headline keep their reset values.
    // The ASSERT leaves this helper and not the calling test, which is also why the helper returns
    // void.
    static void Store(const std::u16string& name, const std::u16string& headline)
    {
        CMetadataPreset preset = CMetadataPreset::Reset(CMetadataPreset::Now());
        preset.SetText(kHeadline, headline);
        ASSERT_TRUE(preset.Save(name));
    }
    static std::u16string StoredHeadline(const std::u16string& name)
    {
        CMetadataPreset preset = CMetadataPreset::Reset(CMetadataPreset::Now());
        // A marker text for a preset that cannot be loaded keeps that case apart from a preset
        // whose headline is empty.
        if (!preset.Load(name, {}, CMetadataPreset::Now()))
            return u"<none>";
        return preset.Text(kHeadline);
    }
    static QLineEdit* Edit(CMetadataPresetsMainDlg& dialog, int field)
    {
        // The cast is unchecked: the field has to be one shown in a line edit, like kHeadline and
        // kCity. List fields have a combo box instead.
        return static_cast<QLineEdit*>(dialog.Fields()->FieldControl(field));
    }
    static std::vector<QString> Entries(CMetadataPresetsMainDlg& dialog)
    {
        std::vector<QString> entries;
        for (int i = 0; i < dialog.PresetList()->count(); ++i)
            entries.push_back(dialog.PresetList()->itemText(i));
        return entries;
    }
    static int Index(CMetadataPresetsMainDlg& dialog, const char16_t* text)
    {
        // findText compares whole texts with case, and gives -1 when the entry is missing.
        return dialog.PresetList()->findText(QString::fromStdU16String(text));
    }

    orquil::window::CScriptedPromptService m_prompts;
    // Declared after m_prompts because it takes its address; members are destroyed in reverse
    // order, so the scope ends while the service still exists.
    orquil::window::CScopedPromptService m_promptScope{&m_prompts};
    std::deque<Answer> m_answers;
    // Control ids of the prompts that went through Run, in order. Message questions are not in
    // here; those are read from m_prompts.Questions().
    std::vector<int> m_promptsShown;
    // One entry for each unsaved-changes prompt: whether its Save button was offered.
    std::vector<bool> m_saveOffered;
    std::u16string m_chosenFile;
    orquil::test::ScopedTempDir m_dir;
};

// Each row starts from Alpha with "a" and Beta with "b", then chooses Beta. In "typed on a preset,
// saved", Alpha is shown, "typed" replaces "a", prompt 22266 is answered with Save, and afterwards
// Alpha holds "typed" while the form shows Beta's "b".
TEST_F(MetadataPresetsDlgTest, ChangingTheSelection)
{
    struct Flow {
        const char* what;
        bool typeFirst;           // a headline typed before choosing "Beta"
        bool fromAlpha;           // "Alpha" shown first, else the no-preset entry
        std::vector<Answer> answers;
        std::vector<int> prompts; // the prompts shown, by template
        // False on the no-preset entry, where there is no selected preset that Save could write
        // into.
        std::vector<bool> saveOffered;
        const char16_t* selected;
        const char16_t* shownHeadline;
        // Tells a save into the old preset from the other ways out: "typed" after Save, "a" in
        // each other row.
        const char16_t* alphaStored;
        std::vector<QString> entries;
    };
    const std::vector<QString> two = {QStringLiteral("(No preset)"), QStringLiteral("Alpha"), QStringLiteral("Beta")};
    const Flow flows[] = {
        {"untouched: no question", false, false, {}, {}, {}, u"Beta", u"b", u"a", two},
        {"typed on no preset: asked without Save", true, false, {{Answer::Cancel}}, {22266}, {false},
         u"(No preset)", u"typed", u"a", two},
        {"typed on a preset, saved", true, true, {{Answer::Save}}, {22266}, {true}, u"Beta", u"b", u"typed", two},
        {"typed, don't save", true, true, {{Answer::DontSave}}, {22266}, {true}, u"Beta", u"b", u"a", two},
        {"typed, saved as a new preset", true, true, {{Answer::SaveAs}, {Answer::Name, u"Gamma"}}, {22266, 12274},
         {true}, u"Beta", u"b", u"a",
         {QStringLiteral("(No preset)"), QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}},
        {"save as cancelled in the name prompt", true, true, {{Answer::SaveAs}, {Answer::Cancel}}, {22266, 12274},
         {true}, u"Alpha", u"typed", u"a", two},
    };
    for (const Flow& flow : flows) {
        SCOPED_TRACE(flow.what);
        // Rows change the stored presets: one overwrites Alpha and another adds Gamma. Without
        // this clearing, a later row would see the leftovers in its entry list.
        for (const std::u16string& name : ListMetadataPresets())
            DeleteMetadataPreset(name);
        Store(u"Alpha", u"a");
        Store(u"Beta", u"b");
        m_promptsShown.clear();
        m_saveOffered.clear();
        CMetadataPresetsMainDlg dialog(nullptr, nullptr, m_dir.path().u16string());
        // Called by hand because the dialog is not run modally in these tests.
        dialog.OnInitDialog();
        EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
        if (flow.fromAlpha) {
            // The handler is called with the index instead of operating the combo box, so the
            // later check of currentText() also covers that the handler moves the list to the
            // entry, or back after a cancel.
            dialog.OnSelChange(Index(dialog, u"Alpha"));
            EXPECT_TRUE(dialog.DeleteButton()->isEnabled());
        }
        // Cleared a second time so that the choice of Alpha does not count, and the comparison
        // covers the change to Beta alone.
        m_promptsShown.clear();
        if (flow.typeFirst)
            Edit(dialog, kHeadline)->setText(QStringLiteral("typed"));
        // Replaces answers that an earlier row may have left unused, which would otherwise shift
        // this row's script.
        m_answers.assign(flow.answers.begin(), flow.answers.end());
        dialog.OnSelChange(Index(dialog, u"Beta"));
        EXPECT_EQ(m_promptsShown, flow.prompts);
        EXPECT_EQ(m_saveOffered, flow.saveOffered);
        EXPECT_EQ(dialog.PresetList()->currentText().toStdU16String(), flow.selected);
        EXPECT_EQ(Edit(dialog, kHeadline)->text().toStdU16String(), flow.shownHeadline);
        EXPECT_EQ(StoredHeadline(u"Alpha"), flow.alphaStored);
        EXPECT_EQ(Entries(dialog), flow.entries);
    }
    // The row before the last did store Gamma and the last row's clearing removed it, so its
    // absence shows that cancelling the name prompt wrote nothing.
    EXPECT_EQ(StoredHeadline(u"Gamma"), u"<none>") << "the last flow saved nothing";
}

TEST_F(MetadataPresetsDlgTest, SavingAndRefusedNames)
{
    Store(u"Alpha", u"a");
    CMetadataPresetsMainDlg dialog(nullptr, nullptr, m_dir.path().u16string());
    dialog.OnInitDialog();
    Edit(dialog, kCity)->setText(QStringLiteral("  Oslo "));
    // The no-preset text in another case and a backslash are refused (the prompt stays open and
    // the script gives up); then a name that exists in another case replaces it on yes.
    m_answers = {{Answer::Name, u"(NO PRESET)"}};
    // Answers the message that refuses the name. It has to be queued first, since OnSave asks and
    // returns within the one call.
    m_prompts.QueueAnswer(IDOK);
    dialog.OnSave();
    m_answers = {{Answer::Name, u"a\\b"}};
    m_prompts.QueueAnswer(IDOK);
    dialog.OnSave();
    EXPECT_EQ(ListMetadataPresets(), std::vector<std::u16string>{u"Alpha"});
    const auto questions = m_prompts.Questions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, orquil::lang::LoadString(22250));
    EXPECT_EQ(questions[1].text, orquil::lang::LoadString(22250));

    m_answers = {{Answer::Name, u"alpha"}};
    // The name matches "Alpha" apart from case, so the replace question comes and is answered with
    // yes.
    m_prompts.QueueAnswer(IDYES);
    dialog.OnSave();
    EXPECT_EQ(m_prompts.Questions().back().text, orquil::lang::LoadString(12273));
    EXPECT_EQ(ListMetadataPresets(), std::vector<std::u16string>{u"Alpha"}) << "saved into the existing key";
    EXPECT_EQ(dialog.PresetList()->currentText(), QStringLiteral("Alpha"));
    EXPECT_TRUE(dialog.DeleteButton()->isEnabled());
    CMetadataPreset stored = CMetadataPreset::Reset(CMetadataPreset::Now());
    ASSERT_TRUE(stored.Load(u"Alpha", {}, CMetadataPreset::Now()));
    EXPECT_EQ(stored.Text(kCity), u"Oslo") << "texts are trimmed";
    // Alpha held "a" before. The form's untouched "*" took its place, so saving over a preset
    // replaces it whole and does not merge the two.
    EXPECT_EQ(stored.Text(kHeadline), u"*");

    // On a preset the save prompt comes first; Save writes into the selected one.
    Edit(dialog, kHeadline)->setText(QStringLiteral("second"));
    m_answers = {{Answer::Save}};
    dialog.OnSave();
    EXPECT_EQ(StoredHeadline(u"Alpha"), u"second");
}

TEST_F(MetadataPresetsDlgTest, ListFieldsAlwaysOfferKeepAndEmpty)
{
    // Without catalogue data the list fields have no lookup values to add, which leaves the two
    // fixed entries to test.
    CMetadataPresetsMainDlg dialog(nullptr, nullptr, m_dir.path().u16string());
    dialog.OnInitDialog();
    for (int field : {kPresetIptcCategory, kPresetIptcUrgency}) {
        auto* combo = static_cast<QComboBox*>(dialog.Fields()->FieldControl(field));
        ASSERT_EQ(combo->count(), 2) << "no lookup list without a catalogue";
        EXPECT_EQ(combo->currentIndex(), 0) << "reset shows the \"*\" entry";
        // Entry 1 is the empty one. It has to come back from TakeValues as an empty text, distinct
        // from the "*" that entry 0 stands for.
        combo->setCurrentIndex(1);
    }
    const CMetadataPreset taken = dialog.Fields()->TakeValues();
    EXPECT_EQ(taken.Text(kPresetIptcCategory), u"");
    EXPECT_EQ(taken.Text(kPresetIptcUrgency), u"");
}

TEST_F(MetadataPresetsDlgTest, DeletingTheOnlyPresetReturnsToNoPreset)
{
    Store(u"Only", u"o");
    CMetadataPresetsMainDlg dialog(nullptr, nullptr, m_dir.path().u16string());
    dialog.OnInitDialog();
    dialog.OnSelChange(1);
    EXPECT_EQ(Edit(dialog, kHeadline)->text(), QStringLiteral("o"));
    // Answering no must leave the preset alone; the same command is then repeated with yes.
    m_prompts.QueueAnswer(IDNO);
    dialog.OnDelete();
    EXPECT_TRUE(MetadataPresetExists(u"Only"));
    m_prompts.QueueAnswer(IDYES);
    // The delete question goes through m_prompts, so whatever lands in this list during OnDelete
    // would be an unsaved-changes prompt.
    m_promptsShown.clear();
    dialog.OnDelete();
    EXPECT_FALSE(MetadataPresetExists(u"Only"));
    EXPECT_EQ(Entries(dialog), std::vector<QString>{QStringLiteral("(No preset)")});
    EXPECT_EQ(Edit(dialog, kHeadline)->text(), QStringLiteral("*"));
    EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
    EXPECT_TRUE(m_promptsShown.empty()) << "no unsaved-changes question after a delete";
}

TEST_F(MetadataPresetsDlgTest, TheDefaultPresetMenu)
{
    Store(u"Alpha", u"a");
    Store(u"Beta", u"b");
    CMetadataPresetsMainDlg dialog(nullptr, nullptr, m_dir.path().u16string());
    dialog.OnInitDialog();
    // Builds a new menu on each call, since the check marks are set from the default preset and
    // the list at that moment. The caller owns the menu, hence the unique_ptr.
    auto checks = [&] {
        std::vector<std::pair<QString, bool>> items;
        std::unique_ptr<QMenu> menu(dialog.BuildDefaultMenu());
        for (QAction* action : menu->actions())
            items.emplace_back(action->text(), action->isChecked());
        return items;
    };
    using Items = std::vector<std::pair<QString, bool>>;
    EXPECT_EQ(checks(), (Items{{"(No preset)", true}, {"Alpha", false}, {"Beta", false}}));
    // The command's distance from kFirstDefaultCommand is the menu position: 0 is the no-preset
    // entry, 1 Alpha, 2 Beta.
    dialog.OnDefaultCommand(CMetadataPresetsMainDlg::kFirstDefaultCommand + 2);
    EXPECT_EQ(GetDefaultMetadataPreset(), u"Beta");
    EXPECT_EQ(checks(), (Items{{"(No preset)", false}, {"Alpha", false}, {"Beta", true}}));
    // Deleted behind the dialog's back, so the next menu has to notice by itself that the default
    // is gone.
    DeleteMetadataPreset(u"Beta");
    EXPECT_EQ(checks(), (Items{{"(No preset)", true}, {"Alpha", false}})) << "a default that no longer exists";
    dialog.OnDefaultCommand(CMetadataPresetsMainDlg::kFirstDefaultCommand);
    EXPECT_EQ(GetDefaultMetadataPreset(), u"");
}

TEST_F(MetadataPresetsDlgTest, ImportAndExport)
{
    // This folder does not exist yet; the chosen file lies next to it, so only the command itself
    // can bring the folder into being.
    CMetadataPresetsMainDlg dialog(nullptr, nullptr, (m_dir.path() / "MetadataPresets").u16string());
    dialog.OnInitDialog();
    Edit(dialog, kHeadline)->setText(QStringLiteral("Exported"));
    m_chosenFile = (m_dir.path() / "out.xml").u16string();
    dialog.OnExport();
    EXPECT_TRUE(fs::is_directory(m_dir.path() / "MetadataPresets")) << "the folder is made when missing";
    ASSERT_TRUE(fs::exists(m_dir.path() / "out.xml"));

    // Unsaved changes: the import asks first, Cancel keeps the form.
    Edit(dialog, kHeadline)->setText(QStringLiteral("Typed"));
    m_prompts.QueueAnswer(IDCANCEL);
    dialog.OnImport();
    EXPECT_EQ(Edit(dialog, kHeadline)->text(), QStringLiteral("Typed"));
    // With OK the import goes on and reads back the file exported above, which still says
    // "Exported" although the form now says "Typed".
    m_prompts.QueueAnswer(IDOK);
    dialog.OnImport();
    EXPECT_EQ(Edit(dialog, kHeadline)->text(), QStringLiteral("Exported"));
    EXPECT_EQ(m_prompts.Questions().back().text, orquil::lang::LoadString(22805));

    // A file from elsewhere fails with 22804 and leaves the form.
    orquil::test::WriteFile(m_dir.path() / "foreign.xml", "<not a preset/>");
    m_chosenFile = (m_dir.path() / "foreign.xml").u16string();
    Edit(dialog, kCity)->setText(QStringLiteral("Kept"));
    // Two answers are needed: the first for the unsaved-changes question, as the city was just
    // typed, the second for the message that the import failed.
    m_prompts.QueueAnswer(IDOK);
    m_prompts.QueueAnswer(IDOK);
    dialog.OnImport();
    EXPECT_NE(m_prompts.Questions().back().text.find(u"foreign.xml"), std::u16string::npos);
    EXPECT_EQ(Edit(dialog, kCity)->text(), QStringLiteral("Kept"));

    // An export into a folder that cannot be written says so.
    orquil::test::WriteFile(m_dir.path() / "plain", "x");
    m_chosenFile = (m_dir.path() / "plain" / "p.xml").u16string();
    m_prompts.QueueAnswer(IDOK);
    dialog.OnExport();
    EXPECT_NE(m_prompts.Questions().back().text.find(u"p.xml"), std::u16string::npos);
    EXPECT_TRUE(ListMetadataPresets().empty()) << "neither changes the preset list";
}

TEST_F(MetadataPresetsDlgTest, OkGivesThePresetAndKeepsThePosition)
{
    Store(u"Alpha", u"a");
    {
        // The inner block destroys the dialog before the registry is read, so the check holds
        // whether the position is written on accept or on destruction.
        CMetadataPresetsMainDlg dialog(nullptr, nullptr, m_dir.path().u16string());
        dialog.OnInitDialog();
        dialog.OnSelChange(1);
        dialog.move(40, 30);
        dialog.accept();
        EXPECT_EQ(dialog.GetCurrentPresetName(), u"Alpha");
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\Orquil Vantor\\70", 0, 0x20019, &key),
              ERROR_SUCCESS);
    std::int32_t rect[4] = {};
    // Goes in as the buffer's 16 bytes and comes back as the bytes stored, which is what the later
    // comparison with 16 checks.
    DWORD size = sizeof rect;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"MetadataPresetsDlgPosSize", nullptr, &type, reinterpret_cast<BYTE*>(rect),
                               &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 16u);
    // The four numbers are edges, with the far corner after the near one, and not a position
    // followed by a width and height.
    EXPECT_GT(rect[2], rect[0]);
    EXPECT_GT(rect[3], rect[1]);

    // The no-preset entry gives the empty name; Cancel gives it too.
    CMetadataPresetsMainDlg again(nullptr, nullptr, m_dir.path().u16string());
    again.OnInitDialog();
    again.accept();
    EXPECT_EQ(again.GetCurrentPresetName(), u"");
    CMetadataPresetsMainDlg cancelled(nullptr, nullptr, m_dir.path().u16string());
    cancelled.OnInitDialog();
    // Alpha is selected here, so the empty name below comes from the cancel and not from the
    // selection.
    cancelled.OnSelChange(1);
    cancelled.reject();
    EXPECT_EQ(cancelled.GetCurrentPresetName(), u"");
}

} // namespace

namespace {

// Insert Property: the field picker's checked fields become placeholders in place of the edit's
// selection; Cancel leaves the edit as it was.
TEST_F(MetadataPresetsDlgTest, InsertPropertyPutsTheChosenFieldsPlaceholdersIntoTheEdit)
{
    orquil::test::CatalogueFiles files;
    CMetadataHandler* handler = files.Data().GetMetadataHandler();
    // Placeholders are formed from the catalogue's fields, so the rest of the test has no meaning
    // without a built handler.
    ASSERT_TRUE(handler && handler->IsBuilt());
    CMetadataPresetsMainDlg dialog(&files.Data(), nullptr, m_dir.path().u16string());
    dialog.OnInitDialog();

    // The headline's insert button offers both commands.
    QToolButton* insert = nullptr;
    // The button is found by its control id, as each field may have an insert button of its own.
    for (QToolButton* button : dialog.findChildren<QToolButton*>())
        if (button->property("controlId").toInt() == 4380)
            insert = button;
    ASSERT_NE(insert, nullptr);
    ASSERT_EQ(insert->menu()->actions().size(), 2);
    EXPECT_TRUE(insert->menu()->actions().at(0)->isEnabled());

    QLineEdit* edit = Edit(dialog, kHeadline);
    int group = -1;
    METADATA_TAG tag = -1;
    // The cancelled round runs first, so group and tag are filled only in the accepted round that
    // uses them.
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        edit->setText(QStringLiteral("left XX right"));
        // Start 5, length 2 selects exactly "XX"; the texts on both sides must survive the
        // insertion.
        edit->setSelection(5, 2);
        bool ran = false;
        // OnInsertMenu below blocks in the picker's event loop, so the script has to be queued
        // before it. The zero timer fires once that loop runs, when the picker is the active modal
        // window.
        QTimer::singleShot(0, [&] {
            auto* picker = dynamic_cast<CMultiplePropertyPickerDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            ran = true;
            if (!accept) {
                picker->reject();
                return;
            }
            QTreeWidgetItem* leaf = nullptr;
            // Takes the first node that has a parent and no children: a field inside a group, not
            // a group without fields.
            for (QTreeWidgetItemIterator it(picker->GetTree()); *it && !leaf; ++it)
                if ((*it)->childCount() == 0 && (*it)->parent())
                    leaf = *it;
            ASSERT_NE(leaf, nullptr);
            picker->GetTree()->SetFieldCheck(leaf, true);
            picker->accept();
            ASSERT_EQ(picker->GetTags().size(), 1u);
            group = picker->GetGroups().front();
            tag = picker->GetTags().front();
        });
        dialog.Fields()->OnInsertMenu(kHeadline, CMetadataPresetsFieldsDlg::kInsertProperty);
        // Proves that the picker did open; otherwise the cancelled round would pass without
        // testing anything.
        EXPECT_TRUE(ran);
        if (!accept) {
            EXPECT_EQ(edit->text(), QStringLiteral("left XX right"));
            continue;
        }
        // The expected text is built from the group and tag the picker reported, so the test does
        // not depend on which field comes first in the catalogue.
        const QString token = QString::fromStdU16String(FormatMetadataToken(*handler, group, tag));
        ASSERT_FALSE(token.isEmpty());
        EXPECT_EQ(edit->text(), QStringLiteral("left ") + token + QStringLiteral(" right"));
    }
}

} // namespace
