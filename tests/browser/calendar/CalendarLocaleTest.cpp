// The calendar's locale groups and labels, pinned for a few locales: which language flags are
// set, how month titles, weekday names and month cells read, and what an English or French
// Gregorian calendar changes.

#include "browser/calendar/CCalendarLocaleFonts.h"
#include "browser/calendar/CCalendarMenu.h"
#include "platform/gdi/FontFamilies.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

// One locale with the language id, the group flags and the labels expected of it. A label is
// compared only when the case gives one; the flags are checked for every case, so a locale falling
// into two groups shows up.
struct LocaleCase {
    const char* posix;
    std::u16string language;
    bool french, japanese, traditional, simplified, finnish, korean;
    QString mayTitle;
    QString sunday;
    QString mayCell;
};

TEST(CalendarLocale, LocalesFallIntoTheirGroupsAndLabelTheirDates)
{
    orquil::test::EnsureApplication();
    const LocaleCase cases[] = {
        {"en_US.UTF-8", u"0409", false, false, false, false, false, false, "May 2013", "S", "May"},
        {"fr_FR", u"040c", true, false, false, false, false, false, "mai 2013", "d", "mai"},
        {"fi_FI", u"040b", false, false, false, false, true, false, "", "", ""},
        {"ja_JP", u"0411", false, true, false, false, false, false, u8"2013年5月", u8"日", u8"5月"},
        {"zh_CN", u"0804", false, false, false, true, false, false, u8"2013年5月", "", u8"5月"},
        {"zh_TW", u"0404", false, false, true, false, false, false, u8"2013年5月", "", u8"5月"},
        {"ko_KR", u"0412", false, false, false, false, false, true, u8"2013년 5월", u8"일", u8"5월"},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.posix);
        // Calendar 1 is not one of the English or French Gregorian ones, so the locale's own rules
        // apply and that flag stays false for all cases.
        const CCalendarLocaleFonts fonts(c.posix, u"1");
        EXPECT_EQ(LanguageIdOfLocale(c.posix), c.language);
        EXPECT_EQ(fonts.isFrench, c.french);
        EXPECT_EQ(fonts.isJapanese, c.japanese);
        EXPECT_EQ(fonts.isTraditionalChinese, c.traditional);
        EXPECT_EQ(fonts.isSimplifiedChinese, c.simplified);
        EXPECT_EQ(fonts.isFinnish, c.finnish);
        EXPECT_EQ(fonts.isKorean, c.korean);
        EXPECT_FALSE(fonts.isEnglishOrFrenchGregorian);
        if (!c.mayTitle.isEmpty()) {
            EXPECT_EQ(fonts.MonthTitle(2013, 5), c.mayTitle);
        }
        if (!c.sunday.isEmpty()) {
            // Weekdays count from 0, which is Sunday, while months count from 1, so 5 is May in
            // the titles and cells.
            EXPECT_EQ(fonts.WeekdayLabel(0), c.sunday);
        }
        if (!c.mayCell.isEmpty()) {
            EXPECT_EQ(fonts.MonthCellLabel(5), c.mayCell);
        }
        EXPECT_EQ(fonts.smallFont.pixelSize(), 12);
        EXPECT_EQ(fonts.largeBoldFont.pixelSize(), 24);
    }
}

