// The keyword editor and the rich multi-value editor offscreen: proposals in line and in the
// list, the keys that take or drop them, the ", " on focus, italics of partial values, and plain
// text that stays plain.

#include "browser/IBrowser.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowMessages.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/edits/CZELListCtrl.h"
#include "properties/editors/CDBDateTimeCtrl.h"
#include "properties/editors/CKeywordRichEditCtrl.h"

#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QImage>

#include <cstdlib>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Sends synthetic key and mouse events to the two rich-text editors and checks the text,
// selection, proposal list and italic mask they leave. Most keyword tests share a fixture that
// shows an editor in a host widget and feeds it from an in-memory name source, which a test may
// change between keystrokes. The multi-value tests build a bare editor and set its state directly.
// The last two build their own hosts, one with a frame that records commands and one with date
// editors beside the keyword editor.
class FakeKeywords : public IKeywordNameSource {
public:
    std::vector<std::u16string> GetKeywordDisplayNames() override { return names; }
    std::u16string GetKeywordDisplayName(std::int64_t id) override
    {
        // Ids are one-based positions in the list: with five names, id 3 gives names[2] and id 5
        // the last one. Zero, negative ids and ids past the end give an empty string.
        return id > 0 && id <= static_cast<std::int64_t>(names.size()) ? names[static_cast<std::size_t>(id - 1)]
                                                                      : std::u16string();
    }
    // Public so that a test can swap the names while the editor is already using this source.
    std::vector<std::u16string> names;
};

struct Selection {
    int start = 0;
    int end = 0;
};

// Returns both ends together; equal ends mean a bare caret with nothing selected.
Selection SelectionOf(const CMultiValueRichEditCtrl& edit)
{
    Selection s;
    edit.GetSelection(s.start, s.end);
    return s;
}

class KeywordEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        // A QWidget may be constructed only once the application object exists, so the host is
        // created here and not as a plain member.
        host = std::make_unique<QWidget>();
        host->resize(400, 300);
        // The null argument leaves this editor without a browser frame. The host is its parent and
        // deletes it.
        editor = new CKeywordRichEditCtrl(nullptr, host.get());
        editor->setGeometry(10, 10, 300, 30);
        editor->SetWorkAreaForTest(QRect(0, 0, 1600, 1200));
        // The names are deliberately out of alphabetical order, so the sorted lists expected below
        // show that the editor does the ordering.
        keywords.names = {u"Anime", u"Animals", u"Bird", u"Spring<Water", u"Spring<Seasons"};
        editor->SetKeywordSource(&keywords);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    // Deletes the editor along with its host while the name source is still alive; the raw editor
    // pointer dangles from here on.
    void TearDown() override { host.reset(); }

    FakeKeywords keywords;
    std::unique_ptr<QWidget> host;
    CKeywordRichEditCtrl* editor = nullptr;
};

TEST_F(KeywordEditorTest, ProposesInLineAndListsBoth)
{
    // Both "Animals" and "Anime" start this way, and the first in order is proposed. The typed
    // "ani" keeps its lower case and "mals" is appended, selected from 3 to 7, so that further
    // typing replaces it.
    QTest::keyClicks(editor, QStringLiteral("ani"));
    EXPECT_EQ(editor->GetValueText(), u"animals");
    EXPECT_EQ(SelectionOf(*editor).start, 3);
    EXPECT_EQ(SelectionOf(*editor).end, 7);
    EXPECT_TRUE(editor->IsListShown());
    EXPECT_EQ(editor->GetListedNames(), (std::vector<std::u16string>{u"Animals", u"Anime"}));

    // Moving down from "Animals" selects the next entry and puts it in the text in its own
    // spelling, hence the capital A that the typed text lacked.
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(editor->GetValueText(), u"Anime");
    EXPECT_TRUE(editor->IsListShown());
    // Return accepts the chosen entry: the list closes and the caret stands behind the five
    // letters of "Anime" with nothing selected.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->IsListShown());
    EXPECT_EQ(SelectionOf(*editor).start, 5);
    EXPECT_EQ(SelectionOf(*editor).end, 5);
}

