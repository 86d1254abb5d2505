// The date pickers and the date box offscreen: the placeholder each state paints, copy and paste
// through the clipboard with the parent's change notice, and the in-place editor's one result.

#include "core/LocaleFormat.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "properties/editors/CDBDateEdit.h"
#include "properties/editors/CDBDateTimeCtrl.h"
#include "properties/editors/DateClipboard.h"

#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using orquil::editors::IsCompleteSystemTime;

// A parent window that records what its editors tell it.
class NoticeParent : public CWnd {
public:
    // Creates the window handle before any control is built, because the controls take this object
    // as their parent and send their notices through it. The 400 by 200 size leaves room for the
    // editors that the tests place inside it.
    NoticeParent()
    {
        CreateHandle({}, {}, this);
        resize(400, 200);
    }
    // Takes the handle down while the derived part still exists. Tests declare the parent before
    // its control, so locals end in reverse order and the control is gone by the time this runs.
    ~NoticeParent() override { DestroyHandle(); }
    // Records the two messages the editors report with, WM_NOTIFY and WM_EDITOR_DONE, and answers
    // both with 0. Everything else goes on to CWnd, so ordinary window handling is unchanged.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY) {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // The code is compared as a signed int because the header holds it unsigned while the
            // DTN values are negative.
            if (static_cast<int>(header->code) == DTN_DATETIMECHANGE) {
                ++changes;
                // NMDATETIMECHANGE begins with the NMHDR, so once the code is known the same
                // pointer can be read as the larger structure. The time is copied out, since the
                // pointer need only hold during the message.
                last = reinterpret_cast<const NMDATETIMECHANGE*>(lParam)->st;
            }
            if (static_cast<int>(header->code) == DTN_DROPDOWN || static_cast<int>(header->code) == DTN_CLOSEUP)
                ++dropNotices;
            return 0;
        }
        if (message == static_cast<UINT>(WM_EDITOR_DONE)) {
            // Appends instead of overwriting, so a second result for the same edit shows up as a
            // longer vector. The tests expect 1 after Return and 0 after Escape.
            results.push_back(static_cast<int>(wParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int changes = 0;
    int dropNotices = 0;
    SYSTEMTIME last{};
    std::vector<int> results;
};

// Does no range check, so a test can build impossible dates such as month 0 or 31 February. Fields
// without a parameter, the weekday and the milliseconds, stay zero.
SYSTEMTIME Time(int y, int mo, int d, int h = 10, int mi = 20, int s = 30)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(mo);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(mi);
    t.wSecond = static_cast<WORD>(s);
    return t;
}

// Puts raw bytes on the clipboard under the control's own MIME type, of whatever length the test
// wants. Text is added only when given, so a block can stand alone or beside text. The clipboard
// takes ownership of the QMimeData, which is why nothing deletes it here.
void PutBlock(const QByteArray& block, const QString& text = {})
{
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kSystemTimeMimeType), block);
    if (!text.isEmpty())
        data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

// A SYSTEMTIME is eight 16-bit words, hence 16 bytes. The array is sized before the copy, and
// callers then shorten or lengthen the result to make blocks of the wrong size.
QByteArray BlockOf(const SYSTEMTIME& t)
{
    QByteArray bytes(16, '\0');
    std::memcpy(bytes.data(), &t, 16);
    return bytes;
}

class DateControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The application has to exist before the clipboard or a widget is used. Fixing the date
        // and time patterns here keeps the expected texts, such as 24.12.2022 18:30:00,
        // independent of the machine's own locale.
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        orquil::locale::LocaleData data;
        data.shortDatePattern = u"dd.MM.yyyy";
        data.timePattern = u"HH:mm:ss";
        orquil::locale::SetUserLocale(data);
    }
    // The clipboard is shared by the whole process, so it is emptied before each test to keep one
    // test's copy from being pasted by the next.
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
};

