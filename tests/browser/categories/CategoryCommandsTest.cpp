// The category tree's commands offscreen over a real catalogue: the name rule and the dialogs,
// deleting with its questions, the row and head menus, the category menu of the frames, the
// keys, and the clipboard and drops of rows and images.

#include "CategoryTestSupport.h"
#include "tests/support/TestApplication.h"
#include "browser/FileListAssignmentHost.h"
#include "browser/UpdateTypes.h"
#include "browser/categories/CBaseCategoryTreeCtrl.h"
#include "browser/categories/CCategoryTreeCombo.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "browser/categories/CKeywordTreeDBCache.h"
#include "browser/categories/CategoryDialogs.h"
#include "browser/categories/assign/CategoryDragFormats.h"
#include "browser/categories/assign/LabelPresets.h"
#include "ui/bars/CColorLabelMapper.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/folders/SpecialShellFolders.h"
#include "options/TreeOptions.h"
#include "platform/dataxfer/OleDragDrop.h"
#include "platform/window/PromptService.h"
#include "ui/bars/MenuResource.h"
#include "ui/edits/CSmallIconComboBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <typeinfo>
#include <utility>

namespace orquil::test {
namespace {

std::u16string Res(UINT id)
{
    return orquil::lang::LoadString(id);
}

std::vector<int> MenuCommands(const QMenu& menu)
{
    // Reads the menu's own actions in order; the items inside a sub-menu are not looked into.
    std::vector<int> commands;
    for (QAction* action : menu.actions())
        commands.push_back(orquil::ui::GetActionCommand(action));
    return commands;
}

class CategoryCommandsTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        // The base comes first because the frame and the trees below are built on its m_data.
        CatalogueFixture::SetUp();
        m_prompts = std::make_unique<orquil::window::CScopedPromptService>(&m_answers);
        m_frame = std::make_unique<CategoryFrame>(m_data);
        auto guard = m_frame->GetOptions()->GetCategoryTreeOptions().GetGuard();
        // Options are set to their defaults so that a question silenced or a match mode changed by
        // an earlier test does not alter the next.
        if (CCategoryTreeOptions* options = guard.Lock())
            options->SetDefaults();
        // Stands in for running a dialog modally. With no work set the dialog counts as cancelled;
        // otherwise work plays the user and the dialog's own result decides, so work has to call
        // accept for anything to happen.
        SetCategoryDialogRunner([this](QDialog& dialog) {
            // The dynamic type is noted, not the object: type information lives as long as the
            // program, while the dialog is gone when the test looks.
            dialogs.push_back(&typeid(dialog));
            if (!work)
                return static_cast<int>(QDialog::Rejected);
            work(dialog);
            return dialog.result();
        });
        // Notes which commands a menu offered and answers with pick; 0 stands for a menu closed
        // without a choice.
        CCategoryTreeCtrl::SetMenuRunner([this](QMenu& menu, POINT) {
            shownMenus.push_back(MenuCommands(menu));
            return pick;
        });
    }
    void TearDown() override
    {
        // Both runners capture this fixture, so they are emptied before its members go.
        SetCategoryDialogRunner({});
        CCategoryTreeCtrl::SetMenuRunner({});
        QApplication::clipboard()->clear();
        // The tree was built with a bare pointer to the frame and has to be gone before it; both
        // go before the base takes the catalogue down.
        m_tree.reset();
        m_frame.reset();
        GetKeywordTreeCacheHolder().Shutdown();
        m_prompts.reset();
        CatalogueFixture::TearDown();
    }
    CCategoryTreeCtrl& Make()
    {
        // The earlier control is destroyed first, so references and rows obtained from a previous
        // call are dead after this one.
        m_tree.reset();
        // Both trees are read from the catalogue here, so what NewCategory or NewKeyword made
        // beforehand is shown. release gives them up to the control, and the fixture does not
        // delete them.
        auto* categories = CCategoryTree::Build(m_data->GetCategoryManager()).release();
        auto* keywords = CKeywordTree::Build(m_data->GetKeywordManager()).release();
        m_tree = std::make_unique<CCategoryTreeCtrl>(m_frame.get(), categories, keywords, nullptr, 0, 0x1FFF);
        m_tree->CreateCategoryTree(RECT{0, 0, 320, 900}, nullptr, 1);
        m_tree->resize(320, 900);
        // An EXPECT, since the ASSERT macros can only be used in functions that return nothing.
        EXPECT_TRUE(m_tree->Populate());
        m_tree->show();
        return *m_tree;
    }
    HTREEITEM Row(HTREEITEM parent, const std::u16string& text) { return m_tree->FindChildByText(parent, text); }
    HTREEITEM Categories() { return m_tree->GetHeadRow(kCatStyleCategories); }
    HTREEITEM Keywords() { return m_tree->GetHeadRow(kCatStyleKeywords); }
    /// A category made in the catalogue, seen by the next tree.
    std::int64_t NewCategory(const std::u16string& parent, const std::u16string& name)
    {
        // Works on a tree of its own, so a control that already exists does not know of the new
        // category until it refreshes.
        std::unique_ptr<CCategoryTree> tree = CCategoryTree::Build(m_data->GetCategoryManager());
        // The search goes through all levels by name alone, so parent names should be unique in a
        // test: "Europe" is found below Places without naming Places.
        CTree::Node* under = tree->FindByName(tree->GetRoot(), parent, true);
        EXPECT_NE(under, nullptr) << "no " << std::string(parent.begin(), parent.end());
        CTree::Node* made = tree->CreateCategory(under, name);
        EXPECT_NE(made, nullptr);
        return made ? CCategoryTree::GetItem(made)->GetID() : 0;
    }
    std::int64_t NewKeyword(const std::u16string& name)
    {
        std::int64_t id = 0;
        std::uint32_t flags = 0;
        // The null parent puts the keyword at the top level.
        m_data->GetKeywordManager()->AddKeyword(nullptr, name, id, flags, nullptr);
        EXPECT_GT(id, 0);
        return id;
    }
    void Assign(std::int64_t category, const DirEntryRefCountPtr& entry)
    {
        // A failing ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(m_data->GetCategoryManager()->AddEntriesToCategory(category, {entry}, nullptr));
    }
    std::vector<std::int64_t> Carriers(std::int64_t category)
    {
        std::vector<std::int64_t> ids;
        EXPECT_TRUE(m_gateway->GetCategoryAssetJoinList(category, ids));
        return ids;
    }
    std::vector<std::u16string> Asked() const
    {
        std::vector<std::u16string> texts;
        // Holds the questions since the start of the test, not since the last look, so a test that
        // asks in steps has to count from where it stood.
        for (const auto& question : m_answers.Questions())
            texts.push_back(question.text);
        return texts;
    }
    static std::u16string With(UINT id, const std::u16string& name)
    {
        std::u16string text = Res(id);
        // Puts the name in place of the first "%s". The text has to contain one, as replace throws
        // when the position was not found.
        text.replace(text.find(u"%s"), 2, name);
        return text;
    }
    // The item data of category and keyword rows is their tree node. Rows of other sections hold
    // something else and must not be passed here.
    CTree::Node* Node(HTREEITEM row) { return reinterpret_cast<CTree::Node*>(m_tree->GetItemData(row)); }

    orquil::window::CScriptedPromptService m_answers;
    std::unique_ptr<orquil::window::CScopedPromptService> m_prompts;
    std::unique_ptr<CategoryFrame> m_frame;
    std::unique_ptr<CCategoryTreeCtrl> m_tree;
    /// The kinds of the dialogs run, in order.
    std::vector<const std::type_info*> dialogs;
    // Plays the user in the next dialogs; it stays set until replaced, so a test with several
    // kinds of dialog sets it anew for each.
    std::function<void(QDialog&)> work;
    std::vector<std::vector<int>> shownMenus;
    UINT pick = 0;
};