TEST_F(KeywordEditorTest, NamesakesMatchWithBlanksAroundTheirSeparator)
{
    QTest::keyClicks(editor, QStringLiteral("spring"));
    EXPECT_EQ(editor->GetListedNames(), (std::vector<std::u16string>{u"Spring<Seasons", u"Spring<Water"}));
    // The blanks around "<" are ignored for matching, so "spring < w" still finds "Spring<Water",
    // yet they stay in the text: the proposal adds just "ater" behind what was typed.
    QTest::keyClicks(editor, QStringLiteral(" < w"));
    EXPECT_EQ(editor->GetListedNames(), (std::vector<std::u16string>{u"Spring<Water"}));
    EXPECT_EQ(editor->GetValueText(), u"spring < water");
}

TEST_F(KeywordEditorTest, ForbiddenCharactersAreSwallowed)
{
    // With no names there is no proposal, so the text shows nothing but the characters the editor
    // let through.
    keywords.names.clear();
    for (QChar c : QStringLiteral("\"*/:>?\\|"))
        QTest::keyClick(editor, c.toLatin1());
    EXPECT_EQ(editor->GetValueText(), u"");
    // The less-than sign is missing from the refused set because it separates the parts of a
    // keyword name.
    QTest::keyClicks(editor, QStringLiteral("a<b"));
    EXPECT_EQ(editor->GetValueText(), u"a<b");
}

TEST_F(KeywordEditorTest, EscapeRemovesTheProposalThenCancels)
{
    QTest::keyClicks(editor, QStringLiteral("ani"));
    ASSERT_TRUE(editor->IsListShown());
    // The first Escape takes back the selected "mals" and closes the list, leaving the typed "ani"
    // without cancelling the edit.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->IsListShown());
    EXPECT_EQ(editor->GetValueText(), u"ani");
    EXPECT_FALSE(editor->IsCancelled());
    // With no proposal left to drop, the same key now cancels. The text is left as it was typed.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(editor->IsCancelled());
    EXPECT_EQ(editor->GetValueText(), u"ani");
}

TEST_F(KeywordEditorTest, CommaAcceptsTheProposal)
{
    QTest::keyClicks(editor, QStringLiteral("bi"));
    EXPECT_EQ(editor->GetValueText(), u"bird");
    // At this point "rd" is selected, and plain typing would replace it and give "bi,". The comma
    // has to keep the proposal first and then go behind it.
    QTest::keyClick(editor, ',');
    EXPECT_EQ(editor->GetValueText(), u"bird,");
    EXPECT_FALSE(editor->IsListShown());
}

TEST_F(KeywordEditorTest, BackspaceListsButProposesNothing)
{
    QTest::keyClicks(editor, QStringLiteral("anim"));
    // Without this step the Backspace below would meet the selected "als" instead of the typed
    // "m".
    QTest::keyClick(editor, Qt::Key_Delete); // drops the proposed rest
    EXPECT_EQ(editor->GetValueText(), u"anim");
    // Deleting shortens the text to "ani" and still lists both matches, but nothing is appended;
    // otherwise the proposal would put back what the user is deleting.
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor->GetValueText(), u"ani");
    EXPECT_EQ(editor->GetListedNames().size(), 2u);
}