TEST_F(DateControlsTest, WholeDatesOnly)
{
    // The table sits on the edges of the rule: years 1701 to 2399 pass while the days just outside
    // fail, hour 24 and minute 60 fail, and 29 February passes in 2000 and 2024 but not in 1900 or
    // 2023.
    struct Case {
        SYSTEMTIME time;
        bool valid;
    } cases[] = {
        {Time(2024, 2, 29), true},  {Time(2023, 2, 29), false}, {Time(2024, 2, 31), false},
        {Time(2024, 0, 10), false}, {Time(2024, 5, 0), false},  {Time(2024, 13, 1), false},
        {Time(1700, 12, 31), false}, {Time(1701, 1, 1), true},  {Time(2399, 12, 31), true},
        {Time(2400, 1, 1), false},  {Time(2024, 4, 31), false}, {Time(2024, 6, 1, 24, 0, 0), false},
        {Time(2024, 6, 1, 23, 60, 0), false}, {Time(1900, 2, 29), false}, {Time(2000, 2, 29), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCompleteSystemTime(c.time), c.valid) << c.time.wYear << '-' << c.time.wMonth << '-' << c.time.wDay;
}

TEST_F(DateControlsTest, PlaceholderFollowsFormatAndState)
{
    const std::u16string first = orquil::lang::LoadString(748);
    const std::u16string second = orquil::lang::LoadString(22184);
    const std::u16string none = orquil::lang::LoadString(213);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    ASSERT_FALSE(none.empty());
    const SYSTEMTIME date = Time(2021, 3, 4, 5, 6, 7);
    // A format that is nothing but a quoted text with a trailing blank paints that text without
    // quotes and blank, but only for the two known strings. Other formats without a date, 'nothing
    // ' included, paint the third string. With a date set, the locale's date and time win over the
    // quoted text.
    struct Case {
        std::u16string format;
        bool withDate;
        std::u16string painted;
    } cases[] = {
        {u"'" + first + u" '", false, first},
        {u"'" + second + u" '", false, second},
        {u"dd.MM.yyyy HH:mm:ss", false, none},
        {u"'" + first + u" '", true, u"04.03.2021 05:06:07"},
        {u"'nothing '", false, none},
    };
    for (const Case& c : cases) {
        NoticeParent parent;
        CDBDateTimeCtrl control(&parent, 7);
        control.setGeometry(0, 0, 200, 22);
        ASSERT_TRUE(control.SetFormat(c.format));
        if (c.withDate)
            ASSERT_TRUE(control.SetSystemTime(GDT_VALID, &date));
        else
            control.SetSystemTime(GDT_NONE, nullptr);
        EXPECT_TRUE(control.IsCustomPainted());
        EXPECT_EQ(control.GetPaintedText(), c.painted);
        EXPECT_TRUE(control.grab().width() > 0);
        // Setting or clearing the date from code sends no change notice; a notice is expected only
        // when the user changes the value, as a paste does.
        EXPECT_EQ(parent.changes, 0);
    }
}

TEST_F(DateControlsTest, HoverSwitchesToTheNativeLook)
{
    NoticeParent parent;
    CDBDateTimeCtrl control(&parent, 7);
    control.setGeometry(10, 10, 200, 22);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Focus is dropped first so that the pointer alone decides between the two looks.
    control.clearFocus();
    EXPECT_TRUE(control.IsCustomPainted());
    // The enter event is built by hand, so no real pointer has to move. The control sits at (10,
    // 10) in its parent, which makes the local point (5, 5) the point (15, 15) there.
    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), control.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&control, &enter);
    EXPECT_FALSE(control.IsCustomPainted());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&control, &leave);
    EXPECT_TRUE(control.IsCustomPainted());
}

TEST_F(DateControlsTest, CopyPutsBlockAndTextAndNothingWithoutDate)
{
    NoticeParent parent;
    CDBDateTimeCtrl control(&parent, 7);
    control.SetSystemTime(GDT_NONE, nullptr);
    // The marker text goes on after the date is cleared, so a copy that wiped or replaced the
    // clipboard before noticing the missing date would be caught.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    EXPECT_FALSE(control.Copy());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));

    const SYSTEMTIME date = Time(2022, 12, 24, 18, 30, 0);
    ASSERT_TRUE(control.SetSystemTime(GDT_VALID, &date));
    // Sent as a key press instead of a call to Copy, so the control's own key handling is covered
    // too.
    QTest::keyClick(&control, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data(QString::fromLatin1(kSystemTimeMimeType)).size(), 16);
    EXPECT_EQ(data->text(), QStringLiteral("24.12.2022 18:30:00"));
}

