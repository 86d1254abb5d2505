// The flat edit, the up-down control, the report list and the list box with a scroll extent.

#include "ui/edits/CHScrollListBox.h"
#include "ui/edits/CUpDownCtrl.h"
#include "ui/edits/CZELEdit.h"
#include "ui/edits/CZELListCtrl.h"
#include "ui/edits/CZELMultiLineEdit.h"

#include "EditsTestSupport.h"

#include "platform/window/CWindowBase.h"
#include "ui/ColorSchemes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

#include <algorithm>

namespace {

using orquil::test::ColorParent;
using orquil::test::Grab;
using orquil::test::PixelAt;

struct EditScene {
    EditScene()
    {
        edit = new CZELEdit(&parent, 1001);
        edit->setGeometry(10, 10, 120, 24);
        parent.show();
        orquil::test::DrainEvents();
    }
    ColorParent parent;
    CZELEdit* edit = nullptr;
};

struct BorderCase {
    const char* name;
    bool readOnly;
    bool enabled;
    COLORREF ownBorder;
    COLORREF expectedBorder;
    COLORREF expectedRing;
};

// Edit colours: black on white; static colours: blue (0xFF0000) text on 0x00FF00 green.
const BorderCase kBorderCases[] = {
    {"editable", false, true, static_cast<COLORREF>(-1), BlendColorRef(0x000000, 0xFFFFFF, 0.75), 0xFFFFFF},
    {"read-only", true, true, static_cast<COLORREF>(-1), BlendColorRef(0xFF0000, 0x00FF00, 0.75), 0x00FF00},
    {"disabled", false, false, static_cast<COLORREF>(-1), BlendColorRef(0xFF0000, 0x00FF00, 0.75), 0x00FF00},
    {"own colour", false, true, 0x123456, 0x123456, 0xFFFFFF},
};

TEST(FlatEdit, BorderTakesTheParentsAnswerForTheEditsState)
{
    for (const BorderCase& c : kBorderCases) {
        SCOPED_TRACE(c.name);
        EditScene scene;
        scene.parent.statics = {0xFF0000, 0x00FF00, 0x00FF00};
        scene.edit->setReadOnly(c.readOnly);
        scene.edit->setEnabled(c.enabled);
        scene.edit->SetBorderColor(c.ownBorder);
        const QImage shot = Grab(*scene.edit);
        EXPECT_EQ(PixelAt(shot, 0, 12), c.expectedBorder);
        EXPECT_EQ(PixelAt(shot, 119, 12), c.expectedBorder);
        EXPECT_EQ(PixelAt(shot, 60, 0), c.expectedBorder);
        EXPECT_EQ(PixelAt(shot, 60, 23), c.expectedBorder);
        EXPECT_EQ(PixelAt(shot, 1, 12), c.expectedRing);
        EXPECT_EQ(PixelAt(shot, 60, 1), c.expectedRing);
        const UINT asked = (c.readOnly || !c.enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
        ASSERT_FALSE(scene.parent.colorQuestions.empty());
        EXPECT_EQ(scene.parent.colorQuestions.back(), asked);
    }
}

/// A panel with a handle of its own that is no CWnd, between the edit and the dialog.
class HandlePanel : public QWidget, public CWindowBase {
public:
    explicit HandlePanel(QWidget* parent) : QWidget(parent) { CreateHandle({}, {}, this); }
    ~HandlePanel() override { DestroyHandle(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CTLCOLOREDIT && answers) {
            auto* dc = reinterpret_cast<orquil::edits::CtlColorAnswer*>(wParam);
            dc->textColor = 0xFFFFFF;
            dc->backColor = 0x555555;
            return orquil::edits::MakeCtlColorBrush(0x555555);
        }
        return CWindowBase::WindowProc(message, wParam, lParam);
    }

    bool answers = false;
};

TEST(FlatEdit, AParentWindowThatIsNoCWndAnswersFirstAndTheDialogAboveOtherwise)
{
    for (const bool panelAnswers : {true, false}) {
        SCOPED_TRACE(panelAnswers ? "the panel answers" : "the panel answers 0");
        ColorParent dialog;
        dialog.edit = {0x000000, 0x00FFFF, 0x00FFFF};
        auto* panel = new HandlePanel(&dialog);
        panel->answers = panelAnswers;
        panel->setGeometry(0, 0, 200, 100);
        auto* edit = new CZELEdit(panel, 1001);
        edit->setGeometry(10, 10, 120, 24);
        dialog.show();
        orquil::test::DrainEvents();
        const QImage shot = Grab(*edit);
        EXPECT_EQ(PixelAt(shot, 1, 12), panelAnswers ? 0x555555u : 0x00FFFFu) << "the ring inside the border";
        EXPECT_EQ(dialog.colorQuestions.empty(), panelAnswers);
    }
}

TEST(FlatEdit, NoBorderWithoutTheClientEdgeOrWithFlatOff)
{
    EditScene scene;
    scene.parent.edit = {0x000000, 0xFFFFFF, 0x00FFFF};
    scene.edit->SetFlatBorder(FALSE);
    QImage shot = Grab(*scene.edit);
    EXPECT_EQ(PixelAt(shot, 0, 12), 0x00FFFFu);
    scene.edit->SetFlatBorder(TRUE);
    scene.edit->SetClientEdge(false);
    shot = Grab(*scene.edit);
    EXPECT_EQ(PixelAt(shot, 0, 12), 0x00FFFFu);
}

TEST(FlatEdit, AttachedUpDownKeepsTheRightEdgeFree)
{
    for (bool buddy : {false, true}) {
        SCOPED_TRACE(buddy ? "attached" : "not attached");
        EditScene scene;
        scene.parent.edit = {0x000000, 0xFFFFFF, 0x00FFFF};
        CUpDownCtrl upDown(&scene.parent, 1002);
        upDown.setGeometry(130, 10, 16, 24);
        if (buddy)
            upDown.SetBuddy(scene.edit);
        const QImage shot = Grab(*scene.edit);
        const COLORREF border = BlendColorRef(0x000000, 0xFFFFFF, 0.75);
        EXPECT_EQ(PixelAt(shot, 0, 12), border);
        EXPECT_EQ(PixelAt(shot, 119, 12) == border, !buddy);
        EXPECT_EQ(PixelAt(shot, 118, 12) == 0xFFFFFF, !buddy);
        EXPECT_EQ(PixelAt(shot, 117, 12), 0x00FFFFu);
        EXPECT_EQ(PixelAt(shot, 119, 0) == border, !buddy);
        EXPECT_EQ(PixelAt(shot, 117, 0), border);
    }
}

TEST(FlatEdit, UpDownBehindAnotherSiblingIsNotAttached)
{
    EditScene scene;
    CZELEdit between(&scene.parent, 1003);
    CUpDownCtrl upDown(&scene.parent, 1002);
    upDown.SetBuddy(scene.edit);
    EXPECT_EQ(scene.edit->AttachedUpDown(), nullptr);
}

TEST(FlatEdit, CtrlASelectsAllButCtrlShiftADoesNot)
{
    EditScene scene;
    scene.edit->SetWindowText(u"some text");
    scene.edit->setFocus();
    scene.edit->setCursorPosition(2);
    QTest::keyClick(scene.edit, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(scene.edit->hasSelectedText());
    EXPECT_EQ(scene.edit->GetWindowText(), u"some text");
    QTest::keyClick(scene.edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(scene.edit->selectedText(), QStringLiteral("some text"));
}

TEST(FlatEdit, TypingSendsEnChangeWithTheControlId)
{
    EditScene scene;
    scene.edit->setFocus();
    QTest::keyClicks(scene.edit, "7");
    ASSERT_FALSE(scene.parent.commands.empty());
    EXPECT_EQ(LOWORD(scene.parent.commands.back()), 1001);
    EXPECT_EQ(HIWORD(scene.parent.commands.back()), EN_CHANGE);
}

TEST(FlatMultiLineEdit, ProgramTextIsReportedOnlyWhenAsked)
{
    struct Case {
        BOOL notify;
        int id;
        bool reported;
    };
    for (const Case c : {Case{FALSE, 1050, false}, Case{TRUE, 1050, true}, Case{TRUE, 0, false}}) {
        ColorParent parent;
        CZELMultiLineEdit edit(&parent, c.id);
        edit.SetNotifyOnSetText(c.notify);
        edit.SetWindowText(u"line one\nline two");
        EXPECT_EQ(edit.GetWindowText(), u"line one\nline two");
        const bool reported = std::find(parent.commands.begin(), parent.commands.end(),
                                        MAKEWPARAM(static_cast<WORD>(c.id), EN_UPDATE)) != parent.commands.end();
        EXPECT_EQ(reported, c.reported) << c.notify << " " << c.id;
    }
}

TEST(FlatMultiLineEdit, FlatBorderAndSelectAll)
{
    ColorParent parent;
    parent.edit = {0x000000, 0xFFFFFF, 0x00FFFF};
    CZELMultiLineEdit edit(&parent, 1050);
    edit.setGeometry(10, 10, 120, 60);
    parent.show();
    const QImage shot = Grab(edit);
    EXPECT_EQ(PixelAt(shot, 0, 30), BlendColorRef(0x000000, 0xFFFFFF, 0.75));
    EXPECT_EQ(PixelAt(shot, 1, 30), 0xFFFFFFu);
    edit.SetWindowText(u"abc");
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(edit.textCursor().hasSelection());
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit.textCursor().selectedText(), QStringLiteral("abc"));
}

// Typing and pasting stop at the limit, beeping; text the program sets is never cut, and the
// user's changes alone are reported as the user's.
TEST(FlatMultiLineEdit, TheLimitHoldsTheUserButNotTheProgram)
{
    ColorParent parent;
    CZELMultiLineEdit edit(&parent, 1050);
    int userChanges = 0;
    edit.onUserChange = [&] { ++userChanges; };
    edit.SetLimitText(5);
    edit.SetWindowText(u"abcdefgh");
    EXPECT_EQ(edit.GetWindowText(), u"abcdefgh") << "a longer stored value stays whole";
    EXPECT_EQ(userChanges, 0);
    parent.show();
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&edit, QStringLiteral("123456"));
    EXPECT_EQ(edit.GetWindowText(), u"12345");
    EXPECT_EQ(userChanges, 5);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.GetWindowText(), u"12345") << "a line break is a character too";

    edit.SetWindowText(u"ab");
    edit.moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(QStringLiteral("cdefg"));
    edit.paste();
    EXPECT_EQ(edit.GetWindowText(), u"abcde") << "a paste is cut to the room left";
}

// Where a dialog takes plain Enter, Ctrl+Enter and Shift+Enter still break the line; the height
// of the text counts every line, the empty one after a closing line break too.
TEST(FlatMultiLineEdit, CtrlOrShiftEnterBreaksTheLineAndTheTextHeightCountsEveryLine)
{
    ColorParent parent;
    CZELMultiLineEdit edit(&parent, 1050);
    edit.setGeometry(10, 10, 200, 60);
    edit.document()->setDocumentMargin(0);
    parent.show();
    edit.setFocus();
    QTest::keyClicks(&edit, QStringLiteral("one"));
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(&edit, QStringLiteral("two"));
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&edit, QStringLiteral("three"));
    EXPECT_EQ(edit.GetWindowText(), u"one\ntwo\nthree");
    EXPECT_EQ(edit.document()->blockCount(), 3) << "paragraphs, not soft line separators";