TEST(CategoryNameRule, NamesAreCheckedTrimmed)
{
    // The limit is 125 characters: 125 pass and 126 fail. Blanks around a name do not count
    // against it, but blanks alone are no name. A leading dot does not decide by itself, since
    // ".hidden" is refused while "..a" and ".a.b" pass.
    const struct {
        std::u16string name;
        bool valid;
    } cases[] = {
        {u"   ", false},
        {u"  Beach  ", true},
        {u"a<b", false},
        {u"a|b", false},
        {u"a\"b", false},
        {u"C:", false},
        {u".", false},
        {u"..", false},
        {u"..a", true},
        {u".hidden", false},
        {u".a.b", true},
        {u"a.b", true},
        {std::u16string(125, u'x'), true},
        {std::u16string(126, u'x'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidCategoryName(c.name), c.valid) << std::string(c.name.begin(), c.name.end());
}

TEST_F(CategoryCommandsTest, TheDialogsRefuseNamesAndNamesakes)
{
    NewKeyword(u"travel");
    CCategoryTreeCtrl& tree = Make();
    CKeywordTree* keywords = tree.GetKeywordTree();
    // A null parent searches the top level.
    CTree::Node* travel = keywords->FindChild(nullptr, u"travel");
    ASSERT_NE(travel, nullptr);

    CKeywordCreateDlg create(nullptr, keywords, nullptr);
    EXPECT_EQ(create.NameEdit()->text().toStdU16String(), Res(22615));
    EXPECT_TRUE(create.TopLevelRadio()->isChecked());
    create.NameEdit()->setText(QStringLiteral("   "));
    // Blanks alone switch OK off, so this case needs no message; the names below pass the button
    // and are refused by accept.
    EXPECT_FALSE(create.OkButton()->isEnabled());
    for (const char* bad : {"a<b", "x|y", ".."}) {
        create.NameEdit()->setText(QString::fromLatin1(bad));
        // Each refusal shows a box that takes one queued answer, so one is queued for each bad
        // name.
        m_answers.QueueAnswer(IDOK);
        create.accept();
        // A dialog that was not finished has the result Rejected too, so this says that accept did
        // not go through, not that the dialog was closed.
        EXPECT_EQ(create.result(), QDialog::Rejected) << bad;
    }
    // Differs from the existing "travel" only in case, which is enough to count as a namesake.
    create.NameEdit()->setText(QStringLiteral("Travel"));
    m_answers.QueueAnswer(IDOK);
    create.accept();
    EXPECT_EQ(create.result(), QDialog::Rejected);
    // The namesake gives the field the default name back, made unique.
    EXPECT_EQ(create.NameEdit()->text().toStdU16String(), Res(22615));
    // Three boxes for the three bad names and one for the namesake, four in all; the disabled
    // blank name asked nothing.
    EXPECT_EQ(Asked(), (std::vector<std::u16string>{Res(1372), Res(1372), Res(1372), Res(118)}));
    EXPECT_EQ(create.GetNewNode(), nullptr);

    // Only the case changes: a rename the catalogue gets.
    CKeywordEditDlg edit(nullptr, keywords, travel);
    // The blanks are trimmed, and the keyword being renamed is not taken for its own namesake.
    edit.NameEdit()->setText(QStringLiteral(" Travel "));
    edit.accept();
    EXPECT_EQ(edit.result(), QDialog::Accepted);
    EXPECT_EQ(CKeyword(*CKeywordTree::GetItem(travel)).GetName(), u"Travel");
    // Built again from the catalogue, so the new spelling is shown to be stored and not just set
    // on the node in memory.
    std::unique_ptr<CKeywordTree> reread = CKeywordTree::Build(m_data->GetKeywordManager());
    ASSERT_NE(reread->FindChild(nullptr, u"Travel"), nullptr);
    EXPECT_EQ(reread->GetName(reread->FindChild(nullptr, u"Travel")), u"Travel");

    CCategoryTree* categories = tree.GetCategoryTree();
    CTree::Node* places = categories->FindChild(nullptr, u"Places");
    ASSERT_NE(places, nullptr);
    NewCategory(u"Places", u"Paris");
    // Paris was made through another tree, so this one has to be told. The node places is used
    // again below, which means a refresh must keep the nodes that are still in the catalogue.
    tree.RefreshFromCatalogue();
    CCategoryCreateDlg category(nullptr, categories, places, 1250);
    EXPECT_EQ(category.NameEdit()->text(), QStringLiteral("New Category"));
    // Giving a parent preselects the sub-category choice, and the icon box is off with it; the
    // icon test shows it on for a top-level category.
    EXPECT_TRUE(category.SubCategoryRadio()->isChecked());
    EXPECT_FALSE(category.IconCombo()->isEnabled());
    category.NameEdit()->setText(QStringLiteral("paris"));
    m_answers.QueueAnswer(IDOK);
    category.accept();
    EXPECT_EQ(category.result(), QDialog::Rejected);
    // The category dialog has its own namesake text, unlike the keyword dialog's 118.
    EXPECT_EQ(m_answers.Questions().back().text, Res(1246));
    EXPECT_EQ(category.NameEdit()->text(), QStringLiteral("New Category"));
    category.NameEdit()->setText(QStringLiteral("Lyon"));
    category.accept();
    ASSERT_EQ(category.result(), QDialog::Accepted);
    ASSERT_NE(category.GetResultNode(), nullptr);
    EXPECT_EQ(category.GetParentNode(), places);
    // The parent is compared by catalogue number as well, not just by node.
    EXPECT_EQ(CCategoryTree::GetItem(category.GetResultNode())->GetParentID(), CCategoryTree::GetItem(places)->GetID());
}

// The refusals speak under the program's title; a keyword may go to the top level though a parent
// was given, and a rename onto a sibling's name puts the old name back.
TEST_F(CategoryCommandsTest, KeywordDialogsTopLevelChoiceAndSiblingNames)
{
    NewKeyword(u"travel");
    NewKeyword(u"family");
    CCategoryTreeCtrl& tree = Make();
    CKeywordTree* keywords = tree.GetKeywordTree();
    CTree::Node* travel = keywords->FindChild(nullptr, u"travel");
    ASSERT_NE(travel, nullptr);

    CKeywordCreateDlg create(nullptr, keywords, travel);
    EXPECT_TRUE(create.UnderParentRadio()->isChecked());
    // The choice in the dialog wins over the parent it was opened with: Beach must be found at the
    // top and not under travel.
    create.TopLevelRadio()->setChecked(true);
    create.NameEdit()->setText(QStringLiteral("  Beach  "));
    create.accept();
    ASSERT_EQ(create.result(), QDialog::Accepted);
    ASSERT_NE(create.GetNewNode(), nullptr);
    // Null is the top level here, not a failure; success is told by the new node above.
    EXPECT_EQ(create.GetParentUsed(), nullptr);
    EXPECT_EQ(keywords->FindChild(nullptr, u"Beach"), create.GetNewNode());
    EXPECT_EQ(keywords->FindChild(travel, u"Beach"), nullptr);

    CKeywordEditDlg edit(nullptr, keywords, travel);
    // Another keyword is called "family", so the comparison without case stops the rename and the
    // field returns to "travel".
    edit.NameEdit()->setText(QStringLiteral("Family"));
    m_answers.QueueAnswer(IDOK);
    edit.accept();
    EXPECT_EQ(edit.result(), QDialog::Rejected);
    EXPECT_EQ(edit.NameEdit()->text(), QStringLiteral("travel"));
    edit.NameEdit()->setText(QStringLiteral("a?b"));
    m_answers.QueueAnswer(IDOK);
    edit.accept();
    EXPECT_EQ(edit.result(), QDialog::Rejected);
    // Neither refused rename touched the node: one failed on the sibling, the other on the
    // character in "a?b".
    EXPECT_EQ(keywords->GetName(travel), u"travel");

    const auto questions = m_answers.Questions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, Res(118));
    EXPECT_EQ(questions[1].text, Res(1372));
    for (const auto& question : questions) {
        EXPECT_EQ(question.caption, orquil::lang::LoadString(57344));
        EXPECT_EQ(question.type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    }
}

TEST_F(CategoryCommandsTest, ANewTopLevelCategoryTakesTheIconChosenInTheProgramsIconBox)
{
    CCategoryTreeCtrl& tree = Make();
    CCategoryTree* categories = tree.GetCategoryTree();
    CCategoryCreateDlg create(nullptr, categories, nullptr, 1250);
    CSmallIconComboBox* icons = create.IconCombo();
    ASSERT_NE(icons, nullptr);
    EXPECT_TRUE(icons->isEnabled());
    // The 24 category icons, each tied to its number.
    ASSERT_EQ(icons->count(), 24);
    EXPECT_EQ(icons->GetSelectedId(), 17216) << "the dialog's starting icon";
    // The first and the last number of the range: 17213 to 17236 is 24 icons, matching the count
    // above.
    for (int id : {17213, 17236}) {
        EXPECT_GE(icons->SelectById(id), 0) << id;
        EXPECT_EQ(icons->GetSelectedId(), id);
    }
    // One below the range gives -1; the next line then makes the choice that the new category has
    // to keep.
    EXPECT_EQ(icons->SelectById(17212), -1) << "not a category icon";
    icons->SelectById(17220);
    create.NameEdit()->setText(QStringLiteral("Trips"));
    create.accept();
    ASSERT_EQ(create.result(), QDialog::Accepted);
    CTree::Node* trips = categories->FindChild(nullptr, u"Trips");
    ASSERT_NE(trips, nullptr);
    std::uint32_t icon = 0;
    // The icon is read from the category made by the dialog, so the number went the whole way from
    // the box to the node.
    ASSERT_TRUE(categories->GetRootIcon(trips, icon));
    EXPECT_EQ(icon, 17220u);
}

TEST_F(CategoryCommandsTest, InsertOpensTheDialogOfTheRow)
{
    NewKeyword(u"Animals");
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM animals = Row(Keywords(), u"Animals");
    ASSERT_NE(animals, nullptr);
    // The cast holds for the dialogs built on CCategoryNameDlg; the recorded type is compared
    // afterwards to tell which of them it was.
    work = [](QDialog& dialog) {
        auto& named = static_cast<CCategoryNameDlg&>(dialog);
        named.NameEdit()->setText(QStringLiteral("Dog"));
        named.accept();
    };
    tree.Select(animals, TVGN_CARET);
    // The key goes to the view inside the control, and the caret row set above decides which
    // dialog Insert opens.
    tree.setFocus();
    QTest::keyClick(tree.GetView(), Qt::Key_Insert);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(*dialogs[0], typeid(CKeywordCreateDlg));
    ASSERT_NE(Row(animals, u"Dog"), nullptr);
    EXPECT_TRUE(tree.GetItemState(animals, TVIS_EXPANDED));

    // On the categories head: a top-level category, and the head opens.
    tree.ExpandRow(Categories(), TVE_COLLAPSE);
    tree.Select(Categories(), TVGN_CARET);
    work = [](QDialog& dialog) {
        auto& create = static_cast<CCategoryCreateDlg&>(dialog);
        EXPECT_TRUE(create.TopLevelRadio()->isChecked());
        create.NameEdit()->setText(QStringLiteral("Trips"));
        create.accept();
    };
    QTest::keyClick(tree.GetView(), Qt::Key_Insert);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(*dialogs[1], typeid(CCategoryCreateDlg));
    EXPECT_NE(Row(Categories(), u"Trips"), nullptr);
    EXPECT_TRUE(tree.GetItemState(Categories(), TVIS_EXPANDED));
    EXPECT_TRUE(tree.CanCreateCategory());
}

TEST_F(CategoryCommandsTest, DeletingAsksOnceAndTheRowGoesFirst)
{
    const DirEntryRefCountPtr a = File("a.jpg");
    const std::int64_t europe = NewCategory(u"Places", u"Europe");
    NewCategory(u"Europe", u"Paris");
    const std::int64_t beach = NewCategory(u"Places", u"Beach");
    const std::int64_t lake = NewCategory(u"Places", u"Lake");
    // Europe has a sub-category and an image, Beach an image alone and Lake neither, one for each
    // way the delete can ask.
    Assign(europe, a);
    Assign(beach, a);
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM places = Row(Categories(), u"Places");
    tree.ExpandRow(places, TVE_EXPAND);

    // The order matters: each No leaves its row in place for the Yes that follows. Europe answered
    // Yes asks 1300 alone, although a.jpg carries it and 1301 would fit as well.
    struct Case {
        const char* what;
        std::u16string name;
        int answer;
        std::vector<UINT> asked;
        bool gone;
    } cases[] = {
        {"sub-categories asked, No keeps it", u"Europe", IDNO, {1300}, false},
        {"sub-categories asked alone, though images carry it", u"Europe", IDYES, {1300}, true},
        {"images asked, No keeps it", u"Beach", IDNO, {1301}, false},
        {"images asked", u"Beach", IDYES, {1301}, true},
        {"nothing to ask", u"Lake", 0, {}, true},
    };
    for (const Case& c : cases) {
        // The service keeps its questions from case to case, so only those past this size belong
        // to the current one.
        std::vector<orquil::window::CScriptedPromptService::Question> before = m_answers.Questions();
        // 0 means that no question is expected, and nothing is queued that a later case could use
        // up by mistake.
        if (c.answer)
            m_answers.QueueAnswer(c.answer);
        HTREEITEM row = Row(places, c.name);
        ASSERT_NE(row, nullptr) << c.what;
        // The drop-highlighted row is the one the command acts on; the caret stays where it was.
        tree.SelectDropTarget(row);
        ASSERT_TRUE(tree.OnCommand(CCategoryTreeCtrl::kCmdDelete)) << c.what;
        std::vector<std::u16string> asked;
        for (std::size_t i = before.size(); i < m_answers.Questions().size(); ++i)
            asked.push_back(m_answers.Questions()[i].text);
        std::vector<std::u16string> expected;
        for (UINT id : c.asked)
            expected.push_back(Res(id));
        EXPECT_EQ(asked, expected) << c.what;
        // Row and node are checked apart: the control has to take both away or keep both.
        EXPECT_EQ(Row(places, c.name) == nullptr, c.gone) << c.what;
        EXPECT_EQ(tree.GetCategoryTree()->FindChild(Node(places), c.name) == nullptr, c.gone) << c.what;
    }
    std::unique_ptr<CCategoryTree> reread = CCategoryTree::Build(m_data->GetCategoryManager());
    EXPECT_EQ(reread->FindByID(reread->GetRoot(), lake, true), nullptr);
    // Paris was not deleted by itself; it went with Europe.
    EXPECT_EQ(reread->FindByName(reread->GetRoot(), u"Paris", true), nullptr);
    // The images that carried it are reported as changed.
    EXPECT_TRUE(Carriers(beach).empty());

    // A catalogue that refuses keeps the row and the node.
    const std::int64_t hill = NewCategory(u"Places", u"Hill");
    (void)hill;
    tree.RefreshFromCatalogue();
    // Makes the catalogue behind m_categories refuse deletes, which is why a second control is
    // built on that manager instead of using the fixture's tree.
    m_refusing->refuse.insert("DeleteCategory");
    std::unique_ptr<CCategoryTreeCtrl> own;
    {
        auto* categories = CCategoryTree::Build(m_categories.get()).release();
        // The null keyword tree leaves this control with categories alone, which is enough for a
        // delete.
        own = std::make_unique<CCategoryTreeCtrl>(m_frame.get(), categories, nullptr, nullptr, 0, 0x1FFF);
        own->CreateCategoryTree(RECT{0, 0, 320, 900}, nullptr, 1);
        ASSERT_TRUE(own->Populate());
    }
    HTREEITEM ownPlaces = own->FindChildByText(own->GetHeadRow(kCatStyleCategories), u"Places");
    own->ExpandRow(ownPlaces, TVE_EXPAND);
    HTREEITEM hillRow = own->FindChildByText(ownPlaces, u"Hill");
    ASSERT_NE(hillRow, nullptr);
    own->SelectDropTarget(hillRow);
    // Hill has neither sub-categories nor images, so nothing is asked and the refusal is the one
    // thing that can keep it.
    own->DeleteNode();
    EXPECT_NE(own->FindChildByText(ownPlaces, u"Hill"), nullptr);
    EXPECT_NE(own->GetCategoryTree()->FindChild(
                  reinterpret_cast<CTree::Node*>(own->GetItemData(ownPlaces)), u"Hill"),
              nullptr);
}

TEST_F(CategoryCommandsTest, DeletingAKeywordThatPicturesCarryAsksFirst)
{
    const DirEntryRefCountPtr a = File("a.jpg");
    ASSERT_FALSE(a.IsNull());
    const std::int64_t beach = NewKeyword(u"Beach");
    NewKeyword(u"Lake");
    // The link is made straight in the catalogue before the tree exists. Beach then has one
    // carrier and asks, Lake has none and does not.
    ASSERT_TRUE(m_gateway->AddAssetsToKeywords({beach}, {a->GetAssetID(1)}, false));
    CCategoryTreeCtrl& tree = Make();
    struct Case {
        const char* what;
        std::u16string name;
        int answer;
        std::vector<UINT> asked;
        bool gone;
    } cases[] = {
        {"images asked, No keeps it", u"Beach", IDNO, {1304}, false},
        {"images asked", u"Beach", IDYES, {1304}, true},
        {"nothing to ask", u"Lake", 0, {}, true},
    };
    // As with categories, No comes before Yes on the same keyword, and the row is looked up afresh
    // because a delete takes it away.
    for (const Case& c : cases) {
        const std::size_t before = m_answers.Questions().size();
        if (c.answer)
            m_answers.QueueAnswer(c.answer);
        HTREEITEM row = Row(Keywords(), c.name);
        ASSERT_NE(row, nullptr) << c.what;
        tree.SelectDropTarget(row);
        ASSERT_TRUE(tree.OnCommand(CCategoryTreeCtrl::kCmdDelete)) << c.what;
        std::vector<std::u16string> asked;
        for (std::size_t i = before; i < m_answers.Questions().size(); ++i)
            asked.push_back(m_answers.Questions()[i].text);
        std::vector<std::u16string> expected;
        for (UINT id : c.asked)
            expected.push_back(Res(id));
        EXPECT_EQ(asked, expected) << c.what;
        EXPECT_EQ(Row(Keywords(), c.name) == nullptr, c.gone) << c.what;
    }
}

TEST_F(CategoryCommandsTest, WhatTheCatalogueLetsGoOfLeavesTheScope)
{
    NewCategory(u"Places", u"Europe");
    NewCategory(u"Europe", u"Paris");
    const std::int64_t beach = NewCategory(u"Places", u"Beach");
    // Summer and summer differ in case and parent, so dropping the second on Events later meets a
    // namesake and merges.
    const std::int64_t summer = NewCategory(u"Events", u"Summer");
    const std::int64_t summerToo = NewCategory(u"Places", u"summer");
    const std::int64_t sun = NewKeyword(u"Sun");
    const std::int64_t sand = NewKeyword(u"Sand");
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM places = Row(Categories(), u"Places");
    tree.ExpandRow(places, TVE_EXPAND);
    HTREEITEM europeRow = Row(places, u"Europe");
    tree.ExpandRow(europeRow, TVE_EXPAND);
    // Returns a copy of the node's item, which stays usable after the delete has removed the node.
    auto category = [&](HTREEITEM row) { return *CCategoryTree::GetItem(Node(row)); };
    auto keyword = [&](const std::u16string& name) { return *CKeywordTree::GetItem(Node(Row(Keywords(), name))); };
    // The numbers are read now because the rows they come from are gone after the delete.
    const std::int64_t europe = category(europeRow).GetID();
    const std::int64_t paris = category(Row(europeRow, u"Paris")).GetID();
    // The scope holds a category under the one deleted, two that stay for now and two keywords.
    m_frame->scope.OnOrganizeSelection({category(Row(europeRow, u"Paris")), category(Row(places, u"Beach")),
                                        category(Row(places, u"summer"))},
                                       {keyword(u"Sun"), keyword(u"Sand")}, orquil::scope::kOrganizeKeywords, {}, {});
    auto scopeCategories = [&] {
        std::vector<std::int64_t> ids;
        for (const ViewFilterCategory& held : m_frame->scope.GetCategories())
            ids.push_back(held.id);
        return ids;
    };

    // A deleted category takes everything under it out of the scope.
    m_answers.QueueAnswer(IDYES);
    tree.SelectDropTarget(europeRow);
    ASSERT_TRUE(tree.OnCommand(CCategoryTreeCtrl::kCmdDelete));
    // The notice names the deleted category first and then what lay under it. Europe was not in
    // the scope, Paris was, so the scope loses one entry and keeps Beach and summer.
    EXPECT_EQ(m_frame->removedCategories, (std::vector<std::int64_t>{europe, paris}));
    EXPECT_EQ(scopeCategories(), (std::vector<std::int64_t>{beach, summerToo}));

    // A merged one goes as well: its pictures are the namesake's now.
    auto summerDrag = std::make_unique<QMimeData>();
    // A drag of a category carries its number in a block of bytes; the control finds the row
    // through that number.
    summerDrag->setData(kCategoryDropMimeType, EncodeIdDropBlock(summerToo));
    m_answers.QueueAnswer(IDYES);
    ASSERT_EQ(tree.DropOnRow(*summerDrag, Row(Categories(), u"Events"), DROPEFFECT_MOVE), 1);
    // The pair is the category that went and the one that took its images, in that order.
    EXPECT_EQ(m_frame->mergedCategories, (std::vector<std::pair<std::int64_t, std::int64_t>>{{summerToo, summer}}));
    EXPECT_EQ(scopeCategories(), (std::vector<std::int64_t>{beach}));

    // A deleted keyword.
    tree.SelectDropTarget(Row(Keywords(), u"Sun"));
    // No picture carries Sun, so no answer has to be queued for this delete.
    ASSERT_TRUE(tree.OnCommand(CCategoryTreeCtrl::kCmdDelete));
    EXPECT_EQ(m_frame->removedKeywords, (std::vector<std::int64_t>{sun}));
    ASSERT_EQ(m_frame->scope.GetKeywords().size(), 1u);
    EXPECT_EQ(m_frame->scope.GetKeywords().front().GetID(), sand);

    // A delete the catalogue refuses keeps the scope as it was.
    m_refusing->refuse.insert("DeleteCategory");
    auto* categories = CCategoryTree::Build(m_categories.get()).release();
    CCategoryTreeCtrl own(m_frame.get(), categories, nullptr, nullptr, 0, 0x1FFF);
    own.CreateCategoryTree(RECT{0, 0, 320, 900}, nullptr, 1);
    ASSERT_TRUE(own.Populate());
    HTREEITEM ownPlaces = own.FindChildByText(own.GetHeadRow(kCatStyleCategories), u"Places");
    own.ExpandRow(ownPlaces, TVE_EXPAND);
    HTREEITEM beachRow = own.FindChildByText(ownPlaces, u"Beach");
    ASSERT_NE(beachRow, nullptr);
    own.SelectDropTarget(beachRow);
    own.DeleteNode();
    // Three are Europe and Paris from the delete and summer from the merge; a fourth would mean
    // that the refused delete had been announced.
    EXPECT_EQ(m_frame->removedCategories.size(), 3u) << "only the merge came after the delete";
    EXPECT_EQ(scopeCategories(), (std::vector<std::int64_t>{beach}));
}

TEST_F(CategoryCommandsTest, TheRowMenusKeepTheirItems)
{
    NewKeyword(u"Beach");
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM rating = tree.GetChildItem(tree.GetHeadRow(kCatStyleRatings));
    std::unique_ptr<QMenu> menu = tree.BuildContextMenu(rating);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(MenuCommands(*menu), (std::vector<int>{2084, 2547, 2104}));

    menu = tree.BuildContextMenu(Row(Keywords(), u"Beach"));
    ASSERT_NE(menu, nullptr);
    std::vector<int> keyword = MenuCommands(*menu);
    // 2083 is the command for a new category and 22616 the one for a new keyword: each kind of row
    // offers its own and not the other.
    EXPECT_EQ(std::count(keyword.begin(), keyword.end(), 2083), 0);
    EXPECT_EQ(std::count(keyword.begin(), keyword.end(), 22616), 1);

    menu = tree.BuildContextMenu(Row(Categories(), u"Places"));
    ASSERT_NE(menu, nullptr);
    std::vector<int> category = MenuCommands(*menu);
    EXPECT_EQ(std::count(category.begin(), category.end(), 2083), 1);
    EXPECT_EQ(std::count(category.begin(), category.end(), 22616), 0);

    // Null, not an empty menu, is the answer for a row of this section that has no commands.
    EXPECT_EQ(tree.BuildContextMenu(tree.GetChildItem(tree.GetHeadRow(kCatStyleSpecial))), nullptr);

    // A right click on a row shows its menu; the command it picks acts on that row.
    pick = CCategoryTreeCtrl::kCmdRename;
    HTREEITEM beach = Row(Keywords(), u"Beach");
    RECT rect{};
    ASSERT_TRUE(tree.GetItemRect(beach, &rect, TRUE));
    work = [](QDialog& dialog) {
        auto& named = static_cast<CCategoryNameDlg&>(dialog);
        named.NameEdit()->setText(QStringLiteral("Shore"));
        named.accept();
    };
    // Four pixels in from the left of the text and halfway down the row, so the click lands on the
    // label and not on the expander or a box.
    QTest::mouseClick(tree.GetViewport(), Qt::RightButton, {}, QPoint(rect.left + 4, (rect.top + rect.bottom) / 2));
    ASSERT_EQ(shownMenus.size(), 1u);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(*dialogs[0], typeid(CKeywordEditDlg));
    EXPECT_NE(Row(Keywords(), u"Shore"), nullptr);
    // The highlight marks the row for the length of the menu and its command, and has to be gone
    // afterwards.
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
}

TEST_F(CategoryCommandsTest, ARightClickedRowsMenuIsEnabledForThatRow)
{
    // The selection stands elsewhere (on the keywords' head, where no category can be made); the
    // right-clicked categories' head offers its New Category... all the same.
    CCategoryTreeCtrl& tree = Make();
    struct Case {
        const char* name;
        // Selected and clicked differ in each case, so an item enabled for the selection instead
        // of the clicked row would be noticed.
        HTREEITEM selected;
        HTREEITEM clicked;
        UINT command;
        bool enabled;
    };
    const Case cases[] = {
        {"categories' head", Keywords(), Categories(), CCategoryTreeCtrl::kCmdNewCategory, true},
        {"a category", Keywords(), Row(Categories(), u"Places"), CCategoryTreeCtrl::kCmdNewCategory, true},
        {"keywords' head", Categories(), Keywords(), CCategoryTreeCtrl::kCmdNewKeyword, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.clicked, nullptr);
        tree.Select(c.selected, TVGN_CARET);
        // Empty means that the menu lacked the command, which is told apart from a command that
        // was there but disabled.
        std::optional<bool> offered;
        // Takes the place of the fixture's runner for this round; it reads the state while the
        // menu is alive and returns 0, so no command runs.
        CCategoryTreeCtrl::SetMenuRunner([&](QMenu& menu, POINT) {
            for (QAction* action : menu.actions())
                if (orquil::ui::GetActionCommand(action) == static_cast<int>(c.command))
                    offered = action->isEnabled();
            return 0u;
        });
        RECT rect{};
        ASSERT_TRUE(tree.GetItemRect(c.clicked, &rect, TRUE));
        QTest::mouseClick(tree.GetViewport(), Qt::RightButton, {}, QPoint(rect.left + 4, (rect.top + rect.bottom) / 2));
        ASSERT_TRUE(offered.has_value()) << "the menu lacks the command";
        EXPECT_EQ(*offered, c.enabled);
        // Clears the highlight, so the next round's target comes from its own click.
        tree.SelectDropTarget(nullptr);
    }
}

TEST_F(CategoryCommandsTest, TheHeadButtonsShowTheirMenus)
{
    CCategoryTreeCtrl& tree = Make();
    std::unique_ptr<QMenu> labels = tree.BuildHeadMenu(CBaseCategoryTreeCtrl::kCmdLabelMenu);
    ASSERT_NE(labels, nullptr);
    // Without presets one item, the default, checked.
    const QList<QAction*> actions = labels->actions();
    // The presets stand at the end of the menu, so the last action is the default's.
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_EQ(orquil::ui::GetActionCommand(actions.back()), 22377);
    EXPECT_EQ(actions.back()->text().toStdU16String(), Res(2386));
    EXPECT_TRUE(actions.back()->isChecked());
    EXPECT_EQ(MenuCommands(*tree.BuildHeadMenu(CBaseCategoryTreeCtrl::kCmdSavedSearchMenu)),
              (std::vector<int>{2990, 2991}));

    // A head button's command opens its menu; the new-category item runs the dialog.
    pick = CBaseCategoryTreeCtrl::kCmdNewCategory;
    // Sent, not posted: the menu has been shown and its command carried out when the call returns.
    SendMessageW(tree.GetSafeHwnd(), WM_COMMAND, CBaseCategoryTreeCtrl::kCmdCategoryMenu, 0);
    ASSERT_EQ(shownMenus.size(), 1u);
    EXPECT_EQ(shownMenus[0].front(), 2083);
    // No work is set, so the dialog opens, counts as cancelled and makes no category.
    EXPECT_EQ(dialogs.size(), 1u);
}

TEST_F(CategoryCommandsTest, TheHeadMenusShowAndSetTheBrowseOptionsOfTheirSection)
{
    CCategoryTreeCtrl& tree = Make();
    // The guard lives to the end of the lambda, past the read. 99 stands for options that could
    // not be locked and cannot be mistaken for the 0 or 1 expected.
    const auto option = [this](DWORD CCategoryTreeOptions::*field) {
        auto guard = m_frame->GetOptions()->GetCategoryTreeOptions().GetGuard();
        const CCategoryTreeOptions* values = guard.Lock();
        return values ? values->*field : 99u;
    };
    struct Item {
        bool checked;
        bool enabled;
        // The maps are compared as a whole, which needs equality for their values.
        bool operator==(const Item&) const = default;
    };
    // Builds the menu anew on each call, so the marks show the options of that moment; items other
    // than the five browse options are left out.
    const auto items = [&tree](DWORD button) {
        std::map<int, Item> shown;
        const std::unique_ptr<QMenu> menu = tree.BuildHeadMenu(button);
        for (QAction* action : menu->actions())
            if (const int command = orquil::ui::GetActionCommand(action);
                command == 2990 || command == 2991 || command == 2099 || command == 22617 || command == 22618)
                shown[command] = Item{action->isChecked(), action->isEnabled()};
        return shown;
    };
    using Items = std::map<int, Item>;
    const DWORD categoryMenu = CBaseCategoryTreeCtrl::kCmdCategoryMenu;
    const DWORD searchMenu = CBaseCategoryTreeCtrl::kCmdSavedSearchMenu;
    // Match any is the default; sub-categories need a selected category or keyword.
    EXPECT_EQ(items(categoryMenu), (Items{{2990, {false, true}}, {2991, {true, true}}, {2099, {false, false}}}));
    EXPECT_EQ(items(searchMenu), (Items{{2990, {false, true}}, {2991, {true, true}}}));
    EXPECT_EQ(items(CBaseCategoryTreeCtrl::kCmdKeywordMenu), (Items{{22617, {false, true}}, {22618, {true, true}}}));

    // The saved searches' Match All is their own option, and the selection browses again with it.
    HTREEITEM places = Row(Categories(), u"Places");
    ASSERT_NE(places, nullptr);
    // Sub-categories were greyed without a selection; with Places selected, 2099 is enabled
    // further down.
    ASSERT_TRUE(tree.SelectItem(places, FALSE));
    const int applies = tree.GetScopeApplyCount();
    // Choosing 2990 in the searches' menu must set the searches' option and leave the categories'
    // one at 0, though the command number is the same in both menus.
    pick = 2990;
    SendMessageW(tree.GetSafeHwnd(), WM_COMMAND, searchMenu, 0);
    EXPECT_EQ(option(&CCategoryTreeOptions::CategoryTreeSavedSearchesMatchAll), 1u);
    EXPECT_EQ(option(&CCategoryTreeOptions::CategoryTreeMatchAll), 0u);
    // Exactly one more: the change browses the selection once, not once for each option or row.
    EXPECT_EQ(tree.GetScopeApplyCount(), applies + 1);
    // The two items act as a pair: Match All on means Match Any off.
    EXPECT_EQ(items(searchMenu), (Items{{2990, {true, true}}, {2991, {false, true}}}));
    EXPECT_EQ(items(categoryMenu).at(2991), (Item{true, true}));

    EXPECT_EQ(items(categoryMenu).at(2099), (Item{false, true}));
    tree.ToggleIncludeSubCategories();
    EXPECT_EQ(option(&CCategoryTreeOptions::CategoryTreeIncludeSubCategories), 1u);
    EXPECT_EQ(items(categoryMenu).at(2099), (Item{true, true}));
    // The second toggle brings the option back to 0, so it flips the stored value and does not
    // just set it.
    tree.ToggleIncludeSubCategories();
    EXPECT_EQ(option(&CCategoryTreeOptions::CategoryTreeIncludeSubCategories), 0u);
    tree.SetKeywordMatchAll(TRUE);
    EXPECT_EQ(option(&CCategoryTreeOptions::KeywordTreeMatchAll), 1u);
    EXPECT_EQ(items(CBaseCategoryTreeCtrl::kCmdKeywordMenu), (Items{{22617, {true, true}}, {22618, {false, true}}}));
}

TEST_F(CategoryCommandsTest, ASearchSavedForTheTreeIsSelectedAndBrowsed)
{
    const std::filesystem::path folder = m_dir.path() / "searches";
    std::filesystem::create_directories(folder);
    // A saved search shows under its file's name without the extension; the content is not looked
    // at here.
    for (const char* name : {"Beach.search", "Sunsets.search"})
        std::ofstream(folder / name) << "x";
    struct ProviderReset {
        // The provider is shared by the class, so it is reset from a destructor, which also runs
        // when an ASSERT leaves the test early.
        ~ProviderReset() { CBaseCategoryTreeCtrl::SetSavedSearchFolderProvider({}); }
    } reset;
    // Set before Make, because the tree takes its saved-search rows from this folder.
    CBaseCategoryTreeCtrl::SetSavedSearchFolderProvider([folder] { return folder.u16string(); });
    CCategoryTreeCtrl& tree = Make();
    const auto selected = [&tree] {
        CategoryTreeScope scope;
        tree.GetSelectedScope(scope);
        return scope.savedSearchNames;
    };
    const struct {
        std::u16string name;
        std::vector<std::u16string> selected;
        int applies;
    } cases[] = {
        {u"sunsets", {u"Sunsets"}, 1}, // the row of that name, whatever its case
        {u"Nowhere", {u"Sunsets"}, 0}, // no such row: nothing changes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        const int applies = tree.GetScopeApplyCount();
        SavedSearchUT saved(CString(c.name), CString(), 6, 0);
        m_frame->GetObservable()->NotifyObservers(&saved);
        // Runs what the notice may have posted, so the selection is read after the tree has dealt
        // with it.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        // The first case selects Sunsets from "sunsets". The second finds no row, so Sunsets stays
        // selected and the count does not move.
        EXPECT_EQ(selected(), c.selected);
        EXPECT_EQ(tree.GetScopeApplyCount(), applies + c.applies);
    }
    EXPECT_EQ(tree.SelectSavedSearchByName(u"BEACH"), 1);
    EXPECT_EQ(selected(), std::vector<std::u16string>{u"Beach"});
    // The whole name has to match: "Beach2" is not answered with Beach, and 0 says that nothing
    // was selected.
    EXPECT_EQ(tree.SelectSavedSearchByName(u"Beach2"), 0);
}

TEST_F(CategoryCommandsTest, TheSavedSearchCommandsReachTheSearchPaneAndTheirFiles)
{
    const std::filesystem::path folder = m_dir.path() / "searches";
    std::filesystem::create_directories(folder);
    struct Reset {
        ~Reset()
        {
            CBaseCategoryTreeCtrl::SetSavedSearchFolderProvider({});
            CCategoryTreeCtrl::SetSavedSearchFileActions({});
        }
    } reset;
    CBaseCategoryTreeCtrl::SetSavedSearchFolderProvider([folder] { return folder.u16string(); });
    std::u16string newName;
    bool deleted = false;
    // The two actions replace the rename and delete dialogs: the first returns the new name, empty
    // for a cancelled rename, and the second whether the file was deleted.
    CCategoryTreeCtrl::SetSavedSearchFileActions(
        {[&newName](const std::u16string&, QWidget*) { return newName; },
         [&deleted](const std::u16string&, QWidget*) { return deleted; }});
    using Notice = CategoryFrame::SavedSearchNotice;
    // Returns the notices and empties the list in one step, so each check sees those of its own
    // step.
    const auto notices = [this] { return std::exchange(m_frame->savedSearchNotices, {}); };

    // Without saved searches the section's text row asks for a new one.
    CCategoryTreeCtrl& empty = Make();
    HTREEITEM head = empty.GetHeadRow(kCatStyleSavedSearches);
    ASSERT_NE(head, nullptr);
    HTREEITEM text = empty.GetChildItem(head);
    ASSERT_NE(text, nullptr);
    empty.OnItemClicked(text);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(notices(), (std::vector<Notice>{{5, u"", u"", 1}}));

    // Written after the first tree was made; the second Make reads the folder again and ends the
    // life of the first tree and its rows.
    std::ofstream(folder / "Sunsets.search") << "x";
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM sunsets = Row(tree.GetHeadRow(kCatStyleSavedSearches), u"Sunsets");
    ASSERT_NE(sunsets, nullptr);
    // A rename sends 2 with the old and the new name, a delete sends 3, and the general delete
    // command does the same as 21475. Where the action reports no change, no notice goes out.
    const struct {
        UINT command;
        std::u16string renamed;
        bool deleted;
        std::vector<Notice> sent;
    } cases[] = {
        {21476, u"", false, {{5, u"", u"", 1}}},
        {21473, u"", false, {{4, u"Sunsets", u"", 1}}},
        {21474, u"Dusk", false, {{2, u"Sunsets", u"Dusk", 1}}},
        {21474, u"", false, {}}, // the rename was cancelled
        {21475, u"", true, {{3, u"Sunsets", u"", 1}}},
        {21475, u"", false, {}}, // the question was answered No
        {CCategoryTreeCtrl::kCmdDelete, u"", true, {{3, u"Sunsets", u"", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        newName = c.renamed;
        deleted = c.deleted;
        // The same row serves all the cases: the scripted actions leave the file alone, so the row
        // does not disappear or change its name.
        tree.SelectDropTarget(sunsets);
        EXPECT_TRUE(tree.OnCommand(c.command));
        EXPECT_EQ(notices(), c.sent);
    }
}

TEST_F(CategoryCommandsTest, ThePresetsMenuSwitchesTheLabelNames)
{
    // Hides the fixture's member of the same name inside this test; no dialog is run here.
    LabelNames work{u"Urgent", u"Soon", u"Later", u"Done", u"Never"};
    LabelNames home = DefaultLabelNames();
    ASSERT_TRUE(SaveLabelPreset(u"Home & Away", home));
    ASSERT_TRUE(SaveLabelPreset(u"Work", work));
    // The names were saved behind the mapper's back, so it has to load them again before the tree
    // reads them.
    GetColorLabelMapper().Load();
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM labels = tree.GetHeadRow(kCatStyleLabels);
    // Work was saved last and is the current preset, so the head names it.
    EXPECT_EQ(tree.GetItemText(labels), Res(22346) + u" (Work)");
    std::unique_ptr<QMenu> menu = tree.BuildHeadMenu(CBaseCategoryTreeCtrl::kCmdLabelMenu);
    std::vector<std::pair<int, bool>> presets;
    // Presets are numbered upwards from 22377 in the order of EnumLabelPresetNames, so one index
    // serves both the command and the name.
    for (QAction* action : menu->actions())
        if (const int command = orquil::ui::GetActionCommand(action); command >= 22377)
            presets.emplace_back(command, action->isChecked());
    const std::vector<std::u16string> names = EnumLabelPresetNames();
    ASSERT_EQ(presets.size(), names.size());
    // Looked up instead of assumed, as the position depends on the order in which the names are
    // listed.
    const int workIndex = static_cast<int>(std::find(names.begin(), names.end(), u"Work") - names.begin());
    const int homeIndex = static_cast<int>(std::find(names.begin(), names.end(), u"Home & Away") - names.begin());
    ASSERT_LT(workIndex, static_cast<int>(names.size()));
    EXPECT_TRUE(presets[static_cast<std::size_t>(workIndex)].second);
    EXPECT_FALSE(presets[static_cast<std::size_t>(homeIndex)].second);
    // Counts back from the end, where the presets stand: with 6 actions and 2 presets, preset 0 is
    // action 4. Qt takes a single ampersand for a shortcut mark, so the text shows it doubled.
    EXPECT_EQ(menu->actions()[menu->actions().size() - static_cast<int>(names.size()) + homeIndex]->text(),
              QStringLiteral("Home && Away"));
    ASSERT_TRUE(tree.OnCommand(static_cast<UINT>(22377 + homeIndex)));
    EXPECT_EQ(ReadCurrentLabelPreset(), u"Home & Away");
    EXPECT_EQ(tree.GetItemText(labels), Res(22346) + u" (Home & Away)");
    // The rows below the head change with the preset as well, not just the name in brackets.
    EXPECT_EQ(tree.GetItemText(tree.GetChildItem(labels)), home[0]);
    // Presets are stored outside the fixture, so they are deleted and the mapper loaded again;
    // otherwise later tests would start with these names.
    DeleteLabelPreset(u"Work");
    DeleteLabelPreset(u"Home & Away");
    GetColorLabelMapper().Load();
}

TEST_F(CategoryCommandsTest, CatalogueNoticesBringNewCategoriesIn)
{
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM places = Row(Categories(), u"Places");
    tree.ExpandRow(places, TVE_EXPAND);
    // 0x10 and 0x40 bring new categories in and 0x20 alone does not. 0x1FF contains both of the
    // first two bits, yet its low byte is 255 and that value is ignored.
    const struct {
        const char* what;
        std::int64_t flags;
        int busy;
        bool merged;
    } cases[] = {
        {"flags 0x10", 0x10, 0, true},
        {"flags 0x40", 0x40, 0, true},
        {"only a repaint", 0x20, 0, false},
        {"the low byte 255 is ignored", 0x1FF, 0, false},
        {"not while the frame assigns", 0x10, 1, false},
    };
    int made = 0;
    for (const auto& c : cases) {
        // A fresh name for each case, "New A", "New B" and so on, so a row left from one case
        // cannot pass for the next.
        const std::u16string name = u"New " + std::u16string(1, static_cast<char16_t>(u'A' + made++));
        NewCategory(u"Places", name);
        // 1 marks the frame as busy assigning; it is put back to 0 before the next case.
        m_frame->SetCustomValue(c.busy);
        DatabaseAssetUpdatedUT notice(c.flags);
        tree.Update(m_frame.get(), &notice);
        // Handling one event can post another, so several rounds are run. In the cases that expect
        // no row, they give a late one time to appear.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
        }
        EXPECT_EQ(Row(places, name) != nullptr, c.merged) << c.what;
        m_frame->SetCustomValue(0);
        // Brings in a category that the notice did not, so that the next case starts with tree and
        // catalogue in step.
        tree.RefreshFromCatalogue();
    }
}

TEST_F(CategoryCommandsTest, TheCategoryMenuNumbersDoubledNamesUpTo9500)
{
    // Built without a manager: the menu is made from the nodes in memory and needs no catalogue.
    CCategoryTree tree(nullptr);
    // A null parent stands for the root, so the same helper adds top-level categories and their
    // children.
    auto add = [&tree](CTree::Node* parent, const std::u16string& name) {
        auto* node = new CCategoryTree::CCategoryTreeNode(CCategory(name, 1, 1, 0));
        tree.AppendChild(parent ? parent : tree.GetRoot(), node);
        return node;
    };
    CTree::Node* people = add(nullptr, u"People");
    add(people, u"Tom & Jerry");
    add(people, u"anna");
    add(nullptr, u"Events");
    QMenu menu;
    std::map<UINT, CTree::Node*> commands;
    UINT next = 8000;
    ASSERT_TRUE(CCategoryTreeCtrl::BuildCategoryMenu(&tree, tree.GetRoot(), menu, commands, next));
    ASSERT_EQ(menu.actions().size(), 2);
    // Events was added last but comes first: the top level is sorted too.
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Events"));
    QMenu* sub = menu.actions()[1]->menu();
    ASSERT_NE(sub, nullptr);
    // The sub-menu chooses its own category first, then its children sorted without case.
    std::vector<QString> texts;
    for (QAction* action : sub->actions())
        texts.push_back(action->text());
    // The empty text is the separator between the category's own item and its children. Sorting
    // without case puts "anna" ahead of "Tom", and the ampersand is doubled for Qt.
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("People"), QString(), QStringLiteral("anna"),
                                           QStringLiteral("Tom && Jerry")}));
    EXPECT_EQ(commands.size(), 4u);
    // Events, People, anna and Tom & Jerry take 8000 to 8003, so 8004 is the next free number; the
    // separator uses none.
    EXPECT_EQ(next, 8004u);

    CCategoryTree big(nullptr);
    for (int i = 0; i < 1600; ++i) {
        // The names repeat after 26 while the numbers stay different, so entries of the same name
        // must each get a command.
        auto* node = new CCategoryTree::CCategoryTreeNode(CCategory(u"c" + std::u16string(1, u'a' + i % 26), i + 1, 1, 0));
        big.AppendChild(big.GetRoot(), node);
    }
    QMenu all;
    // The map is keyed by command number, so entries of the small tree would otherwise be counted
    // with the new ones.
    commands.clear();
    next = 8000;
    CCategoryTreeCtrl::BuildCategoryMenu(&big, big.GetRoot(), all, commands, next);
    // 8000 to 9500 inclusive is 1501 numbers. The remaining 99 of the 1600 get neither a command
    // nor an item.
    EXPECT_EQ(commands.size(), 1501u);
    EXPECT_EQ(commands.rbegin()->first, 9500u);
    EXPECT_EQ(all.actions().size(), 1501);
}

TEST_F(CategoryCommandsTest, RowsTravelAsTheirBytes)
{
    NewCategory(u"Places", u"Europe");
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM four = nullptr;
    // Walks the rating rows by their item and not by their text; the cast gives null for a row
    // that is no rating, which is then passed over.
    for (HTREEITEM row = tree.GetChildItem(tree.GetHeadRow(kCatStyleRatings)); row; row = tree.GetNextSiblingItem(row))
        if (auto* item = dynamic_cast<CCategoryTreeRatingItem*>(tree.GetPlainItem(row)); item && item->GetRating() == 4)
            four = row;
    ASSERT_NE(four, nullptr);
    tree.SelectDropTarget(four);
    ASSERT_TRUE(tree.OnCommand(CCategoryTreeCtrl::kCmdCopy));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The rating as four bytes, lowest first. The length is given because the literal contains
    // zero bytes and would end at the first of them.
    EXPECT_EQ(data->data(kRatingDropMimeType), QByteArray("\x04\x00\x00\x00", 4));
    // 1 is the copy effect; the cut below writes 2, the move effect, in the same format.
    EXPECT_EQ(data->data(kPreferredDropEffectMimeType), QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_FALSE(data->hasFormat(kCategoryDropMimeType));

    // A cut category: the move effect and the category's ID.
    HTREEITEM places = Row(Categories(), u"Places");
    tree.ExpandRow(places, TVE_EXPAND);
    HTREEITEM europe = Row(places, u"Europe");
    tree.SelectDropTarget(europe);
    ASSERT_TRUE(tree.OnCommand(CCategoryTreeCtrl::kCmdCut));
    // Fetched again: the clipboard owns the data, and the earlier pointer is no longer good once
    // the cut has replaced it.
    data = QApplication::clipboard()->mimeData();
    EXPECT_EQ(DecodeIdDropBlock(data->data(kCategoryDropMimeType)),
              CCategoryTree::GetItem(Node(europe))->GetID());
    EXPECT_EQ(data->data(kPreferredDropEffectMimeType), QByteArray("\x02\x00\x00\x00", 4));
    EXPECT_TRUE(tree.GetItemState(europe, TVIS_CUT));
    // Onto its own parent nothing can be pasted; onto the categories head it can.
    tree.SelectDropTarget(places);
    // Europe already stands under Places, so a move there would change nothing and is not offered.
    EXPECT_EQ(tree.CanPaste(), 0);
    tree.SelectDropTarget(Categories());
    EXPECT_EQ(tree.CanPaste(), 1);
    tree.OnCommand(CCategoryTreeCtrl::kCmdPaste);
    EXPECT_NE(Row(Categories(), u"Europe"), nullptr);
    // The paste finishes the cut as a move: the row is at the top level and gone from its old
    // parent.
    EXPECT_EQ(Row(places, u"Europe"), nullptr);
}

TEST_F(CategoryCommandsTest, DroppedCategoriesMoveCopyAndMerge)
{
    const DirEntryRefCountPtr a = File("a.jpg");
    const DirEntryRefCountPtr b = File("b.jpg");
    const std::int64_t europe = NewCategory(u"Places", u"Europe");
    NewCategory(u"Europe", u"Paris");
    const std::int64_t trips = NewCategory(u"Events", u"Trips");
    const std::int64_t summer = NewCategory(u"Events", u"Summer");
    const std::int64_t summerToo = NewCategory(u"Places", u"summer");
    Assign(europe, a);
    Assign(summerToo, b);
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM places = Row(Categories(), u"Places");
    HTREEITEM events = Row(Categories(), u"Events");
    tree.ExpandRow(places, TVE_EXPAND);
    tree.ExpandRow(events, TVE_EXPAND);
    // Makes the data a dragged row would carry, so drops can be tested without moving the mouse.
    auto drag = [](std::int64_t id) {
        auto data = std::make_unique<QMimeData>();
        data->setData(kCategoryDropMimeType, EncodeIdDropBlock(id));
        return data;
    };

    // Ctrl: a copy of the subtree; the source keeps its place and its images.
    std::unique_ptr<QMimeData> europeDrag = drag(europe);
    HTREEITEM tripsRow = Row(events, u"Trips");
    // 8 is the Ctrl key and 1 the left button. With Ctrl the drag copies, without it the drag
    // moves, and its own parent takes neither.
    EXPECT_EQ(tree.DragOverRow(*europeDrag, 8 | 1, tripsRow), DROPEFFECT_COPY);
    EXPECT_EQ(tree.DragOverRow(*europeDrag, 1, tripsRow), DROPEFFECT_MOVE);
    EXPECT_EQ(tree.DragOverRow(*europeDrag, 1, places), 0u);
    ASSERT_EQ(tree.DropOnRow(*europeDrag, tripsRow, DROPEFFECT_COPY), 1);
    EXPECT_NE(Row(places, u"Europe"), nullptr);
    EXPECT_EQ(Carriers(europe), (std::vector<std::int64_t>{a->GetAssetID(1)}));
    // The copy is looked for in a tree read anew, under Trips by number, and has to bring its
    // child Paris along.
    std::unique_ptr<CCategoryTree> reread = CCategoryTree::Build(m_data->GetCategoryManager());
    CTree::Node* copied = reread->FindChild(reread->FindByID(reread->GetRoot(), trips, true), u"Europe");
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(reread->FindChild(copied, u"Paris"), nullptr);

    // A copy onto a namesake asks 1198; the namesake gets the images, the source keeps them.
    std::unique_ptr<QMimeData> summerDrag = drag(summerToo);
    m_answers.QueueAnswer(IDYES);
    ASSERT_EQ(tree.DropOnRow(*summerDrag, events, DROPEFFECT_COPY), 1);
    EXPECT_EQ(m_answers.Questions().back().text, With(1198, u"summer"));
    EXPECT_EQ(Carriers(summerToo), (std::vector<std::int64_t>{b->GetAssetID(1)}));
    // Both now carry b.jpg: copying adds the link to Summer without taking it from summer.
    EXPECT_EQ(Carriers(summer), (std::vector<std::int64_t>{b->GetAssetID(1)}));
    EXPECT_NE(Row(places, u"summer"), nullptr);

    // A move onto a namesake merges: the dragged one goes.
    m_answers.QueueAnswer(IDYES);
    ASSERT_EQ(tree.DropOnRow(*summerDrag, events, DROPEFFECT_MOVE), 1);
    EXPECT_EQ(Row(places, u"summer"), nullptr);
    reread = CCategoryTree::Build(m_data->GetCategoryManager());
    EXPECT_EQ(reread->FindByID(reread->GetRoot(), summerToo, true), nullptr);
    // Still one entry for b.jpg, though both categories carried it before the merge; the shared
    // image is not listed twice.
    EXPECT_EQ(Carriers(summer), (std::vector<std::int64_t>{b->GetAssetID(1)}));

    // Onto the keywords: asked 1200, the keyword made with the images, the category kept.
    m_answers.QueueAnswer(IDYES);
    // The move of a category to the keywords is offered as a copy, because the category stays and
    // a keyword is made from it.
    EXPECT_EQ(tree.DragOverRow(*europeDrag, 1, Keywords()), DROPEFFECT_COPY);
    ASSERT_EQ(tree.DropOnRow(*europeDrag, Keywords(), DROPEFFECT_COPY), 1);
    EXPECT_EQ(m_answers.Questions().back().text, With(1200, u"Europe"));
    ASSERT_NE(Row(Keywords(), u"Europe"), nullptr);
    EXPECT_NE(Row(places, u"Europe"), nullptr);
    std::vector<MetadataIDEntry> status;
    ASSERT_TRUE(m_data->GetKeywordManager()->GetKeywordStatusList({a}, status));
    // One keyword for a.jpg, the new Europe made from the category that carried it.
    EXPECT_EQ(status.size(), 1u);
    // Answering No changes nothing.
    m_answers.QueueAnswer(IDNO);
    // The answer No gives 0 and makes no keyword. The temporary drag data lives to the end of the
    // statement, which covers the drop.
    EXPECT_EQ(tree.DropOnRow(*drag(trips), Keywords(), DROPEFFECT_COPY), 0);
    EXPECT_EQ(Row(Keywords(), u"Trips"), nullptr);

    // Onto the row it stands under already: told so, in a box of the program's own.
    EXPECT_EQ(tree.DropOnRow(*drag(trips), events, DROPEFFECT_MOVE), 0);
    EXPECT_EQ(m_answers.Questions().back().text, orquil::lang::LoadString(1487));
    EXPECT_EQ(m_answers.Questions().back().caption, orquil::lang::LoadString(57344));
    EXPECT_NE(Row(events, u"Trips"), nullptr);
}

TEST_F(CategoryCommandsTest, DroppedImagesGetTheRow)
{
    std::filesystem::create_directories(Pictures() / "away");
    const DirEntryRefCountPtr a = File("a.jpg");
    WriteFile(Pictures() / "away" / "far.jpg", "x");
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM places = Row(Categories(), u"Places");
    const std::int64_t placesId = CCategoryTree::GetItem(Node(places))->GetID();
    auto files = [](std::initializer_list<std::filesystem::path> paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const auto& path : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path.string())));
        data->setUrls(urls);
        return data;
    };
    std::unique_ptr<QMimeData> one = files({Pictures() / "a.jpg"});
    // Files on a category are offered as a link, since they get the category and stay in their
    // folder. The head stands for no category and takes none.
    EXPECT_EQ(tree.DragOverRow(*one, 1, places), DROPEFFECT_LINK);
    EXPECT_EQ(tree.DragOverRow(*one, 1, Categories()), 0u);
    EXPECT_EQ(tree.DropOnRow(*one, Categories(), DROPEFFECT_COPY), 0);
    ASSERT_EQ(tree.DropOnRow(*one, places, DROPEFFECT_COPY), 1);
    EXPECT_EQ(Carriers(placesId), (std::vector<std::int64_t>{a->GetAssetID(1)}));

    // A folder the catalogue leaves out: its images are refused.
    DirEntryRefCountPtr away = m_data->GetDirEntryFromPath((Pictures() / "away").u16string(), {});
    ASSERT_FALSE(away.IsNull());
    // Set on the folder's entry, which is held in a local to the end of the test so that the mark
    // stays with it.
    away->SetOutsideCatalogCache(true);
    std::unique_ptr<QMimeData> far = files({Pictures() / "away" / "far.jpg"});
    EXPECT_EQ(tree.DragOverRow(*far, 1, places), 0u);
    EXPECT_EQ(tree.DropOnRow(*far, places, DROPEFFECT_COPY), 0);
    // Still the one image from the first drop; the refused one added nothing.
    EXPECT_EQ(Carriers(placesId).size(), 1u);
}