TEST_F(DateControlsTest, ValidPasteNotifiesOnce)
{
    struct Case {
        const char* name;
        bool block;
        QString text;
    } cases[] = {
        {"block", true, {}},
        {"text", false, QStringLiteral("01.07.2020 08:09:10")},
    };
    for (const Case& c : cases) {
        NoticeParent parent;
        CDBDateTimeCtrl control(&parent, 9);
        // Starting without a date means that the GDT_VALID read back below can only come from the
        // paste.
        control.SetSystemTime(GDT_NONE, nullptr);
        const SYSTEMTIME pasted = Time(2020, 7, 1, 8, 9, 10);
        if (c.block)
            PutBlock(BlockOf(pasted));
        else
            QGuiApplication::clipboard()->setText(c.text);
        QTest::keyClick(&control, Qt::Key_V, Qt::ControlModifier);
        // Exactly one notice is wanted for either form. The count fails both when the parent is
        // not told and when setting the value and pasting each tell it.
        EXPECT_EQ(parent.changes, 1) << c.name;
        SYSTEMTIME held{};
        EXPECT_EQ(control.GetSystemTime(held), GDT_VALID) << c.name;
        EXPECT_EQ(held.wYear, 2020);
        EXPECT_EQ(held.wMonth, 7);
        EXPECT_EQ(held.wDay, 1);
        EXPECT_EQ(parent.last.wHour, 8) << c.name;
    }
}

TEST_F(DateControlsTest, BadClipboardPastesNothing)
{
    const SYSTEMTIME good = Time(2020, 7, 1);
    // The first 16 of these 17 bytes are a valid time, so only a check of the exact size can turn
    // the block down.
    QByteArray longer = BlockOf(good);
    longer.append('\0');
    // A block of the wrong size is not rescued by good text beside it, and text has to follow the
    // user locale's pattern: 7/1/2020 8:09:10 AM is refused under dd.MM.yyyy.
    struct Case {
        const char* name;
        QByteArray block;
        QString text;
    } cases[] = {
        {"short block", BlockOf(good).left(15), {}},
        {"long block", longer, {}},
        {"empty block", QByteArray(), {}},
        {"month 0", BlockOf(Time(2020, 0, 1)), {}},
        {"day 0", BlockOf(Time(2020, 7, 0)), {}},
        {"31 February", BlockOf(Time(2021, 2, 31)), {}},
        {"year 1600", BlockOf(Time(1600, 1, 1)), {}},
        {"hour 25", BlockOf(Time(2020, 1, 1, 25)), {}},
        {"wrong block beside good text", BlockOf(good).left(8), QStringLiteral("01.07.2020 08:09:10")},
        {"other locale text", {}, QStringLiteral("7/1/2020 8:09:10 AM")},
        {"words", {}, QStringLiteral("tomorrow")},
        {"over-long text", {}, QString(5000, u'1')},
        {"31 February as text", {}, QStringLiteral("31.02.2021 08:00:00")},
    };
    for (const Case& c : cases) {
        NoticeParent parent;
        CDBDateTimeCtrl control(&parent, 9);
        // The year 2010 occurs in none of the clipboard contents, so finding it afterwards proves
        // that the refused paste left the old value alone.
        const SYSTEMTIME before = Time(2010, 5, 5, 5, 5, 5);
        ASSERT_TRUE(control.SetSystemTime(GDT_VALID, &before));
        if (c.block.isNull())
            QGuiApplication::clipboard()->setText(c.text);
        else
            PutBlock(c.block, c.text);
        EXPECT_FALSE(control.Paste()) << c.name;
        EXPECT_EQ(parent.changes, 0) << c.name;
        SYSTEMTIME held{};
        control.GetSystemTime(held);
        EXPECT_EQ(held.wYear, 2010) << c.name;
        EXPECT_EQ(held.wDay, 5) << c.name;
    }
}

