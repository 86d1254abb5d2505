// The workspace dialogs over a real registry: the list, the name rules, adding, choosing, renaming
// (whole or not at all), deleting; and the small dialogs beside them.
#include "platform/widgets/CWnd.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/HelpPages.h"
#include "ui/workspaces/CAddProfileDlg.h"
#include "ui/workspaces/CCopyMetadataDialog.h"
#include "ui/workspaces/CRPPImportExportSummaryDlg.h"
#include "ui/workspaces/CSelectProfileDlg.h"
#include "ui/workspaces/EmbedInfoHelp.h"

#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/ui/dialogs/DialogTestSupport.h"

#include "ui/dialogs/DialogServices.h"

#include "core/ui/DialogTemplates.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

using orquil::test::ScopedKey;
using orquil::ui::FindDialogControl;

namespace {

// Runs the workspace dialogs modally against keys below HKEY_CURRENT_USER and checks both what
// they show and what they leave in the registry. A test first saves workspaces and perhaps a last
// used name, then queues script steps, and only then calls DoModal, which returns once a step has
// closed the dialog. The steps act on the dialog being shown and copy what they see into locals of
// the test, which are checked afterwards. Messages to the user go to a scripted prompt service in
// the fixture, so they can be counted and read without anyone answering them.
const WorkspaceLocation kTestWorkspaces{u"Software\\ZEL Systems\\Orquil Vantor\\70", u"Vantor"};

// Expected texts are looked up by id in the loaded bundle, so the tests do not depend on the
// wording.
std::u16string Text(UINT id)
{
    return orquil::lang::LoadString(id);
}

/// Every value and sub-key below a key, as one text.
std::string DumpWorkspaceKey(HKEY key)
{
    std::string out;
    // Names are written in the order the registry helper returns them, so two dumps match only if
    // that order matches too.
    for (const std::u16string& name : orquil::test::ValueNames(key)) {
        DWORD type = 0;
        std::string bytes;
        orquil::test::ReadValue(key, name.c_str(), type, bytes);
        // The type is part of the text: a DWORD of 1 gives the name, ":4:" and the bytes 1, 0, 0,
        // 0. A copy that kept the bytes but changed the type would show.
        out += "v:" + orquil::test::Utf16Bytes(name) + ":" + std::to_string(type) + ":" + bytes + ";";
    }
    for (const std::u16string& name : orquil::test::SubKeyNames(key)) {
        ScopedKey child;
        orquil::test::OpenKey(key, name.c_str(), child);
        // The braces mark where a sub-key ends, so a value that slipped to another level changes
        // the text. The name of the outermost key is not included, which lets a renamed workspace
        // compare equal to its old self.
        out += "k:" + orquil::test::Utf16Bytes(name) + "{" + DumpWorkspaceKey(child) + "}";
    }
    return out;
}

std::string DumpWorkspaceFolder()
{
    ScopedKey folder;
    // A folder that does not exist gives "missing", an empty one gives an empty text, so the two
    // can be told apart.
    if (orquil::test::OpenKey(HKEY_CURRENT_USER, kTestWorkspaces.Folder().c_str(), folder) != ERROR_SUCCESS)
        return "missing";
    return DumpWorkspaceKey(folder);
}

/// A saved workspace as the UI kit leaves one: values of several types and nested keys.
void SaveWorkspace(const std::u16string& name)
{
    ScopedKey key;
    const std::u16string path = kTestWorkspaces.Folder() + u"\\" + name;
    // The assertions leave just this helper when they fail; the calling test records the failure
    // and carries on.
    ASSERT_EQ(orquil::test::CreateKey(HKEY_CURRENT_USER, path.c_str(), key, KEY_ALL_ACCESS), ERROR_SUCCESS);
    // The length is given because the data holds a zero byte; without it the string would end
    // after the first byte.
    ASSERT_EQ(orquil::test::WriteValue(key, u"Layout", REG_BINARY, std::string("\1\0\377\7", 4)), ERROR_SUCCESS);
    ASSERT_EQ(orquil::test::WriteValue(key, u"Visible", REG_DWORD, std::string("\1\0\0\0", 4)), ERROR_SUCCESS);
    ScopedKey bar;
    // The path creates Bars and the key below it in one call, giving the workspace two levels of
    // nesting.
    ASSERT_EQ(orquil::test::CreateKey(key, u"Bars\\Bar-59392", bar, KEY_ALL_ACCESS), ERROR_SUCCESS);
    // Five characters, the terminator included, make 10 bytes.
    ASSERT_EQ(orquil::test::WriteValue(bar, u"Name", REG_SZ, orquil::test::Utf16Bytes(std::u16string(u"Main\0", 5))),
              ERROR_SUCCESS);
}

// Takes the raw type and bytes so that a test can store a last name that is malformed or no text
// at all. The value lies in the program's own key, not in the workspace folder.
void WriteLastName(DWORD type, const std::string& bytes)
{
    ScopedKey key;
    ASSERT_EQ(orquil::test::CreateKey(HKEY_CURRENT_USER, kTestWorkspaces.programKey.c_str(), key, KEY_ALL_ACCESS),
              ERROR_SUCCESS);
    ASSERT_EQ(orquil::test::WriteValue(key, u"LastWorkspaceName", type, bytes), ERROR_SUCCESS);
}

std::u16string ReadLastName()
{
    // Reads through a new store, so the result is what was written and not something a dialog
    // still remembers.
    return WorkspaceStore(kTestWorkspaces).ReadLastWorkspaceName();
}

QListWidget* WorkspaceList(QDialog* dialog)
{
    // Gives null when the control is absent or is not a list.
    return qobject_cast<QListWidget*>(FindDialogControl(dialog, CSelectProfileDlg::kListId));
}

std::vector<std::u16string> ListedNames(QDialog* dialog)
{
    std::vector<std::u16string> names;
    QListWidget* list = WorkspaceList(dialog);
    // Testing the list first makes a missing one yield no names.
    for (int row = 0; list && row < list->count(); ++row)
        names.push_back(list->item(row)->text().toStdU16String());
    return names;
}

// A control that is not there counts as disabled.
bool ControlEnabled(QDialog* dialog, int id)
{
    QWidget* control = FindDialogControl(dialog, id);
    return control && control->isEnabled();
}

void Click(QDialog* dialog, int id)
{
    // A disabled button ignores click(), so this presses no more than a user could. A missing
    // button is passed over.
    if (auto* button = qobject_cast<QAbstractButton*>(FindDialogControl(dialog, id)))
        button->click();
}

// Clicks from the event loop: a button that runs a nested dialog must not run it inside the
// script's own action, whose timer would not fire again until it returned.
void ClickLater(QDialog* dialog, int id)
{
    // The dialog is the timer's context object: if it is destroyed first, the click is dropped.
    QTimer::singleShot(0, dialog, [dialog, id] { Click(dialog, id); });
}

void TypeName(QDialog* dialog, const QString& name)
{
    if (auto* edit = qobject_cast<QLineEdit*>(FindDialogControl(dialog, CAddProfileDlg::kNameEditId)))
        edit->setText(name);
}

class WorkspaceDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::DialogsApp();
        // Text() and the dialogs read their strings from this bundle, so without it the expected
        // texts would be worthless.
        ASSERT_TRUE(orquil::test::LoadEnglishBundle());
    }
    // Declared before the scope object that points to it, so it is built first and destroyed last.
    orquil::window::CScriptedPromptService m_prompts;
    orquil::window::CScopedPromptService m_scopedPrompts{&m_prompts};
};

