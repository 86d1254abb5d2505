// The external editors' list: adding, removing and moving with the default following its editor,
// names that stay usable as registry value names, and the dialog's buttons.

#include "tools/fileops/CConfigPhotoEditors.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/HelpPages.h"

#include <QPushButton>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Editor = CBrowser::ExternalEditor;
using orquil::window::CScopedPromptService;
using orquil::window::CScriptedPromptService;

std::vector<Editor> Three()
{
    return {Editor{u"/opt/a/alpha", u"Alpha", false, 0}, Editor{u"/opt/b/beta", u"Beta", true, 0},
            Editor{u"/opt/c/gamma", u"Gamma", false, 0}};
}

std::vector<std::u16string> Names(const PhotoEditorListEdit& list)
{
    std::vector<std::u16string> names;
    for (const Editor& editor : list.Editors())
        names.push_back(editor.name);
    return names;
}

TEST(EditorsTest, MovesAndRemovalsKeepTheDefaultOnItsEditor)
{
    struct Case {
        const char* name;
        int start; // default
        bool (*act)(PhotoEditorListEdit&);
        bool done;
        std::vector<std::u16string> names;
        int defaultAfter;
    } cases[] = {
        {"move up the default", 1, [](PhotoEditorListEdit& l) { return l.MoveUp(1); }, true, {u"Beta", u"Alpha", u"Gamma"}, 0},
        {"move up above the default", 0, [](PhotoEditorListEdit& l) { return l.MoveUp(1); }, true, {u"Beta", u"Alpha", u"Gamma"}, 1},
        {"move up the first", 1, [](PhotoEditorListEdit& l) { return l.MoveUp(0); }, false, {u"Alpha", u"Beta", u"Gamma"}, 1},
        {"move up past the last", 1, [](PhotoEditorListEdit& l) { return l.MoveUp(3); }, false, {u"Alpha", u"Beta", u"Gamma"}, 1},
        {"move down the last", 1, [](PhotoEditorListEdit& l) { return l.MoveDown(2); }, false, {u"Alpha", u"Beta", u"Gamma"}, 1},
        {"move down the first", 0, [](PhotoEditorListEdit& l) { return l.MoveDown(0); }, true, {u"Beta", u"Alpha", u"Gamma"}, 1},
        {"remove one above the default", 2, [](PhotoEditorListEdit& l) { return l.Remove(0); }, true, {u"Beta", u"Gamma"}, 1},
        {"remove the default", 1, [](PhotoEditorListEdit& l) { return l.Remove(1); }, true, {u"Alpha", u"Gamma"}, -1},
        {"remove past the end", 1, [](PhotoEditorListEdit& l) { return l.Remove(3); }, false, {u"Alpha", u"Beta", u"Gamma"}, 1},
        {"add a listed program (other case)", 1,
         [](PhotoEditorListEdit& l) { return l.AddUnique(Editor{u"/OPT/A/ALPHA", u"Other", false, 0}); }, false,
         {u"Alpha", u"Beta", u"Gamma"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoEditorListEdit list(Three(), c.start);
        EXPECT_EQ(c.act(list), c.done);
        EXPECT_EQ(Names(list), c.names);
        EXPECT_EQ(list.GetDefault(), c.defaultAfter);
    }
    PhotoEditorListEdit empty({}, -1);
    ASSERT_TRUE(empty.AddUnique(Editor{u"/opt/a/alpha", u"Alpha", false, 0}));
    EXPECT_EQ(empty.GetDefault(), 0);

    // Removing the default hands it to the last built-in editor of the list.
    std::vector<Editor> mixed = {Editor{u"/opt/z/one", u"One", false, 0}, Editor{u"/opt/z/two", u"Two", false, 0},
                                 Editor{u"/opt/a/alpha", u"Alpha", false, 0}, Editor{u"/opt/c/gamma", u"Gamma", false, 0}};
    mixed[0].builtIn = true;
    mixed[1].builtIn = true;
    PhotoEditorListEdit withBuiltIns(mixed, 3);
    ASSERT_TRUE(withBuiltIns.Remove(3));
    EXPECT_EQ(withBuiltIns.GetDefault(), 1);
    EXPECT_FALSE(withBuiltIns.Remove(1));
    EXPECT_EQ(withBuiltIns.GetDefault(), 1);
}

TEST(EditorsTest, AnEditorFoundThroughAppPathsIsNeitherEditedNorRemoved)
{
    orquil::test::EnsureApplication();
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    Editor builtIn{u"/opt/zel/Canvique2.exe", u"Canvique2", false, 0};
    builtIn.builtIn = true;
    std::vector<Editor> editors{builtIn, Editor{u"/opt/a/alpha", u"Alpha", false, 0}};
    PhotoEditorListEdit list(editors, 0);
    EXPECT_FALSE(list.Remove(0));
    list.Replace(0, Editor{u"/opt/b/beta", u"Beta", false, 0});
    EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"Canvique2", u"Alpha"}));
    EXPECT_TRUE(list.MoveUp(1)) << "it still moves";

    CConfigPhotoEditors dialog(nullptr, editors, 0);
    const auto enabled = [&](int id) {
        return dialog.findChild<QPushButton*>(QStringLiteral("control%1").arg(id))->isEnabled();
    };
    dialog.SelectRow(0);
    EXPECT_FALSE(enabled(CConfigPhotoEditors::kIdEdit));
    EXPECT_FALSE(enabled(CConfigPhotoEditors::kIdRemove));
    dialog.SelectRow(1);
    EXPECT_TRUE(enabled(CConfigPhotoEditors::kIdRemove));
}