TEST_F(KeywordEditorTest, SeparatorAppendedOnFocusAtTheEndOnly)
{
    // A second focusable widget, so that the editor can lose the focus between cases. It is a
    // local that is destroyed before the host, which therefore doesn't delete it again.
    QLineEdit other(host.get());
    other.setGeometry(10, 100, 100, 20);
    other.show();
    struct Case {
        const char* name;
        std::u16string text;
        int caret;
        bool byClick;
        std::u16string result;
    } cases[] = {
        {"keyboard at the end", u"Animals", 7, false, u"Animals, "},
        {"keyboard in the middle", u"Animals", 3, false, u"Animals"},
        {"empty text", u"", 0, false, u""},
        {"click in the middle", u"Animals, Bird", 7, true, u"Animals, Bird"},
    };
    for (const Case& c : cases) {
        // The separator is added on gaining the focus, so the editor must be without it before the
        // text and caret are set.
        other.setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        editor->SetValueText(c.text);
        editor->SetSelection(c.caret, c.caret);
        if (c.byClick) {
            // The caret sits behind "Animals"; half its x position, plus two pixels, falls inside
            // that word, on the same text line.
            const QPoint middle(editor->cursorRect(editor->textCursor()).center());
            QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(middle.x() / 2 + 2, middle.y()));
        } else {
            editor->setFocus(Qt::TabFocusReason);
        }
        QApplication::processEvents();
        EXPECT_EQ(editor->GetValueText(), c.result) << c.name;
        // Gaining the focus must not open the list, even where a separator has just been appended.
        EXPECT_FALSE(editor->IsListShown()) << c.name;
    }
}

TEST_F(KeywordEditorTest, ChangedTreeRebuildsTheList)
{
    QTest::keyClicks(editor, QStringLiteral("an"));
    ASSERT_EQ(editor->GetListedNames().size(), 2u);
    // The editor isn't told about the change. The next key alone must make it read the names
    // again, or the old two would still be filtered.
    keywords.names = {u"Antelope"};
    QTest::keyClick(editor, 't');
    EXPECT_EQ(editor->GetListedNames(), (std::vector<std::u16string>{u"Antelope"}));
    keywords.names.clear();
    // An empty source leaves nothing to list, so the list that was open has to close.
    QTest::keyClick(editor, 'e');
    EXPECT_TRUE(editor->GetListedNames().empty());
    EXPECT_FALSE(editor->IsListShown());
}

TEST_F(KeywordEditorTest, PartialKeywordsInItalics)
{
    // Id 3 resolves to names[2], and 99 lies past the end and resolves to an empty name, which
    // must not turn other text italic.
    const std::vector<std::int64_t> partial = {3, 99}; // "Bird", and an id no keyword has
    editor->SetPartialKeywords(true, &partial);
    editor->SetValueText(u"Anime, bird");
    editor->OnTextChanged();
    std::u16string text = editor->GetValueText();
    std::u16string shown = u"Anime, bird";
    // The string goes in as plain text and is then handed to the rich setter, which is the one
    // that understands formatting.
    editor->FormatValueText(u",;", shown);
    editor->SetRichValueText(shown);
    const std::vector<bool> mask = editor->GetItalicMask();
    ASSERT_EQ(mask.size(), 11u);
    // "Anime, " fills positions 0 to 6, so the italics begin at 7 and run to the end. "bird"
    // matches "Bird" although the case differs.
    for (std::size_t i = 0; i < mask.size(); ++i)
        EXPECT_EQ(mask[i], i >= 7) << i;
}

TEST(MultiValueRichEditTest, PlainAndRichSettersStaySeparate)
{
    orquil::test::EnsureApplication();
    CMultiValueRichEditCtrl edit;
    struct Case {
        std::u16string text;
    } cases[] = {{u"{\\rtf1 \\i Sneaky}"}, {u"Keyword \\rtf1 held"}, {u"A{b}\\c"}, {u"\u00e9t\u00e9"},
                 {std::u16string(20000, u'x')}};
    // Text that looks like RTF, stray braces and backslashes, accented letters and a very long
    // value must all come back unchanged and upright from the plain setter.
    for (const Case& c : cases) {
        edit.SetValueText(c.text);
        EXPECT_EQ(edit.GetValueText(), c.text);
        for (bool italic : edit.GetItalicMask())
            EXPECT_FALSE(italic);
    }
    // Here the markup is interpreted. The blank after a control word belongs to that word and
    // disappears, which leaves eleven characters: "Part" in italics at 0 to 3 and "Whole" upright
    // from 6.
    edit.SetRichValueText(u"{\\rtf1 \\i Part\\i0 , Whole}");
    EXPECT_EQ(edit.GetValueText(), u"Part, Whole");
    const std::vector<bool> mask = edit.GetItalicMask();
    ASSERT_EQ(mask.size(), 11u);
    EXPECT_TRUE(mask[0]);
    EXPECT_FALSE(mask[6]);
}

