/*
 * Exercises the editor for rename templates: which template it opens on, how its sample follows
 * the text, how names are refused, what may be deleted and what OK saves. The fixture supplies two
 * stored templates and replaces the name dialog by a runner that types names from a queue, while
 * message boxes go to a scripted prompt service. A test therefore fills the queues first, then
 * calls the editor, and afterwards reads the editor's state, the prompts and the recorded opening
 * texts.
 */
#include "ImportTestSupport.h"

#include "import/dialog/CRenameTemplatesEditorDlg.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <deque>

using orquil::importdialog::CRenameTemplatesEditorDlg;
using orquil::importdialog::CSettingNameDlg;

namespace {

/// The editor over two stored templates, the name dialog answered from a queue of typed names
/// (an empty queue cancels it).
class RenameTemplatesEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::LoadImportStrings();
        orquil::test::EnsureApplication();
        // One template with a text and one without: the editor treats them differently on
        // deletion, refusing for the first and asking for the second.
        stored[u"Trip"] = TRenameTemplate{1, u"Trip", u"Trip_###", 1};
        stored[u"Plain"] = TRenameTemplate{1, u"Plain", u"", 0};
        // The runner is shared by all name dialogs and captures the fixture, so TearDown must take
        // it out before the fixture is gone.
        CSettingNameDlg::SetRunner([this](CSettingNameDlg& dialog) {
            notes.push_back(dialog.NameEdit()->text().toStdU16String());
            // Each turn types one name and presses OK. A refused name leaves the result short of
            // Accepted, so the next one is tried in the same dialog, as a user would do. When the
            // queue runs out the dialog counts as cancelled.
            while (!typed.empty()) {
                dialog.NameEdit()->setText(QString::fromStdU16String(typed.front()));
                typed.pop_front();
                dialog.accept();
                if (dialog.result() == QDialog::Accepted)
                    return static_cast<int>(QDialog::Accepted);
            }
            return static_cast<int>(QDialog::Rejected);
        });
    }
    void TearDown() override { CSettingNameDlg::SetRunner({}); }

    static CRenameTemplatesEditorDlg::Sample SampleOf(const std::u16string& file, bool media)
    {
        // The file name is captured by copy because the editor calls this function long after
        // SampleOf has returned.
        return {file, media, [file](const std::u16string& templateText, std::u16string& name) {
                    // The import's expansion: "*" the file's name, "#" the number 1.
                    const std::u16string stem = file.substr(0, file.find_last_of(u'.'));
                    name.clear();
                    // A '#' followed by another becomes 0 and the last of a row becomes 1, so the
                    // number 1 is padded to the row's length: "###" gives 001 and a single "#"
                    // gives 1.
                    for (std::size_t at = 0; at < templateText.size(); ++at) {
                        if (templateText[at] == u'*')
                            name += stem;
                        else if (templateText[at] == u'#')
                            name += (at + 1 < templateText.size() && templateText[at + 1] == u'#') ? u"0" : u"1";
                        else
                            name += templateText[at];
                    }
                    return true;
                }};
    }

    RenameTemplateMap stored;
    std::deque<std::u16string> typed;
    std::vector<std::u16string> notes; // the text each name dialog opened with
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService promptScope{&prompts};
};

TEST_F(RenameTemplatesEditor, OpensOnTheAskedTemplateAndItsSampleFollowsTheEdit)
{
    CRenameTemplatesEditorDlg editor(stored, nullptr, nullptr);
    struct Case {
        const char16_t* asked;
        const char16_t* opened;
    };
    // The second case asks for a template that does not exist; the editor then opens on Plain
    // instead of staying on Trip from the first case.
    for (const Case& c : {Case{u"Trip", u"Trip"}, Case{u"Gone", u"Plain"}}) {
        editor.SetSelectedName(c.asked);
        EXPECT_EQ(editor.Names()->currentData().toString().toStdU16String(), c.opened);
    }
    // Without a sample file there is no sample.
    EXPECT_FALSE(editor.SampleText()->isVisibleTo(&editor));
    editor.SetSelectedName(u"Trip");
    // "Trip_###" expands to Trip_001, and the editor adds the extension of the sample file.
    editor.SetSample(SampleOf(u"IMG_0042.JPG", false));
    EXPECT_TRUE(editor.SampleText()->isVisibleTo(&editor));
    EXPECT_EQ(editor.SampleText()->text(), QStringLiteral("Trip_001.JPG"));
    // Here "*" gives the name without its extension and "##" gives 01, so IMG_0042.JPG becomes
    // Day-IMG_0042-01.JPG. The sample changes with the edit, with no further call.
    editor.TemplateEdit()->setText(QStringLiteral("Day-*-##"));
    EXPECT_EQ(editor.SampleText()->text(), QStringLiteral("Day-IMG_0042-01.JPG"));
    // A video keeps its own name while the box says so.
    editor.SetSample(SampleOf(u"MVI_7.MOV", true));
    EXPECT_EQ(editor.SampleText()->text(), QStringLiteral("MVI_7.MOV"));
    // The box starts checked, so this click clears it and the video is renamed like a picture.
    editor.SkipVideoBox()->click();
    EXPECT_EQ(editor.SampleText()->text(), QStringLiteral("Day-MVI_7-01.MOV"));
    // The text is held to 100 characters.
    editor.TemplateEdit()->setText(QString(150, QLatin1Char('a')));
    EXPECT_EQ(editor.TemplateEdit()->text().size(), 100);
}

