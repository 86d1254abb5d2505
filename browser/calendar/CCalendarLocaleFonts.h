#pragma once
// The calendar's view of the user's locale: the language groups its date labels depend on
// (which name tables, which year-month pattern, whether weekday names shrink to one letter), and
// its six fonts. The language comes as the Windows language id text ("0411") of the POSIX
// locale; the character set each font would ask for is kept as data beside it.

#include "core/CalendarDateTime.h"
#include "core/LocaleFormat.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

class CCalendarLocaleFonts;

/// A month written in the user's locale with the year-month picture of the fonts (the Western
/// one without them), as tips and the events list's month headers show it.
std::u16string FormatYearMonth(const CCalendarLocaleFonts* fonts, const SYSTEMTIME& time);

/// The language id text ("0409", "0411", ...) of a POSIX locale name ("ja_JP", "zh_TW.UTF-8");
/// empty for one the table does not know.
std::u16string LanguageIdOfLocale(std::string_view posixName);

class CCalendarLocaleFonts {
public:
    /// The user's locale.
    CCalendarLocaleFonts();
    /// A named locale; calendarType "1" the locale's own Gregorian names, "2", "9", "11" or "12"
    /// an English or French Gregorian calendar.
    CCalendarLocaleFonts(std::string_view posixName, std::u16string_view calendarType);

    void Refresh(std::string_view posixName, std::u16string_view calendarType);
    /// The user's locale again, after the system settings changed it.
    void Refresh();

    bool isEnglishOrFrenchGregorian = false;
    bool isFrench = false;
    bool isJapanese = false;
    bool isTraditionalChinese = false;
    bool isSimplifiedChinese = false;
    bool isFinnish = false;
    bool isKorean = false;
    bool isKoreanJohab = false;
    bool isRussian = false;
    bool isPolish = false;
    bool isCzech = false;
    bool isUkrainian = false;

    QFont guiFont;
    QFont guiBoldFont;
    QFont smallFont;
    QFont largeFont;
    QFont smallBoldFont;
    QFont largeBoldFont;
    /// 1 default, 128 Shift-JIS, 136 Big5, 134 GB2312, 129 Hangul, 130 Johab, 204 Cyrillic,
    /// 238 Central European.
    int charset = 1;
    /// The pick list's font (its own rules, not the six fonts'): 12 pixels for Japanese, traditional
    /// Chinese (Taiwan, Hong Kong, Singapore, Macau) and simplified Chinese (the mainland) under
    /// their own calendar, in a face of that script where one is installed; else the GUI font.
    /// Always of normal weight.
    QFont menuFont;
    /// The character set the pick list's font asks for: 128 Shift-JIS, 136 Big5, 134 GB2312, 1.
    int menuCharset = 1;

    bool NativeJapanese() const { return isJapanese && !isEnglishOrFrenchGregorian; }
    bool NativeChinese() const { return (isTraditionalChinese || isSimplifiedChinese) && !isEnglishOrFrenchGregorian; }
    /// Titles follow the locale's year-month pattern, weekday names stay whole.
    bool EastAsian() const { return NativeJapanese() || isKorean || isKoreanJohab || NativeChinese(); }

    /// A month panel's title: the year-month pattern under the East Asian rule, else the short
    /// (or, for a large title, the whole) month name and the year.
    QString MonthTitle(int year, int month, bool wholeName = false) const;
    /// A weekday of the header (0 Sunday): whole, or its first letter.
    QString WeekdayLabel(int weekday) const;
    /// A month cell of a year panel: the long name (Japanese, Korean), the number and the month
    /// sign (Chinese), else the short name.
    QString MonthCellLabel(int month) const;
    /// The year-month picture used for titles.
    std::u16string YearMonthPattern() const;

    const orquil::locale::LocaleData& Names() const { return m_names; }

    /// The face of the pick list for a script, from the families that write it (in the font
    /// system's order): a gothic or sans face first when asked, else the GUI face when it writes
    /// the script, else the first that does; the GUI face when none does.
    static QString ScriptFace(const QStringList& scriptFamilies, const QString& guiFamily, bool gothic);

private:
    void CreateFonts();
    void CreateMenuFont(const QFont& base);

    std::u16string m_language;
    orquil::locale::LocaleData m_names;
};