TEST(MultiValueRichEditTest, FlatBorderInTheChosenOrBlendedColour)
{
    orquil::test::EnsureApplication();
    CMultiValueRichEditCtrl edit;
    QPalette palette = edit.palette();
    palette.setColor(QPalette::Text, QColor(0, 0, 0));
    palette.setColor(QPalette::Base, QColor(200, 100, 40));
    edit.setPalette(palette);
    edit.resize(120, 30);
    // Text weighs 0.75, background 0.25, each channel cut to an integer.
    EXPECT_EQ(edit.GetPaintedBorderColor(), static_cast<COLORREF>(50 | (25 << 8) | (10 << 16)));
    QImage picture = edit.grab().toImage();
    EXPECT_EQ(picture.pixelColor(0, 10), QColor(50, 25, 10));
    // One pixel further in the background already shows, so the border is one pixel wide.
    EXPECT_EQ(picture.pixelColor(1, 10), QColor(200, 100, 40));
    // In a COLORREF this value is pure red, which Qt reports as (255, 0, 0); swapped channels
    // would give blue.
    edit.SetBorderColor(0x0000FF);
    picture = edit.grab().toImage();
    EXPECT_EQ(picture.pixelColor(60, 0), QColor(255, 0, 0));
}

TEST(MultiValueRichEditTest, MixedValuesLeanAfterAChange)
{
    orquil::test::EnsureApplication();
    CMultiValueRichEditCtrl edit;
    const std::vector<std::u16string> mixed = {u"Beta"};
    edit.SetMixedValues(true, &mixed);
    struct Case {
        std::u16string text;
        // A half-open range of italic positions; -1 for both makes the comparison below false
        // everywhere, meaning no italics at all.
        int italicFrom, italicTo;
    } cases[] = {{u"Alpha, Beta", 7, 11}, {u"Alpha, Beta ", 7, 11}, {u"Alpha, beta", -1, -1}, {u"{x}\\, Beta", 6, 10}};
    // The trailing blank in the second case stays upright, and "beta" isn't taken for "Beta",
    // since case counts here. In the last case the braces and backslash must survive formatting,
    // which puts "Beta" at 6 to 9.
    for (const Case& c : cases) {
        edit.SetValueText(c.text);
        edit.SetSelection(static_cast<int>(c.text.size()), static_cast<int>(c.text.size()));
        // Keeps the change handler from proposing anything, so the text can be compared exactly.
        edit.SetCompletionAllowed(false);
        edit.OnTextChanged();
        EXPECT_EQ(edit.GetValueText(), c.text);
        const std::vector<bool> mask = edit.GetItalicMask();
        ASSERT_EQ(mask.size(), c.text.size());
        for (int i = 0; i < static_cast<int>(mask.size()); ++i)
            EXPECT_EQ(mask[static_cast<std::size_t>(i)], i >= c.italicFrom && i < c.italicTo) << i;
    }
}

} // namespace

