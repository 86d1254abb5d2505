// In-place renaming: selection of the name part, what the parent hears when the edit ends, the
// editing keys, widening up to the parent's edge, and the frame's shortcuts kept quiet.

#include "BrowserTestSupport.h"
#include "browser/CLabelEdit.h"
#include "platform/widgets/CWnd.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

namespace orquil::test {
namespace {

/// The list window the edit reports to.
class RenameParent final : public CWnd {
public:
    RenameParent() { setFocusPolicy(Qt::StrongFocus); }
    // The handle is destroyed while this is still a RenameParent. In the base destructor a virtual
    // call would no longer reach the WindowProc below.
    ~RenameParent() override { DestroyHandle(); }
    // Notes the end of an edit, with the item's index in wParam and the unchanged flag in lParam,
    // and then hands the message on to the base like any other.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_LABEL_EDIT_DONE) {
            ++reports;
            item = static_cast<int>(wParam);
            unchanged = static_cast<int>(lParam);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int reports = 0;
    // This and the next start value are none that a test expects, so a report that never came
    // can't be mistaken for one.
    int item = -2;
    int unchanged = -1;
};

class LabelEditTest : public BrowserUiTest {
protected:
    // The main window takes ownership of the parent as its central widget, so the fixture never
    // deletes it. The window is exposed and activated before any edit starts, because key input
    // and window shortcuts depend on an active window with the focus.
    void SetUp() override
    {
        m_window.resize(400, 300);
        m_parent = new RenameParent;
        m_window.setCentralWidget(m_parent);
        m_parent->Create({}, RECT{0, 0, 400, 300}, &m_window, 10);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_window.activateWindow();
    }
    // Opens an edit for item 7 with the keyboard focus on it. The caller deletes it.
    CLabelEdit* StartEdit(const std::u16string& text, BOOL selectAll = FALSE, int x = 20, int width = 60)
    {
        auto* edit = new CLabelEdit(selectAll);
        edit->Create(QRect(x, 20, width, 22), m_parent, 99);
        edit->SetItemIndex(7);
        // Starts as unchanged, so a 0 found later comes from the editing.
        edit->SetUnchanged(1);
        edit->SetText(text, TRUE);
        edit->setFocus();
        // Lets pending focus events arrive before a test begins to send keys.
        QCoreApplication::processEvents();
        return edit;
    }

    QMainWindow m_window;
    RenameParent* m_parent = nullptr;
};

// The name part ends at the last dot: in "a.b.jpg" that is index 3, so "a.b" is selected. Without
// a dot the whole text is selected, and with the only dot in front, as in ".hidden", nothing is.
TEST_F(LabelEditTest, SelectNameOnly)
{
    struct Case {
        std::u16string text;
        int length;
    };
    const Case cases[] = {{u"a.b.jpg", 3}, {u"IMG_0001.JPG", 8}, {u"README", 6}, {u".hidden", 0}, {u"", 0}};
    for (const Case& c : cases) {
        CLabelEdit* edit = StartEdit(c.text);
        int start = -1;
        int length = -1;
        edit->GetSelection(start, length);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(length, c.length);
        delete edit;
    }
}

// Typing replaces the selected "photo" and leaves ".jpg". After Escape the edit still holds the
// typed "xy.jpg", so the parent has to go by the unchanged flag and not by the text.
TEST_F(LabelEditTest, WhatTheParentHearsWhenTheEditEnds)
{
    struct Case {
        const char* typed;
        int endKey;
        int unchanged;
        std::u16string text;
    };
    const Case cases[] = {
        {"xy", Qt::Key_Escape, 1, u"xy.jpg"},
        {"", Qt::Key_Return, 1, u"photo.jpg"},
        {"beach", Qt::Key_Return, 0, u"beach.jpg"},
    };
    for (const Case& c : cases) {
        m_parent->reports = 0;
        CLabelEdit* edit = StartEdit(u"photo.jpg");
        QTest::keyClicks(edit->GetEditor(), QString::fromLatin1(c.typed));
        QTest::keyClick(edit->GetEditor(), static_cast<Qt::Key>(c.endKey));
        // Delivers anything still queued before counting, so a second report for the same edit
        // would show up as 2.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_parent->reports, 1) << c.typed;
        EXPECT_EQ(m_parent->item, 7);
        EXPECT_EQ(m_parent->unchanged, c.unchanged) << c.typed;
        EXPECT_EQ(edit->GetText(), c.text) << c.typed;
        delete edit;
    }
}

TEST_F(LabelEditTest, BackspaceAndDeleteAtTheEnds)
{
    CLabelEdit* edit = StartEdit(u"name");
    auto* line = static_cast<QLineEdit*>(edit->GetEditor());
    // Setting the cursor also drops the selection. With all of "name" still selected, Backspace
    // would delete the whole of it.
    line->setCursorPosition(0);
    QTest::keyClick(line, Qt::Key_Backspace);
    EXPECT_EQ(edit->GetCurrentText(), u"name");
    line->setCursorPosition(4);
    QTest::keyClick(line, Qt::Key_Delete);
    EXPECT_EQ(edit->GetCurrentText(), u"name");
    // The cursor is still at the end, so this takes the "e"; the Delete at the front then takes
    // the "n" and leaves "am".
    QTest::keyClick(line, Qt::Key_Backspace);
    EXPECT_EQ(edit->GetCurrentText(), u"nam");
    line->setCursorPosition(0);
    QTest::keyClick(line, Qt::Key_Delete);
    EXPECT_EQ(edit->GetCurrentText(), u"am");
    EXPECT_EQ(edit->GetUnchanged(), 0);
    delete edit;
}

// The edit covers x 300 to 329, and 40 wide letters need far more than is left up to the parent's
// edge, so both the growing and the stop are reached.
TEST_F(LabelEditTest, WideningStopsAtTheParentsEdge)
{
    CLabelEdit* edit = StartEdit(u"a", FALSE, 300, 30);
    int lastRight = edit->geometry().right();
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(edit->GetEditor(), Qt::Key_W);
        const QRect now = edit->geometry();
        // QRect::right() is the last column inside, hence the - 1.
        EXPECT_LE(now.right(), m_parent->width() - 1);
        EXPECT_GE(now.right(), lastRight);
        lastRight = now.right();
    }
    EXPECT_GT(lastRight, 330);
    // The first key replaced the selected "a".
    EXPECT_EQ(edit->GetCurrentText().size(), 40u);
    delete edit;
}

// "holiday.png" has 11 characters. Where Ctrl+A is disabled, the selection stays on the 7 of the
// name part.
TEST_F(LabelEditTest, CtrlASelectsAllOnlyWhenEnabled)
{
    for (BOOL enabled : {TRUE, FALSE}) {
        CLabelEdit* edit = StartEdit(u"holiday.png", enabled);
        QTest::keyClick(edit->GetEditor(), Qt::Key_A, Qt::ControlModifier);
        int start = 0;
        int length = 0;
        edit->GetSelection(start, length);
        EXPECT_EQ(length, enabled ? 11 : 7);
        delete edit;
    }
}

TEST_F(LabelEditTest, AFrameShortcutOnDeleteDoesNotFireWhileANameIsTyped)
{
    int fired = 0;
    auto* action = new QAction(&m_window);
    action->setShortcut(QKeySequence(Qt::Key_Delete));
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, [&fired] { ++fired; });
    m_window.addAction(action);