TEST_F(CategoryCommandsTest, SpaceTogglesTheCaretRowOnTheTargets)
{
    const DirEntryRefCountPtr a = File("a.jpg");
    CCategoryTreeCtrl& tree = Make();
    // The frame's targets are what Space acts on, in place of a selection in a file list.
    m_frame->targets.Add(a);
    HTREEITEM places = Row(Categories(), u"Places");
    const std::int64_t placesId = CCategoryTree::GetItem(Node(places))->GetID();
    tree.Select(places, TVGN_CARET);
    tree.setFocus();
    QTest::keyClick(tree.GetView(), Qt::Key_Space);
    EXPECT_EQ(Carriers(placesId), (std::vector<std::int64_t>{a->GetAssetID(1)}));
    // The box is fully ticked since the single target carries the category; that state makes the
    // next Space a removal.
    EXPECT_EQ(tree.GetStateImage(places), CCategoryTreeCtrl::StateBoxTicked);
    // All targets carry it: Space takes it away again, after the removal question.
    std::vector<UINT> removals;
    // Shared by the class and capturing a local list, so it is emptied again as soon as the key
    // press has been handled.
    CFileListAssignmentHost::SetRemovalConfirmation([&removals](UINT text, bool&) {
        removals.push_back(text);
        return IDOK;
    });
    QTest::keyClick(tree.GetView(), Qt::Key_Space);
    CFileListAssignmentHost::SetRemovalConfirmation({});
    EXPECT_EQ(removals, (std::vector<UINT>{1302}));
    EXPECT_TRUE(Carriers(placesId).empty());
}