namespace {

// The frame that receives the page commands, and sees the editor without the focus by then.
class CommandFrame : public CWnd {
public:
    explicit CommandFrame(QWidget* editorHost) : m_editorHost(editorHost) { CreateHandle({}, {}, this); }
    ~CommandFrame() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND) {
            commands.push_back(static_cast<int>(wParam));
            // A single command that arrives while another widget has the focus turns this false
            // for good. It also stays true when no command arrives, so the recorded list has to be
            // checked as well.
            focusAwayDuringCommand = focusAwayDuringCommand && QApplication::focusWidget() == m_editorHost;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> commands;
    bool focusAwayDuringCommand = true;

private:
    // Not owned; it must outlive the frame.
    QWidget* m_editorHost;
};

TEST(KeywordEditorPagesTest, PageKeysTurnTheFramesPictureWithTheFocusAway)
{
    orquil::test::EnsureApplication();
    QWidget host;
    // Lets the host accept the focus that the editor gives up during a command.
    host.setFocusPolicy(Qt::StrongFocus);
    host.resize(300, 100);
    CommandFrame frame(&host);
    orquil::test::FakeBrowserFrame browser;
    browser.SetFrameWindow(frame.GetSafeHwnd());
    // Declared after the host, the frame and the browser, so it is destroyed before them and has
    // left the host by the time the host deletes its children.
    CKeywordRichEditCtrl editor(&browser, &host);
    editor.setGeometry(5, 5, 200, 30);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    host.activateWindow();
    editor.setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    QTest::keyClick(&editor, Qt::Key_PageDown);
    QTest::keyClick(&editor, Qt::Key_PageUp);
    EXPECT_EQ(frame.commands, (std::vector<int>{ID_NEXT_IMAGE, ID_PREVIOUS_IMAGE}));
    EXPECT_TRUE(frame.focusAwayDuringCommand);
    // The focus must be back in the editor once the command is done, so that typing can continue.
    EXPECT_EQ(QApplication::focusWidget(), &editor);
}

} // namespace

namespace {

// The editors side by side as the properties pane shows them, with the keyword list open; the
// picture is kept for review when ORQUIL_EDITORS_SCREENSHOT names a PNG file.
TEST(EditorsHarnessTest, ListOpensUnderTheEditorInTheHarness)
{
    orquil::test::EnsureApplication();
    // The bundle has to be loaded before the string lookup below can return its text.
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    QWidget host;
    host.resize(420, 260);
    host.setAutoFillBackground(true);
    CDBDateTimeCtrl mixed(&host, 1);
    mixed.setGeometry(10, 10, 220, 22);
    const std::u16string first = orquil::lang::LoadString(748);
    // Single quotes mark literal text in a date format, so the control shows the words instead of
    // reading their letters as date fields.
    mixed.SetFormat(u"'" + first + u" '");
    mixed.SetSystemTime(GDT_NONE, nullptr);
    CDBDateTimeCtrl dated(&host, 2);
    dated.setGeometry(10, 40, 220, 22);
    SYSTEMTIME when{};
    when.wYear = 2024;
    when.wMonth = 5;
    when.wDay = 17;
    when.wHour = 9;
    when.wMinute = 41;
    dated.SetSystemTime(GDT_VALID, &when);
    CKeywordRichEditCtrl keywordsEditor(nullptr, &host);
    keywordsEditor.setGeometry(10, 70, 300, 26);
    FakeKeywords names;
    names.names = {u"Anime", u"Animals", u"Bird", u"Spring<Water", u"Spring<Seasons"};
    keywordsEditor.SetKeywordSource(&names);
    keywordsEditor.SetWorkAreaForTest(QRect(0, 0, 1600, 1200));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The comma ends "Bird", and the list opens again for the second value, "ani".
    QTest::keyClicks(&keywordsEditor, QStringLiteral("Bird, ani"));
    ASSERT_TRUE(keywordsEditor.IsListShown());
    const QRect list = keywordsEditor.GetCompletionList()->geometry();
    const QRect editorOnScreen(keywordsEditor.mapToGlobal(QPoint(0, 0)), keywordsEditor.size());
    // QRect::bottom() is the last row inside the rectangle, so one more reaches the first row
    // below it, and five are the gap. An editor at y 70 with height 26 ends at row 95, which puts
    // the list at 101.
    EXPECT_EQ(list.top(), editorOnScreen.bottom() + 1 + 5);
    EXPECT_EQ(list.left(), editorOnScreen.left());

    if (const char* target = std::getenv("ORQUIL_EDITORS_SCREENSHOT")) {
        QPixmap picture = host.grab();
        QPainter painter(&picture);
        // The list is placed in screen coordinates and isn't part of the host's picture, so it is
        // drawn in afterwards at its position relative to the host.
        painter.drawPixmap(host.mapFromGlobal(list.topLeft()), keywordsEditor.GetCompletionList()->grab());
        painter.end();
        picture.save(QString::fromLocal8Bit(target));
    }
}

} // namespace
