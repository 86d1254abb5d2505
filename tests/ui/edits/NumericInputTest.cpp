// The number edits as typed: keystroke tables under an English and a German decimal separator,
// values written and read in the C locale whatever the separator, pasted text read safely.

#include "ui/edits/CAMSEdit.h"
#include "ui/edits/CNumEdit.h"
#include "ui/edits/CNumericEdit.h"

#include "EditsTestSupport.h"

#include "core/LocaleFormat.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <climits>
#include <clocale>
#include <cmath>
#include <string>

namespace {

using orquil::test::ColorParent;

// Pins the user's locale for one test and gives the previous one back.
class ScopedUserLocale {
public:
    // The copy is taken in the initialiser, before the body replaces the locale; taken later it
    // would save the pinned locale and the destructor would restore the wrong one.
    explicit ScopedUserLocale(const char* name) : m_previous(*orquil::locale::UserLocale())
    {
        orquil::locale::SetUserLocale(orquil::locale::LocaleDataFor(name));
    }
    ~ScopedUserLocale() { orquil::locale::SetUserLocale(m_previous); }
    // A copy would put the old locale back a second time, at the end of its own life, so copying
    // is ruled out.
    ScopedUserLocale(const ScopedUserLocale&) = delete;
    ScopedUserLocale& operator=(const ScopedUserLocale&) = delete;

private:
    orquil::locale::LocaleData m_previous;
};

// One row of a keystroke table. Equal selStart and selEnd mean a bare caret; otherwise the
// characters from selStart up to, but not including, selEnd are selected. In keys, '\b' stands for
// the Backspace key.
struct KeyCase {
    std::string name;
    std::u16string text; // before typing
    int selStart;
    int selEnd;
    std::string keys; // typed one by one
    std::u16string expected;
};

// Loads the starting text by program call, then sends the keys as real key events, so the edit's
// key filter judges only the typed part. It checks nothing itself: callers compare the result, and
// some leave expected empty because they look at something else.
template <class Edit> void TypeCase(Edit& edit, const KeyCase& c)
{
    edit.setText(orquil::edits::ToQString(c.text));
    // The second argument is a length, not an end: the row selecting the point in "1.5" has 1 and
    // 2, which becomes start 1, length 1.
    edit.setSelection(c.selStart, c.selEnd - c.selStart);
    // Without a selection the caret is placed explicitly, so the insertion point comes from the
    // row and not from where setText left it.
    if (c.selStart == c.selEnd)
        edit.setCursorPosition(c.selStart);
    for (char k : c.keys) {
        if (k == '\b')
            QTest::keyClick(&edit, Qt::Key_Backspace);
        else
            QTest::keyClick(&edit, k);
    }
}

// --- the filter-page number field ---

const KeyCase kNumEditCases[] = {
    {"digits pass", u"", 0, 0, "123", u"123"},
    {"minus at the start", u"12", 0, 0, "-", u"-12"},
    {"minus after a digit", u"12", 1, 1, "-", u"12"},
    {"minus over the whole selection", u"12", 0, 2, "-", u"-"},
    {"second minus", u"-12", 0, 0, "-", u"-12"},
    {"minus over the old sign", u"-12", 0, 1, "-", u"-12"},
    {"one point", u"1", 1, 1, ".5", u"1.5"},
    {"second point", u"1.5", 3, 3, ".", u"1.5"},
    {"point replacing the selected point", u"1.5", 1, 2, ".", u"1.5"},
    {"letters, plus and comma", u"1", 1, 1, "a+,Z;", u"1"},
    {"space and quote pass", u"1", 1, 1, " \"", u"1 \""},
    {"backspace passes", u"12", 2, 2, "\b", u"1"},
};

// The same table holds under both locales: this field takes the point and refuses the comma even
// when the user's separator is a comma.
TEST(NumEdit, KeystrokesWithPointAndMinusAllowed)
{
    for (const char* locale : {"en_US", "de_DE"}) {
        ScopedUserLocale pinned(locale);
        ColorParent parent;
        // Declared after its parent so that it is destroyed first. A Qt parent deletes the
        // children it still has, and this one lives on the stack.
        CNumEdit edit(3, &parent, 1040);
        parent.show();
        edit.setFocus();
        for (const KeyCase& c : kNumEditCases) {
            TypeCase(edit, c);
            EXPECT_EQ(edit.GetWindowText(), c.expected) << locale << ": " << c.name;
        }
    }
}

TEST(NumEdit, OptionsOffRefuseThePointAndTheMinus)
{
    ColorParent parent;
    CNumEdit edit(0, &parent, 1040);
    parent.show();
    edit.setFocus();
    // The last row runs "1", "12", "12 ", back to "12", then "123", so digits, space and Backspace
    // work with every option off.
    for (const KeyCase& c :
         {KeyCase{"point refused", u"1", 1, 1, ".", u"1"}, KeyCase{"minus refused", u"1", 0, 0, "-", u"1"},
          KeyCase{"digits, space, backspace", u"1", 1, 1, "2 \b3", u"123"}}) {
        TypeCase(edit, c);
        EXPECT_EQ(edit.GetWindowText(), c.expected) << c.name;
    }
    // Options can change on a live edit: the point refused above is accepted from the next key on.
    edit.SetOptions(1);
    TypeCase(edit, KeyCase{"point after SetOptions", u"1", 1, 1, ".", u"1."});
    EXPECT_EQ(edit.GetWindowText(), u"1.");
    // TypeCase depends on this too, since its starting texts must arrive unchanged.
    edit.setText(QStringLiteral("abc-+"));
    EXPECT_EQ(edit.GetWindowText(), u"abc-+") << "program text is not filtered";
}

// --- the dialogs' numeric edit ---

TEST(NumericEdit, KeystrokesUnderEachSeparator)
{
    struct LocaleCase {
        const char* locale;
        char separator;
        char other;
    };
    // Each locale's separator is the other's refused mark, so one table proves that the point and
    // the comma swap roles.
    for (const LocaleCase& l : {LocaleCase{"en_US", '.', ','}, LocaleCase{"de_DE", ',', '.'}}) {
        ScopedUserLocale pinned(l.locale);
        ColorParent parent;
        CNumericEdit edit(&parent, 1041);
        parent.show();
        edit.setFocus();
        const std::string sep(1, l.separator);
        const std::string other(1, l.other);
        const std::u16string usep(1, static_cast<char16_t>(l.separator));
        // Built inside the loop because keys and results contain the separator. Typed into an
        // empty edit, it brings its own zero: ",5" gives "0," and then "0,5". A refused minus
        // leaves a selection alone, so a selected "2" stays, whereas CNumEdit replaces its whole
        // selection.
        const KeyCase cases[] = {
            {"separator into an empty edit", u"", 0, 0, sep, u"0" + usep},
            {"digits after it", u"", 0, 0, sep + "5", u"0" + usep + u"5"},
            {"second separator", u"", 0, 0, sep + "5" + sep, u"0" + usep + u"5"},
            {"the other mark", u"2", 1, 1, other, u"2"},
            {"minus anywhere", u"2", 0, 0, "-", u"2"},
            {"minus over a selection", u"2", 0, 1, "-", u"2"},
            {"letters and plus", u"2", 1, 1, "x+E", u"2"},
            {"backspace", u"25", 2, 2, "\b", u"2"},
        };
        for (const KeyCase& c : cases) {
            TypeCase(edit, c);
            EXPECT_EQ(edit.text().toStdU16String(), c.expected) << l.locale << ": " << c.name;
        }
        TypeCase(edit, KeyCase{"", u"", 0, 0, sep, u""});
        // The caret must stand behind both inserted characters, or the next digit would land
        // before the separator.
        EXPECT_EQ(edit.cursorPosition(), 2);
    }
}

TEST(NumericEdit, SetValueAndGetValueUseTheSeparatorOnly)
{
    struct Case {
        const char* locale;
        double value;
        const char16_t* shown;
    };
    // Whole values show two decimals, while 1.5 and 1234.5678 keep their own digits, and no
    // grouping mark appears. 1e-7 is shown as "0.00" and reads back as 0, which the tolerance of
    // 1e-6 below accepts.
    const Case cases[] = {
        {"en_US", 2.0, u"2.00"},  {"en_US", 0.25, u"0.25"},           {"en_US", 1.5, u"1.5"},  {"de_DE", 2.0, u"2,00"},
        {"de_DE", 0.25, u"0,25"}, {"de_DE", 1234.5678, u"1234,5678"}, {"de_DE", 0.0, u"0,00"}, {"en_US", 1e-7, u"0.00"},
    };
    for (const Case& c : cases) {
        ScopedUserLocale pinned(c.locale);
        CNumericEdit edit;
        edit.SetValue(c.value);
        EXPECT_EQ(edit.text().toStdU16String(), std::u16string(c.shown)) << c.locale << " " << c.value;
        EXPECT_NEAR(edit.GetValue(), c.value, 1e-6) << c.locale;
    }
}

TEST(NumericEdit, GermanTextReadsWithItsComma)
{
    ScopedUserLocale pinned("de_DE");
    CNumericEdit edit;
    // Reading takes the longest number at the start and ignores the rest: "3,5,7" stops at the
    // second comma and gives 3.5. Text with no leading number gives 0, and a value beyond double's
    // range gives HUGE_VAL. The fractions are exact in binary, so plain equality works.
    const std::pair<const char*, double> table[] = {
        {"2,5", 2.5},    {"", 0.0},   {"abc", 0.0}, {"3,5,7", 3.5},      {"12x", 12.0},
        {" 4,25", 4.25}, {"+7", 7.0}, {"--1", 0.0}, {"1e400", HUGE_VAL}, {"\xc3\xa9", 0.0},
    };
    for (auto [text, value] : table) {
        edit.setText(QString::fromUtf8(text));
        EXPECT_EQ(edit.GetValue(), value) << text;
    }
}

TEST(NumericEdit, CLibraryLocaleDoesNotChangeNumbers)
{
    // Qt sets the C library's locale from the system; a German one reads "2.5" as 2 in its
    // number functions. The edit's numbers must not follow it.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // Locale names differ between systems, hence two attempts. A failed setlocale changes nothing,
    // so skipping here needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        GTEST_SKIP() << "no German C library locale installed";
    ScopedUserLocale pinned("de_DE");
    CNumericEdit edit;
    edit.setText(QStringLiteral("2,5"));
    const double value = edit.GetValue();
    edit.SetValue(0.25);
    const std::u16string shown = edit.text().toStdU16String();
    // The C locale is shared by the whole process, so it goes back before the checks; the results
    // are already held in locals.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(shown, u"0,25");
}

// --- the masked number edits ---

TEST(AMSEdit, KeystrokesKeepDigitLimitsAndTheSign)
{
    for (const char* locale : {"en_US", "de_DE"}) {
        ScopedUserLocale pinned(locale);
        ColorParent parent;
        // The last two arguments cap the digits at three before the separator and two after it:
        // "12345" stops at "123", and "1,234" at "1,23".
        CAMSNumericEdit edit(&parent, 3455, 3, 2);
        parent.show();
        edit.setFocus();
        const char sep = locale[0] == 'd' ? ',' : '.';
        const std::u16string usep(1, static_cast<char16_t>(sep));
        const std::string s(1, sep);
        // A refused key is dropped and typing goes on, so "1,,2" ends as "1,2". A digit typed in
        // front of the sign is refused as well, keeping the minus first.
        const KeyCase cases[] = {
            {"whole digits capped", u"", 0, 0, "12345", u"123"},
            {"decimals capped", u"", 0, 0, "1" + s + "234", u"1" + usep + u"23"},
            {"one separator", u"", 0, 0, "1" + s + s + "2", u"1" + usep + u"2"},
            {"minus only at the start", u"12", 1, 1, "-", u"12"},
            {"minus at the start", u"12", 0, 0, "-", u"-12"},
            {"nothing before the sign", u"-12", 0, 0, "5", u"-12"},
            {"letters refused", u"1", 1, 1, "ab+", u"1"},
        };
        for (const KeyCase& c : cases) {
            TypeCase(edit, c);
            EXPECT_EQ(edit.GetWindowText(), c.expected) << locale << ": " << c.name;
        }
        // The same key on the same text gave "-12" in the table above.
        edit.AllowNegative(false);
        TypeCase(edit, KeyCase{"", u"12", 0, 0, "-", u""});
        EXPECT_EQ(edit.GetWindowText(), u"12") << "negative refused";
    }
    CAMSIntegerEdit integer;
    integer.show();
    integer.setFocus();
    // The integer edit has no separator, so both marks are dropped and the digits close up to
    // "152".
    TypeCase(integer, KeyCase{"", u"", 0, 0, "1.5,2", u""});
    EXPECT_EQ(integer.GetWindowText(), u"152");
}

TEST(AMSEdit, ValuesReadPastedTextSafely)
{
    ScopedUserLocale pinned("de_DE");
    CAMSNumericEdit numeric(nullptr, 1, 9, 4);
    numeric.SetValue(2.5);
    // Unlike CNumericEdit, this edit pads to its full number of decimals, here four.
    EXPECT_EQ(numeric.GetWindowText(), u"2,5000");
    EXPECT_EQ(numeric.GetValue(), 2.5);
    CAMSIntegerEdit integer;
    // Integers are clamped to the int range, since converting an out-of-range double to int is
    // undefined in C++. "-1e300" gives INT_MIN, so the exponent is read before clamping; "7,9"
    // loses its fraction.
    const std::pair<const char16_t*, int> table[] = {
        {u"42", 42},          {u"", 0},    {u"x9", 0}, {u"-17abc", -17}, {u"99999999999999999999", INT_MAX},
        {u"-1e300", INT_MIN}, {u"7,9", 7},
    };
    for (auto [text, value] : table) {
        integer.SetWindowText(text);
        EXPECT_EQ(integer.GetValue(), value);
    }
}

TEST(NumberEdits, PastedTextIsTakenUnfilteredAndReadsSafely)
{
    ScopedUserLocale pinned("de_DE");
    orquil::test::EditsApp();
    // In "1.000,5" the point is neither a grouping mark nor the decimal separator under de_DE, so
    // reading stops there and gives 1.
    const std::pair<QString, double> table[] = {
        {QStringLiteral("12,5kg"), 12.5}, {QStringLiteral("\u00bd"), 0.0},  {QString(5000, QLatin1Char('9')), HUGE_VAL},
        {QStringLiteral("-3,25"), -3.25}, {QStringLiteral("1.000,5"), 1.0},
    };
    for (const auto& [pasted, value] : table) {
        QGuiApplication::clipboard()->setText(pasted);
        CNumericEdit numeric;
        numeric.paste();
        EXPECT_EQ(numeric.text(), pasted);
        EXPECT_EQ(numeric.GetValue(), value) << pasted.toStdString();
        CAMSIntegerEdit integer;
        integer.paste();
        EXPECT_EQ(integer.text(), pasted);
        // HUGE_VAL cannot be cast to int, so it is mapped by hand; the others truncate toward
        // zero, as -3.25 becomes -3.
        const int expected = value == HUGE_VAL ? INT_MAX : static_cast<int>(value);
        EXPECT_EQ(integer.GetValue(), expected) << pasted.toStdString();
        CNumEdit num;
        num.paste();
        EXPECT_EQ(num.text(), pasted);
    }
}

TEST(AMSEdit, LeavingAnInvalidOrEmptyFieldReactsAsFlagged)
{
    struct Case {
        const char16_t* text;
        UINT flags;
        int beeps;
        const char16_t* after;
    };
    // With the range 10 to 100, 500 is pulled down to 100 and 5 up to 10. An empty field is a case
    // of its own: the IfInvalid flag leaves it empty, while the IfEmpty flags beep and fill in 10.
    const Case cases[] = {
        {u"50", CAMSEdit::OnKillFocus_Max, 0, u"50"},
        {u"500", CAMSEdit::OnKillFocus_Beep | CAMSEdit::OnKillFocus_SetValid, 1, u"100"},
        {u"5", CAMSEdit::OnKillFocus_SetValid_IfInvalid, 0, u"10"},
        {u"", CAMSEdit::OnKillFocus_SetValid_IfInvalid, 0, u""},
        {u"", CAMSEdit::OnKillFocus_Beep_IfEmpty | CAMSEdit::OnKillFocus_SetValid_IfEmpty, 1, u"10"},
        {u"500", CAMSEdit::OnKillFocus_Nothing, 0, u"500"},
    };
    for (const Case& c : cases) {
        ColorParent parent;
        CAMSIntegerEdit edit(&parent, 3455);
        // Exists only to take the focus, which makes the first edit lose it.
        CAMSIntegerEdit other(&parent, 3456);
        parent.show();
        edit.SetRange(10, 100);
        edit.ModifyFlags(c.flags, 0);
        int beeps = 0;
        edit.SetBeepForTest([&] { ++beeps; });
        parent.activateWindow();
        // Qt moves keyboard focus only within the active window; without this wait the edit might
        // never gain focus, and so never lose it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
        edit.setFocus();
        edit.SetWindowText(c.text);
        other.setFocus();
        // Lets pending events run, so a reaction still in the queue is counted before the checks.
        orquil::test::DrainEvents();
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_EQ(edit.GetWindowText(), std::u16string(c.after));
    }
}

TEST(AMSEdit, OwnBackgroundColourFillsTheField)
{
    ColorParent parent;
    CAMSNumericEdit edit(&parent, 3455);
    edit.setGeometry(0, 0, 60, 20);
    edit.SetBackgroundColor(0xF6F6F6);
    parent.show();
    const QImage shot = orquil::test::Grab(edit);
    // One pixel in the middle and one near the left edge show that the colour reaches the margin
    // too. With three equal bytes, the value reads the same in either channel order.
    EXPECT_EQ(orquil::test::PixelAt(shot, 30, 10), 0xF6F6F6u);
    EXPECT_EQ(orquil::test::PixelAt(shot, 1, 10), 0xF6F6F6u);
}

} // namespace
