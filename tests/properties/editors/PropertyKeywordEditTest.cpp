// The property list's plain keyword editor offscreen: proposals in line and in the list, the keys
// that take or drop them before they end the edit, the list kept through a move into it, and
// the list's place and colours.

#include "platform/widgets/CWnd.h"
#include "ui/ColorSchemes.h"
#include "ui/edits/CZELListCtrl.h"
#include "properties/editors/CDBDateTimeCtrl.h"
#include "properties/editors/CKeywordRichEditCtrl.h"
#include "properties/editors/CPropertyKeywordEditCtrl.h"

#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

class FakeNames : public IKeywordNameSource {
public:
    std::vector<std::u16string> GetKeywordDisplayNames() override { return names; }
    std::u16string GetKeywordDisplayName(std::int64_t) override { return {}; }
    std::vector<std::u16string> names;
};

// The editor's parent as the property list is: it hears how each edit ends.
class EditHost : public CWnd {
public:
    EditHost()
    {
        CreateHandle({}, {}, this);
        resize(400, 300);
        setFocusPolicy(Qt::StrongFocus);
    }
    ~EditHost() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == static_cast<UINT>(WM_EDITOR_DONE)) {
            ends.push_back(static_cast<int>(wParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> ends;
};

class PropertyKeywordEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        host = std::make_unique<EditHost>();
        editor = new CPropertyKeywordEditCtrl(host.get());
        editor->SetWorkAreaForTest(QRect(0, 0, 1600, 1200));
        names.names = {u"Anime", u"Animals", u"Bird", u"Spring<Water", u"Spring<Seasons"};
        editor->SetKeywordSource(&names);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        host->activateWindow();
        editor->BeginEdit(QRect(10, 10, 300, 22));
        QApplication::processEvents();
    }
    void TearDown() override { host.reset(); }

    std::u16string Selected() const { return editor->selectedText().toStdU16String(); }

    FakeNames names;
    std::unique_ptr<EditHost> host;
    CPropertyKeywordEditCtrl* editor = nullptr;
};

TEST_F(PropertyKeywordEditTest, EnterTakesTheListsKeywordThenEndsTheEdit)
{
    EXPECT_EQ(editor->property("controlId").toInt(), 105);
    QTest::keyClicks(editor, QStringLiteral("ani"));
    EXPECT_EQ(editor->GetValueText(), u"animals");
    EXPECT_EQ(Selected(), u"mals");
    ASSERT_TRUE(editor->IsListShown());
    EXPECT_EQ(editor->GetListedNames(), (std::vector<std::u16string>{u"Animals", u"Anime"}));

    // The arrow moves through the list only; each keyword reached replaces the typed one.
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(editor->GetValueText(), u"Anime");
    EXPECT_TRUE(editor->IsListShown());
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->IsListShown());
    EXPECT_TRUE(editor->IsEditing());
    EXPECT_TRUE(host->ends.empty());
    EXPECT_EQ(editor->cursorPosition(), 5);

    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->IsEditing());
    EXPECT_EQ(host->ends, (std::vector<int>{1}));
    EXPECT_EQ(editor->GetValueText(), u"Anime");
}

TEST_F(PropertyKeywordEditTest, EscapeDropsTheProposalThenCancels)
{
    QTest::keyClicks(editor, QStringLiteral("bird, ani"));
    ASSERT_TRUE(editor->IsListShown());
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->IsListShown());
    EXPECT_EQ(editor->GetValueText(), u"bird, ani");
    EXPECT_TRUE(editor->IsEditing());
    EXPECT_TRUE(host->ends.empty());
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(host->ends, (std::vector<int>{0}));
}

TEST_F(PropertyKeywordEditTest, TypedTextAsTheKeywordsAreMatched)
{
    struct Case {
        const char* typed;
        const char16_t* shown;
        std::vector<std::u16string> listed;
    };
    const Case cases[] = {
        {"spring", u"spring<Seasons", {u"Spring<Seasons", u"Spring<Water"}},
        {"spring < w", u"spring < water", {u"Spring<Water"}},
        {"a\"*/:>?\\|<b", u"a<b", {}}, // the eight characters a keyword cannot hold
        {"sea, bi", u"sea, bird", {u"Bird"}},
        {"x", u"x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        editor->clear();
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        EXPECT_EQ(editor->GetValueText(), c.shown);
        EXPECT_EQ(editor->GetListedNames(), c.listed);
        EXPECT_EQ(editor->IsListShown(), !c.listed.empty());
    }
}

TEST_F(PropertyKeywordEditTest, DeletingListsButProposesNothing)
{
    QTest::keyClicks(editor, QStringLiteral("anim"));
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(editor->GetValueText(), u"anim");
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor->GetValueText(), u"ani");
    EXPECT_EQ(Selected(), u"");
    EXPECT_EQ(editor->GetListedNames().size(), 2u);
}