TEST(CalendarLocale, EastAsianRulesFollowTheLocalesOwnCalendarOnly)
{
    orquil::test::EnsureApplication();
    struct Case {
        const char* posix;
        const char16_t* calendar;
        bool eastAsian;
        int charset;
    };
    // The East Asian rules need both the language and its own calendar. ja_JP with calendar 1 gets
    // charset 128, but with calendar 2 it falls back to 1, just like en_US. zh_CN does the same
    // with calendar 12, and an unknown locale also ends at 1.
    const Case cases[] = {
        {"ja_JP", u"1", true, 128}, {"ja_JP", u"2", false, 1},  {"zh_TW", u"1", true, 136},
        {"zh_CN", u"1", true, 134}, {"zh_CN", u"12", false, 1}, {"zh_SG", u"1", true, 134},
        {"en_US", u"1", false, 1},  {"xx_YY", u"1", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.posix) + " calendar " + QString::fromStdU16String(c.calendar).toStdString());
        const CCalendarLocaleFonts fonts(c.posix, c.calendar);
        EXPECT_EQ(fonts.EastAsian(), c.eastAsian);
        EXPECT_EQ(fonts.charset, c.charset);
    }
    // Under an English Gregorian calendar a Japanese title reads like a Western one.
    const CCalendarLocaleFonts english("ja_JP", u"2");
    EXPECT_EQ(english.YearMonthPattern(), u"MMMM yyyy");
    // Only the ending is fixed, as the month's name in front of it comes from the locale.
    EXPECT_TRUE(english.MonthTitle(2013, 5).endsWith(QStringLiteral(" 2013")));
}

TEST(CalendarLocale, CharacterSetsAndWeightsFollowTheLanguage)
{
    orquil::test::EnsureApplication();
    struct Case {
        const char* posix;
        int charset;
        int small, smallBold;
    };
    // Finnish is the exception in weight, Light and Medium where the others have Normal and Black.
    // The charset varies on its own: Russian and Ukrainian share one, Polish and Czech another.
    const Case cases[] = {
        {"fi_FI", 1, QFont::Light, QFont::Medium}, {"ru_RU", 204, QFont::Normal, QFont::Black},
        {"uk_UA", 204, QFont::Normal, QFont::Black}, {"pl_PL", 238, QFont::Normal, QFont::Black},
        {"cs_CZ", 238, QFont::Normal, QFont::Black}, {"ko_KR", 129, QFont::Normal, QFont::Black},
        {"de_DE", 1, QFont::Normal, QFont::Black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posix);
        const CCalendarLocaleFonts fonts(c.posix, u"1");
        EXPECT_EQ(fonts.charset, c.charset);
        EXPECT_EQ(fonts.smallFont.weight(), c.small);
        // Weight follows the language and not the size, so the large fonts are held to the same
        // expected values as the small ones.
        EXPECT_EQ(fonts.largeFont.weight(), c.small);
        EXPECT_EQ(fonts.smallBoldFont.weight(), c.smallBold);
        EXPECT_EQ(fonts.largeBoldFont.weight(), c.smallBold);
        // The stock fonts keep their weights in every language.
        EXPECT_EQ(fonts.guiFont.weight(), QFont::Normal);
        EXPECT_EQ(fonts.guiBoldFont.weight(), QFont::Black);
    }
}