    const int line = edit.GetTextHeight() / 3;
    ASSERT_GT(line, 0);
    EXPECT_EQ(edit.GetTextHeight(), 3 * line);
    struct Case {
        const char16_t* text;
        int lines;
    };
    for (const Case c : {Case{u"", 1}, Case{u"one", 1}, Case{u"one\n", 2}, Case{u"\n\n", 3}}) {
        edit.SetWindowText(c.text);
        EXPECT_EQ(edit.GetTextHeight(), c.lines * line) << QString::fromStdU16String(c.text).toStdString();
    }
    // A paragraph wider than the edit wraps onto more lines.
    edit.SetWindowText(u"a long caption that cannot fit in two hundred pixels of one line");
    EXPECT_GE(edit.GetTextHeight(), 2 * line);
}

// --- up-down ---

struct UpDownScene {
    UpDownScene()
    {
        buddy = new CZELEdit(&parent, 1001);
        upDown = new CUpDownCtrl(&parent, 1002);
        buddy->setGeometry(10, 10, 60, 24);
        upDown->setGeometry(70, 10, 16, 24);
        upDown->SetRange32(0, 10);
        upDown->SetBuddy(buddy);
        parent.show();
        orquil::test::DrainEvents();
    }
    ColorParent parent;
    CZELEdit* buddy = nullptr;
    CUpDownCtrl* upDown = nullptr;
};