TEST_F(DateControlsTest, InPlaceEditorKeys)
{
    struct Case {
        Qt::Key key;
        int result;
    } cases[] = {{Qt::Key_Return, 1}, {Qt::Key_Escape, 0}};
    for (const Case& c : cases) {
        NoticeParent parent;
        CPropertyDateTime editor(&parent);
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        parent.activateWindow();
        const SYSTEMTIME date = Time(2019, 9, 9);
        editor.BeginEdit(QRect(50, 20, 150, 20), &date);
        // The editor is laid slightly over its cell: 5 pixels further left and 5 wider, so the
        // right edge stays at 200, and 1 pixel higher and 2 taller, so it covers 19 to 41 instead
        // of 20 to 40.
        EXPECT_EQ(editor.geometry(), QRect(45, 19, 155, 22));
        QTest::keyClick(&editor, c.key);
        // Compares the whole vector, so a second message sent while the editor hides would fail as
        // surely as a wrong value.
        EXPECT_EQ(parent.results, std::vector<int>{c.result});
        EXPECT_FALSE(editor.isVisible());
        // A later focus change sends nothing more.
        parent.setFocus();
        EXPECT_EQ(parent.results.size(), 1u);
    }
}

TEST_F(DateControlsTest, InPlaceEditorSurvivesCalendarAndCommitsOnce)
{
    NoticeParent parent;
    CPropertyDateTime editor(&parent);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    parent.activateWindow();
    const SYSTEMTIME date = Time(2019, 9, 9);
    editor.BeginEdit(QRect(50, 20, 150, 20), &date);
    editor.ShowCalendar(true);
    ASSERT_TRUE(editor.IsCalendarOpen());
    // Opening the calendar ends nothing, and its notices stay with the control.
    EXPECT_TRUE(editor.IsEditing());
    EXPECT_TRUE(parent.results.empty());
    EXPECT_EQ(parent.dropNotices, 0);

    QCalendarWidget* calendar = editor.calendarWidget();
    ASSERT_NE(calendar, nullptr);
    calendar->setSelectedDate(QDate(2019, 9, 12));
    // The calendar passes its focus on to an inner view, and keys have to reach the widget that
    // really handles them. The calendar itself is used if it names no proxy.
    QWidget* view = calendar->focusProxy() ? calendar->focusProxy() : calendar;
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_FALSE(editor.IsCalendarOpen());
    // Return in the calendar closes it and ends the edit in one go. The day read back is 12, the
    // one picked in the calendar, and not the 9 the edit began with.
    EXPECT_EQ(parent.results, std::vector<int>{1});
    SYSTEMTIME held{};
    editor.GetSystemTime(held);
    EXPECT_EQ(held.wDay, 12);
    parent.setFocus();
    EXPECT_EQ(parent.results.size(), 1u);
}

TEST_F(DateControlsTest, DateBoxWithoutDateShowsDashesAndCopiesNothing)
{
    CDBDateEdit box;
    box.SetDate(nullptr);
    EXPECT_EQ(box.text(), QStringLiteral("---"));
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));

    const SYSTEMTIME date = Time(2018, 1, 2, 3, 4, 5);
    box.SetDate(&date);
    EXPECT_EQ(box.text(), QStringLiteral("02.01.2018 03:04:05"));
    // A given text replaces only what the box shows. The copy below still carries the date behind
    // it, so reading the clipboard back yields day 2 and second 5 although the box says "given".
    box.SetDate(&date, u"given");
    EXPECT_EQ(box.text(), QStringLiteral("given"));
    ASSERT_TRUE(box.CopyDate());
    const auto pasted = orquil::editors::PasteDateTimeFromClipboard();
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(pasted->wDay, 2);
    EXPECT_EQ(pasted->wSecond, 5);
}

TEST_F(DateControlsTest, PicturesBecomeDisplayFormats)
{
    // Separators outside quotes come out quoted, so Qt cannot read them as format letters, and tt
    // becomes AP. A quoted text and the blank after it join into one run: 'it''s' d gives 'it''s
    // 'd, with the doubled quote kept. A quote left open is closed at the end.
    struct Case {
        std::u16string picture;
        QString format;
    } cases[] = {
        {u"dd.MM.yyyy HH:mm:ss", QStringLiteral("dd'.'MM'.'yyyy' 'HH':'mm':'ss")},
        {u"h:mm tt", QStringLiteral("h':'mm' 'AP")},
        {u"yyyy'年'M'月'", QStringLiteral("yyyy'年'M'月'")},
        {u"'it''s' d", QStringLiteral("'it''s 'd")},
        {u"'unterminated", QStringLiteral("'unterminated'")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orquil::editors::PictureToDisplayFormat(c.picture), c.format);
}

} // namespace