TEST_F(PropertyKeywordEditTest, AClickInTheListPicksAndTheEditGoesOn)
{
    QTest::keyClicks(editor, QStringLiteral("sea, ani"));
    ASSERT_TRUE(editor->IsListShown());
    CZELListCtrl* list = editor->GetCompletionList();
    // The focus moving into the list ends nothing.
    QApplication::setActiveWindow(list);
    list->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(editor->IsEditing());
    EXPECT_TRUE(list->isVisible());
    QTreeWidgetItem* anime = list->topLevelItem(1);
    ASSERT_NE(anime, nullptr);
    Q_EMIT list->itemClicked(anime, 0);
    EXPECT_FALSE(editor->IsListShown());
    EXPECT_EQ(editor->GetValueText(), u"sea, Anime");
    EXPECT_TRUE(editor->IsEditing());
    EXPECT_TRUE(host->ends.empty());
    // The offscreen platform hands no activation back: the window manager's part done here.
    QApplication::setActiveWindow(host.get());
    EXPECT_TRUE(editor->hasFocus());

    // The focus going anywhere else commits and takes the list away.
    QTest::keyClicks(editor, QStringLiteral(", b"));
    ASSERT_TRUE(editor->IsListShown());
    host->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(editor->IsListShown());
    EXPECT_EQ(host->ends, (std::vector<int>{1}));
}

TEST_F(PropertyKeywordEditTest, TheListOpensAboveWithLittleRoomBelow)
{
    const QRect shown(editor->mapToGlobal(QPoint(0, 0)), editor->size());
    editor->SetWorkAreaForTest(QRect(0, 0, 1600, shown.bottom() + 100));
    QTest::keyClicks(editor, QStringLiteral("ani"));
    ASSERT_TRUE(editor->IsListShown());
    EXPECT_LT(editor->GetCompletionList()->geometry().bottom(), shown.top());
    EXPECT_EQ(editor->GetCompletionList()->geometry().left(), shown.left());

    editor->SetWorkAreaForTest(QRect(0, 0, 1600, 1200));
    QTest::keyClick(editor, Qt::Key_Escape);
    QTest::keyClicks(editor, QStringLiteral("m"));
    ASSERT_TRUE(editor->IsListShown());
    EXPECT_GT(editor->GetCompletionList()->geometry().top(), shown.bottom());
}

// The picture of the editor with its list open is kept for review when
// ORQUIL_PROPERTY_KEYWORDS_SCREENSHOT names a PNG file.
TEST_F(PropertyKeywordEditTest, TheListOpensUnderTheEditor)
{
    QTest::keyClicks(editor, QStringLiteral("Bird, ani"));
    ASSERT_TRUE(editor->IsListShown());
    const QRect list = editor->GetCompletionList()->geometry();
    const QRect shown(editor->mapToGlobal(QPoint(0, 0)), editor->size());
    EXPECT_EQ(list.top(), shown.bottom() + 1 + 5);
    EXPECT_EQ(list.left(), shown.left());
    if (const char* target = std::getenv("ORQUIL_PROPERTY_KEYWORDS_SCREENSHOT")) {
        QPixmap picture = host->grab();
        QPainter painter(&picture);
        painter.drawPixmap(host->mapFromGlobal(list.topLeft()), editor->GetCompletionList()->grab());
        painter.end();
        picture.save(QString::fromLocal8Bit(target));
    }
}

TEST_F(PropertyKeywordEditTest, WithoutKeywordsTheTextStaysAsTyped)
{
    editor->SetKeywordSource(nullptr);
    QTest::keyClicks(editor, QStringLiteral("ani"));
    EXPECT_EQ(editor->GetValueText(), u"ani");
    EXPECT_FALSE(editor->IsListShown());
}

TEST_F(PropertyKeywordEditTest, TheListTakesTheSchemesColours)
{
    EnsureSchemeTables();
    EXPECT_EQ(editor->GetCompletionList()->GetBkColor(), GetSchemeColor(119));
    EXPECT_EQ(editor->GetCompletionList()->GetTextColor(), GetSchemeColor(130));
}

} // namespace