TEST(CalendarLocale, ThePickListsFontFollowsItsOwnEastAsianRules)
{
    orquil::test::EnsureApplication();
    const QFont gui = QApplication::font();
    using WS = QFontDatabase::WritingSystem;
    // Works out the expected face from the fonts installed on the machine, by the same choice the
    // class offers, so no font name is fixed here. Any stands for no script of its own and gives
    // the GUI font's family. The choice itself is tested with fixed lists in the last test.
    const auto faceOf = [&](WS script, bool gothic) {
        return script == QFontDatabase::Any
                   ? gui.family()
                   : CCalendarLocaleFonts::ScriptFace(orquil::gdi::UserFontFamilies(QFontDatabase::families(script)),
                                                      gui.family(), gothic);
    };
    struct Case {
        const char* posix;
        const char16_t* calendar;
        int charset;
        WS script; // Any: the GUI font's face
    };
    // These rules are not those of the calendar's other fonts: zh_SG has charset 136 in the list,
    // but 134 for the calendar itself. Korean and Russian, which have charsets of their own there,
    // get 1 here.
    const Case cases[] = {
        {"ja_JP", u"1", 128, QFontDatabase::Japanese},
        {"zh_TW", u"1", 136, QFontDatabase::TraditionalChinese},
        // Hong Kong and Singapore read traditional characters in the list.
        {"zh_HK", u"1", 136, QFontDatabase::TraditionalChinese},
        {"zh_SG", u"1", 136, QFontDatabase::TraditionalChinese},
        {"zh_MO", u"1", 136, QFontDatabase::TraditionalChinese},
        {"zh_CN", u"1", 134, QFontDatabase::SimplifiedChinese},
        // An English or French Gregorian calendar, and the languages the list has no rule for.
        {"ja_JP", u"2", 1, QFontDatabase::Any},
        {"zh_CN", u"12", 1, QFontDatabase::Any},
        {"ko_KR", u"1", 1, QFontDatabase::Any},
        {"ru_RU", u"1", 1, QFontDatabase::Any},
        {"de_DE", u"1", 1, QFontDatabase::Any},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.posix) + " calendar " + QString::fromStdU16String(c.calendar).toStdString());
        const CCalendarLocaleFonts fonts(c.posix, c.calendar);
        EXPECT_EQ(fonts.menuCharset, c.charset);
        EXPECT_EQ(fonts.menuFont.weight(), QFont::Normal);
        // A gothic face is asked for only with charset 128, the Japanese case.
        EXPECT_EQ(fonts.menuFont.family(), faceOf(c.script, c.charset == 128));
        if (c.charset == 1) {
            // A QFont holds its size in pixels or in points and answers -1 for the other, so both
            // are compared to be sure the size was taken over as it is.
            EXPECT_EQ(fonts.menuFont.pixelSize(), gui.pixelSize());
            EXPECT_EQ(fonts.menuFont.pointSizeF(), gui.pointSizeF());
        } else {
            EXPECT_EQ(fonts.menuFont.pixelSize(), 12);
        }
        // The list measures its rows in that font.
        CCalendarMenu menu(c.posix, c.calendar);
        menu.Setup(POINT{300, 300}, CalendarDateTime(2013, 5, 1, 0, 0, 0), CCalendarMenu::kDays,
                   CCalendarMenu::kRightButton, CalendarDateTime(2013, 1, 1, 0, 0, 0),
                   CalendarDateTime(2013, 12, 31, 23, 59, 59));
        EXPECT_EQ(menu.GetMenuFont(), fonts.menuFont);
        EXPECT_EQ(menu.GetRowHeight(), QFontMetrics(fonts.menuFont).height());
    }
}

} // namespace

// Needs no application and no installed fonts, as the choice works on the names it is given.
TEST(CalendarLocale, ThePickListTakesAFaceThatWritesItsScript)
{
    struct Case {
        const char* name;
        QStringList families;
        bool gothic;
        QString face;
    };
    const QString gui = QStringLiteral("DejaVu Sans");
    // With gothic asked for, the first gothic or sans face wins wherever it stands: IPAGothic is
    // taken from second place. If there is none, the first name is used. Without gothic, the GUI
    // face is preferred if the list has it, again regardless of its place, and otherwise the first
    // name. An empty list gives the GUI face either way.
    const Case cases[] = {
        {"a Japanese gothic face before a serif one", {"IPAMincho", "IPAGothic"}, true, "IPAGothic"},
        {"a sans face counts as gothic", {"Noto Serif CJK JP", "Noto Sans CJK JP"}, true, "Noto Sans CJK JP"},
        {"no gothic face: the first that writes it", {"IPAMincho"}, true, "IPAMincho"},
        {"the GUI face when it writes the script", {"AR PL UMing TW", "DejaVu Sans"}, false, "DejaVu Sans"},
        {"else the first face of the script", {"AR PL UMing TW", "WenQuanYi Zen Hei"}, false, "AR PL UMing TW"},
        {"no face writes it: the GUI face", {}, false, "DejaVu Sans"},
        {"no Japanese face: the GUI face", {}, true, "DejaVu Sans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CCalendarLocaleFonts::ScriptFace(c.families, gui, c.gothic), c.face);
    }
}