    // The shortcut works while the list has the focus...
    m_parent->setFocus();
    // Proves that the shortcut is live; without this, the unchanged count further down would mean
    // nothing.
    QTest::keyClick(m_parent, Qt::Key_Delete);
    EXPECT_EQ(fired, 1);

    // ...and not while a name is typed.
    CLabelEdit* edit = StartEdit(u"keep.jpg");
    auto* line = static_cast<QLineEdit*>(edit->GetEditor());
    // Also clears the selection of "keep", so Delete removes one letter only. That the letter goes
    // shows the key reached the edit and wasn't just swallowed.
    line->setCursorPosition(0);
    QTest::keyClick(line, Qt::Key_Delete);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(edit->GetCurrentText(), u"eep.jpg");
    delete edit;
}

// Doesn't use StartEdit(), because multi-line mode is set here between construction and Create().
// The edit is 80 wide, so the typed text has to wrap.
TEST_F(LabelEditTest, MultiLineGrowsByLines)
{
    auto* edit = new CLabelEdit(FALSE);
    edit->SetMultiLine();
    ASSERT_TRUE(edit->Create(QRect(20, 20, 80, 40), m_parent, 99));
    edit->SetText(u"short", FALSE);
    const int before = edit->height();
    edit->setFocus();
    QTest::keyClicks(edit->GetEditor(), QStringLiteral(" and then a much longer name that wraps"));
    EXPECT_GT(edit->height(), before);
    EXPECT_EQ(edit->GetUnchanged(), 0);
    delete edit;
}

TEST_F(LabelEditTest, ListViewEditIsPinned)
{
    // Declared before the pin, so the pin is destroyed first and never outlives the editor it was
    // attached to.
    QLineEdit editor(m_parent);
    editor.show();
    CListViewEdit pin;
    pin.SetRect(RECT{10, 40, 110, 60});
    pin.Attach(&editor);
    // The rectangle is 100 x 20 at (10, 40). The editor is put 1 to the right and 2 down, with the
    // same width and 2 more in height.
    EXPECT_EQ(editor.geometry(), QRect(11, 42, 100, 22));
    // While attached, a geometry set from outside is replaced at once by the pinned one; after
    // Detach() the same call takes effect.
    editor.setGeometry(0, 0, 30, 10);
    EXPECT_EQ(editor.geometry(), QRect(11, 42, 100, 22));
    pin.Detach();
    editor.setGeometry(0, 0, 30, 10);
    EXPECT_EQ(editor.geometry(), QRect(0, 0, 30, 10));
}

} // namespace
} // namespace orquil::test