TEST(EditorsTest, HelpOpensTheEditorsTopic)
{
    orquil::test::EnsureApplication();
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    // An empty help folder: the missing page's message names the topic that was asked for.
    orquil::test::ScopedTempDir help;
    orquil::dialogs::SetHelpFolder(help.path());
    CScriptedPromptService prompts;
    prompts.QueueAnswer(IDOK);
    CScopedPromptService scope(&prompts);
    CConfigPhotoEditors dialog(nullptr, Three(), 1);
    auto* button = dialog.findChild<QPushButton*>(QStringLiteral("control%1").arg(CConfigPhotoEditors::kIdHelp));
    ASSERT_NE(button, nullptr);
    button->click();
    orquil::dialogs::SetHelpFolder({});
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_NE(prompts.Questions()[0].text.find(u"40.html"), std::u16string::npos);
}

TEST(EditorsTest, NamesAreMadeNonEmptyAndUnique)
{
    PhotoEditorListEdit list({Editor{u"/opt/paint/bin/paint-2.10", u"", false, 0}, Editor{u"/a/x", u"Edit", false, 0},
                              Editor{u"/b/y", u"edit", false, 0}, Editor{u"/c/z", u"Edit (2)", false, 0},
                              Editor{u"/d/w", u"Edit", false, 0}},
                             0);
    list.MakeNamesUnique();
    EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"paint-2", u"Edit", u"edit (2)", u"Edit (2) (2)", u"Edit (3)"}));
}

TEST(EditorsTest, TheDialogsButtonsFollowTheFocusedRow)
{
    orquil::test::EnsureApplication();
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    CConfigPhotoEditors dialog(nullptr, Three(), 1);
    const auto enabled = [&](int id) {
        return dialog.findChild<QPushButton*>(QStringLiteral("control%1").arg(id))->isEnabled();
    };
    struct Row {
        int row;
        bool up;
        bool down;
    } rows[] = {{0, false, true}, {1, true, true}, {2, true, false}};
    for (const Row& r : rows) {
        dialog.SelectRow(r.row);
        EXPECT_TRUE(enabled(CConfigPhotoEditors::kIdEdit));
        EXPECT_TRUE(enabled(CConfigPhotoEditors::kIdRemove));
        EXPECT_EQ(enabled(CConfigPhotoEditors::kIdMoveUp), r.up) << r.row;
        EXPECT_EQ(enabled(CConfigPhotoEditors::kIdMoveDown), r.down) << r.row;
    }

    // Add through the properties dialog; the same program again is refused with a message.
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    CConfigPhotoEditors::SetPropertiesRunner([](QWidget*, Editor& editor) {
        editor.programPath = u"/opt/d/delta";
        editor.name = u"Delta";
        return true;
    });
    dialog.OnAdd();
    EXPECT_EQ(dialog.List().Count(), 4);
    EXPECT_EQ(dialog.FocusedRow(), 3);
    dialog.OnAdd();
    EXPECT_EQ(dialog.List().Count(), 4);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(1264));

    dialog.SelectRow(3);
    dialog.OnSetDefault();
    EXPECT_EQ(dialog.List().GetDefault(), 3);
    dialog.OnMove(true);
    EXPECT_EQ(dialog.List().GetDefault(), 2);
    EXPECT_EQ(dialog.FocusedRow(), 2);
    CConfigPhotoEditors::SetPropertiesRunner({});
    dialog.SelectRow(0);
    dialog.OnRemove();
    EXPECT_EQ(Names(dialog.List()), (std::vector<std::u16string>{u"Beta", u"Delta", u"Gamma"}));
    EXPECT_EQ(dialog.List().GetDefault(), 1);
}

} // namespace