TEST_F(RenameTemplatesEditor, NewNamesAreRefusedWhileEmptyOrTakenAndDeletingKeepsStoredTexts)
{
    CRenameTemplatesEditorDlg editor(stored, nullptr, nullptr);
    // The three names in turn: only blanks counts as empty, Trip is taken, and the last is
    // accepted after its outer blanks are cut, giving "Wedding".
    typed = {u"   ", u"Trip", u" Wedding "};
    editor.NewTemplate();
    // One message for each refused name and none for the accepted one.
    ASSERT_EQ(prompts.Questions().size(), 2u);
    EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(21507));
    EXPECT_EQ(prompts.Questions()[1].text, orquil::lang::LoadString(21506));
    EXPECT_EQ(editor.Names()->currentData().toString(), QStringLiteral("Wedding"));
    EXPECT_TRUE(editor.TemplateEdit()->text().isEmpty());
    EXPECT_TRUE(editor.SkipVideoBox()->isChecked());

    // One row per deletion: an answer of 0 means that no question is expected, and a message of 0
    // means that the prompt is a question naming the template. The field kept says whether the
    // name is still listed afterwards.
    struct Case {
        const char16_t* name;
        int answer;
        bool kept;
        UINT message;
    };
    // The rows build on each other: Wedding has to survive the No before it can be deleted by the
    // Yes.
    const Case cases[] = {
        {u"Trip", 0, true, 224},        // stored with a text: refused, nothing asked
        {u"Wedding", IDNO, true, 0},    // asked, No
        {u"Wedding", IDYES, false, 0},  // asked, Yes
        {u"Plain", IDYES, false, 0},    // stored but empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.name).toStdString());
        editor.SetSelectedName(c.name);
        const std::size_t before = prompts.Questions().size();
        if (c.answer != 0)
            prompts.QueueAnswer(c.answer);
        editor.DeleteTemplate();
        // Either way there is exactly one prompt, a refusal or a question.
        ASSERT_EQ(prompts.Questions().size(), before + 1);
        if (c.message != 0)
            EXPECT_EQ(prompts.Questions().back().text, orquil::lang::LoadString(c.message));
        else
            EXPECT_NE(prompts.Questions().back().text.find(c.name), std::u16string::npos);
        // findData returns -1 for a name that is no longer in the box, so 0 and above mean it was
        // kept.
        EXPECT_EQ(editor.Names()->findData(QString::fromStdU16String(c.name)) >= 0, c.kept);
    }
}

TEST_F(RenameTemplatesEditor, OkSavesAChangedStoredTemplateUnderANewNameAndKeepsTheOld)
{
    {
        CRenameTemplatesEditorDlg editor(stored, nullptr, nullptr);
        editor.SetSelectedName(u"Trip");
        editor.TemplateEdit()->setText(QStringLiteral("Holiday_####"));
        // Cancel in the name dialog keeps the editor open with nothing saved.
        editor.accept();
        // The queue of names was empty, so the runner cancelled the name dialog and the editor
        // stayed open.
        EXPECT_NE(editor.result(), QDialog::Accepted);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0], u"Trip") << "the old name is offered";
        // Trip is refused because it is still stored; the same dialog then accepts Holiday.
        typed = {u"Trip", u"Holiday"};
        editor.accept();
        ASSERT_EQ(editor.result(), QDialog::Accepted);
        const RenameTemplateMap& saved = editor.GetTemplates();
        // The edit went to the new name alone; the stored template keeps the text it had.
        EXPECT_EQ(saved.at(u"Trip").Template, u"Trip_###");
        EXPECT_EQ(saved.at(u"Holiday").Template, u"Holiday_####");
        EXPECT_EQ(saved.at(u"Holiday").Name, u"Holiday");
        EXPECT_EQ(editor.GetSelectedName(), u"Holiday");
    }
    {
        // An emptied stored template is saved empty without a question.
        CRenameTemplatesEditorDlg editor(stored, nullptr, nullptr);
        editor.SetSelectedName(u"Trip");
        editor.TemplateEdit()->clear();
        // Drops what the first block recorded, so an empty list afterwards proves that no name
        // dialog opened here.
        notes.clear();
        editor.accept();
        ASSERT_EQ(editor.result(), QDialog::Accepted);
        EXPECT_TRUE(notes.empty());
        EXPECT_EQ(editor.GetTemplates().at(u"Trip").Template, u"");
        EXPECT_EQ(editor.GetSelectedName(), u"Trip");
    }
}

} // namespace