TEST(UpDown, StepsNotifyTheParentAndWriteTheBuddy)
{
    UpDownScene scene;
    EXPECT_EQ(scene.buddy->GetWindowText(), u"0");
    EXPECT_TRUE(scene.upDown->Step(true, 1));
    EXPECT_EQ(scene.upDown->GetPos32(), 1);
    EXPECT_EQ(scene.buddy->GetWindowText(), u"1");
    ASSERT_EQ(scene.parent.deltas.size(), 1u);
    EXPECT_EQ(scene.parent.deltas[0], std::make_pair(0, 1));
    ASSERT_EQ(scene.parent.scrolls.size(), 1u);
    EXPECT_EQ(LOWORD(scene.parent.scrolls[0]), SB_THUMBPOSITION);
    EXPECT_EQ(HIWORD(scene.parent.scrolls[0]), 1);
}

TEST(UpDown, ParentCancelsAStep)
{
    UpDownScene scene;
    scene.upDown->SetPos32(4);
    scene.parent.cancelDeltas = true;
    EXPECT_FALSE(scene.upDown->Step(true, 1));
    EXPECT_EQ(scene.upDown->GetPos32(), 4);
    EXPECT_TRUE(scene.parent.scrolls.empty());
}

TEST(UpDown, RangeEndsClampOrWrap)
{
    struct Case {
        DWORD style;
        int lower, upper, start;
        bool up;
        int increment, expected;
    };
    const Case cases[] = {
        {UDS_SETBUDDYINT, 0, 10, 9, true, 5, 10},
        {UDS_SETBUDDYINT, 0, 10, 1, false, 5, 0},
        {UDS_SETBUDDYINT | UDS_WRAP, 0, 10, 10, true, 1, 0},
        {UDS_SETBUDDYINT | UDS_WRAP, 0, 10, 0, false, 1, 10},
        {UDS_SETBUDDYINT, 10, 0, 5, true, 1, 4},  // a downward range turns the halves round
        {UDS_SETBUDDYINT, -5, 5, 20, true, 1, 5}, // a position outside clamps first
    };
    for (const Case& c : cases) {
        ColorParent parent;
        CUpDownCtrl upDown(&parent, 5, c.style);
        upDown.SetRange32(c.lower, c.upper);
        upDown.SetPos32(c.start);
        upDown.Step(c.up, c.increment);
        EXPECT_EQ(upDown.GetPos32(), c.expected) << c.lower << ".." << c.upper << " from " << c.start;
    }
}