TEST_F(CategoryCommandsTest, CtrlClicksOnRatingsAndTheNotRatedQuestion)
{
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM ratings = tree.GetHeadRow(kCatStyleRatings);
    tree.ExpandRow(ratings, TVE_EXPAND);
    HTREEITEM rated3 = Row(ratings, Res(1394));
    HTREEITEM unrated = Row(ratings, Res(1397));
    // The two rows are found by their texts, so a missing one stops the test before it is clicked.
    ASSERT_TRUE(rated3 && unrated);
    int asked = 0;
    struct Answer {
        int button;
        bool dontShow;
    };
    std::vector<Answer> answers;
    CCategoryTreeCtrl::SetSpecialRowQuestion([&](bool& dontShow) {
        ++asked;
        // A question without a prepared answer counts as Cancel, while asked still goes up and
        // shows that it came unexpectedly.
        const Answer answer = answers.empty() ? Answer{IDCANCEL, false} : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        dontShow = answer.dontShow;
        return answer.button;
    });
    auto click = [&](HTREEITEM row, Qt::KeyboardModifiers keys) {
        RECT rect{};
        ASSERT_TRUE(tree.GetItemRect(row, &rect, TRUE));
        // The label is clicked, as in the right-click test, with the Ctrl key passed as a
        // modifier.
        QTest::mouseClick(tree.GetViewport(), Qt::LeftButton, keys, QPoint(rect.left + 4, (rect.top + rect.bottom) / 2));
    };
    auto unratedOption = [&] {
        auto guard = m_frame->GetOptions()->GetCategoryTreeOptions().GetGuard();
        return guard.Lock()->ShowUnratedDlg;
    };

    // Asked; OK takes the row.
    answers = {{IDOK, false}};
    click(unrated, Qt::NoModifier);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(tree.IsItemSelected(unrated));
    // Ctrl+rating 3 drops the not-rated row.
    click(rated3, Qt::ControlModifier);
    EXPECT_TRUE(tree.IsItemSelected(rated3));
    EXPECT_FALSE(tree.IsItemSelected(unrated));
    CategoryTreeScope scope;
    tree.GetSelectedScope(scope);
    // The scope is read as well as the rows, as it is what the browsing uses: rating 3 alone,
    // without the not-rated row.
    EXPECT_EQ(scope.ratings, (std::vector<std::int32_t>{3}));

    // Cancel with the box ticked: refused, and the question is off from then on.
    answers = {{IDCANCEL, true}};
    click(unrated, Qt::ControlModifier);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(tree.IsItemSelected(unrated));
    EXPECT_TRUE(tree.IsItemSelected(rated3));
    // The tick is stored although the answer was Cancel, so silencing the question does not depend
    // on accepting the row.
    EXPECT_EQ(unratedOption(), 0u);
    // No question any more, so asked stays at 2 and the row is taken. It pushes rating 3 out even
    // with Ctrl: the not-rated row and the ratings exclude each other both ways.
    click(unrated, Qt::ControlModifier);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(tree.IsItemSelected(unrated));
    EXPECT_FALSE(tree.IsItemSelected(rated3));
    CCategoryTreeCtrl::SetSpecialRowQuestion({});
}