TEST_F(WorkspaceDialogs, NameRules)
{
    // These names are compared without regard to case, as the three 158 cases built from them
    // show.
    const std::vector<std::u16string> avoid = {u"Holiday", u"Default workspace"};
    const std::u16string reserved = Text(kLiveWorkspaceNameText);
    const std::u16string internal = Text(kDefaultWorkspaceInternalNameText);
    // An expected 0 means the name is accepted; any other number is the id of the message that
    // refuses it.
    struct Case {
        std::u16string name;
        UINT expected;
    };
    // An empty name gives 154, but blanks alone give 2992, so emptiness is judged on the text as
    // typed. A dot counts only at the front after leading blanks: "  .hidden " is refused while
    // "a.b" and "a." pass. Blanks around a good name are no fault.
    const Case cases[] = {
        {u"", 154},
        {u"holiday", 158},
        {u"HOLIDAY", 158},
        {u"default WORKSPACE", 158},
        {reserved, 158},
        {internal, 158},
        {u"   ", 2992},
        {u"\t", 2992},
        {u".", 2992},
        {u"..", 2992},
        {u" .. ", 2992},
        {u".a", 2992},
        {u"  .hidden ", 2992},
        {u"a:b", 2992},
        {u"a/b", 2992},
        {u"a\\b", 2992},
        {u"a*", 2992},
        {u"what?", 2992},
        {u"\"q\"", 2992},
        {u"<a>", 2992},
        {u"a|b", 2992},
        {u"a.b", 0},
        {u"a.", 0},
        {u" Holiday 2 ", 0},
        {u"\u00c9t\u00e9", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckWorkspaceName(c.name, avoid, reserved, internal), c.expected)
            << QString::fromStdU16String(c.name).toStdString();
}

TEST_F(WorkspaceDialogs, AddProfileDialogKeepsTheNameAsTypedAndRefusesWithMessages)
{
    orquil::test::ModalScript script;
    CAddProfileDlg dialog;
    // The name given here is the text the edit box starts with, fully selected so that typing
    // replaces it.
    dialog.SetName(u"Start");
    dialog.SetNamesToAvoid({u"Taken"});
    QString selectedAtStart;
    int maxLength = 0;
    script.Then([&](QDialog* shown) {
        auto* edit = qobject_cast<QLineEdit*>(FindDialogControl(shown, CAddProfileDlg::kNameEditId));
        ASSERT_NE(edit, nullptr);
        selectedAtStart = edit->selectedText();
        maxLength = edit->maxLength();
        TypeName(shown, "");
        Click(shown, IDOK); // refused: 154
        TypeName(shown, "taken");
        Click(shown, IDOK); // refused: 158
        // The blank in front does not hide the leading dot, so this falls under the same rule as
        // ".x".
        TypeName(shown, " .x");
        Click(shown, IDOK); // refused: 2992
        EXPECT_TRUE(shown->isVisible()) << "the dialog stays after each refusal";
        // The surrounding blanks must come back from GetName untouched.
        TypeName(shown, "  Trip  ");
        Click(shown, IDOK);
    });
    // The step queued above runs inside this call, once the dialog is on screen.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(selectedAtStart, "Start") << "the whole text starts selected";
    EXPECT_EQ(maxLength, 32);
    EXPECT_EQ(dialog.GetName(), u"  Trip  ");
    const auto questions = m_prompts.Questions();
    // One message for each refusal, in the order of the attempts; the accepted name adds none.
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[0].text, Text(154));
    EXPECT_EQ(questions[0].caption, u"");
    // The empty name is reported without caption or icon, the taken one with a caption and a
    // warning icon.
    EXPECT_EQ(questions[0].type & MB_ICONMASK, 0u);
    EXPECT_EQ(questions[1].text, Text(158));
    EXPECT_EQ(questions[1].caption, Text(647));
    EXPECT_EQ(questions[1].type & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(questions[2].text, Text(2992));
}

TEST_F(WorkspaceDialogs, TheDefaultWorkspaceIsListedInRedOnTopAndCannotBeChanged)
{
    // Saved out of order on purpose: the list has to put the default on top and sort the rest. The
    // live workspace's key must not be listed at all.
    SaveWorkspace(u"Zebra");
    SaveWorkspace(Text(kDefaultWorkspaceInternalNameText));
    SaveWorkspace(Text(kLiveWorkspaceNameText));
    SaveWorkspace(u"Apple");
    orquil::test::ModalScript script;
    CSelectProfileDlg dialog(nullptr, kTestWorkspaces);
    std::vector<std::u16string> listed;
    // Each flag starts at the opposite of what is expected, so a step that never ran makes the
    // test fail.
    bool renameOnDefault = true, deleteOnDefault = true, okOnDefault = false, renameOnOther = false;
    QImage picture;
    QColor defaultColour, otherColour;
    QString okText;
    script.Then([&](QDialog* shown) {
        listed = ListedNames(shown);
        QListWidget* list = WorkspaceList(shown);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->currentRow(), 0) << "no last name: the first entry";
        okOnDefault = ControlEnabled(shown, IDOK);
        renameOnDefault = ControlEnabled(shown, CSelectProfileDlg::kRenameId);
        deleteOnDefault = ControlEnabled(shown, CSelectProfileDlg::kDeleteId);
        okText = orquil::dialogs::ControlText(FindDialogControl(shown, IDOK));
        auto* drawing = dynamic_cast<CSelectProfileListCtrl*>(list->itemDelegate());
        ASSERT_NE(drawing, nullptr);
        // The colour is asked from the list's delegate directly, and the painted picture is
        // checked as well further down.
        defaultColour = drawing->TextColor(list->item(0)->text(), false, list->palette());
        otherColour = drawing->TextColor(list->item(1)->text(), false, list->palette());
        // No row may be selected when the picture is taken, as selection could change the text
        // colour the pixel count relies on.
        list->setCurrentRow(-1);
        list->clearSelection();
        picture = list->viewport()->grab().toImage();
        // Row 1 is an ordinary workspace, for which renaming must be possible again.
        list->setCurrentRow(1);
        renameOnOther = ControlEnabled(shown, CSelectProfileDlg::kRenameId);
        // ORQUIL_WORKSPACES_SCREENSHOT names a PNG file to keep the dialog in, for review.
        if (const QByteArray path = qgetenv("ORQUIL_WORKSPACES_SCREENSHOT"); !path.isEmpty())
            shown->grab().save(QString::fromLocal8Bit(path));
        Click(shown, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Two of the four saved keys appear under their own names, the default appears under its
    // display text, and the live one is left out.
    EXPECT_EQ(listed, (std::vector<std::u16string>{Text(11139), u"Apple", u"Zebra"}));
    EXPECT_TRUE(okOnDefault);
    EXPECT_FALSE(renameOnDefault);
    EXPECT_FALSE(deleteOnDefault);
    EXPECT_TRUE(renameOnOther);
    EXPECT_EQ(okText.toStdU16String(), Text(11008));
    EXPECT_EQ(defaultColour, QColor(255, 0, 0));
    EXPECT_NE(otherColour, QColor(255, 0, 0));
    // The first row's text is drawn in pure red, the others are not.
    int redTop = 0, redBelow = 0;
    // The top 16 pixels stand for the first row, or fewer if the picture is lower. The red text
    // has to fit in that band, since any red pixel below it fails the test.
    const int rowHeight = picture.height() > 0 ? std::min(picture.height(), 16) : 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) == QColor(255, 0, 0))
                ++(y < rowHeight ? redTop : redBelow);
    EXPECT_GT(redTop, 0);
    EXPECT_EQ(redBelow, 0);
    // Cancel leaves the chosen name empty although a row was selected.
    EXPECT_TRUE(dialog.GetChosenName().empty());
}

TEST_F(WorkspaceDialogs, AddingToAnEmptyListSavesUnderTheNewName)
{
    orquil::test::ModalScript script;
    CSelectProfileDlg dialog(nullptr, kTestWorkspaces);
    bool okWithNothing = true, renameWithNothing = true;
    script.Then([&](QDialog* shown) {
        // With no workspace saved there is nothing to choose or rename, so both buttons must be
        // off.
        okWithNothing = ControlEnabled(shown, IDOK);
        renameWithNothing = ControlEnabled(shown, CSelectProfileDlg::kRenameId);
        // Add runs a nested dialog, so the click has to wait until this step has returned; the
        // next step then works on that dialog.
        ClickLater(shown, CSelectProfileDlg::kAddId);
    });
    script.Then([&](QDialog* add) {
        TypeName(add, "Trip");
        Click(add, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK) << "adding presses OK of the selection dialog";
    EXPECT_FALSE(okWithNothing);
    EXPECT_FALSE(renameWithNothing);
    EXPECT_EQ(dialog.GetChosenName(), u"Trip");
    // The name is new and nothing is stored under it yet, which is how the caller can tell saving
    // from loading.
    EXPECT_FALSE(dialog.IsExistingWorkspace()) << "the Manage window saves the arrangement under it";
    EXPECT_EQ(ReadLastName(), u"Trip");
}

TEST_F(WorkspaceDialogs, ChoosingTheDefaultStoresItsInternalName)
{
    SaveWorkspace(Text(kDefaultWorkspaceInternalNameText));
    SaveWorkspace(u"Apple");
    // Differs from the saved workspace only in case, to show that the last name is matched exactly
    // and the selection falls back to row 0.
    WriteLastName(REG_SZ, orquil::test::Utf16Bytes(std::u16string(u"apple\0", 6)));
    orquil::test::ModalScript script;
    CSelectProfileDlg dialog(nullptr, kTestWorkspaces);
    int selectedRow = -1;
    script.Then([&](QDialog* shown) {
        selectedRow = WorkspaceList(shown)->currentRow();
        WorkspaceList(shown)->setCurrentRow(0);
        Click(shown, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(selectedRow, 0) << "the last name is matched exactly: \"apple\" is not \"Apple\"";
    // The list shows the display text, but the result and the stored last name are the internal
    // one, which is the key's real name.
    EXPECT_EQ(dialog.GetChosenName(), Text(kDefaultWorkspaceInternalNameText));
    EXPECT_TRUE(dialog.IsExistingWorkspace());
    EXPECT_EQ(ReadLastName(), Text(kDefaultWorkspaceInternalNameText));

    // Next time the default is preselected under its display name.
    CSelectProfileDlg again(nullptr, kTestWorkspaces);
    QString preselected;
    script.Then([&](QDialog* shown) {
        preselected = WorkspaceList(shown)->currentItem()->text();
        // Moves to Apple, to show that an ordinary name comes back just as it is listed.
        WorkspaceList(shown)->setCurrentRow(1);
        Click(shown, IDOK);
    });
    EXPECT_EQ(again.DoModal(), IDOK);
    EXPECT_EQ(preselected.toStdU16String(), Text(11139));
    EXPECT_EQ(again.GetChosenName(), u"Apple");
    EXPECT_TRUE(again.IsExistingWorkspace());
}

TEST_F(WorkspaceDialogs, RenameKeepsEveryValueAndSubKeyByteForByte)
{
    SaveWorkspace(u"Alpha");
    SaveWorkspace(u"Gamma");
    ScopedKey alpha;
    ASSERT_EQ(orquil::test::OpenKey(HKEY_CURRENT_USER, (kTestWorkspaces.Folder() + u"\\Alpha").c_str(), alpha),
              ERROR_SUCCESS);
    const std::string before = DumpWorkspaceKey(alpha);
    // Closes the test's own handle, so that it does not hold the key open while the workspace is
    // renamed.
    alpha.Reset();
    WriteLastName(REG_SZ, orquil::test::Utf16Bytes(std::u16string(u"Alpha\0", 6)));

    orquil::test::ModalScript script;
    CSelectProfileDlg dialog(nullptr, kTestWorkspaces);
    std::vector<std::u16string> afterRefusal, afterRename;
    QString initialName;
    // Five steps follow each other: selection, rename refused, selection, rename accepted,
    // selection. Opening the rename dialog is left to the event loop each time, as it is a nested
    // one.
    script.Then([&](QDialog* shown) { ClickLater(shown, CSelectProfileDlg::kRenameId); });
    script.Then([&](QDialog* rename) {
        initialName = qobject_cast<QLineEdit*>(FindDialogControl(rename, CAddProfileDlg::kNameEditId))->text();
        // The workspace's own name is not exempt from the check, so a change of case alone is
        // refused.
        TypeName(rename, "ALPHA"); // its own name in other case: refused with 158
        Click(rename, IDOK);
        // The dialog stays open after the refusal and has to be closed by hand for the script to
        // go on.
        Click(rename, IDCANCEL);
    });
    script.Then([&](QDialog* shown) {
        afterRefusal = ListedNames(shown);
        ClickLater(shown, CSelectProfileDlg::kRenameId);
    });
    script.Then([&](QDialog* rename) {
        TypeName(rename, "Beta");
        Click(rename, IDOK);
    });
    script.Then([&](QDialog* shown) {
        afterRename = ListedNames(shown);
        // The selection follows the renamed workspace, so pressing OK chooses it under its new
        // name.
        EXPECT_EQ(WorkspaceList(shown)->currentItem()->text(), "Beta");
        Click(shown, IDOK);
    });
    // The script acts on each newly shown dialog; the selection dialog shows again after each inner one.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(initialName, "Alpha");
    ASSERT_FALSE(m_prompts.Questions().empty());
    EXPECT_EQ(m_prompts.Questions().front().text, Text(158));
    EXPECT_EQ(afterRefusal, (std::vector<std::u16string>{u"Alpha", u"Gamma"}));
    EXPECT_EQ(afterRename, (std::vector<std::u16string>{u"Beta", u"Gamma"}));
    EXPECT_EQ(dialog.GetChosenName(), u"Beta");
    EXPECT_TRUE(dialog.IsExistingWorkspace());
    ScopedKey beta;
    ASSERT_EQ(orquil::test::OpenKey(HKEY_CURRENT_USER, (kTestWorkspaces.Folder() + u"\\Beta").c_str(), beta),
              ERROR_SUCCESS);
    // Equal dumps mean that names, types and bytes survived at both levels.
    EXPECT_EQ(DumpWorkspaceKey(beta), before);
    ScopedKey gone;
    // The old key must be gone, otherwise the workspace would be listed twice.
    EXPECT_EQ(orquil::test::OpenKey(HKEY_CURRENT_USER, (kTestWorkspaces.Folder() + u"\\Alpha").c_str(), gone),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(WorkspaceDialogs, AFailedRenameTellsTheUserAndChangesNothing)
{
    SaveWorkspace(u"Alpha");
    // Covers the whole folder, so a half-made new key would show up as well as damage to the old
    // one.
    const std::string before = DumpWorkspaceFolder();
    orquil::test::ModalScript script;
    CSelectProfileDlg dialog(nullptr, kTestWorkspaces);
    std::vector<std::u16string> listed;
    script.Then([&](QDialog* shown) { ClickLater(shown, CSelectProfileDlg::kRenameId); });
    script.Then([&](QDialog* rename) {
        TypeName(rename, "Beta");
        // The rename runs once this dialog has closed: a fault part-way through the copy.
        orquil::registry::SetWriteFaultForTest(4);
        Click(rename, IDOK);
    });
    script.Then([&](QDialog* shown) {
        // Passing -1 switches the fault off before anything else is done.
        orquil::registry::SetWriteFaultForTest(-1);
        listed = ListedNames(shown);
        Click(shown, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(listed, std::vector<std::u16string>{u"Alpha"});
    const auto questions = m_prompts.Questions();
    // One message for the failed rename, and no second one from the name check.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, Text(kWorkspaceRenameFailedText));
    EXPECT_EQ(DumpWorkspaceFolder(), before) << "the old workspace is whole and no new one exists";
}

TEST_F(WorkspaceDialogs, DeleteRemovesTheWorkspaceAndSelectsTheNextEntry)
{
    for (const char16_t* name : {u"Alpha", u"Beta", u"Gamma"})
        SaveWorkspace(name);
    // Makes Beta, the middle one of three, the selected entry when the dialog opens.
    WriteLastName(REG_SZ, orquil::test::Utf16Bytes(std::u16string(u"Beta\0", 5)));
    orquil::test::ModalScript script;
    CSelectProfileDlg dialog(nullptr, kTestWorkspaces);
    std::vector<std::u16string> afterButton, afterKey;
    QString selectedAfterButton, selectedAfterKey;
    script.Then([&](QDialog* shown) {
        // Clicked directly, because deleting opens no nested dialog. Beta leaves row 1 and Gamma
        // moves up into it, so Gamma is selected.
        Click(shown, CSelectProfileDlg::kDeleteId);
        afterButton = ListedNames(shown);
        selectedAfterButton = WorkspaceList(shown)->currentItem()->text();
        // The list needs the focus in an active window to receive the key press.
        QApplication::setActiveWindow(shown);
        WorkspaceList(shown)->setFocus();
        QTest::keyClick(WorkspaceList(shown), Qt::Key_Delete);
        afterKey = ListedNames(shown);
        // Guards against a list without a current item, which would otherwise be dereferenced.
        // Here Gamma was the last row, so the selection moves up to Alpha.
        selectedAfterKey = WorkspaceList(shown)->currentItem() ? WorkspaceList(shown)->currentItem()->text() : "";
        Click(shown, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(afterButton, (std::vector<std::u16string>{u"Alpha", u"Gamma"}));
    EXPECT_EQ(selectedAfterButton.toStdString(), "Gamma") << "the entry at the same position";
    EXPECT_EQ(afterKey, std::vector<std::u16string>{u"Alpha"}) << "the Delete key acts as Delete";
    EXPECT_EQ(selectedAfterKey.toStdString(), "Alpha") << "the new last entry";
    // Asks the store as well, because the list alone could drop an entry whose key is still there.
    std::vector<std::u16string> stored;
    ASSERT_EQ(WorkspaceStore(kTestWorkspaces).EnumerateNames(stored), ERROR_SUCCESS);
    EXPECT_EQ(stored, std::vector<std::u16string>{u"Alpha"});
    EXPECT_TRUE(m_prompts.Questions().empty()) << "no confirmation is asked";
}

TEST_F(WorkspaceDialogs, OddLastNamesAndOddlyNamedKeys)
{
    // Keys the registry allows but the name rules would refuse are listed and can be deleted.
    const std::u16string odd[] = {u"a/b", u".", u" spaced ", std::u16string(255, u'w'), u"\u00e9t\u00e9"};
    // Writes the keys directly and so goes round the name rules.
    for (const std::u16string& name : odd)
        SaveWorkspace(name);
    struct LastName {
        const char* what;
        DWORD type;
        std::string bytes;
    };
    // The first five values must be ignored: 8000 bytes of text, a number, a byte count that is no
    // whole number of characters, no bytes at all, and binary data. The last one lacks its
    // terminator but must still be read.
    const LastName lasts[] = {
        {"longer than 259", REG_SZ, orquil::test::Utf16Bytes(std::u16string(4000, u'w'))},
        {"a number", REG_DWORD, std::string("\1\0\0\0", 4)},
        {"odd byte count", REG_SZ, std::string("a\0b", 3)},
        {"empty", REG_SZ, std::string()},
        {"binary", REG_BINARY, std::string("\0\xD8", 2)},
        {"no terminator", REG_SZ, orquil::test::Utf16Bytes(u"a/b")},
    };
    for (const LastName& last : lasts) {
        // Overwrites the value of the round before, type included.
        WriteLastName(last.type, last.bytes);
        orquil::test::ModalScript script;
        CSelectProfileDlg dialog(nullptr, kTestWorkspaces);
        std::size_t count = 0;
        QString selected;
        script.Then([&](QDialog* shown) {
            count = ListedNames(shown).size();
            selected = WorkspaceList(shown)->currentItem()->text();
            Click(shown, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << last.what;
        EXPECT_EQ(count, 5u) << last.what;
        // Just the last case is a REG_SZ of 6 bytes, three characters of two bytes each, and so
        // selects "a/b". In the others the selection falls back to the first entry, which is "
        // spaced " because its leading blank sorts first.
        EXPECT_EQ(selected, last.type == REG_SZ && last.bytes.size() == 6 ? "a/b" : " spaced ") << last.what;
    }
    for (const std::u16string& name : odd)
        EXPECT_EQ(WorkspaceStore(kTestWorkspaces).Delete(name), ERROR_SUCCESS);
    // A backslash separates key levels, so such a name would point at a nested key and is refused
    // before anything is deleted.
    EXPECT_EQ(WorkspaceStore(kTestWorkspaces).Delete(u"x\\y"), ERROR_INVALID_PARAMETER);
    // Renaming needs a source name; an empty one is refused with the same code.
    EXPECT_EQ(WorkspaceStore(kTestWorkspaces).Rename(u"", u"x"), ERROR_INVALID_PARAMETER);
    std::vector<std::u16string> stored;
    EXPECT_EQ(WorkspaceStore(kTestWorkspaces).EnumerateNames(stored), ERROR_SUCCESS);
    EXPECT_TRUE(stored.empty());
}

TEST_F(WorkspaceDialogs, CopyMetadataOkFollowsTheBoxes)
{
    struct Case {
        int iptc;
        int exif;
        bool iptcEnabled;
        bool exifEnabled;
    };
    // A flag of 0 makes its box both disabled and unchecked, so the expected enabled states follow
    // from the first two numbers.
    const Case cases[] = {{1, 1, true, true}, {0, 1, false, true}, {1, 0, true, false}, {0, 0, false, false}};
    for (const Case& c : cases) {
        orquil::test::ModalScript script;
        CCopyMetadataDialog dialog(nullptr);
        // The members carry the state in before DoModal and the user's choice out after it.
        dialog.m_copyIptc = c.iptc;
        dialog.m_copyExif = c.exif;
        bool iptcEnabled = false, iptcChecked = true, exifEnabled = false, catalogEnabled = false;
        bool okAtStart = false, okWithNone = true, okWithCatalog = false;
        script.Then([&](QDialog* shown) {
            auto box = [shown](int id) { return qobject_cast<QCheckBox*>(FindDialogControl(shown, id)); };
            iptcEnabled = box(CCopyMetadataDialog::kIptcBoxId)->isEnabled();
            iptcChecked = box(CCopyMetadataDialog::kIptcBoxId)->isChecked();
            exifEnabled = box(CCopyMetadataDialog::kExifBoxId)->isEnabled();
            catalogEnabled = box(CCopyMetadataDialog::kCatalogBoxId)->isEnabled();
            okAtStart = ControlEnabled(shown, IDOK);
            // Unchecks whatever can be unchecked. In the {0, 0} case that is the catalog box
            // alone, which is why OK is available at the start even there.
            for (int id :
                 {CCopyMetadataDialog::kIptcBoxId, CCopyMetadataDialog::kCatalogBoxId, CCopyMetadataDialog::kExifBoxId})
                if (box(id)->isChecked() && box(id)->isEnabled())
                    box(id)->click();
            // With no box checked there is nothing to copy, so OK must be off; one checked box is
            // enough to bring it back.
            okWithNone = ControlEnabled(shown, IDOK);
            box(CCopyMetadataDialog::kCatalogBoxId)->click();
            okWithCatalog = ControlEnabled(shown, IDOK);
            Click(shown, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(iptcEnabled, c.iptcEnabled);
        EXPECT_EQ(iptcChecked, c.iptc != 0);
        EXPECT_EQ(exifEnabled, c.exifEnabled);
        EXPECT_TRUE(catalogEnabled);
        EXPECT_TRUE(okAtStart);
        EXPECT_FALSE(okWithNone);
        EXPECT_TRUE(okWithCatalog);
        // The loop cleared the other two boxes, so only the catalog flag may be set on return.
        EXPECT_EQ(dialog.m_copyIptc, 0);
        EXPECT_EQ(dialog.m_copyCatalog, 1);
        EXPECT_EQ(dialog.m_copyExif, 0);
    }
}

TEST_F(WorkspaceDialogs, SummaryDialog)
{
    orquil::test::ModalScript script;
    // The summary text comes first and the window title second; the checks below would catch a
    // swap.
    CRPPImportExportSummaryDlg summary(u"3 settings imported.", u"Import Settings", nullptr);
    QString title, text;
    script.Then([&](QDialog* shown) {
        title = shown->windowTitle();
        text = orquil::dialogs::ControlText(FindDialogControl(shown, CRPPImportExportSummaryDlg::kSummaryId));
        Click(shown, IDOK);
    });
    EXPECT_EQ(summary.DoModal(), IDOK);
    EXPECT_EQ(title, "Import Settings");
    EXPECT_EQ(text, "3 settings imported.");
}

TEST_F(WorkspaceDialogs, HelpOpensItsTopicForTheRightWindow)
{
    orquil::test::ScopedTempDir folder;
    // Help pages are found by topic number, so the file names have to match the topics the dialogs
    // ask for.
    orquil::test::WriteFile(folder.path() / "450.html", "<p>workspaces</p>");
    orquil::test::WriteFile(folder.path() / "4001.html", "<p>embedding</p>");
    orquil::dialogs::SetHelpFolder(folder.path());
    std::vector<std::pair<HWND, std::u16string>> opened;
    // Takes the place of the shell and records the calls, so no browser opens. The target is
    // copied because a string_view does not own its text.
    orquil::dialogs::SetShellOpenerForTest([&](HWND owner, std::u16string_view target) {
        opened.emplace_back(owner, std::u16string(target));
        return TRUE;
    });

    orquil::test::ModalScript script;
    CSelectProfileDlg dialog(nullptr, kTestWorkspaces);
    script.Then([&](QDialog* shown) {
        Click(shown, CSelectProfileDlg::kHelpId);
        Click(shown, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(opened.size(), 1u);
    // Just the end is compared, since the folder in front is a temporary one.
    EXPECT_TRUE(opened[0].second.ends_with(u"/450.html"));

    CWnd parent;
    parent.CreateHandle({}, {}, &parent);
    // Declared after its parent and so destroyed before it; a Qt parent would otherwise try to
    // delete this stack object as its child.
    QWidget embedDialog(&parent);
    EXPECT_TRUE(ShowEmbedInfoHelp(&embedDialog));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].first, parent.GetSafeHwnd()) << "owned by the dialog's parent";
    EXPECT_TRUE(opened[1].second.ends_with(u"/4001.html"));

    // Removes the page to reach the failure path: the call returns false, the opener is not called
    // again and one message is shown.
    std::filesystem::remove(folder.path() / "4001.html");
    EXPECT_FALSE(ShowEmbedInfoHelp(&embedDialog)) << "a missing page opens nothing";
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(m_prompts.Questions().size(), 1u) << "and says so";
    parent.DestroyHandle();
    // The opener holds a reference to the local list, so it must be taken out before the test
    // returns. The help folder is reset too, as the temporary one does not outlive the test.
    orquil::dialogs::SetShellOpenerForTest({});
    orquil::dialogs::SetHelpFolder({});
}

} // namespace