TEST(UpDown, IntegerBuddyIsReadBack)
{
    UpDownScene scene;
    scene.buddy->SetWindowText(u"7");
    EXPECT_EQ(scene.upDown->GetPos32(), 7);
    scene.upDown->Step(true, 1);
    EXPECT_EQ(scene.buddy->GetWindowText(), u"8");
    scene.buddy->SetWindowText(u"abc");
    EXPECT_EQ(scene.upDown->GetPos32(), 8);
    scene.buddy->SetWindowText(u"99");
    EXPECT_EQ(scene.upDown->GetPos32(), 10);
}

TEST(UpDown, AccelerationGrowsWithTheTimeHeld)
{
    ColorParent parent;
    CUpDownCtrl upDown(&parent, 5);
    ASSERT_TRUE(upDown.SetAccel({{5, 20}, {0, 1}, {2, 5}}));
    EXPECT_FALSE(upDown.SetAccel({}));
    const std::pair<qint64, int> table[] = {{0, 1}, {1999, 1}, {2000, 5}, {4999, 5}, {5000, 20}, {60000, 20}};
    for (auto [held, increment] : table)
        EXPECT_EQ(upDown.IncrementAfter(held), increment) << held;
}

TEST(UpDown, ClickingAHalfSteps)
{
    UpDownScene scene;
    scene.upDown->SetPos32(5);
    QTest::mouseClick(scene.upDown, Qt::LeftButton, {}, QPoint(8, 4));
    EXPECT_EQ(scene.upDown->GetPos32(), 6);
    QTest::mouseClick(scene.upDown, Qt::LeftButton, {}, QPoint(8, 20));
    QTest::mouseClick(scene.upDown, Qt::LeftButton, {}, QPoint(8, 20));
    EXPECT_EQ(scene.upDown->GetPos32(), 4);
}

// --- report list ---