TEST_F(CategoryCommandsTest, TheChooserTakesOnlyACategory)
{
    NewCategory(u"Places", u"Paris");
    std::unique_ptr<CCategoryTree> shared = CCategoryTree::Build(m_data->GetCategoryManager());
    // The chooser gets a bare pointer; the tree stays with the test and, being declared first,
    // outlives the dialog.
    CCategoryTreeChooserDlg chooser(m_frame.get(), shared.get(), nullptr);
    CBaseCategoryTreeCtrl* tree = chooser.GetTree();
    ASSERT_NE(tree, nullptr);
    HTREEITEM head = tree->GetHeadRow(kCatStyleCategories);
    HTREEITEM places = tree->FindChildByText(head, u"Places");
    ASSERT_NE(places, nullptr);
    // Every row is open from the start.
    HTREEITEM paris = tree->FindChildByText(places, u"Paris");
    ASSERT_NE(paris, nullptr);
    EXPECT_FALSE(chooser.OkButton()->isEnabled());
    tree->Select(head, TVGN_CARET);
    EXPECT_FALSE(chooser.OkButton()->isEnabled());
    // Called directly, past the disabled button, to show that accept itself refuses a head row.
    chooser.accept();
    EXPECT_EQ(chooser.result(), QDialog::Rejected);
    tree->Select(paris, TVGN_CARET);
    EXPECT_TRUE(chooser.OkButton()->isEnabled());
    chooser.accept();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    ASSERT_NE(chooser.GetResult(), nullptr);
    EXPECT_EQ(chooser.GetResult()->GetName(), u"Paris");
}