struct ListScene {
    ListScene()
    {
        list = new CZELListCtrl(&parent, 1010);
        list->setGeometry(10, 10, 300, 120);
        list->InsertColumn(0, u"Name", 150);
        list->InsertColumn(1, u"Size", 60);
        list->InsertItem(0, u"short");
        list->SetItemText(0, 1, u"a very long size text that will not fit");
        list->InsertItem(1, u"second");
        list->SetBkColor(0xFFFFFF);
        list->SetTextColor(0x000000);
        list->SetHighlightColors(0x0000FF, 0xFFFFFF);
        parent.show();
        orquil::test::DrainEvents();
    }

    // The first and last column of the highlight colour on the item's middle line, in the viewport.
    std::pair<int, int> HighlightSpan(int item, int endX = 1 << 20)
    {
        const QImage shot = Grab(*list->viewport());
        const QRect row = list->visualItemRect(list->topLevelItem(item));
        int first = -1;
        int last = -1;
        for (int x = 0; x < std::min(shot.width(), endX); ++x) {
            if (PixelAt(shot, x, row.center().y()) == 0x0000FF) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return {first, last};
    }

    ColorParent parent;
    CZELListCtrl* list = nullptr;
};

TEST(FlatList, SelectedShortCellIsHighlightedTwoPixelsBeyondItsText)
{
    ListScene scene;
    scene.list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    const int textWidth = QFontMetrics(scene.list->font()).horizontalAdvance(QStringLiteral("short"));
    const auto [first, last] = scene.HighlightSpan(0, 150);
    // Column 0 starts at 0; its text at 5; the highlight from 3 to 5 + width + 2.
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 5 + textWidth + 1);
}

TEST(FlatList, LongSelectedTextSpansItsCellAndUnselectedRowsHaveNone)
{
    ListScene scene;
    scene.list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    const auto [first, last] = scene.HighlightSpan(0);
    // Column 1 runs from 150 to 210: text area 155..205, highlight 153..206 inclusive.
    EXPECT_EQ(last, 150 + 60 - 5 + 1);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(scene.HighlightSpan(1), std::make_pair(-1, -1));
}

TEST(FlatList, FirstColumnIconsMoveTheTextRight)
{
    ListScene scene;
    QPixmap icon(16, 16);
    icon.fill(QColor(0, 255, 0));
    scene.list->SetSmallImages({icon});
    scene.list->InsertItem(2, u"with icon", 0);
    scene.list->m_firstColumnIcons = TRUE;
    scene.list->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    const QImage shot = Grab(*scene.list->viewport());
    const QRect row = scene.list->visualItemRect(scene.list->topLevelItem(2));
    EXPECT_EQ(PixelAt(shot, 5, row.top() + 1), 0x00FF00u) << "icon at the cell's top-left after the margin";
    const auto [first, last] = scene.HighlightSpan(2, 150);
    EXPECT_EQ(first, 5 + 21 - 2);
    EXPECT_EQ(last, 5 + 21 + QFontMetrics(scene.list->font()).horizontalAdvance(QStringLiteral("with icon")) + 1);
}

TEST(FlatList, BorderFromTheDialogColours)
{
    ListScene scene;
    scene.parent.dialog = {0x000000, 0x00FF00, 0x00FF00};
    const QImage shot = Grab(*scene.list);
    EXPECT_EQ(PixelAt(shot, 0, 60), BlendColorRef(0x000000, 0x00FF00, 0.75));
    EXPECT_EQ(PixelAt(shot, 1, 60), 0xFFFFFFu);
    EXPECT_EQ(scene.parent.colorQuestions.back(), WM_CTLCOLORDLG);
}

// --- list box with a scroll extent ---

TEST(HScrollListBox, ExtentFollowsTheWidestString)
{
    orquil::test::EditsApp();
    CHScrollListBox box(nullptr, 1020);
    box.resize(80, 100);
    const auto width = [&](const char16_t* s) { return box.StringWidth(orquil::edits::ToQString(s)); };
    EXPECT_EQ(box.AddString(u"mid length"), 0);
    EXPECT_EQ(box.AddString(u"a much much longer string"), 1);
    EXPECT_EQ(box.InsertString(0, u"x"), 0);
    EXPECT_EQ(box.GetHorizontalExtent(), width(u"a much much longer string"));
    EXPECT_EQ(box.DeleteString(2), 2);
    EXPECT_EQ(box.GetHorizontalExtent(), width(u"mid length"));
    EXPECT_EQ(box.DeleteString(5), LB_ERR);
    EXPECT_EQ(box.InsertString(7, u"a far far far far longer string than any"), LB_ERR);
    EXPECT_EQ(box.GetHorizontalExtent(), width(u"mid length"));
    box.ExtendForText(u"wider than mid length");
    EXPECT_EQ(box.GetHorizontalExtent(), width(u"wider than mid length"));
    // A deletion measures the list again, so a width from outside it goes.
    const int last = box.AddString(u"zz");
    EXPECT_EQ(box.DeleteString(last), 2);
    EXPECT_EQ(box.GetHorizontalExtent(), width(u"mid length"));
    box.AddString(u"zz");
    EXPECT_EQ(box.DeleteString(0), 2);
    EXPECT_EQ(box.GetHorizontalExtent(), width(u"mid length"));
    box.ResetContent();
    EXPECT_EQ(box.GetHorizontalExtent(), 0);
    EXPECT_EQ(box.GetCount(), 0);
}