TEST_F(CategoryCommandsTest, TheImageListDialogOpensInTheUsersPicturesFolder)
{
    ScopedTempDir home;
    // The environment has to be changed before the folders are read below; both variables point
    // into the temporary home, so the user's own settings play no part.
    ScopedEnv homeVariable("HOME", home.path().string());
    ScopedEnv config("XDG_CONFIG_HOME", (home.path() / ".config").string());
    std::filesystem::create_directories(home.path() / ".config");
    // Names a folder other than the usual one, so a fixed name in the code would not pass.
    WriteFile(home.path() / ".config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    std::filesystem::create_directory(home.path() / "Bilder");
    InitShellSpecialFolders();
    EXPECT_EQ(CCategoryTreeCtrl::ImageListStartFolder(), (home.path() / "Bilder").u16string());
    // Without its folder on disc, the home folder.
    std::filesystem::remove(home.path() / "Bilder");
    // Asked again without a new InitShellSpecialFolders, so the folder's existence is tested on
    // each call and not once at the start.
    EXPECT_EQ(CCategoryTreeCtrl::ImageListStartFolder(), home.path().u16string());
    // Drops the folders read from the temporary home, so that later tests do not get paths that
    // have been removed.
    ForgetShellSpecialFolders();
}

TEST_F(CategoryCommandsTest, AnImageListBecomesACategoryOfItsImages)
{
    const DirEntryRefCountPtr spaced = File("two words.jpg");
    const DirEntryRefCountPtr plain = File("plain.jpg");
    const DirEntryRefCountPtr after = File("after.jpg");
    const std::string folder = Pictures().string() + "/";
    const std::int64_t spacedId = spaced->GetAssetID(1);
    const std::int64_t plainId = plain->GetAssetID(1);
    const std::int64_t afterId = after->GetAssetID(1);
    // In the first list the quotes keep "two words.jpg" together and the tab ends the second path.
    // In the last one the quote is not closed, which ends the list there: after.jpg is not
    // assigned either, though it stands on a line of its own.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::int64_t> assigned;
    } lists[] = {
        // A quoted path may hold blanks; after the path a blank or a tab starts the rest of the line.
        {"quoted", "\"" + folder + "two words.jpg\" 3 stars\r\n" + folder + "plain.jpg\tnote\n", {spacedId, plainId}},
        // Files that are not there, or a path longer than the system allows, add nothing.
        {"missing", folder + "missing.jpg\n/" + std::string(5000, 'x') + ".jpg\n" + folder + "after.jpg\n", {afterId}},
        // An empty line ends the list.
        {"empty", folder + "plain.jpg\n\n" + folder + "after.jpg\n", {plainId}},
        // So does a line that begins with a blank.
        {"blank", folder + "plain.jpg\n  " + folder + "after.jpg\n" + folder + "two words.jpg\n", {plainId}},
        {"unclosed", "\"" + folder + "plain.jpg\n" + folder + "after.jpg\n", {}},
    };
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM people = nullptr;
    for (const auto& list : lists) {
        const std::filesystem::path file = m_dir.path() / (std::string(list.name) + ".jxq");
        // Written in binary, so the line ends reach the import as they stand, one with a carriage
        // return and one without.
        std::ofstream(file, std::ios::binary) << list.text;
        ASSERT_NE(tree.ImportImageList(file.u16string()), nullptr) << list.name;
        // Looked up after each import, because the category that receives the lists may be made by
        // the first one.
        people = Row(Categories(), Res(17086));
        ASSERT_NE(people, nullptr);
        // The new category takes the file's name without its extension, even when no image was
        // found for it.
        HTREEITEM row = Row(people, QString::fromUtf8(list.name).toStdU16String());
        ASSERT_NE(row, nullptr) << list.name;
        std::vector<std::int64_t> carriers = Carriers(CCategoryTree::GetItem(Node(row))->GetID());
        std::vector<std::int64_t> expected = list.assigned;
        // Both sides are sorted, as the order in which the catalogue lists the carriers is not
        // part of the rule.
        std::sort(carriers.begin(), carriers.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(carriers, expected) << list.name;
    }

    // The file dialog's choice is imported; a cancelled dialog makes nothing.
    const std::filesystem::path trip = m_dir.path() / "trip.jxq";
    std::ofstream(trip, std::ios::binary) << folder << "plain.jpg\n";
    int asked = 0;
    CCategoryTreeCtrl::SetImageListChooser([&](QWidget*) {
        ++asked;
        // The first call picks the file; the second returns an empty path, which stands for a
        // cancelled dialog.
        return asked == 1 ? trip.u16string() : std::u16string();
    });
    ASSERT_TRUE(tree.ImportImageListFile());
    EXPECT_FALSE(tree.ImportImageListFile());
    CCategoryTreeCtrl::SetImageListChooser({});
    EXPECT_NE(Row(people, u"trip"), nullptr);
    // A second import of the same list gets a name of its own.
    EXPECT_NE(tree.ImportImageList(trip.u16string()), nullptr);
    // The same numbering as elsewhere: "trip" is taken, so the second import becomes "trip (2)".
    EXPECT_NE(Row(people, u"trip (2)"), nullptr);
    // A list that is not there makes nothing.
    EXPECT_EQ(tree.ImportImageList((m_dir.path() / "absent.jxq").u16string()), nullptr);
    EXPECT_EQ(Row(people, u"absent"), nullptr);
}

/// The first column, from the left, that holds a pixel other than white.
int FirstInkColumn(const QImage& image)
{
    // Goes column by column, so the first hit is the leftmost one. A row left blank gives -1,
    // which fails the lower bound of the test below.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return x;
    return -1;
}

TEST(CategoryTreeCombo, TheOpenListIndentsByDepthAndTheClosedBoxShowsTheName)
{
    EnsureApplication();
    CCategoryTreeCombo combo;
    // The fields are the category's number, its icon, its depth and its name; -1 is a line without
    // an icon.
    combo.SetLines({{5, 17213, 0, u"Places"}, {6, -1, 1, u"Europe"}, {7, -1, 3, u"Paris"}});
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(2), QStringLiteral("Paris")) << "the closed box names the category alone";
    // Each level indents by 18 pixels, so depth 3 starts at 54. In the closed box the indent falls
    // away, and an icon at depth 0 takes 18 pixels itself.
    EXPECT_EQ(CCategoryTreeCombo::TextLeft(3, false, true), 54);
    EXPECT_EQ(CCategoryTreeCombo::TextLeft(3, false, false), 0);
    EXPECT_EQ(CCategoryTreeCombo::TextLeft(0, true, true), 18);

    // Drawn in the open list, depth 3 starts 54 pixels in.
    QImage row(200, 18, QImage::Format_RGB32);
    row.fill(Qt::white);
    {
        // The painter lives in a block of its own, so painting has ended before the pixels are
        // read.
        QPainter painter(&row);
        QStyleOptionViewItem option;
        option.rect = row.rect();
        option.palette.setColor(QPalette::Base, Qt::white);
        option.palette.setColor(QPalette::Text, Qt::black);
        option.font = combo.font();
        combo.itemDelegate()->paint(&painter, option, combo.model()->index(2, 0));
    }
    EXPECT_GE(FirstInkColumn(row), 54);
    // The bounds leave a few pixels for the blank edge a letter may have; another level would
    // start at 72 and miss them.
    EXPECT_LT(FirstInkColumn(row), 60);

    combo.setCurrentIndex(0);
    EXPECT_EQ(combo.GetSelectedIcon(), 17213);
    EXPECT_EQ(combo.GetSelectedId(), 5);
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.GetSelectedIcon(), -1);
    // With nothing selected the icon is -1 as well, the same value as for a line without one.
    combo.setCurrentIndex(-1);
    EXPECT_EQ(combo.GetSelectedIcon(), -1);
    const QFontMetrics metrics(combo.font());
    // The widest line counts with its own left edge: 18 for the icon of Places, 18 for depth 1 and
    // 54 for depth 3. The short "Paris" can therefore need more room than a longer name.
    EXPECT_EQ(combo.SetHorizontalExtentFromItems(),
              std::max({metrics.horizontalAdvance(QStringLiteral("Places")) + 18,
                        metrics.horizontalAdvance(QStringLiteral("Europe")) + 18,
                        metrics.horizontalAdvance(QStringLiteral("Paris")) + 54}));
}

} // namespace
} // namespace orquil::test