TEST(HScrollListBox, ItemsAddedByOtherMeansAreMeasuredOnDeletion)
{
    orquil::test::EditsApp();
    CHScrollListBox box;
    box.AddString(u"one");
    box.addItem(QStringLiteral("an item put in directly, long"));
    box.AddString(u"two");
    EXPECT_EQ(box.GetHorizontalExtent(), box.StringWidth(QStringLiteral("one")));
    box.DeleteString(0);
    EXPECT_EQ(box.GetHorizontalExtent(), box.StringWidth(QStringLiteral("an item put in directly, long")));
    EXPECT_EQ(box.DeleteString(0), 1);
    EXPECT_EQ(box.GetHorizontalExtent(), box.StringWidth(QStringLiteral("two")));
    EXPECT_EQ(box.DeleteString(0), 0);
    EXPECT_EQ(box.GetHorizontalExtent(), 0);
}

TEST(HScrollListBox, DirectoryFillMeasuresTheNamesItAdds)
{
    orquil::test::EditsApp();
    const QString folder = QString::fromLocal8Bit(qgetenv("ORQUIL_HOME")) + QStringLiteral("/dirfill");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub folder")));
    for (const char* name : {"a.jpg", "b_with_a_long_name.jpg", "c.txt"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    CHScrollListBox box;
    box.AddString(u"x");
    EXPECT_EQ(box.Dir(DDL_READWRITE, (folder + QStringLiteral("/*.jpg")).toStdU16String()), 2);
    EXPECT_EQ(box.GetText(1), u"a.jpg");
    EXPECT_EQ(box.GetHorizontalExtent(), box.StringWidth(QStringLiteral("b_with_a_long_name.jpg")));
    EXPECT_EQ(box.Dir(DDL_DIRECTORY | DDL_EXCLUSIVE, (folder + QStringLiteral("/*")).toStdU16String()), 3);
    EXPECT_EQ(box.GetText(3), u"[sub folder]");
    EXPECT_EQ(box.Dir(DDL_READWRITE, (folder + QStringLiteral("/missing/*")).toStdU16String()), LB_ERR);
    EXPECT_EQ(box.GetCount(), 4);
}

TEST(HScrollListBox, TabStopsExpandToEighthAverageCharacters)
{
    orquil::test::EditsApp();
    CHScrollListBox box;
    const QFontMetrics metrics(box.font());
    const int tab = 8 * metrics.averageCharWidth();
    box.AddString(u"ab\tc");
    EXPECT_EQ(box.GetHorizontalExtent(), metrics.horizontalAdvance(QStringLiteral("ab\tc")) + 3);
    box.SetUseTabStops(true);
    EXPECT_EQ(box.GetHorizontalExtent(), tab + metrics.horizontalAdvance(QStringLiteral("c")) + 2);
    EXPECT_EQ(box.StringWidth(QStringLiteral("\t\t")), 2 * tab + 2);
    EXPECT_EQ(box.StringWidth(QStringLiteral("plain")), metrics.horizontalAdvance(QStringLiteral("plain")) + 2);
}

TEST(HScrollListBox, ScrollRangeIsTheExtent)
{
    orquil::test::EditsApp();
    CHScrollListBox box;
    box.resize(100, 100);
    box.show();
    box.AddString(u"a string far wider than the list box itself");
    orquil::test::DrainEvents();
    const int extent = box.GetHorizontalExtent();
    EXPECT_EQ(box.horizontalScrollBar()->maximum(), extent - box.viewport()->width());
    box.ResetContent();
    orquil::test::DrainEvents();
    EXPECT_EQ(box.horizontalScrollBar()->maximum(), 0);
}

} // namespace
